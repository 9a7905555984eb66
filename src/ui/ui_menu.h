#pragma once
// UIMenu: the fixed menu at the bottom of the table. It holds the button bar (UIMenuButtons in
// the sliding bar of UIMenuPortrait), the auto-complete button, the magic wand and shuffle
// buttons with their stock counters, and it owns the table's background picture and the tap on
// the background that slides the bar away and back.
//
// Node tree (prefab "Prefabs/UIMenu"; the root lies along the bottom edge of the screen, so
// every part's anchored position is measured from the bottom centre):
//   UIMenu
//     Portrait (UIMenuPortrait)        the menu part, at y 130 in portrait, 0 in landscape
//       Buttons (UIMenuButtons)        the sliding bar
//         Bg_P, Bg_L                   its backgrounds for each orientation
//         SettingButton ThemeButton StartButton HintButton UndoButton
//       AutoCompleteButton
//     BannerBg                         backing of the banner ad strip (portrait)
//     Magic                            the power-up group
//       MagicButton/Count/Text, ShuffleButton/Count/Text
//
// What the menu needs from the table and the player's data comes through the UIMenuHooks it is
// created with; a hook left empty answers "not playing by itself, no game, right-handed, power-ups
// on, none owned".

#include <functional>
#include <memory>
#include <string>

#include "engine/components.h"
#include "engine/sprite.h"
#include "ui/ui_menu_kit.h"
#include "ui/ui_view.h"

class UIMenuPortrait;
class UIMenuButtons;

struct UIMenuHooks {
    // The current game is playing by itself (dealing or auto-completing).
    std::function<bool()> isAutoPlay;
    // The current game state (0 UnStart, 1 Started, 2 Playing, 3 Complete).
    std::function<int()> gameState;
    // The table offers auto-complete right now.
    std::function<bool()> isAutoCompleteShown;
    std::function<bool()> isLeftHand;
    // The power-up buttons setting.
    std::function<bool()> isMagicWanbOpen;
    std::function<int()> magicWandCount;
    std::function<int()> shuffleCount;
    // The player's counters of opened screens, and the analytics report of the options click.
    std::function<void()> addOpenOption;
    std::function<void()> addOpenTheme;
    std::function<void()> reportOptionClick;
    // The chosen backdrop's id.
    std::function<std::string()> backdropId;
    // Loads a backdrop picture by id; when empty, the backdrop loader does it.
    std::function<void(const std::string& id,
                       std::function<void(std::shared_ptr<engine::Sprite>)> done)>
        loadBackdrop;
};

class UIMenu : public UIView {
public:
    static constexpr const char* kPrefabPath = "Prefabs/UIMenu";
    // Scene objects the menu looks up each time it is shown.
    static constexpr const char* kBgRawImageTag = "GameBgRawImage";
    static constexpr const char* kBgFadeRawImageTag = "GameBgFadeRawImage";
    static constexpr const char* kBgImageTag = "GameBgImage";
    // The old backdrop dissolves over the new one for this long.
    static constexpr float kBackdropFade = 1.8f;
    // Anchored positions of the power-up group and of the menu part.
    static constexpr engine::Vec2 kMagicLandscapePos{420.0f, 60.0f};
    static constexpr engine::Vec2 kMagicPortraitPos{300.0f, 160.0f};
    static constexpr engine::Vec2 kPortraitLandscapePos{0.0f, 0.0f};
    static constexpr engine::Vec2 kPortraitPortraitPos{0.0f, 130.0f};

    UIMenuHooks hooks;

    // ---- parts of the asset
    UIMenuPortrait* menuPortrait = nullptr;
    UIMenuButtons* menuButtons = nullptr;
    engine::Node* buttonsGo = nullptr;
    engine::Node* magicRectTrans = nullptr;
    engine::Node* portraitTrans = nullptr;
    engine::Button* magicButton = nullptr;
    engine::Button* shuffleButton = nullptr;
    engine::Node* magicWanbGo = nullptr;
    engine::Text* magicText = nullptr;
    engine::Text* shuffleText = nullptr;
    engine::Node* bannerBgGo = nullptr;
    engine::Node* bg_P = nullptr;
    engine::Node* bg_L = nullptr;
    // ---- found in the scene
    engine::RawImage* bgRawImage = nullptr;
    engine::RawImage* bgFadeRawImage = nullptr;
    bool showMenu = true;

    // Builds the menu's node tree with its components under `parent`.
    static UIMenu* Create(engine::Node* parent, UIMenuHooks collaborators = {});
    // Registers Create under kPrefabPath on the engine's resources, with these collaborators.
    static bool RegisterPrefab(UIMenuHooks collaborators = {});

    UIType GetUIType() const override { return UIType::Fixed; }
    UIMode GetUIMode() const override { return UIMode::None; }
    void Init() override;
    void Refresh() override;
    void Layout() override;
    void Active() override;

    void UpdateBackdrop(bool fade);
    void RefreshCounters();
    void OnBgClick();
    void OnMagicButtonClick();
    void OnShuffleButtonClick();

    void OnDestroy() override;

    // Hook readers with the defaults described above.
    bool IsAutoPlay() const { return hooks.isAutoPlay && hooks.isAutoPlay(); }
    int GameState() const { return hooks.gameState ? hooks.gameState() : 0; }
    bool IsLeftHand() const { return hooks.isLeftHand && hooks.isLeftHand(); }
    bool IsMagicWanbOpen() const { return !hooks.isMagicWanbOpen || hooks.isMagicWanbOpen(); }
    // "+" for none left (a tap then offers a free one), otherwise the number owned.
    static std::string CounterText(int count);

private:
    void HandleMagicWandRefresh();
    void ArrangePowerUps();
    ui::menukit::BusListeners listeners_;
    // Expires with the menu: a backdrop that arrives later is then dropped.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
