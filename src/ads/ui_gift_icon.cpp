/*
 * Builds a recommendation button in code and cycles campaigns through it. Showing resets the icon,
 * asks the hooks for a campaign and loads its picture; a click hands the campaign to the
 * interstitial hook and then hides the icon or asks for the next one. The root node stays active
 * throughout, and only its child is switched on and off.
 */
#include "ads/ui_gift_icon.h"

#include <utility>

#include "ads/asset_downloader.h"
#include "engine/components.h"
#include "ui/ui_widgets.h"

namespace KX {

namespace {

constexpr engine::Color kFrame = engine::Color::FromRGBA8(252, 250, 244);
constexpr engine::Color kBadge = engine::Color::FromRGBA8(214, 60, 52);
// The app icon sits inside a light frame; the gift badge overlaps the frame's top right.
constexpr float kIconInset = 10.0f;
constexpr engine::Vec2 kBadgeSize{56.0f, 56.0f};
constexpr engine::Vec2 kBadgeOffset{10.0f, 10.0f};
constexpr float kBadgeInset = 11.0f;

}  // namespace

UIGiftIcon* UIGiftIcon::Create(engine::Node* parent, UIGiftIconHooks hooks, bool oneTime) {
    engine::Node* root = parent->AddChild("UIGiftIcon");
    root->SetSize(kSize);

    engine::Node* go = root->AddChild("GiftGo");
    ui::Stretch(go);
    ui::AddImage(go, "Panel", kFrame);
    auto* button = go->AddComponent<engine::Button>();

    engine::Node* iconNode = go->AddChild("Icon");
    ui::Stretch(iconNode);
    // On a stretched node a negative size delta shrinks it: 132 minus twice 10 leaves a 112 unit
    // icon inside the frame.
    iconNode->sizeDelta = {-2 * kIconInset, -2 * kIconInset};
    auto* icon = iconNode->AddComponent<engine::Image>();
    icon->preserveAspect = true;
    // The picture lets pointer hits pass, so it does not cover the button's panel.
    icon->raycastTarget = false;

    engine::Node* badge = go->AddChild("Badge");
    badge->anchorMin = badge->anchorMax = {1.0f, 1.0f};
    badge->pivot = {0.5f, 0.5f};
    badge->SetSize(kBadgeSize);
    // The badge's centre lies 10 units inside the top right corner; with a half size of 28 it
    // sticks out 18 units on both axes.
    badge->anchoredPosition = {-kBadgeOffset.x, -kBadgeOffset.y};
    // The white gift on a red disc.
    engine::Image* disc = ui::AddImage(badge, "Badge-Red", kBadge);
    disc->preserveAspect = true;
    disc->raycastTarget = false;
    engine::Node* gift = badge->AddChild("Gift");
    ui::Stretch(gift);
    // The gift is 34 units wide: 56 minus twice 11.
    gift->sizeDelta = {-kBadgeInset * 2, -kBadgeInset * 2};
    engine::Image* giftImage = ui::AddImage(gift, "Icon-Gift", ui::palette::kLabel);
    giftImage->preserveAspect = true;
    giftImage->raycastTarget = false;

    auto* view = root->AddComponent<UIGiftIcon>();
    view->hooks_ = std::move(hooks);
    view->uiGiftGo = go;
    view->uiGift = icon;
    view->uiGiftBtn = button;
    view->oneTime = oneTime;
    button->onClick.AddListener([view] { view->OnAdIconClick(); });
    go->SetActive(false);
    return view;
}

bool UIGiftIcon::IsIconShown() const { return uiGiftGo && uiGiftGo->activeSelf(); }

// currentCampaign is kept; only the node, the sprite and the path are reset.
void UIGiftIcon::HideIcon() {
    if (uiGiftGo) uiGiftGo->SetActive(false);
    if (uiGift) uiGift->sprite = nullptr;
    iconPath.clear();
}

void UIGiftIcon::ShowAdIcon() {
    // Hiding first means each early return below leaves no stale icon on screen.
    HideIcon();
    if (hooks_.isShowSelfAd && !hooks_.isShowSelfAd()) return;
    SelfAdCampaignPtr campaign =
        hooks_.getRecommendCampaign ? hooks_.getRecommendCampaign() : nullptr;
    if (!campaign) return;
    currentCampaign = campaign;
    const std::string path = campaign->GetIconUnit();
    auto sprite = AssetDownloader::LoadPicture(path);
    if (!sprite) {
        log_.Warning("UIGiftIcon: the icon of {} cannot be shown", campaign->id);
        return;
    }
    uiGift->sprite = std::move(sprite);
    iconPath = path;
    uiGiftGo->SetActive(true);
}

void UIGiftIcon::OnAdIconClick() {
    if (currentCampaign) {
        // A copy of the pointer is held because the interstitial hook runs outside code that may
        // refresh the icon and replace currentCampaign before the event is reported.
        const SelfAdCampaignPtr clicked = currentCampaign;
        if (hooks_.showInterstitial) hooks_.showInterstitial(clicked, kTracking);
        if (hooks_.recommendEvent) hooks_.recommendEvent(kClickEvent, clicked->id);
    }
    if (oneTime) HideIcon();
    else ShowAdIcon();
}

}  // namespace KX
