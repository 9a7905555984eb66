#pragma once
// UICardBackStyle: the card back picker, one card per back picture in the settings' order.
// A pick is applied at once: the setting is stored and "Game_CardBackStyleChange" is posted, so
// the table turns its backs over and the theme dialog's icon follows. Closing applies nothing
// more.
//
// Node tree (prefab "Prefabs/UICardBackStyle"; items from "Prefabs/UICardBackStyleItem"):
//   UICardBackStyle
//     Mask
//     Panel/TopBar/Title, Panel/TopBar/CloseButton
//     Panel/Grid/<back name> (UICardBackStyleItem): Ring, Preview/Bg, Selected

#include <functional>
#include <string>
#include <vector>

#include "ui/ui_theme_picker.h"

// What the card back picker reads and changes; unset hooks read nothing and change nothing.
struct UICardBackStyleHooks {
    // The card back names in display order.
    std::function<std::vector<std::string>()> cardBackStyleList;
    std::function<std::string()> cardBackStyleId;
    std::function<void(const std::string& name)> setCardBackStyleId;
    // A card picture by name.
    UIThemeSpriteSource cardSprite;
};

class UICardBackStyleItem : public UIThemeItem {
public:
    static constexpr const char* kPrefabPath = "Prefabs/UICardBackStyleItem";
    engine::Image* bgImage = nullptr;

    static engine::Node* Create(engine::Node* parent);
    static bool RegisterPrefab();
};

class UICardBackStyle : public UIThemePicker {
public:
    static constexpr const char* kAssetName = "UICardBackStyle";
    UICardBackStyleHooks hooks;

    static engine::Node* Create(engine::Node* parent, UICardBackStyleHooks collaborators = {});
    // Registers the dialog and its item template.
    static bool RegisterPrefab(UICardBackStyleHooks collaborators = {});

    void Init() override;
    void OnItemSelected(const std::string& id) override;

protected:
    std::string StoredId() const override;
};
