#pragma once
// UICardFrontStyle: the card face picker, one item per face style (0 and 1), each showing the
// preview picture of its own style. A pick is applied at once: the style number is stored and
// "Game_CardFrontStyleChange" is posted, so the table redraws its faces and the theme dialog's
// icon follows. Closing applies nothing more. Item ids are the style numbers as text.
//
// Node tree (prefab "Prefabs/UICardFrontStyle"; items from "Prefabs/UICardFrontStyleItem"):
//   UICardFrontStyle
//     Mask
//     Panel/TopBar/Title, Panel/TopBar/CloseButton
//     Panel/Grid/<style number> (UICardFrontStyleItem): Ring, Preview/Style-0..1, Selected

#include <functional>
#include <string>
#include <vector>

#include "ui/ui_theme_picker.h"

// What the card face picker reads and changes; unset hooks read nothing and change nothing.
struct UICardFrontStyleHooks {
    // The face style numbers in display order.
    std::function<std::vector<int>()> cardFrontStyleList;
    std::function<int()> cardFrontStyleId;
    std::function<void(int style)> setCardFrontStyleId;
    // The preview picture's name of a style.
    std::function<std::string(int style)> cardFrontStyleName;
    // A card picture by name.
    UIThemeSpriteSource cardSprite;
};

class UICardFrontStyleItem : public UIThemeItem {
public:
    static constexpr const char* kPrefabPath = "Prefabs/UICardFrontStyleItem";
    // How many face styles an item carries a preview for.
    static constexpr int kStyleCount = 2;
    // One preview per face style; the item shows only the one of its own style.
    std::vector<engine::Image*> styles;

    static engine::Node* Create(engine::Node* parent);
    static bool RegisterPrefab();
    // Shows the preview at index `style` only.
    void ShowStyle(int style);
};

class UICardFrontStyle : public UIThemePicker {
public:
    static constexpr const char* kAssetName = "UICardFrontStyle";
    UICardFrontStyleHooks hooks;

    static engine::Node* Create(engine::Node* parent, UICardFrontStyleHooks collaborators = {});
    // Registers the dialog and its item template.
    static bool RegisterPrefab(UICardFrontStyleHooks collaborators = {});

    void Init() override;
    void OnItemSelected(const std::string& id) override;

protected:
    std::string StoredId() const override;
};
