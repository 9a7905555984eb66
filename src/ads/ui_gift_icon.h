#pragma once
// UIGiftIcon: a small button on a game screen that recommends one of the maker's apps.
//
// Hidden when made. ShowAdIcon (the screen calls it when it refreshes) shows the icon of the
// orchestration's next recommended campaign when self-promotion is allowed and there is one,
// and only when the icon's file is a whole picture; otherwise the icon stays hidden. A click
// shows that campaign's interstitial ("IconInterstitial"), reports "AD_RECOMMEND_ICON" with the
// campaign id, then hides the icon (oneTime) or shows the next recommendation.

#include <functional>
#include <string>

#include "ads/self_ad.h"
#include "engine/node.h"

namespace engine {
class Button;
class Image;
}  // namespace engine

namespace KX {

struct UIGiftIconHooks {
    // The orchestration's self-promotion query (IsShowSelfAd); allowed when unset.
    std::function<bool()> isShowSelfAd;
    // The orchestration's next recommended campaign (GetRecommendCampaign); nullptr for none.
    std::function<SelfAdCampaignPtr()> getRecommendCampaign;
    // Shows a campaign's interstitial with a tracking name (AdSdk.ShowInterstitial).
    std::function<void(const SelfAdCampaignPtr& campaign, const std::string& tracking)>
        showInterstitial;
    std::function<void(const std::string& name, const std::string& id)> recommendEvent;
};

class UIGiftIcon : public engine::Component {
public:
    static constexpr const char* kClickEvent = "AD_RECOMMEND_ICON";
    static constexpr const char* kTracking = "IconInterstitial";
    static constexpr engine::Vec2 kSize{132.0f, 132.0f};

    // Builds the icon under `parent` (hidden, kSize, centred on the parent's anchor).
    static UIGiftIcon* Create(engine::Node* parent, UIGiftIconHooks hooks, bool oneTime = false);

    void ShowAdIcon();
    void HideIcon();
    void OnAdIconClick();
    bool IsIconShown() const;

    engine::Node* uiGiftGo = nullptr;
    engine::Image* uiGift = nullptr;
    engine::Button* uiGiftBtn = nullptr;
    bool oneTime = false;
    SelfAdCampaignPtr currentCampaign;
    // The icon file shown now.
    std::string iconPath;

private:
    UIGiftIconHooks hooks_;
    KXLogger log_{"KX.SelfAd"};
};

}  // namespace KX
