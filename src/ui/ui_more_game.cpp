/*
 * Builds a row of icons from the catalogue and sends their clicks to the panel's hooks. Create
 * makes one slot per entry and gives its icon a pointer to the hooks stored in the view; a click
 * then goes from the button to the icon's OnClick, which picks the address and calls the hooks.
 * Refresh decides on each run whether the first slot shows on this platform.
 */
#include "ui/ui_more_game.h"

#include "engine/components.h"
#include "ui/ui_manager.h"
#include "ui/ui_message_box_text.h"
#include "ui/ui_prefabs.h"
#include "ui/ui_widgets.h"

namespace {

constexpr engine::Vec2 kBoxSize{620.0f, 520.0f};
constexpr engine::Vec2 kIconSize{150.0f, 150.0f};
constexpr float kIconGap = 40.0f;

}  // namespace

std::string UIMoreGameIcon::StoreUrl(UIStorePlatform platform) const {
    if (platform == UIStorePlatform::Android && !androidId.empty())
        return "https://play.google.com/store/apps/details?id=" + androidId;
    if (platform == UIStorePlatform::IOS && !iOSAppId.empty())
        return "https://apps.apple.com/app/id" + iOSAppId;
    // Covers both a platform without a store and an entry whose id is still empty.
    return {};
}

void UIMoreGameIcon::OnClick() {
    if (!hooks) return;
    const std::string url = StoreUrl(hooks->platform);
    if (!url.empty() && hooks->openUrl) hooks->openUrl(url);
    // Independent of the line above: a click is reported even when no page could be opened.
    if (!key.empty() && hooks->reportClick) hooks->reportClick(key);
}

engine::Node* UIMoreGame::Create(engine::Node* parent, UIMoreGameHooks collaborators) {
    engine::Node* box = ui::MakePopUpSkeleton(parent, kAssetName, kBoxSize);
    engine::Node* root = box->parent();
    engine::Text* title =
        ui::MakeLabel(box, "Title", "", {kBoxSize.x - 60.0f, 70.0f}, 40, ui::palette::kDarkLabel);
    title->bold = true;
    title->node()->anchoredPosition = {0.0f, kBoxSize.y * 0.5f - 60.0f};
    ui::BindText(title, "more.title");

    auto* view = root->AddComponent<UIMoreGame>();
    // The hooks must be in the view before the loop, and stay there: each icon keeps a pointer to
    // this member, not a copy.
    view->hooks = std::move(collaborators);
    const float count = static_cast<float>(catalogue.size());
    // Centres the row: three entries give -(3 - 1) * 190 / 2 = -190, so the slots sit at -190, 0
    // and 190. The row does not wrap; a fourth entry would need 720 of the box's 620 width.
    const float start = -(count - 1.0f) * (kIconSize.x + kIconGap) * 0.5f;
    for (size_t i = 0; i < catalogue.size(); ++i) {
        const Entry& entry = catalogue[i];
        engine::Node* slot = box->AddChild("Game-" + entry.key);
        slot->SetSize({kIconSize.x, kIconSize.y + 50.0f});
        slot->anchoredPosition = {start + static_cast<float>(i) * (kIconSize.x + kIconGap), 10.0f};
        // The game's app icon is the whole button, in its own colours.
        engine::Button* button = ui::MakeButton(slot, "Icon", "", kIconSize, {}, entry.icon);
        button->node()->anchoredPosition = {0.0f, 25.0f};
        if (auto* image = button->node()->GetComponent<engine::Image>())
            image->preserveAspect = true;
        // As wide as the distance between two slots, so neighbouring names can touch but not
        // overlap.
        engine::Text* name =
            ui::MakeLabel(slot, "Name", entry.title, {kIconSize.x + kIconGap, 40.0f}, 24,
                          ui::palette::kDarkLabel);
        name->node()->anchoredPosition = {0.0f, -(kIconSize.y * 0.5f) - 10.0f};

        auto* icon = slot->AddComponent<UIMoreGameIcon>();
        icon->hooks = &view->hooks;
        icon->btnIcon = button;
        icon->androidId = entry.androidId;
        icon->iOSAppId = entry.iOSAppId;
        icon->key = entry.key;
        button->onClick.AddListener([icon] { icon->OnClick(); });
        if (i == 0) view->queenGO = slot;
    }

    engine::Button* cancel =
        ui::MakeButton(box, "CancelButton", "", {220.0f, 84.0f}, {}, "Button-Gray");
    cancel->node()->anchorMin = cancel->node()->anchorMax = {0.5f, 0.0f};
    cancel->node()->pivot = {0.5f, 0.0f};
    cancel->node()->anchoredPosition = {0.0f, 36.0f};
    // The button was made with an empty text, so a missing label is allowed for and created here;
    // either way it ends up bound to the key.
    if (auto* label = cancel->node()->Find("Label"))
        ui::BindText(label->GetComponent<engine::Text>(), "msg.cancel");
    else
        ui::BindText(ui::MakeLabel(cancel->node(), "Label", "", {220.0f, 84.0f}, 36), "msg.cancel");

    view->cancelButton = cancel;
    view->messageBoxTrans = box;
    view->box = box;
    view->uiAnimation = box->AddComponent<UIAnimation>();
    root->SetActive(false);
    return root;
}

bool UIMoreGame::RegisterPrefab(UIMoreGameHooks collaborators) {
    // The catalogue is read when the prefab is built, not here, so entries filled in before then
    // still count. Each view built gets its own copy of the hooks.
    return ui::RegisterPrefab(std::string("Prefabs/") + kAssetName,
                              [collaborators = std::move(collaborators)](engine::Node* parent) {
                                  return Create(parent, collaborators);
                              });
}

void UIMoreGame::Init() {
    if (cancelButton) cancelButton->onClick.AddListener([this] { Hide(); });
    if (UIManager* manager = Manager()) SetupMask(manager->MaxReferenceScreenSize());
}

void UIMoreGame::Refresh() {
    // Sets both states, so a slot hidden earlier can return. The other slots keep their places,
    // which leaves the first one's space empty.
    if (queenGO) queenGO->SetActive(hooks.platform != UIStorePlatform::IOS);
}
