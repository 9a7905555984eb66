#pragma once
// SelfAdWrapper: the ad object of the self-promotion network ("own").
//
// It serves interstitials from the campaign store (SelfAd) and has no banners. Its start
// (OnInit, after AdBase::Init read its priorities) reads the "own_opts" addresses and starts
// the store; an interstitial is loaded once the store has a campaign with pictures for the
// screen's orientation. Showing asks the orchestration's self-promotion query first, then shows
// the store's next campaign in the "KXAdsWindow" view under the ad canvas (created on first
// use); the view's closing is reported as interstitial_closed, and a show the orchestration
// asked for that cannot be made as interstitial_show_failed, so that what waits for the ad's
// end goes on.
//
// The orchestration's self-promotion queries (GetRecommendCampaign, GetQuitSelfAdCampaign,
// showing a given campaign) are the free functions at the end, over AdSdk's fields.

#include <functional>
#include <memory>
#include <string>

#include "ads/ad_base.h"
#include "ads/self_ad.h"
#include "ads/self_ad_interstitial.h"
#include "ads/ui_gift_icon.h"

namespace engine {
class Node;
}

namespace KX {

class AdConfig;
class AdSdk;

// Reads the items of the configuration's "own_opts" group (a fresh parse on every call, so a
// configuration that became ready later is seen); "" for an item that is not there.
std::function<std::string(const std::string& key)> OwnOptsOf(const AdConfig* config);

// An ad object that can also show a given self-promotion campaign.
class AdSelfBase : public AdBase {
public:
    using AdBase::ShowInterstitial;
    virtual void ShowInterstitial(const SelfAdCampaignPtr& campaign,
                                  const std::string& tracking) = 0;
};

struct SelfAdWrapperHooks {
    SelfAd* store = nullptr;
    // An item of the "own_opts" group ("conf", "icon_url", "pic_url"); "" when unset.
    std::function<std::string(const std::string& key)> ownOpt;
    // The orchestration's self-promotion query (IsShowSelfAd); allowed when unset.
    std::function<bool()> isShowSelfAd;
    // Whether the screen is portrait now; from the engine's screen when unset.
    std::function<bool()> isPortrait;
    // The view's link opener and recommend events.
    SelfAdViewHooks view;
};

class SelfAdWrapper : public AdSelfBase {
public:
    static constexpr const char* kNetworkName = "own";
    static constexpr const char* kOptsGroup = "own_opts";

    explicit SelfAdWrapper(SelfAdWrapperHooks hooks) : hooks_(std::move(hooks)) {}

    std::string ToString() const override { return kNetworkName; }
    void OnInit() override;
    void ChangeParent(engine::Node* canvas) override;
    void ShowBanner() override;
    bool IsBannerLoaded() const override { return false; }
    bool IsInterstitalLoaded() const override;
    void ShowInterstitial() override;
    void ShowInterstitial(const SelfAdCampaignPtr& campaign, const std::string& tracking) override;

    // The view, created on first use; nullptr without a canvas.
    SelfAdInterstitial* Interstitial();
    // Closes the view when it shows (the back key); answers whether it did.
    bool CloseInterstitial();

private:
    bool Present(const SelfAdCampaignPtr& campaign, const std::string& tracking);
    bool Allowed() const;
    bool Portrait() const;

    SelfAdWrapperHooks hooks_;
    SelfAdInterstitial* uiInterstitial_ = nullptr;
    KXLogger log_{"KX.SelfAd"};
};

// The "own" ad object the orchestration's factory makes: the store, the configuration's
// "own_opts", the orchestration's self-promotion query and the screen's orientation.
std::shared_ptr<AdBase> CreateSelfAdWrapper(AdSdk* sdk, const AdConfig* config, SelfAd* store,
                                            SelfAdViewHooks view);

// Whether the screen is portrait now (the engine's screen; portrait without an engine).
bool ScreenIsPortrait();
// The orchestration's recommendation: the first of its recommendAds whose campaign the store
// offers for the screen's orientation, rotated to the end; nullptr when none.
SelfAdCampaignPtr GetRecommendCampaign(AdSdk& sdk, SelfAd& store);
// The store's next interstitial campaign for the screen's orientation.
SelfAdCampaignPtr GetQuitSelfAdCampaign(SelfAd& store);
// Shows a campaign through the orchestration's self-promotion object, when there is one.
void ShowSelfAdInterstitial(AdSdk& sdk, const SelfAdCampaignPtr& campaign,
                            const std::string& tracking);
// The gift icon's collaborators over the orchestration and the store.
UIGiftIconHooks GiftIconHooksOf(
    AdSdk* sdk, SelfAd* store,
    std::function<void(const std::string&, const std::string&)> recommendEvent);

}  // namespace KX
