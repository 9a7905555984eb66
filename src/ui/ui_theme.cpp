/*
 * Builds the dialog with its three cells, keeps their icons in step with the settings and opens
 * the picker behind each one. Create makes the node tree and hands the view its buttons and
 * images, Init connects clicks and bus messages, and Layout places the cells for the orientation.
 * An icon's data takes one path: a hook gives an id or name, Find turns it into a sprite, ShowIcon
 * puts it on the image. Layout finds a cell's parts by the node names given in MakeCell, so the
 * two must agree.
 */
#include "ui/ui_theme.h"

#include "engine/components.h"
#include "foundation/kx_log.h"
#include "foundation/msg_type.h"
#include "ui/ui_manager.h"
#include "ui/ui_message_box_text.h"
#include "ui/ui_prefabs.h"
#include "ui/ui_theme_backdrop.h"
#include "ui/ui_theme_card_back.h"
#include "ui/ui_theme_card_front.h"
#include "ui/ui_widgets.h"

namespace {

// The cells' parent is stretched over the whole panel, top bar included, so both layouts subtract
// this height.
constexpr float kTopBarHeight = 96.0f;
// Portrait: three rows, the icon on the left, the name, an arrow on the right.
constexpr float kRowTop = 28.0f;
// Three rows and two gaps take 3 * 256 + 2 * 22 = 812 below the first row's top.
constexpr engine::Vec2 kRowSize{590.0f, 256.0f};
constexpr float kRowGap = 22.0f;
constexpr engine::Vec2 kRowIcon{190.0f, 226.0f};
// Landscape: three columns, the icon above the name.
constexpr float kColumnTop = 30.0f;
// Three columns and two gaps are 3 * 330 + 2 * 30 = 1050 wide.
constexpr engine::Vec2 kColumnSize{330.0f, 490.0f};
constexpr float kColumnGap = 30.0f;
constexpr engine::Vec2 kColumnIcon{230.0f, 360.0f};
constexpr float kLabelHeight = 70.0f;
// Beside the icon a name too long for one line takes two at its own size.
constexpr float kRowLabelHeight = 104.0f;
constexpr float kLabelLineSpacing = 0.9f;
constexpr engine::Vec2 kArrowSize{48.0f, 48.0f};

// Only what the view keeps pointers to; the frame, label and arrow are looked up by name in
// Layout.
struct Cell {
    engine::Button* button;
    engine::Image* icon;
};

// Builds one cell at portrait size, anchored and pivoted at the top centre so that Layout can
// place it with a negative y. Frame and label get their anchors and offsets from Layout, but the
// arrow's are set here for good: Layout only switches it on or off.
Cell MakeCell(engine::Node* cells, const char* name, const char* key) {
    engine::Node* root = cells->AddChild(name);
    root->anchorMin = root->anchorMax = {0.5f, 1.0f};
    root->pivot = {0.5f, 1.0f};
    root->SetSize(kRowSize);
    ui::AddImage(root, "Panel-Dark", ui::palette::kTopBar);
    auto* button = root->AddComponent<engine::Button>();

    engine::Node* frame = root->AddChild("Frame");
    frame->SetSize(kRowIcon);
    engine::Image* icon = nullptr;
    {
        engine::Node* iconNode = frame->AddChild("Icon");
        ui::Stretch(iconNode);
        icon = iconNode->AddComponent<engine::Image>();
        // Grey until ShowIcon gets a first sprite and turns the colour white.
        icon->color = engine::Color::FromRGBA8(170, 170, 170);
        icon->preserveAspect = true;
        // The picture lies over the button and must not take the touch meant for the cell.
        icon->raycastTarget = false;
    }
    engine::Text* label = ui::MakeLabel(root, "Label", "", {0.0f, kLabelHeight}, 36);
    label->bold = true;
    label->lineSpacing = kLabelLineSpacing;
    ui::BindText(label, key);

    engine::Node* arrow = root->AddChild("Arrow");
    arrow->SetSize(kArrowSize);
    arrow->anchorMin = arrow->anchorMax = {1.0f, 0.5f};
    arrow->anchoredPosition = {-44.0f, 0.0f};
    auto* arrowImage = ui::AddImage(arrow, "Arrow-Next", ui::palette::kLabel);
    arrowImage->preserveAspect = true;
    arrowImage->raycastTarget = false;
    return {button, icon};
}

// A picture from the source, or nothing.
std::shared_ptr<engine::Sprite> Find(const UIThemeSpriteSource& source, const std::string& name) {
    // An unset source or an empty name both give null without a lookup, which ShowIcon takes as
    // "keep the icon".
    return source && !name.empty() ? source(name) : nullptr;
}

void ShowIcon(engine::Image* icon, std::shared_ptr<engine::Sprite> sprite) {
    // A missing picture leaves the icon as it was.
    if (!icon || !sprite) return;
    icon->sprite = std::move(sprite);
    icon->color = engine::Color::White();
}

}  // namespace

// The hooks are moved into the view, so the caller's argument is used up. The skeleton has to
// supply a node named Panel, while a title is bound only if one is found. The tree is left
// inactive for whoever shows it.
engine::Node* UITheme::Create(engine::Node* parent, UIThemeHooks collaborators) {
    engine::Node* root = ui::MakeDialogSkeleton(parent, kAssetName, "");
    if (engine::Node* title = root->Find("Panel/TopBar/Title"))
        ui::BindText(title->GetComponent<engine::Text>(), "theme.title");
    engine::Node* cells = root->Find("Panel")->AddChild("Cells");
    ui::Stretch(cells);

    auto* view = root->AddComponent<UITheme>();
    view->hooks = std::move(collaborators);
    const Cell backdrop = MakeCell(cells, "BackdropButton", "theme.backdrop");
    const Cell front = MakeCell(cells, "FrontStyleButton", "theme.cardFront");
    const Cell back = MakeCell(cells, "BackStyleButton", "theme.cardBack");
    view->backdropButton = backdrop.button;
    view->backdropImage = backdrop.icon;
    view->frontStyleButton = front.button;
    view->frontStyleImage = front.icon;
    view->backStyleButton = back.button;
    view->backStyleImage = back.icon;
    root->SetActive(false);
    return root;
}

bool UITheme::RegisterPrefab(UIThemeHooks collaborators) {
    return ui::RegisterPrefab(std::string("Prefabs/") + kAssetName,
                              [collaborators = std::move(collaborators)](engine::Node* parent) {
                                  // The captured hooks are copied for each instance, not moved, so
                                  // the prefab can be created more than once.
                                  return Create(parent, collaborators);
                              });
}

// Adds handlers and removes no earlier ones, so a second run on the same view would connect
// everything twice.
void UITheme::Init() {
    UIDialog::Init();
    if (backdropButton) backdropButton->onClick.AddListener([this] { OnBackdropClick(); });
    if (frontStyleButton) frontStyleButton->onClick.AddListener([this] { OnFrontStyleClick(); });
    if (backStyleButton) backStyleButton->onClick.AddListener([this] { OnBackStyleClick(); });
    listeners_.Add(MsgType::UI_Backdrop_Changed, [this](const Message&) { RefreshBackdropIcon(); });
    listeners_.Add(MsgType::Game_CardBackStyleChange,
                   [this](const Message&) { RefreshBackStyleIcon(); });
    listeners_.Add(MsgType::Game_CardFrontStyleChange,
                   [this](const Message&) { RefreshFrontStyleIcon(); });
}

// With no id hook the name is empty, Find skips the source and the old picture stays. The bus
// handler reads the id through the hook and ignores the message's data, so a sender has to store
// the new id before it posts.
void UITheme::RefreshBackdropIcon() {
    ShowIcon(backdropImage,
             Find(hooks.backdropSprite, hooks.backdropId ? hooks.backdropId() : std::string()));
}

// The hook gives the picture's name directly, because a face style is a number and not a sprite
// name.
void UITheme::RefreshFrontStyleIcon() {
    ShowIcon(frontStyleImage,
             Find(hooks.cardSprite,
                  hooks.cardFrontStyleName ? hooks.cardFrontStyleName() : std::string()));
}

// Here the stored id is itself the picture name, looked up in the same card source as the faces.
void UITheme::RefreshBackStyleIcon() {
    ShowIcon(backStyleImage, Find(hooks.cardSprite,
                                  hooks.cardBackStyleId ? hooks.cardBackStyleId() : std::string()));
}

void UITheme::Refresh() {
    RefreshBackdropIcon();
    RefreshFrontStyleIcon();
    RefreshBackStyleIcon();
}

// Each branch sets every size, anchor, pivot and offset that the other one changes, so the dialog
// can turn either way without keeping values from the previous orientation.
void UITheme::Layout() {
    UIDialog::Layout();
    // The order here is the order on screen. A null button is skipped but its place stays empty,
    // since positions come from the index.
    engine::Button* buttons[] = {backdropButton, frontStyleButton, backStyleButton};
    const bool landscape = IsLandscape();
    for (int i = 0; i < 3; ++i) {
        if (!buttons[i]) continue;
        engine::Node* cell = buttons[i]->node();
        engine::Node* frame = cell->Find("Frame");
        engine::Node* label = cell->Find("Label");
        engine::Node* arrow = cell->Find("Arrow");
        if (landscape) {
            // Side by side, centred under the top bar.
            const float x = (i - 1) * (kColumnSize.x + kColumnGap);
            cell->SetSize(kColumnSize);
            cell->anchoredPosition = {x, -kTopBarHeight - kColumnTop};
            if (frame) {
                frame->anchorMin = frame->anchorMax = {0.5f, 1.0f};
                frame->pivot = {0.5f, 1.0f};
                frame->SetSize(kColumnIcon);
                frame->anchoredPosition = {0.0f, -24.0f};
            }
            if (label) {
                label->anchorMin = {0.0f, 0.0f};
                label->anchorMax = {1.0f, 0.0f};
                label->pivot = {0.5f, 0.0f};
                // The anchors span the cell's width, so this is relative: 330 - 20 = 310 wide. The
                // label reaches up to 24 + 70 = 94 from the bottom and the icon down to 490 - 24 -
                // 360 = 106, which leaves 12 between them.
                label->sizeDelta = {-20.0f, kLabelHeight};
                label->anchoredPosition = {0.0f, 24.0f};
                if (auto* text = label->GetComponent<engine::Text>())
                    text->alignment = engine::TextAnchor::MiddleCenter;
            }
            if (arrow) arrow->SetActive(false);
        } else {
            // One under the other.
            cell->SetSize(kRowSize);
            // Row tops come out at -124, -402 and -680.
            cell->anchoredPosition = {0.0f, -kTopBarHeight - kRowTop - i * (kRowSize.y + kRowGap)};
            if (frame) {
                frame->anchorMin = frame->anchorMax = {0.0f, 0.5f};
                frame->pivot = {0.0f, 0.5f};
                frame->SetSize(kRowIcon);
                frame->anchoredPosition = {20.0f, 0.0f};
            }
            if (label) {
                // Left is 20 + 190 + 30 = 240, past the icon and a gap; right is 44 + 48 = 92,
                // kept free for the arrow. In a 590 wide row the label gets 590 - 332 = 258. The
                // 20 and 44 repeat the frame's offset below the row's edge and the arrow's offset
                // in MakeCell, so change them together.
                const float left = 20.0f + kRowIcon.x + 30.0f;
                const float right = 44.0f + kArrowSize.x;
                label->anchorMin = {0.0f, 0.5f};
                label->anchorMax = {1.0f, 0.5f};
                label->pivot = {0.0f, 0.5f};
                label->sizeDelta = {-(left + right), kRowLabelHeight};
                label->anchoredPosition = {left, 0.0f};
                if (auto* text = label->GetComponent<engine::Text>())
                    text->alignment = engine::TextAnchor::MiddleLeft;
            }
            if (arrow) arrow->SetActive(true);
        }
    }
}

// Both counts are read on every hide, before the test, so the log shows them even when no
// interstitial is due.
void UITheme::OnHideAnimComplete() {
    UIDialog::OnHideAnimComplete();
    const int n = hooks.showIntiAfterTheme ? hooks.showIntiAfterTheme() : 0;
    const int opened = hooks.openThemeCount ? hooks.openThemeCount() : 0;
    KXLog::Debug("showIntiAfterTheme: {}", n);
    KXLog::Debug("PlayerManager.Instance.OpenTheme: {}", opened);
    // Testing n first keeps the remainder from dividing by zero, and testing opened keeps a count
    // of 0 from matching every n. With n = 3, counts 3 and 6 ask for an interstitial, 7 does not.
    if (n > 0 && opened > 0 && opened % n == 0 && hooks.showInterstitial) hooks.showInterstitial();
}

// Hiding starts before the picker is shown; without a manager the dialog still hides and nothing
// replaces it.
void UITheme::OpenPicker(const char* assetName) {
    Hide();
    if (UIManager* manager = Manager()) manager->Show(assetName);
}

void UITheme::OnBackdropClick() { OpenPicker(UIBackdrop::kAssetName); }
void UITheme::OnFrontStyleClick() { OpenPicker(UICardFrontStyle::kAssetName); }
void UITheme::OnBackStyleClick() { OpenPicker(UICardBackStyle::kAssetName); }
