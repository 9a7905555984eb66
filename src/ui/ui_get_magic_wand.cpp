/*
 * Builds and runs the box that announces a gift of one of two kinds. LookOf maps the reward type
 * to an asset name, and that name ties the parts together: RegisterPrefabs registers Create under
 * it and Show asks the manager for it, so registration has to come first. Init joins the OK
 * button, Refresh writes the gift's count and title, and OnOkClick hides the box.
 */
#include "ui/ui_get_magic_wand.h"

#include <string>

#include "engine/components.h"
#include "foundation/kx_log.h"
#include "ui/ui_manager.h"
#include "ui/ui_message_box_text.h"
#include "ui/ui_prefabs.h"
#include "ui/ui_widgets.h"

namespace {

constexpr engine::Vec2 kBoxSize{560.0f, 600.0f};
constexpr engine::Vec2 kPictureSize{220.0f, 220.0f};
constexpr engine::Vec2 kButtonSize{240.0f, 84.0f};
// The count sits on the picture's lower right, like a badge.
constexpr engine::Vec2 kCountOffset{96.0f, -78.0f};
constexpr engine::Color kCountColor = engine::Color::FromRGBA8(232, 120, 16);

struct Look {
    const char* asset;
    const char* picture;
    const char* nameKey;
    engine::Color fallback;
};

// Shuffle is the one type tested for; every other value gets the magic wand's look. The asset name
// is also passed to the pop-up skeleton as its name.
Look LookOf(RewardType type) {
    if (type == RewardType::Shuffle)
        return {UIGetMagicWand::kShuffleAsset, "Reward-Shuffle", "menu.shuffle",
                ui::palette::kButton};
    return {UIGetMagicWand::kMagicWandAsset, "Reward-MagicWand", "menu.magicWand",
            ui::palette::kProgressFill};
}

}  // namespace

const char* UIGetMagicWand::AssetName(RewardType type) { return LookOf(type).asset; }

// The result is null without a manager, and also when the view that comes back is not a
// UIGetMagicWand, since dynamic_cast then gives null. Callers have to test it.
UIGetMagicWand* UIGetMagicWand::Show(UIManager* manager, const DataGift& gift) {
    if (!manager) {
        KXLog::Warning("UIGetMagicWand: no UI manager to show a gift of {}", gift.count);
        return nullptr;
    }
    return dynamic_cast<UIGetMagicWand*>(manager->Show(AssetName(gift.rewardType), gift));
}

engine::Node* UIGetMagicWand::Create(engine::Node* parent, RewardType type) {
    const Look look = LookOf(type);
    engine::Node* box = ui::MakePopUpSkeleton(parent, look.asset, kBoxSize);
    engine::Node* root = box->parent();
    engine::Text* reward = ui::MakeLabel(box, "RewardText", "", {kBoxSize.x - 60.0f, 70.0f}, 40,
                                         ui::palette::kDarkLabel);
    reward->bold = true;
    // Half the box height less 66 puts the title at 300 - 66 = 234, so it keeps its distance from
    // the top edge if the box height changes.
    reward->node()->anchoredPosition = {0.0f, kBoxSize.y * 0.5f - 66.0f};

    engine::Node* picture = box->AddChild("Reward");
    picture->SetSize(kPictureSize);
    picture->anchoredPosition = {0.0f, 48.0f};
    auto* image = ui::AddImage(picture, look.picture, look.fallback);
    image->preserveAspect = true;
    image->raycastTarget = false;

    engine::Text* count = ui::MakeLabel(picture, "Count", "", {140.0f, 80.0f}, 64, kCountColor);
    count->bold = true;
    count->node()->anchoredPosition = kCountOffset;

    engine::Text* name =
        ui::MakeLabel(box, "Name", "", {kBoxSize.x - 60.0f, 56.0f}, 32, ui::palette::kDarkLabel);
    name->node()->anchoredPosition = {0.0f, -110.0f};
    ui::BindText(name, look.nameKey);

    engine::Button* ok =
        ui::MakeButton(box, "OkButton", ui::Localized("msg.ok"), kButtonSize, {}, "Button-Green");
    engine::Node* okNode = ok->node();
    okNode->anchorMin = okNode->anchorMax = {0.5f, 0.0f};
    okNode->pivot = {0.5f, 0.0f};
    okNode->anchoredPosition = {0.0f, 36.0f};
    if (engine::Node* label = okNode->Find("Label")) {
        auto* text = label->GetComponent<engine::Text>();
        text->bold = true;
        text->fontSize = 34;
        ui::BindText(text, "msg.ok");
    }

    auto* view = root->AddComponent<UIGetMagicWand>();
    view->okButton = ok;
    view->countText = count;
    view->rewardText = reward;
    view->messageBoxTrans = box;
    view->box = box;
    view->uiAnimation = box->AddComponent<UIAnimation>();
    root->SetActive(false);
    return root;
}

bool UIGetMagicWand::RegisterPrefabs() {
    bool all = true;
    for (RewardType type : {RewardType::MagicWand, RewardType::Shuffle}) {
        // The call stands before the && on purpose of order: the other way round, a failed first
        // registration would short-circuit the second and leave its prefab unregistered. The type
        // is captured by value because the lambda outlives the loop.
        all = ui::RegisterPrefab(std::string("Prefabs/") + AssetName(type),
                                 [type](engine::Node* parent) { return Create(parent, type); }) &&
              all;
    }
    return all;
}

void UIGetMagicWand::Init() {
    if (okButton) okButton->onClick.AddListener([this] { OnOkClick(); });
    if (UIManager* manager = Manager()) SetupMask(manager->MaxReferenceScreenSize());
}

// Data that is not a DataGift leaves the texts as they are. A count of 3 reads +3.
void UIGetMagicWand::Refresh() {
    const auto* gift = DataAs<DataGift>();
    if (!gift) return;
    if (countText) countText->text = "+" + std::to_string(gift->count);
    if (!rewardText) return;
    if (gift->from == GiftFrom::Login) ui::BindText(rewardText, "menu.dailyLogin");
    else if (gift->from == GiftFrom::AdVideo) ui::BindText(rewardText, "menu.getReward");
}

void UIGetMagicWand::OnOkClick() {
    // Presses are ignored before the box is active and while it is closing, so a second press does
    // not call Hide again during the closing.
    if (!isActived || IsClosing()) return;
    Hide();
}
