#pragma once
// UIBackdrop: the backdrop picker, one thumbnail per backdrop in the settings' order, and the
// automatic backdrop switch.
//
// Picking a thumbnail only moves the selection mark. The choice is applied when the dialog has
// finished sliding out: if it differs from the stored backdrop it is stored and
// "UI_Backdrop_Changed" is posted with true (the menu cross-fades to it); either way the choice
// and whether it changed go to analytics. So picking another backdrop and then the stored one
// again before closing changes nothing. The switch writes its setting at once.
//
// Node tree (prefab "Prefabs/UIBackdrop"; items from "Prefabs/UIBackdropItem"):
//   UIBackdrop
//     Mask
//     Panel/TopBar/Title, Panel/TopBar/CloseButton
//     Panel/AutoRow/Label, Panel/AutoRow/AotuBackdropToggle
//     Panel/Grid/<backdrop id> (UIBackdropItem): Ring, Preview/Bg, Selected

#include <functional>
#include <string>
#include <vector>

#include "ui/ui_theme_picker.h"

namespace ui {
class UIToggleSwitch;
}

// What the backdrop picker reads and changes; unset hooks read nothing and change nothing.
struct UIBackdropHooks {
    // The backdrop ids in display order.
    std::function<std::vector<std::string>()> backdropList;
    std::function<std::string()> backdropId;
    std::function<void(const std::string& id)> setBackdropId;
    std::function<bool()> isAutoBackdrop;
    std::function<void(bool on)> setAutoBackdrop;
    // A backdrop's thumbnail by id.
    UIThemeSpriteSource backdropSprite;
    // The analytics theme click: the backdrop chosen when the picker closed, and whether it
    // changed the stored one.
    std::function<void(const std::string& id, bool changed)> reportThemeClick;
};

class UIBackdropItem : public UIThemeItem {
public:
    static constexpr const char* kPrefabPath = "Prefabs/UIBackdropItem";
    engine::Image* bgImage = nullptr;

    static engine::Node* Create(engine::Node* parent);
    static bool RegisterPrefab();
};

class UIBackdrop : public UIThemePicker {
public:
    static constexpr const char* kAssetName = "UIBackdrop";
    UIBackdropHooks hooks;
    ui::UIToggleSwitch* aotuBackdropToggle = nullptr;
    // The switch's row, as wide as the orientation allows.
    engine::Node* autoRowTrans = nullptr;

    static engine::Node* Create(engine::Node* parent, UIBackdropHooks collaborators = {});
    // Registers the dialog and its item template.
    static bool RegisterPrefab(UIBackdropHooks collaborators = {});

    void Init() override;
    void Refresh() override;
    void Layout() override;
    void OnHideAnimComplete() override;
    void OnItemSelected(const std::string& id) override;
    void OnAutoBackdropChanged(bool on);

protected:
    std::string StoredId() const override;
};
