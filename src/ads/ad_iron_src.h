#pragma once
// AdIronSrc: the ad object of the mediation network ("is"), over the local ad network
// (services::LocalAdNetwork). AdIronSrcM ("ism") is its mediation-class variant: it starts the
// network for rewarded video, interstitial and banner, and reports mediation_inited at once.
//
// The network's events arrive on its own threads. There the adapter only updates its flags and
// counters and reports to the orchestration's locked queue; whatever must touch the frame thread
// (a retried request, a banner hidden, the broadcasts) goes there through the delay call.
//
// Rewarded videos: each show's events are reported once, in a fixed order (opened, finished,
// closed), whatever order and however often the network delivers them. A show that ran to its
// end reports finished before closed even when the network's close came first.

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "ads/ad_base.h"
#include "services/ad_network.h"

namespace KX {

// The adaptive banner of a safe-area width w (density-independent units): (w, min(w*50/320, 90)).
struct AdaptiveBannerUtils {
    static std::pair<int, int> Size(int safeWidth);
};

class AdIronSrc : public AdBase {
public:
    static constexpr const char* Msg_AdIronSrc_ImpressionSuccess =
        "Msg_AdIronSrc_ImpressionSuccess";
    static constexpr const char* Msg_AdIronSrc_InitSuccess = "Msg_AdIronSrc_InitSuccess";
    static constexpr const char* Prefs_IS_UserId = "IS_UserId";
    static constexpr const char* kName = "is";
    // Standard and smart banner sizes of the network (density-independent units).
    static constexpr int kStandardBannerWidth = 320, kStandardBannerHeight = 50;

    explicit AdIronSrc(services::LocalAdNetwork& network) : network_(network) {}
    ~AdIronSrc() override;

    std::string userId;
    std::string initAppKey;
    // Keeps the network alive as long as this object (when the host shares it).
    std::shared_ptr<services::LocalAdNetwork> networkOwner;
    // Tells every analytics sink an event name (the app wires it; nothing when unset).
    std::function<void(const std::string& name)> reportAnalyticsEvent;

    std::string ToString() const override { return kName; }
    void Init(engine::Node* canvas, EventCallback callback) override;
    void OnInit() override;
    void OnRequestBanner() override;
    void OnRequestInterstitial() override;
    void ShowBanner() override;
    void HideBanner() override;
    void ShowInterstitial() override;
    void ShowRewardedVideo() override;
    bool IsBannerLoaded() const override { return bannerLoaded; }
    bool IsInterstitalLoaded() const override;
    bool IsVideoLoaded() const override;
    void OnPause(bool paused) override;

protected:
    virtual void StartNetwork(const std::string& key);
    services::LocalAdNetwork& network_;

private:
    void OnNetworkEvent(const services::AdNetworkEvent& e);
    void OnBannerEvent(const services::AdNetworkEvent& e);
    void OnInterstitialEvent(const services::AdNetworkEvent& e);
    void OnRewardedEvent(const services::AdNetworkEvent& e);
    void OnImpression(const services::AdNetworkEvent& e);

    int listener_ = 0;
    // What has been reported for each rewarded-video show (guarded by showMutex_).
    struct ShowReport {
        std::set<int> seen;  // network event kinds already taken
        bool finished = false;
        bool closed = false;
    };
    std::mutex showMutex_;
    std::map<int64_t, ShowReport> shows_;
};

class AdIronSrcM : public AdIronSrc {
public:
    static constexpr const char* kName = "ism";
    using AdIronSrc::AdIronSrc;
    std::string ToString() const override { return kName; }
    bool IsMediationClass() const override { return true; }

protected:
    void StartNetwork(const std::string& key) override;
};

}  // namespace KX
