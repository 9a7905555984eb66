#pragma once
// SelfAdWrapper: the ad object of the self-promotion network ("own").
//
// It serves interstitials from the campaign store (SelfAd) and has no banners. Init reads the
// "own_opts" addresses and starts the store; an interstitial is loaded once the store has a
// campaign with pictures for the screen's orientation. Showing asks the orchestration's
// self-promotion query first, then shows the store's next campaign in the "KXAdsWindow" view
// under the ad canvas (created on first use), and reports the interstitial closed when the view
// closes.
//
// AdSelfBase is the part of the ad object interface the orchestration uses on a self-promotion
// network: it names the AdBase operations with their spellings (IsInterstitalLoaded...) plus
// showing a given campaign. The orchestration's side is reached through SelfAdWrapperHooks.

#include <functional>
#include <string>

#include "ads/self_ad.h"
#include "ads/self_ad_interstitial.h"

namespace engine {
class Node;
}

namespace KX {

class AdConfig;

// Reads the items of the configuration's "own_opts" group (a fresh parse on every call, so a
// configuration that became ready later is seen); "" for an item that is not there.
std::function<std::string(const std::string& key)> OwnOptsOf(const AdConfig* config);

class AdSelfBase {
public:
    virtual ~AdSelfBase() = default;
    virtual std::string ToString() const = 0;
    virtual void ShowBanner() = 0;
    virtual bool IsBannerLoaded() const = 0;
    virtual bool IsInterstitalLoaded() const = 0;
    virtual void ShowInterstitial() = 0;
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
    // Told when an interstitial of this network closed (interstitial_closed), and when one the
    // orchestration asked for could not be shown (interstitial_show_failed), so that what waits
    // for its end goes on.
    std::function<void()> interstitialClosed;
    std::function<void()> interstitialShowFailed;
    // The view's link opener and recommend events.
    SelfAdViewHooks view;
};

class SelfAdWrapper : public AdSelfBase {
public:
    static constexpr const char* kNetworkName = "own";
    static constexpr const char* kOptsGroup = "own_opts";

    explicit SelfAdWrapper(SelfAdWrapperHooks hooks) : hooks_(std::move(hooks)) {}

    // Keeps the ad canvas (the view's parent), reads "own_opts" and starts the store.
    void Init(engine::Node* canvas);
    void ChangeParent(engine::Node* canvas);

    std::string ToString() const override { return kNetworkName; }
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
    engine::Node* canvas_ = nullptr;
    SelfAdInterstitial* uiInterstitial_ = nullptr;
    KXLogger log_{"KX.SelfAd"};
};

}  // namespace KX
