/*
 * Offers a power-up for watching a video and hands it out when the video reports that it was
 * finished. RegisterPrefabs ties Create to one asset per reward type, and Show opens the matching
 * one with the type as its data. Init connects the buttons once, while Refresh turns the data into
 * dataGift on each show. OnOkClick passes a callback to the video hook and closes the dialog, so
 * the answer may arrive long after the box is hidden. For that reason the callback carries its own
 * copy of the gift and checks that the view still exists before it reaches AddReward.
 */
#include "ui/ui_watch_video_get_gift.h"

#include "engine/components.h"
#include "foundation/kx_log.h"
#include "ui/ui_get_magic_wand.h"
#include "ui/ui_manager.h"
#include "ui/ui_message_box.h"
#include "ui/ui_message_box_text.h"
#include "ui/ui_prefabs.h"
#include "ui/ui_widgets.h"

namespace {

constexpr engine::Vec2 kBoxSize{600.0f, 680.0f};
constexpr engine::Vec2 kPictureSize{180.0f, 180.0f};
constexpr engine::Vec2 kButtonSize{230.0f, 84.0f};
constexpr float kButtonGap = 36.0f;
constexpr float kButtonRowY = 36.0f;
constexpr engine::Vec2 kVideoBadgeSize{84.0f, 84.0f};

struct Look {
    const char* asset;
    const char* picture;
    const char* titleKey;
    const char* offerKey;
    engine::Color fallback;
};

// Any type but Shuffle gets the magic wand's look and asset. The asset name from here is used both
// to register and to show, so the two can't drift apart.
Look LookOf(RewardType type) {
    if (type == RewardType::Shuffle)
        return {UIWatchVideoGetGift::kShuffleAsset, "Reward-Shuffle", "video.freeShuffle",
                "video.offerShuffle", ui::palette::kButton};
    return {UIWatchVideoGetGift::kGiftAsset, "Reward-MagicWand", "video.freeMagicWand",
            "video.offerMagicWand", ui::palette::kProgressFill};
}

engine::Button* AddBoxButton(engine::Node* box, const char* name, const char* key,
                             const char* sprite, float x) {
    engine::Button* button = ui::MakeButton(box, name, ui::Localized(key), kButtonSize, {}, sprite);
    engine::Node* node = button->node();
    node->anchorMin = node->anchorMax = {0.5f, 0.0f};
    node->pivot = {0.5f, 0.0f};
    node->anchoredPosition = {x, kButtonRowY};
    // MakeButton adds the "Label" child only for a non-empty text, hence the check.
    if (engine::Node* label = node->Find("Label")) {
        auto* text = label->GetComponent<engine::Text>();
        text->bold = true;
        // Replaces the size MakeButton derived from the height, 84 * 0.45 = 37. The smallest size
        // stays the one worked out from 37, which is 22.
        text->fontSize = 34;
        ui::BindText(text, key);
    }
    return button;
}

}  // namespace

const char* UIWatchVideoGetGift::AssetName(RewardType type) { return LookOf(type).asset; }

UIWatchVideoGetGift* UIWatchVideoGetGift::Show(UIManager* manager, RewardType type) {
    if (!manager) {
        KXLog::Warning("UIWatchVideoGetGift: no UI manager to offer a video");
        return nullptr;
    }
    // The cast gives nullptr both when the manager shows nothing and when the asset's view is of
    // another class; then no step is reported.
    auto* view =
        dynamic_cast<UIWatchVideoGetGift*>(manager->Show(AssetName(type), UDWatchVideo{type}));
    if (view) view->Report(kStepShow);
    return view;
}

engine::Node* UIWatchVideoGetGift::Create(engine::Node* parent, RewardType type,
                                          UIWatchVideoHooks collaborators) {
    const Look look = LookOf(type);
    engine::Node* box = ui::MakePopUpSkeleton(parent, look.asset, kBoxSize);
    // The skeleton returns the box, not the root. The view has to sit on the root, so that hiding
    // it takes the mask away too.
    engine::Node* root = box->parent();
    engine::Text* title =
        ui::MakeLabel(box, "Title", "", {kBoxSize.x - 60.0f, 100.0f}, 36, ui::palette::kDarkLabel);
    title->bold = true;
    title->node()->anchoredPosition = {0.0f, kBoxSize.y * 0.5f - 76.0f};
    ui::BindText(title, look.titleKey);

    engine::Node* picture = box->AddChild("Reward");
    picture->SetSize(kPictureSize);
    picture->anchoredPosition = {0.0f, 90.0f};
    auto* image = ui::AddImage(picture, look.picture, look.fallback);
    image->preserveAspect = true;
    image->raycastTarget = false;
    // A video mark on the picture's lower right: the price of the gift.
    engine::Node* badge = picture->AddChild("Video");
    badge->SetSize(kVideoBadgeSize);
    badge->anchorMin = badge->anchorMax = {1.0f, 0.0f};
    badge->anchoredPosition = {-6.0f, 10.0f};
    auto* badgeImage = ui::AddImage(badge, "Badge-Video", ui::palette::kCloseButton);
    badgeImage->preserveAspect = true;
    badgeImage->raycastTarget = false;

    engine::Text* offer =
        ui::MakeLabel(box, "Offer", "", {kBoxSize.x - 80.0f, 120.0f}, 28, ui::palette::kDarkLabel);
    offer->node()->anchoredPosition = {0.0f, -110.0f};
    ui::BindText(offer, look.offerKey);

    // -(230 + 36) / 2 = -133, and the other button gets 133. They cover -248 to -18 and 18 to 248,
    // which leaves the gap of 36 and fits the box of 600.
    const float left = -(kButtonSize.x + kButtonGap) * 0.5f;
    engine::Button* cancel = AddBoxButton(box, "CancelButton", "msg.cancel", "Button-Gray", left);
    engine::Button* ok = AddBoxButton(box, "OkButton", "video.watch", "Button-Green", -left);

    auto* view = root->AddComponent<UIWatchVideoGetGift>();
    view->hooks = std::move(collaborators);
    view->okButton = ok;
    view->cancelButton = cancel;
    view->messageBoxTrans = box;
    view->box = box;
    view->uiAnimation = box->AddComponent<UIAnimation>();
    // Stays hidden until the view's Active shows the node.
    root->SetActive(false);
    return root;
}

bool UIWatchVideoGetGift::RegisterPrefabs(UIWatchVideoHooks collaborators) {
    bool all = true;
    for (RewardType type : {RewardType::MagicWand, RewardType::Shuffle}) {
        // The call stands before "&& all", so the second asset is registered even if the first one
        // failed.
        all = ui::RegisterPrefab(std::string("Prefabs/") + AssetName(type),
                                 [type, collaborators](engine::Node* parent) {
                                     return Create(parent, type, collaborators);
                                 }) &&
              all;
    }
    return all;
}

void UIWatchVideoGetGift::Init() {
    // Listeners add up, so this relies on Init running once; a second run would make each tap
    // count twice.
    if (okButton) okButton->onClick.AddListener([this] { OnOkClick(); });
    if (cancelButton) cancelButton->onClick.AddListener([this] { OnCancelClick(); });
    // Replaces the mask's built-in size of 1280 by the one the manager asks for.
    if (UIManager* manager = Manager()) SetupMask(manager->MaxReferenceScreenSize());
}

void UIWatchVideoGetGift::Refresh() {
    // Data of another type, or none, leaves dataGift as it was.
    if (const auto* watch = DataAs<UDWatchVideo>())
        dataGift = DataGift(watch->rewardType, GiftFrom::AdVideo);
}

void UIWatchVideoGetGift::OnOkClick() {
    if (!isActived || IsClosing()) return;
    // Both hooks have to be set before the first one is called; if either is missing, the player
    // gets the same message as when no video is ready.
    if (hooks.isRewardedVideoReady && hooks.showRewardedVideo && hooks.isRewardedVideoReady()) {
        Report(kStepWatch);
        // The gift is the one offered now, whatever this dialog offers by the time the video
        // answers; a second answer of the same video gives nothing more.
        auto answered = std::make_shared<bool>(false);
        // The flag is shared, not held by value, because a std::function may be copied: each copy
        // has to see that one of them has already answered. The weak pointer doesn't keep the view
        // alive, it only tells whether `this` may still be used.
        hooks.showRewardedVideo(
            [this, alive = std::weak_ptr<bool>(alive_), answered, gift = dataGift](bool finished) {
                // Has to come before Report and AddReward, which both use the view's members.
                if (*answered || alive.expired()) return;
                *answered = true;
                // The answer is already marked as given, so a "finished" after a "not finished" is
                // ignored as well.
                if (!finished) return;
                Report(kStepFinished);
                AddReward(gift);
            });
    } else if (UIManager* manager = Manager()) {
        manager->Show(UIMessageBox::AssetName(UIMessageBoxStyle::OK),
                      UDMessageBox{ui::Localized("menu.videoUnavailable"), {}, {}});
    }
    Hide();
}

void UIWatchVideoGetGift::OnCancelClick() {
    if (!isActived || IsClosing()) return;
    Report(kStepClose);
    Hide();
}

// The gift is a copy, so setting its count to 1 leaves dataGift unchanged. The types that give
// nothing return early and skip the announcement at the end.
void UIWatchVideoGetGift::AddReward(DataGift gift) {
    switch (gift.rewardType) {
        case RewardType::Shuffle:
            gift.count = 1;
            if (hooks.addShuffle) hooks.addShuffle(gift.count);
            break;
        case RewardType::MagicWand:
            gift.count = 1;
            if (hooks.addMagicWand) hooks.addMagicWand(gift.count);
            break;
        case RewardType::Unknow: KXLog::Warning("VideoRewardType is Unknow"); return;
        case RewardType::Coin:
            KXLog::Warning("VideoRewardType {} gives nothing", static_cast<int>(gift.rewardType));
            return;
    }
    UIGetMagicWand::Show(Manager(), gift);
}

void UIWatchVideoGetGift::Report(const char* step) const {
    if (hooks.reportStep) hooks.reportStep(step);
}
