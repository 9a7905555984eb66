/*
 * Builds the cells and the grid that the theme pickers share, and keeps one cell marked as chosen.
 * A picker makes its node tree, hands it to SetUpGrid and then calls AddItem for its choices;
 * AddItem needs the grid that SetUpGrid finds. A tap runs from the cell's button through the
 * item's selectedCallback to the picker's OnItemSelected. The mark travels the other way: Refresh
 * reads the stored id, and MarkSelected passes it to the cells in itemDict. Layout sizes the grid
 * and its cells for the current orientation.
 */
#include "ui/ui_theme_picker.h"

#include "engine/components.h"
#include "foundation/kx_log.h"
#include "ui/ui_message_box_text.h"
#include "ui/ui_prefabs.h"
#include "ui/ui_widgets.h"

namespace {

// The ring shows this far around the preview, over a soft tile that frames every preview.
constexpr float kRingWidth = 7.0f;
constexpr engine::Vec2 kMarkSize{52.0f, 52.0f};
constexpr engine::Color kRing = ui::palette::kProgressFill;
constexpr engine::Color kTile = engine::Color::FromRGBA8(20, 98, 64, 28);

// One side of the ring: a bar along an edge of the cell.
void AddRingSide(engine::Node* ring, const char* name, engine::Vec2 anchorMin,
                 engine::Vec2 anchorMax, engine::Vec2 size) {
    engine::Node* side = ring->AddChild(name);
    side->anchorMin = anchorMin;
    side->anchorMax = anchorMax;
    // The pivot sits on the anchored edge, so the bar grows inwards: "Top" has anchors at y = 1,
    // hence pivot y = 1, and its 7 units lie inside the cell.
    side->pivot = {(anchorMin.x + anchorMax.x) * 0.5f, (anchorMin.y + anchorMax.y) * 0.5f};
    side->sizeDelta = size;
    side->anchoredPosition = {0.0f, 0.0f};
    ui::AddImage(side, "", kRing)->raycastTarget = false;
}
constexpr engine::Color kMissingPreview = engine::Color::FromRGBA8(170, 170, 170);
constexpr float kTopBarHeight = 96.0f;

}  // namespace

void UIThemeItem::BuildCell() {
    engine::Node* root = node();
    // The whole cell catches the pointer.
    root->AddComponent<engine::Image>()->color = engine::Color::Clear();
    selectedButton = root->AddComponent<engine::Button>();
    selectedButton->onClick.AddListener([this] { OnSelectedButtonClick(); });

    engine::Node* tile = root->AddChild("Tile");
    ui::Stretch(tile);
    ui::AddImage(tile, "", kTile)->raycastTarget = false;

    // Four bars, so that a preview with clear parts (the card faces) is framed, not filled.
    ringTrans = root->AddChild("Ring");
    // The ring is stretched over the cell, so a bar with a zero in its size takes the full width
    // or height of the cell from its anchors.
    ui::Stretch(ringTrans);
    AddRingSide(ringTrans, "Top", {0.0f, 1.0f}, {1.0f, 1.0f}, {0.0f, kRingWidth});
    AddRingSide(ringTrans, "Bottom", {0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, kRingWidth});
    AddRingSide(ringTrans, "Left", {0.0f, 0.0f}, {0.0f, 1.0f}, {kRingWidth, 0.0f});
    AddRingSide(ringTrans, "Right", {1.0f, 0.0f}, {1.0f, 1.0f}, {kRingWidth, 0.0f});

    previewTrans = root->AddChild("Preview");
    ui::Stretch(previewTrans);
    // Shrinks the preview by 14 in each direction, 7 a side, which leaves room for the ring bars.
    previewTrans->sizeDelta = {-2 * kRingWidth, -2 * kRingWidth};

    engine::Node* mark = root->AddChild("Selected");
    mark->SetSize(kMarkSize);
    mark->anchorMin = mark->anchorMax = {1.0f, 0.0f};
    // Half the mark's size, 26 units, in from the lower right corner keeps the whole mark inside
    // the cell.
    mark->anchoredPosition = {-kMarkSize.x * 0.5f, kMarkSize.y * 0.5f};
    selectedImage = ui::AddImage(mark, "Selected-Mark", kRing);
    selectedImage->raycastTarget = false;
    selectedImage->preserveAspect = true;
    // Comes last because it hides the mark and the ring, which must exist by now.
    SetSelected(false);
}

engine::Image* UIThemeItem::AddPreview(engine::Node* preview, std::string name) {
    engine::Node* picture = preview->AddChild(std::move(name));
    ui::Stretch(picture);
    auto* image = picture->AddComponent<engine::Image>();
    image->color = kMissingPreview;
    image->preserveAspect = true;
    image->raycastTarget = false;
    return image;
}

void UIThemeItem::SetSelected(bool on) {
    // The flag is kept even when the cell has no mark or ring to show it.
    selected = on;
    if (selectedImage) selectedImage->node()->SetActive(on);
    if (ringTrans) ringTrans->SetActive(on);
}

void UIThemeItem::OnSelectedButtonClick() {
    if (selectedCallback) selectedCallback(id);
}

engine::Node* UIThemePicker::MakePickerSkeleton(engine::Node* parent, const char* name,
                                                const char* titleKey) {
    engine::Node* root = ui::MakeDialogSkeleton(parent, name, "");
    if (engine::Node* title = root->Find("Panel/TopBar/Title"))
        ui::BindText(title->GetComponent<engine::Text>(), titleKey);
    engine::Node* gridNode = root->Find("Panel")->AddChild("Grid");
    // The grid covers the whole panel, top bar included; the padding set in Layout keeps the cells
    // below the bar.
    ui::Stretch(gridNode);
    auto* layout = gridNode->AddComponent<engine::GridLayoutGroup>();
    layout->constraint = engine::GridLayoutGroup::Constraint::FixedColumnCount;
    layout->childAlignment = engine::TextAnchor::UpperCenter;
    return root;
}

void UIThemePicker::SetUpGrid(engine::Node* root, GridShape portrait, GridShape landscape) {
    // Without a "Panel/Grid" node both pointers stay null: AddItem then returns nullptr and Layout
    // leaves the grid alone.
    gridTrans = root->Find("Panel/Grid");
    grid = gridTrans ? gridTrans->GetComponent<engine::GridLayoutGroup>() : nullptr;
    portrait_ = portrait;
    landscape_ = landscape;
}

UIThemeItem* UIThemePicker::AddItem(
    const std::string& itemId, const std::function<engine::Node*(engine::Node* parent)>& fallback) {
    if (!gridTrans) return nullptr;
    engine::Node* made = ui::InstantiatePrefab(itemObj, gridTrans);
    if (!made) {
        KXLog::Error("{}: no item template at {}; building the plain item", node()->name, itemObj);
        made = fallback(gridTrans);
    }
    auto* item = made ? made->GetComponent<UIThemeItem>() : nullptr;
    if (!item) {
        KXLog::Error("{}: the item template {} has no theme item", node()->name, itemObj);
        // The unusable node stays a child of the grid, but hidden, and is not entered in itemDict.
        if (made) made->SetActive(false);
        return nullptr;
    }
    made->SetActive(true);
    made->name = itemId;
    item->id = itemId;
    // The callback holds the picker's raw pointer, so the item must not report a tap after the
    // picker is gone.
    item->selectedCallback = [this](const std::string& picked) { OnItemSelected(picked); };
    // Ids must be unique: a second item with the same id takes over the entry, and the first cell
    // would no longer be marked or resized.
    itemDict[itemId] = item;
    return item;
}

void UIThemePicker::MarkSelected() {
    // An id that matches no item clears the mark everywhere.
    for (auto& [itemId, item] : itemDict) item->SetSelected(itemId == currentSelectedId);
}

void UIThemePicker::Refresh() {
    currentSelectedId = StoredId();
    MarkSelected();
}

void UIThemePicker::Layout() {
    UIDialog::Layout();
    if (!grid) return;
    const GridShape& shape = isLandscape ? landscape_ : portrait_;
    grid->cellSize = shape.cell;
    grid->spacing = shape.spacing;
    grid->constraintCount = shape.columns;
    // The cells start below the top bar: a shape with top = 20 gives 96 + 20 = 116 units of
    // padding.
    grid->padding = {0.0f, 0.0f, kTopBarHeight + shape.top, 0.0f};
    // The cells get their new size before Rebuild places them.
    for (auto& [itemId, item] : itemDict) item->node()->SetSize(shape.cell);
    grid->Rebuild();
}
