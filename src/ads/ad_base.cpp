/*
 * Carries out the steps that are the same for any ad network and leaves the network's own work to
 * virtual hooks. Init takes the retry settings, priorities and unit identifiers from AdConfig,
 * then hands over to OnInit. A request passes a gate of configuration, format switch and priority,
 * reports its event, and only then reaches the hook. Events leave through SafeCallback to the
 * callback stored by Init, and failed loads also raise the counters that the CanRetry checks
 * compare with retryTimes. Without a configuration, the priorities are 0 and requests do nothing.
 */
#include "ads/ad_base.h"

#include "ads/ad_config.h"
#include "foundation/kx_log.h"

namespace KX {

namespace {

// The configuration group and item suffix of each format's priority and unit identifier.
constexpr const char* kBannerOpts = "banner_opts";
constexpr const char* kFullOpts = "full_opts";
constexpr const char* kVideoOpts = "video_opts";
constexpr const char* kRectOpts = "rect_opts";
constexpr const char* kRFullOpts = "rfull_opts";

// Null while no AdConfig exists, so callers must test the result.
AdConfig* Config() { return AdConfig::Exists() ? AdConfig::Instance() : nullptr; }

}  // namespace

// Names are looked up by the event's number, so their order must match AdEvent: entry 31 is
// mediation_inited. A new event needs its name at the same index and a higher kAdEventCount; a
// missing name would leave a null pointer at the end.
const char* AdBase::EventName(AdEvent event) {
    static constexpr const char* kNames[kAdEventCount] = {
        "banner_request",
        "banner_loaded",
        "banner_failed",
        "banner_click",
        "banner_show",
        "interstitial_request",
        "interstitial_loaded",
        "interstitial_failed",
        "interstitial_opened",
        "interstitial_click",
        "interstitial_closed",
        "interstitial_show_success",
        "interstitial_show_failed",
        "rewardvideo_request",
        "rewardvideo_loaded",
        "rewardvideo_failed",
        "rewardvideo_click",
        "rewardvideo_opened",
        "rewardvideo_finished",
        "rewardvideo_show_failed",
        "rewardvideo_closed",
        "rvinterstitial_request",
        "rvinterstitial_loaded",
        "rvinterstitial_failed",
        "rvinterstitial_opened",
        "rvinterstitial_show_failed",
        "rvinterstitial_finished",
        "rvinterstitial_closed",
        "rectangle_request",
        "rectangle_loaded",
        "rectangle_failed",
        "mediation_inited",
        "banner_is_show",
    };
    const int i = static_cast<int>(event);
    // A number cast from outside the enum, such as -1 or 33, gives "unknown" instead of reading
    // past the table.
    return i >= 0 && i < kAdEventCount ? kNames[i] : "unknown";
}

void AdBase::Init(engine::Node* canvas, EventCallback callback) {
    // Without a configuration both settings keep their present values, which are 10 and 5 on a new
    // object.
    if (AdConfig* config = Config()) {
        retryInterval = config->retry_interval;
        retryTimes = config->retry_times;
    }
    eventCallback = std::move(callback);
    goParent = canvas;
    bannerRetry = 0;
    interstitialRetry = 0;
    rewardVideoRetry = 0;
    rvintiRetry = 0;
    bannerLoaded = false;
    interstitialLoaded = false;
    rvintiLoaded = false;
    // Priorities and identifiers are read before OnInit so that a network's set-up can use them.
    // Both reads build their keys from the virtual ToString, so Init must not be called from the
    // base constructor.
    SetActive(true);
    ReadAdIds();
    OnInit();
}

void AdBase::SetActive(bool active) {
    // Zeroing first means that switching off, or having no configuration, leaves every priority at
    // 0, which makes the Request methods return early.
    priorityBanner = priorityInterstitial = priorityVideo = priorityRectangle = priorityRVInti = 0;
    AdConfig* config = Config();
    if (active && config) {
        const std::string name = ToString();
        // The key is the network's name plus the suffix: for "adbase" the banner priority is
        // "adbase_b" in the group "banner_opts".
        auto read = [&](const char* group, const char* suffix) {
            return AdConfig::GetOptAsInt(config->GetOpts(group), name + suffix, 0);
        };
        priorityBanner = read(kBannerOpts, "_b");
        priorityInterstitial = read(kFullOpts, "_f");
        priorityVideo = read(kVideoOpts, "_v");
        priorityRectangle = read(kRectOpts, "_r");
        priorityRVInti = read(kRFullOpts, "_rf");
    }
    Log("Priority priorityBanner:" + std::to_string(priorityBanner) + ",priorityInterstitial:" +
        std::to_string(priorityInterstitial) + ",priorityVideo:" + std::to_string(priorityVideo) +
        ",priorityRectangle:" + std::to_string(priorityRectangle) +
        ",priorityRVInti:" + std::to_string(priorityRVInti));
}

void AdBase::ReadAdIds() {
    AdConfig* config = Config();
    const std::string name = ToString();
    const OptionMap ids = config ? config->GetOpts(name + "_ids") : OptionMap{};
    // An empty group, for example "adbase_ids", leaves all identifiers and the app key as they
    // were.
    if (ids.empty()) {
        Log("GetAdIds get ad ids failed.");
        return;
    }
    // A suffix missing from the group keeps the identifier already in the field.
    auto keep = [&](const std::string& suffix, std::string& field) {
        if (const std::string* v = ids.Find(name + suffix)) field = *v;
    };
    keep("_b", idBanner);
    keep("_f", idInterstitail);
    keep("_v", idVideo);
    keep("_r", idRectangle);
    keep("_rf", idRVInti);
    // This key has no name prefix, and unlike the identifiers it is reassigned even when missing.
    const std::string* key = ids.Find("app_key");
    appKey = key ? *key : "";
}

void AdBase::RequestBanner() {
    AdConfig* config = Config();
    if (!config || !config->showBanner || priorityBanner <= 0) return;
    // Reported before the hook runs, so the request event precedes any loaded or failed event the
    // hook raises at once. A refused request reports nothing.
    SafeCallback(AdEvent::banner_request);
    OnRequestBanner();
}

void AdBase::RequestInterstitial() {
    AdConfig* config = Config();
    if (!config || !config->showInterstitial || priorityInterstitial <= 0) return;
    SafeCallback(AdEvent::interstitial_request);
    OnRequestInterstitial();
}

void AdBase::RequestVideo() {
    AdConfig* config = Config();
    if (!config || !config->showRewardedVideo || priorityVideo <= 0) return;
    SafeCallback(AdEvent::rewardvideo_request);
    OnRequestVideo();
}

void AdBase::RequestRVInti() {
    AdConfig* config = Config();
    if (!config || !config->showRVInti || priorityRVInti <= 0) return;
    SafeCallback(AdEvent::rvinterstitial_request);
    OnRequestRVInti();
}

void AdBase::OnBannerLoadFailed(const std::string& error) {
    bannerLoaded = false;
    // The callback runs before the count goes up, so CanRetryBannerReq called inside it sees
    // earlier failures only. With retryTimes at 5, the fifth failure sees 4 and may retry; the
    // sixth sees 5 and may not.
    SafeCallback(AdEvent::banner_failed);
    ++bannerRetry;
}

void AdBase::OnIntiLoadFailed(const std::string& error) {
    interstitialLoaded = false;
    SafeCallback(AdEvent::interstitial_failed);
    ++interstitialRetry;
}

void AdBase::SafeCallback(AdEvent event) {
    // Calling an empty std::function would throw, so events raised with no callback set are
    // dropped. The callback runs on the caller's thread.
    if (eventCallback) eventCallback(this, event);
}

void AdBase::Log(const std::string& text) const {
    if (debugLog) KXLog::Debug("{} {} {}", TAG, ToString(), text);
}

void AdBase::After(double seconds, std::function<void()> fn) {
    if (!delayCall) return;
    // The weak pointer keeps a pending call from prolonging the object's life; if the object is
    // gone when the delay ends, fn is skipped. The object must be owned by a shared_ptr, otherwise
    // the pointer is empty and fn never runs.
    std::weak_ptr<AdBase> self = weak_from_this();
    delayCall(seconds, [self, fn = std::move(fn)] {
        if (self.lock()) fn();
    });
}

}  // namespace KX
