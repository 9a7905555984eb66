/*
 * Fills a grid with backdrop thumbnails and holds the user's pick back until the dialog has
 * closed. Init creates an item per id and marks the stored one, OnItemSelected only changes
 * currentSelectedId and the mark, and OnHideAnimComplete compares that id with StoredId to decide
 * whether to store and announce it. The automatic switch takes a separate path: Refresh shows its
 * stored value, and a user's change goes straight to its hook.
 */
#include "ui/ui_theme_backdrop.h"

#include "engine/components.h"
#include "foundation/event_manager.h"
#include "foundation/kx_log.h"
#include "foundation/msg_type.h"
#include "ui/ui_message_box_text.h"
#include "ui/ui_prefabs.h"
#include "ui/ui_widgets.h"

namespace {

// The switch row under the top bar, then the grid of thumbnails (9:16 pictures in their ring).
constexpr float kRowGap = 12.0f;
constexpr float kRowHeight = 70.0f;
constexpr float kPortraitRowWidth = 560.0f;
constexpr float kLandscapeRowWidth = 760.0f;
constexpr float kGridGap = 16.0f;
constexpr float kTopBarHeight = 96.0f;
// Three columns with the 40 spacing given in Create are 3 * 144 + 2 * 40 = 512 wide, inside the
// 560 wide switch row. In landscape, 5 * 122 + 4 * 30 = 730 fits in 760.
constexpr engine::Vec2 kPortraitCell{144.0f, 244.0f};
constexpr engine::Vec2 kLandscapeCell{122.0f, 206.0f};
// 12 + 70 + 16 = 98. The top bar's 96 is not included, whereas the switch row's own position in
// Create adds it.
constexpr float kGridTop = kRowGap + kRowHeight + kGridGap;
constexpr int kPortraitColumns = 3;
constexpr int kLandscapeColumns = 5;

}  // namespace

engine::Node* UIBackdropItem::Create(engine::Node* parent) {
    engine::Node* root = parent->AddChild("UIBackdropItem");
    root->SetSize(kPortraitCell);
    auto* item = root->AddComponent<UIBackdropItem>();
    // BuildCell has to come first: it provides previewTrans, the parent of the preview image.
    item->BuildCell();
    item->bgImage = AddPreview(item->previewTrans, "Bg");
    root->SetActive(false);
    return root;
}

bool UIBackdropItem::RegisterPrefab() {
    return ui::RegisterPrefab(kPrefabPath, [](engine::Node* parent) { return Create(parent); });
}

// Builds the picker inactive, with one grid setting for each orientation (portrait first). The
// item template is only named here; the items themselves are added in Init.
engine::Node* UIBackdrop::Create(engine::Node* parent, UIBackdropHooks collaborators) {
    engine::Node* root = MakePickerSkeleton(parent, kAssetName, "theme.backdrop");
    auto* view = root->AddComponent<UIBackdrop>();
    view->hooks = std::move(collaborators);
    view->itemObj = UIBackdropItem::kPrefabPath;
    view->SetUpGrid(root, {kPortraitCell, {40.0f, 14.0f}, kPortraitColumns, kGridTop},
                    {kLandscapeCell, {30.0f, 12.0f}, kLandscapeColumns, kGridTop});

    engine::Node* row = root->Find("Panel")->AddChild("AutoRow");
    row->anchorMin = row->anchorMax = {0.5f, 1.0f};
    row->pivot = {0.5f, 1.0f};
    row->SetSize({kPortraitRowWidth, kRowHeight});
    row->anchoredPosition = {0.0f, -kTopBarHeight - kRowGap};
    engine::Text* label =
        ui::MakeLabel(row, "Label", "", {0.0f, 0.0f}, 30, ui::palette::kDarkLabel);
    ui::Stretch(label->node());
    // Makes the label 130 narrower and shifts it left by half of that, so all the free space is at
    // the right end, where the switch sits.
    label->node()->sizeDelta = {-130.0f, 0.0f};
    label->node()->anchoredPosition = {-65.0f, 0.0f};
    label->alignment = engine::TextAnchor::MiddleLeft;
    ui::BindText(label, "option.autoBackdrop");
    view->autoRowTrans = row;
    // The switch starts off whatever the setting says; Refresh brings in the stored value.
    view->aotuBackdropToggle = ui::MakeToggleSwitch(
        row, "AotuBackdropToggle", false, [view](bool on) { view->OnAutoBackdropChanged(on); });
    engine::Node* sw = view->aotuBackdropToggle->node();
    sw->anchorMin = sw->anchorMax = {1.0f, 0.5f};
    sw->pivot = {1.0f, 0.5f};
    sw->anchoredPosition = {-6.0f, 0.0f};
    root->SetActive(false);
    return root;
}

bool UIBackdrop::RegisterPrefab(UIBackdropHooks collaborators) {
    // Registered into a local first, so that && cannot skip either registration. The result is
    // true only if both succeed.
    const bool item = UIBackdropItem::RegisterPrefab();
    return ui::RegisterPrefab(std::string("Prefabs/") + kAssetName,
                              [collaborators = std::move(collaborators)](engine::Node* parent) {
                                  return Create(parent, collaborators);
                              }) &&
           item;
}

std::string UIBackdrop::StoredId() const {
    return hooks.backdropId ? hooks.backdropId() : std::string();
}

// An unset list hook gives an empty grid. An id without a picture still gets its item, which can
// be picked and keeps the look AddPreview gave it.
void UIBackdrop::Init() {
    UIDialog::Init();
    const std::vector<std::string> ids =
        hooks.backdropList ? hooks.backdropList() : std::vector<std::string>{};
    for (const std::string& id : ids) {
        auto* item = dynamic_cast<UIBackdropItem*>(AddItem(id, UIBackdropItem::Create));
        if (!item || !item->bgImage) continue;
        if (auto sprite = hooks.backdropSprite ? hooks.backdropSprite(id) : nullptr) {
            item->bgImage->sprite = sprite;
            item->bgImage->color = engine::Color::White();
        }
    }
    // Done after the loop, so the items exist when the mark is set.
    currentSelectedId = StoredId();
    MarkSelected();
}

void UIBackdrop::Refresh() {
    UIThemePicker::Refresh();
    if (aotuBackdropToggle && aotuBackdropToggle->toggle) {
        // Showing the stored value is not a change: no handler runs.
        const bool on = hooks.isAutoBackdrop && hooks.isAutoBackdrop();
        aotuBackdropToggle->toggle->SetIsOn(on, false);
        aotuBackdropToggle->ShowValue(on, false);
    }
}

void UIBackdrop::Layout() {
    UIThemePicker::Layout();
    if (autoRowTrans)
        autoRowTrans->SetSize({IsLandscape() ? kLandscapeRowWidth : kPortraitRowWidth, kRowHeight});
}

void UIBackdrop::OnAutoBackdropChanged(bool on) {
    if (hooks.setAutoBackdrop) hooks.setAutoBackdrop(on);
}

void UIBackdrop::OnItemSelected(const std::string& id) {
    if (id == currentSelectedId) return;
    // Applied when the dialog has closed.
    currentSelectedId = id;
    MarkSelected();
}

// The comparison must come before setBackdropId, since StoredId would match the pick afterwards.
// Storing must come before posting, since listeners such as the theme dialog read the id back
// through their hooks. With "a" stored and "b" picked, "b" is stored, posted and reported as
// changed; with "a" picked again, only the report is sent. An empty selection is never stored.
void UIBackdrop::OnHideAnimComplete() {
    UIThemePicker::OnHideAnimComplete();
    const bool changed = !currentSelectedId.empty() && currentSelectedId != StoredId();
    if (changed) {
        if (hooks.setBackdropId) hooks.setBackdropId(currentSelectedId);
        if (EventManager* bus = EventManager::Instance())
            bus->PostMessageData(MsgType::UI_Backdrop_Changed, true);
    }
    KXLog::Debug("UIBackdrop closed on {} (changed: {})", currentSelectedId, changed);
    if (hooks.reportThemeClick) hooks.reportThemeClick(currentSelectedId, changed);
}
