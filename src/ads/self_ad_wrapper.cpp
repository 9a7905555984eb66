#include "ads/self_ad_wrapper.h"

#include "ads/ad_config.h"
#include "engine/engine.h"
#include "engine/node.h"

namespace KX {

std::function<std::string(const std::string& key)> OwnOptsOf(const AdConfig* config) {
    return [config](const std::string& key) -> std::string {
        if (!config) return {};
        return AdConfig::GetOptAsString(config->GetOpts(SelfAdWrapper::kOptsGroup), key, "");
    };
}

void SelfAdWrapper::Init(engine::Node* canvas) {
    canvas_ = canvas;
    auto opt = [this](const char* key) { return hooks_.ownOpt ? hooks_.ownOpt(key) : ""; };
    const std::string confUrl = opt("conf");
    const std::string iconUrl = opt("icon_url");
    const std::string picUrl = opt("pic_url");
    log_.Debug("AdSdk selfad wrapper Init confUrl: {}", confUrl);
    log_.Debug("AdSdk selfad wrapper Init iconUrl: {}", iconUrl);
    log_.Debug("AdSdk selfad wrapper Init picUrl: {}", picUrl);
    if (!hooks_.store) {
        log_.Error("SelfAdWrapper Init: no campaign store");
        return;
    }
    hooks_.store->Init(confUrl, iconUrl, picUrl);
}

void SelfAdWrapper::ChangeParent(engine::Node* canvas) {
    canvas_ = canvas;
    if (uiInterstitial_ && canvas) uiInterstitial_->node()->SetParent(canvas);
}

void SelfAdWrapper::ShowBanner() { log_.Debug("SelfAdWrapper ShowBanner"); }

bool SelfAdWrapper::Portrait() const {
    if (hooks_.isPortrait) return hooks_.isPortrait();
    if (!engine::HasCurrent()) return true;
    const engine::Screen& screen = engine::Current().GetScreen();
    return screen.width() <= screen.height();
}

bool SelfAdWrapper::Allowed() const { return !hooks_.isShowSelfAd || hooks_.isShowSelfAd(); }

bool SelfAdWrapper::IsInterstitalLoaded() const {
    return hooks_.store && hooks_.store->InterstitialReady(Portrait());
}

void SelfAdWrapper::ShowInterstitial() {
    log_.Debug("SelfAdWrapper ShowInterstitial");
    const bool allowed = Allowed();
    const bool shown = allowed && hooks_.store &&
                       Present(hooks_.store->GetInterstitial(Portrait()), "Interstitial");
    if (!allowed) log_.Debug("AdSdk.Instance.IsShowSelfAd() : {}", allowed);
    if (!shown && hooks_.interstitialShowFailed) hooks_.interstitialShowFailed();
}

SelfAdInterstitial* SelfAdWrapper::Interstitial() {
    if (uiInterstitial_) return uiInterstitial_;
    if (!canvas_) return nullptr;
    if (engine::Node* found = canvas_->Find(SelfAdInterstitial::kNodeName))
        uiInterstitial_ = found->GetComponent<SelfAdInterstitial>();
    if (!uiInterstitial_) {
        log_.Debug("uiInterstitial == null create one!");
        uiInterstitial_ = SelfAdInterstitial::Create(canvas_, hooks_.view);
    }
    return uiInterstitial_;
}

void SelfAdWrapper::ShowInterstitial(const SelfAdCampaignPtr& campaign,
                                     const std::string& tracking) {
    Present(campaign, tracking);
}

bool SelfAdWrapper::Present(const SelfAdCampaignPtr& campaign, const std::string& tracking) {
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
    auto closed = hooks_.interstitialClosed;
    if (!view->Show(campaign, tracking, [closed] {
            if (closed) closed();
        })) {
        log_.Warning("SelfAdWrapper: the interstitial of {} could not be shown", campaign->id);
        return false;
    }
    return true;
}

bool SelfAdWrapper::CloseInterstitial() { return uiInterstitial_ && uiInterstitial_->Close(); }

}  // namespace KX
