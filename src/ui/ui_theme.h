#pragma once
// UITheme: the theme dialog. Three cells show the current backdrop, card face and card back;
// each opens its picker (UIBackdrop, UICardFrontStyle, UICardBackStyle) in place of this
// dialog, which it hides.
//
// Every showing sets the three icons from the settings; an icon whose picture is missing keeps
// the one it had. The icons also follow the pickers while the dialog is hidden:
// "UI_Backdrop_Changed", "Game_CardFrontStyleChange" and "Game_CardBackStyleChange" each
// refresh the matching icon. When the dialog has finished sliding out (also when a cell click
// hid it), every n-th opening of the theme screen (n from the hooks; 0 or less: never) asks for
// an interstitial.
//
// Node tree (prefab "Prefabs/UITheme"):
//   UITheme
//     Mask
//     Panel/TopBar/Title, Panel/TopBar/CloseButton
//     Panel/Cells/BackdropButton, FrontStyleButton, BackStyleButton: Frame/Icon, Label, Arrow

#include <functional>
#include <memory>
#include <string>

#include "engine/sprite.h"
#include "ui/ui_dialog.h"
#include "ui/ui_menu_kit.h"
#include "ui/ui_theme_picker.h"

namespace engine {
class Button;
class Image;
}  // namespace engine

// What the theme dialog reads; unset hooks read nothing (the icons stay as they are).
struct UIThemeHooks {
    std::function<std::string()> backdropId;
    std::function<std::string()> cardBackStyleId;
    // The preview picture's name of the chosen face style.
    std::function<std::string()> cardFrontStyleName;
    // A backdrop's thumbnail by id, a card picture by name.
    UIThemeSpriteSource backdropSprite;
    UIThemeSpriteSource cardSprite;
    // The remote value "ShowIntiAfterTheme" and the player's count of theme openings.
    std::function<int()> showIntiAfterTheme;
    std::function<int()> openThemeCount;
    // Asks the ad placements for an interstitial.
    std::function<void()> showInterstitial;
};

class UITheme : public UIDialog {
public:
    static constexpr const char* kAssetName = "UITheme";
    UIThemeHooks hooks;

    engine::Image* backdropImage = nullptr;
    engine::Image* frontStyleImage = nullptr;
    engine::Image* backStyleImage = nullptr;
    engine::Button* backdropButton = nullptr;
    engine::Button* frontStyleButton = nullptr;
    engine::Button* backStyleButton = nullptr;

    static engine::Node* Create(engine::Node* parent, UIThemeHooks collaborators = {});
    static bool RegisterPrefab(UIThemeHooks collaborators = {});

    void Init() override;
    void Refresh() override;
    void Layout() override;
    void OnHideAnimComplete() override;

    void RefreshBackdropIcon();
    void RefreshFrontStyleIcon();
    void RefreshBackStyleIcon();
    void OnBackdropClick();
    void OnFrontStyleClick();
    void OnBackStyleClick();

private:
    // Hides this dialog and shows the picker of that asset.
    void OpenPicker(const char* assetName);
    ui::menukit::BusListeners listeners_;
};
