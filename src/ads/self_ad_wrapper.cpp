/*
 * Connects the campaign store, the interstitial view and the ad orchestration. Configured
 * addresses go to the store at init; afterwards a show request takes a campaign from the store,
 * passes the permission check and ends in the view, whose closing comes back as an ad event. The
 * free functions at the end build the callbacks and let other screens reach the same store and ad
 * object. They keep raw pointers, so the SDK, configuration and store must outlive what is built
 * from them.
 */
#include "ads/self_ad_wrapper.h"

#include "ads/ad_config.h"
#include "ads/ad_sdk.h"
#include "engine/engine.h"
#include "engine/node.h"

namespace KX {

// The pointer is captured, not the contents, so each call reads the configuration as it is then; a
// null one yields an empty string for every key.
std::function<std::string(const std::string& key)> OwnOptsOf(const AdConfig* config) {
    return [config](const std::string& key) -> std::string {
        if (!config) return {};
        return AdConfig::GetOptAsString(config->GetOpts(SelfAdWrapper::kOptsGroup), key, "");
    };
}

void SelfAdWrapper::OnInit() {
    auto opt = [this](const char* key) { return hooks_.ownOpt ? hooks_.ownOpt(key) : ""; };
    const std::string confUrl = opt("conf");
    const std::string iconUrl = opt("icon_url");
    const std::string picUrl = opt("pic_url");
    log_.Debug("AdSdk selfad wrapper Init confUrl: {}", confUrl);
    log_.Debug("AdSdk selfad wrapper Init iconUrl: {}", iconUrl);
    log_.Debug("AdSdk selfad wrapper Init picUrl: {}", picUrl);
    // Without a store init stops here, and later loaded checks answer false.
    if (!hooks_.store) {
        log_.Error("SelfAdWrapper Init: no campaign store");
        return;
    }
    hooks_.store->Init(confUrl, iconUrl, picUrl);
}

void SelfAdWrapper::ChangeParent(engine::Node* canvas) {
    AdSelfBase::ChangeParent(canvas);
    // A view that already exists moves along with the canvas; with a null canvas it keeps its
    // present parent.
    if (uiInterstitial_ && canvas) uiInterstitial_->node()->SetParent(canvas);
}

void SelfAdWrapper::ShowBanner() { log_.Debug("SelfAdWrapper ShowBanner"); }

bool ScreenIsPortrait() {
    if (!engine::HasCurrent()) return true;
    const engine::Screen& screen = engine::Current().GetScreen();
    // A square screen counts as portrait: 1080 by 1080 gives true, 1920 by 1080 false.
    return screen.width() <= screen.height();
}

bool SelfAdWrapper::Portrait() const {
    return hooks_.isPortrait ? hooks_.isPortrait() : ScreenIsPortrait();
}

bool SelfAdWrapper::Allowed() const { return !hooks_.isShowSelfAd || hooks_.isShowSelfAd(); }

// Permission is not part of this answer, so an ad can be loaded and still be refused when shown.
bool SelfAdWrapper::IsInterstitalLoaded() const {
    return hooks_.store && hooks_.store->InterstitialReady(Portrait());
}

void SelfAdWrapper::ShowInterstitial() {
    log_.Debug("SelfAdWrapper ShowInterstitial");
    // Permission is tested before the store is asked, so a refused show does not draw a campaign
    // from it. Any failure along the chain leaves shown false and ends in a single
    // interstitial_show_failed.
    const bool allowed = Allowed();
    const bool shown = allowed && hooks_.store &&
                       Present(hooks_.store->GetInterstitial(Portrait()), "Interstitial");
    if (!allowed) log_.Debug("AdSdk.Instance.IsShowSelfAd() : {}", allowed);
    if (!shown) SafeCallback(AdEvent::interstitial_show_failed);
}

SelfAdInterstitial* SelfAdWrapper::Interstitial() {
    if (uiInterstitial_) return uiInterstitial_;
    if (!goParent) return nullptr;
    // An existing view under the canvas is reused before a new one is built, which avoids two
    // windows of the same name.
    if (engine::Node* found = goParent->Find(SelfAdInterstitial::kNodeName))
        uiInterstitial_ = found->GetComponent<SelfAdInterstitial>();
    if (!uiInterstitial_) {
        log_.Debug("uiInterstitial == null create one!");
        uiInterstitial_ = SelfAdInterstitial::Create(goParent, hooks_.view);
    }
    return uiInterstitial_;
}

void SelfAdWrapper::ShowInterstitial(const SelfAdCampaignPtr& campaign,
                                     const std::string& tracking) {
    // The result is dropped here: showing a given campaign reports no interstitial_show_failed,
    // unlike the overload without arguments.
    Present(campaign, tracking);
}

bool SelfAdWrapper::Present(const SelfAdCampaignPtr& campaign, const std::string& tracking) {
    // Checked again because the overload with a given campaign arrives here without a check of its
    // own.
    if (!Allowed()) {
        log_.Debug("AdSdk.Instance.IsShowSelfAd() : false");
        return false;
    }
    if (!campaign) {
        log_.Debug("adUnit == null!!!!");
        return false;
    }
    SelfAdInterstitial* view = Interstitial();
    if (!view) {
        log_.Warning("SelfAdWrapper: no ad canvas to show {} on", campaign->id);
        return false;
    }
    // The view's callback holds only a weak reference, so it neither keeps this object alive nor
    // calls into a destroyed one; closing then reports nothing.
    std::weak_ptr<AdBase> self = weak_from_this();
    if (!view->Show(campaign, tracking, [self] {
            if (auto ad = self.lock()) ad->SafeCallback(AdEvent::interstitial_closed);
        })) {
        log_.Warning("SelfAdWrapper: the interstitial of {} could not be shown", campaign->id);
        return false;
    }
    return true;
}

bool SelfAdWrapper::CloseInterstitial() { return uiInterstitial_ && uiInterstitial_->Close(); }

std::shared_ptr<AdBase> CreateSelfAdWrapper(AdSdk* sdk, const AdConfig* config, SelfAd* store,
                                            SelfAdViewHooks view) {
    SelfAdWrapperHooks hooks;
    hooks.store = store;
    hooks.ownOpt = OwnOptsOf(config);
    // With no SDK the hook stays unset, which Allowed reads as permission granted.
    if (sdk) hooks.isShowSelfAd = [sdk] { return sdk->IsShowSelfAd(); };
    hooks.view = std::move(view);
    return std::make_shared<SelfAdWrapper>(std::move(hooks));
}

SelfAdCampaignPtr GetRecommendCampaign(AdSdk& sdk, SelfAd& store) {
    return store.NextRecommended(&sdk.recommendAds, ScreenIsPortrait());
}

SelfAdCampaignPtr GetQuitSelfAdCampaign(SelfAd& store) {
    return store.GetInterstitial(ScreenIsPortrait());
}

void ShowSelfAdInterstitial(AdSdk& sdk, const SelfAdCampaignPtr& campaign,
                            const std::string& tracking) {
    if (auto* self = dynamic_cast<AdSelfBase*>(sdk.selfAdWrapper.get()))
        self->ShowInterstitial(campaign, tracking);
}

UIGiftIconHooks GiftIconHooksOf(
    AdSdk* sdk, SelfAd* store,
    std::function<void(const std::string&, const std::string&)> recommendEvent) {
    UIGiftIconHooks hooks;
    if (sdk) hooks.isShowSelfAd = [sdk] { return sdk->IsShowSelfAd(); };
    hooks.getRecommendCampaign = [sdk, store]() -> SelfAdCampaignPtr {
        return sdk && store ? GetRecommendCampaign(*sdk, *store) : nullptr;
    };
    hooks.showInterstitial = [sdk](const SelfAdCampaignPtr& campaign, const std::string& tracking) {
        if (sdk) ShowSelfAdInterstitial(*sdk, campaign, tracking);
    };
    hooks.recommendEvent = std::move(recommendEvent);
    return hooks;
}

}  // namespace KX
