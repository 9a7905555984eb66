#pragma once
// UIMenuPortrait: the sliding button bar of the menu, the auto-complete button and the slide of
// the power-up group that goes with the bar.
//
// The bar's five buttons sit at fixed x positions, mirrored for left-handed players. The bar
// slides down out of sight when a game is won (message "UI_Menu_State" false) or when the
// player taps the table's background, and back up the same way.

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "engine/components.h"
#include "engine/node.h"
#include "engine/tween.h"
#include "ui/ui_menu_kit.h"

class UIView;

class UIMenuPortrait : public engine::Component {
public:
    // x of the bar's buttons 1 to 5, right- and left-handed.
    static constexpr std::array<float, 5> kPortraitButtonPosRight{-270.0f, -140.0f, 0.0f, 140.0f,
                                                                  270.0f};
    static constexpr std::array<float, 5> kPortraitButtonPosLeft{270.0f, 140.0f, 0.0f, -140.0f,
                                                                 -270.0f};
    // Where the bar and the power-up group rest when shown and when slid away.
    static constexpr float kBarShownY = 30.0f;
    static constexpr float kBarHiddenY = -400.0f;
    static constexpr float kMagicLandscapeShownY = 60.0f;
    static constexpr float kMagicLandscapeHiddenY = -400.0f;
    static constexpr float kMagicPortraitShownX = 300.0f;
    static constexpr float kMagicPortraitHiddenX = 600.0f;
    static constexpr float kSlideDuration = 0.5f;
    static constexpr engine::Ease kSlideEase = engine::Ease::OutCubic;
    // The start button's attention pulse: grow, shrink back, pause.
    static constexpr float kStartPulseScale = 1.14f;
    static constexpr float kStartPulseHalf = 0.45f;
    static constexpr float kStartPulsePause = 0.8f;

    engine::Node* buttonsGo = nullptr;
    // The node the attention pulse scales (the start button's icon).
    engine::Node* startAnim = nullptr;
    engine::Button* autoCompleteButton = nullptr;
    bool showMenu = true;
    std::vector<engine::Node*> buttonsRight;
    engine::Node* magicGo = nullptr;
    std::array<float, 5> portraitButtonPosRight = kPortraitButtonPosRight;
    std::array<float, 5> portraitButtonPosLeft = kPortraitButtonPosLeft;
    // The menu view, for its orientation.
    UIView* view = nullptr;
    // The left-hand setting; off when not wired.
    std::function<bool()> isLeftHand;

    void SetMenuState(bool show);
    void LayoutMenuButtons();
    void ShowAutoComplete(bool active);
    // 0 (no game in progress) plays the pulse; every other state stops it.
    void ShowStartAnim(int state);
    bool IsStartAnimPlaying() const { return pulse_ && pulse_->IsActive(); }
    bool IsSliding() const { return slide_ && slide_->IsActive(); }

    void Start() override;
    void OnDestroy() override;

private:
    void OnAutoCompleteClick();
    void StopPulse();
    bool wired_ = false;
    std::shared_ptr<engine::Tween> slide_;
    std::shared_ptr<engine::Tween> pulse_;
    ui::menukit::BusListeners listeners_;
};
