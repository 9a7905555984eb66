/*
 * Fills a grid with card back pictures and applies a pick as soon as it is made. Init creates an
 * item per name and marks the stored one; OnItemSelected moves the mark, stores the name and then
 * posts the change. The same string serves as item id, stored setting and picture name, so nothing
 * is converted on the way.
 */
#include "ui/ui_theme_card_back.h"

#include "engine/components.h"
#include "foundation/event_manager.h"
#include "foundation/msg_type.h"
#include "ui/ui_prefabs.h"

namespace {

// Cards (100:128 pictures in their ring), the grid about in the middle of the panel.
constexpr float kPortraitTop = 100.0f;
constexpr float kLandscapeTop = 26.0f;
// Three portrait columns are 3 * 170 + 2 * 36 = 582 wide, four in landscape 4 * 190 + 3 * 36 =
// 868.
constexpr engine::Vec2 kPortraitCell{170.0f, 212.0f};
constexpr engine::Vec2 kLandscapeCell{190.0f, 240.0f};
constexpr engine::Vec2 kSpacing{36.0f, 24.0f};
constexpr int kPortraitColumns = 3;
constexpr int kLandscapeColumns = 4;

}  // namespace

engine::Node* UICardBackStyleItem::Create(engine::Node* parent) {
    engine::Node* root = parent->AddChild("UICardBackStyleItem");
    root->SetSize(kPortraitCell);
    auto* item = root->AddComponent<UICardBackStyleItem>();
    // Provides previewTrans, which the next line needs as the image's parent.
    item->BuildCell();
    item->bgImage = AddPreview(item->previewTrans, "Bg");
    root->SetActive(false);
    return root;
}

bool UICardBackStyleItem::RegisterPrefab() {
    return ui::RegisterPrefab(kPrefabPath, [](engine::Node* parent) { return Create(parent); });
}

engine::Node* UICardBackStyle::Create(engine::Node* parent, UICardBackStyleHooks collaborators) {
    engine::Node* root = MakePickerSkeleton(parent, kAssetName, "theme.cardBack");
    auto* view = root->AddComponent<UICardBackStyle>();
    view->hooks = std::move(collaborators);
    view->itemObj = UICardBackStyleItem::kPrefabPath;
    view->SetUpGrid(root, {kPortraitCell, kSpacing, kPortraitColumns, kPortraitTop},
                    {kLandscapeCell, kSpacing, kLandscapeColumns, kLandscapeTop});
    root->SetActive(false);
    return root;
}

bool UICardBackStyle::RegisterPrefab(UICardBackStyleHooks collaborators) {
    // Kept in a local so that the dialog is registered even when the item template fails; false
    // means at least one of the two did.
    const bool item = UICardBackStyleItem::RegisterPrefab();
    return ui::RegisterPrefab(std::string("Prefabs/") + kAssetName,
                              [collaborators = std::move(collaborators)](engine::Node* parent) {
                                  return Create(parent, collaborators);
                              }) &&
           item;
}

std::string UICardBackStyle::StoredId() const {
    return hooks.cardBackStyleId ? hooks.cardBackStyleId() : std::string();
}

// A name without a sprite keeps its item and can still be picked. The selection is set last, once
// there are items to mark.
void UICardBackStyle::Init() {
    UIDialog::Init();
    const std::vector<std::string> names =
        hooks.cardBackStyleList ? hooks.cardBackStyleList() : std::vector<std::string>{};
    for (const std::string& name : names) {
        auto* item = dynamic_cast<UICardBackStyleItem*>(AddItem(name, UICardBackStyleItem::Create));
        if (!item || !item->bgImage) continue;
        if (auto sprite = hooks.cardSprite ? hooks.cardSprite(name) : nullptr) {
            item->bgImage->sprite = sprite;
            item->bgImage->color = engine::Color::White();
        }
    }
    currentSelectedId = StoredId();
    MarkSelected();
}

// Picking the marked card again does nothing, so there is no second store or message. The name is
// stored before the message goes out because the theme dialog's handler reads it back through its
// own hook. The message carries no data.
void UICardBackStyle::OnItemSelected(const std::string& id) {
    if (id == currentSelectedId) return;
    currentSelectedId = id;
    MarkSelected();
    if (hooks.setCardBackStyleId) hooks.setCardBackStyleId(id);
    if (EventManager* bus = EventManager::Instance())
        bus->PostMessage(MsgType::Game_CardBackStyleChange);
}
