#pragma once
// UIStartGameBox: the small box above the menu bar that the start button opens, with a new
// game, a replay of the current deal, the daily challenge and more games.
//
// It is a Fixed view: not on the back stack, so the back key closes it by name. It opens by
// fading and rising into place ("AM_UI_TipBox_OP" with the slide-in sound) and closes with the
// slide-out sound and "AM_UI_TipBox_Close", hidden 0.5 s later. A tap beside the box closes it.
// Taps that arrive while the box is closing are ignored, so one choice is made once.

#include <functional>
#include <string>

#include "ui/ui_popup.h"

namespace engine {
class Button;
class GridLayoutGroup;
class Image;
}  // namespace engine

// What the box needs from the game and the ad layer; the app wires them.
struct UIStartGameBoxHooks {
    // The current game's state (0 not started, 1 started, 2 playing, 3 complete).
    std::function<int()> gameState;
    // Whether today's daily game is solved already.
    std::function<bool()> isTodayDailySolved;
    // Asks the ad placements for an interstitial that runs `onClose` when it closes; false when
    // none is shown (the caller then continues at once).
    std::function<bool(std::function<void()> onClose)> showInterstitial;
    // The play click for analytics ("new_game", "replay", "daily", "more_game").
    std::function<void(const std::string& click)> reportPlayClick;
};

class UIStartGameBox : public UIPopUp {
public:
    static constexpr const char* kAssetName = "UIStartGameBox";
    UIStartGameBoxHooks hooks;

    engine::Button* newGameButton = nullptr;
    engine::Button* replayButton = nullptr;
    engine::Button* dailyButton = nullptr;
    // The fourth button: more games.
    engine::Button* winningDealButton = nullptr;
    UIAnimation* uiAnimation = nullptr;
    engine::Node* tipBoxTrans = nullptr;
    engine::Node* gridTrans = nullptr;
    engine::Image* tipBoxBgImage = nullptr;
    engine::GridLayoutGroup* tipBogGrid = nullptr;
    engine::Node* dailyTipGo = nullptr;

    static engine::Node* Create(engine::Node* parent, UIStartGameBoxHooks collaborators = {});
    static bool RegisterPrefab(UIStartGameBoxHooks collaborators = {});

    UIType GetUIType() const override { return UIType::Fixed; }
    void Init() override;
    void Layout() override;
    void Refresh() override;
    void OnBackgroundClick();

    void OnNewGameClick();
    void OnReplayClick();
    void OnDailyClick();
    void OnMoreGameClick();

private:
    // A choice counts once: not while the box is already closing.
    bool Choosable() const;
    // Posts `message` and reports `click`, after an interstitial when one is shown.
    void StartGame(const char* message, const char* click);
};
