#pragma once
// UIOption: the options dialog. Nine switches (automatic hints, draw three, left hand, sound,
// notifications, power-up buttons, automatic backdrop, the "can this still be won?" mark, the
// solver's hints) and the doors to the language picker,
// the statistics, the guide and, on Android, the quit question.
//
// Each switch writes its setting through the settings the dialog was created with, at once and, where the table must
// react, posts its message on the game bus. Refresh() sets every switch from the settings
// without raising their change handlers. When the dialog has finished sliding out, every n-th
// opening of the options (n from the remote value "ShowIntiAfterOption") asks for an
// interstitial.

#include <functional>
#include <string>
#include <vector>

#include "ui/ui_dialog.h"
#include "ui/ui_option_settings.h"

namespace engine {
class Button;
class Toggle;
}  // namespace engine
namespace ui {
class UIToggleSwitch;
}

// What the dialog needs beyond the settings; the app wires them, each may stay empty.
struct UIOptionHooks {
    // Android shows the quit row; the desktop closes its window instead.
    bool isAndroid = false;
    // Mutes the ad library's sound (switching sound off; never unmuted from here).
    std::function<void()> muteAdSound;
    // Turns the local reminder notifications on or off.
    std::function<void(bool on)> enableNotifications;
    // Reports the power-up buttons switch to analytics.
    std::function<void(bool on)> reportMagicWandSwitch;
    // The quit question was answered yes: save the game (and on Android go to the background).
    std::function<void()> quitGame;
    // The remote value "ShowIntiAfterOption" (0 or less: never).
    std::function<int()> showIntiAfterOption;
    // The player's count of options openings (OpenOption).
    std::function<int()> openOptionCount;
    // Asks the ad placements for an interstitial.
    std::function<void()> requestInterstitial;
    // The self-promotion gift icon's "show your ad icon" (absent on this build by default):
    // asked on every opening and again whenever the window turns while the dialog is up.
    std::function<void()> showGiftIcon;
};

class UIOption : public UIDialog {
public:
    static constexpr const char* kAssetName = "UIOption";
    // The guide's style when opened from here.
    static constexpr int kGuideStyleOption = 0;
    // The portrait panel: taller than the dialogs' usual one, for switches whose labels take
    // two lines. The language picker opened from here takes the same, so that it covers it.
    static constexpr engine::Vec2 kOptionsPanelPos{0.0f, 10.0f};
    static constexpr engine::Vec2 kOptionsPanelSize{650.0f, 1080.0f};

    // Not owned; the dialog logs a warning and changes nothing while it is null.
    IUIOptionSettings* settings = nullptr;
    UIOptionHooks hooks;

    ui::UIToggleSwitch* hintToggle = nullptr;
    ui::UIToggleSwitch* difficultyToggle = nullptr;
    ui::UIToggleSwitch* leftHandToggle = nullptr;
    ui::UIToggleSwitch* soundToggle = nullptr;
    ui::UIToggleSwitch* notificationToggle = nullptr;
    ui::UIToggleSwitch* magicWandOpenToggle = nullptr;
    ui::UIToggleSwitch* aotuBackdropToggle = nullptr;
    ui::UIToggleSwitch* winIndicatorToggle = nullptr;
    ui::UIToggleSwitch* solverHintToggle = nullptr;
    engine::Button* languageButton = nullptr;
    engine::Button* statisticsButton = nullptr;
    engine::Button* guideButton = nullptr;
    engine::Button* quitGameButton = nullptr;
    engine::Node* quitCellGo = nullptr;

    static engine::Node* Create(engine::Node* parent, IUIOptionSettings* settings = nullptr,
                                UIOptionHooks collaborators = {});
    static bool RegisterPrefab(IUIOptionSettings* settings = nullptr,
                               UIOptionHooks collaborators = {});

    void Init() override;
    void Refresh() override;
    void Layout() override;
    // Lays the rows out again when the language changed while the dialog is up (the language
    // picker is opened over it): the rows' heights follow their labels' lines.
    void LateUpdate(float dt) override;
    void OnHideAnimComplete() override;

    void OnOrientationChanged(int value);

    // The change handlers, as the switches call them.
    void OnHintChanged(bool on);
    void OnDifficultyChanged(bool on);
    void OnLeftHandChanged(bool on);
    void OnSoundChanged(bool on);
    void OnNotificationChanged(bool on);
    void OnMagicWandOpenChanged(bool on);
    void OnAutoBackdropChanged(bool) {}
    // Read by the table every frame: nothing to post.
    void OnWinIndicatorChanged(bool on);
    void OnSolverHintChanged(bool on);
    void OnLanguageClick();
    void OnStatisticsClick();
    void OnGuideClick();
    void OnQuitGameClick();

    // The rows in display order (switch rows, then button rows), for Layout().
    std::vector<engine::Node*> switchRows;
    std::vector<engine::Node*> buttonRows;

private:
    IUIOptionSettings* Settings() const;
    static void SetSwitch(ui::UIToggleSwitch* sw, bool on);
    static std::string CurrentLanguage();

    std::string laidOutLanguage_;
};
