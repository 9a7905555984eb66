#pragma once
// AdBase: one ad network inside the ad library. It holds what every network shares: the
// priorities and unit identifiers read from the configuration, the loaded flags, the retry
// counters and the event callback into the orchestration (AdSdk).
//
// The loaded flags and retry counters are written by a network's own threads and read on the
// frame thread, so they are atomic. Everything else is used on the frame thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ads/ad_types.h"

namespace engine {
class Node;
}

namespace KX {

class AdBase : public std::enable_shared_from_this<AdBase> {
public:
    static constexpr const char* TAG = "[KX.AdBase]";

    // The life-cycle events an ad object reports to the orchestration.
    enum class AdEvent : int32_t {
        banner_request = 0,
        banner_loaded = 1,
        banner_failed = 2,
        banner_click = 3,
        banner_show = 4,
        interstitial_request = 5,
        interstitial_loaded = 6,
        interstitial_failed = 7,
        interstitial_opened = 8,
        interstitial_click = 9,
        interstitial_closed = 10,
        interstitial_show_success = 11,
        interstitial_show_failed = 12,
        rewardvideo_request = 13,
        rewardvideo_loaded = 14,
        rewardvideo_failed = 15,
        rewardvideo_click = 16,
        rewardvideo_opened = 17,
        rewardvideo_finished = 18,
        rewardvideo_show_failed = 19,
        rewardvideo_closed = 20,
        rvinterstitial_request = 21,
        rvinterstitial_loaded = 22,
        rvinterstitial_failed = 23,
        rvinterstitial_opened = 24,
        rvinterstitial_show_failed = 25,
        rvinterstitial_finished = 26,
        rvinterstitial_closed = 27,
        rectangle_request = 28,
        rectangle_loaded = 29,
        rectangle_failed = 30,
        mediation_inited = 31,
        banner_is_show = 32,
    };
    static constexpr int kAdEventCount = 33;
    static const char* EventName(AdEvent event);

    using EventCallback = std::function<void(AdBase* ad, AdEvent event)>;
    // Runs a function on the frame thread after `seconds` (from any thread).
    using DelayCall = std::function<void(double seconds, std::function<void()> fn)>;

    AdBase() = default;
    virtual ~AdBase() = default;
    AdBase(const AdBase&) = delete;
    AdBase& operator=(const AdBase&) = delete;

    EventCallback eventCallback;
    DelayCall delayCall;
    AdBannerPosition bannerPosition = AdBannerPosition::Bottom;
    int priorityBanner = 0, priorityInterstitial = 0, priorityVideo = 0, priorityRectangle = 0,
        priorityRVInti = 0;
    engine::Node* goParent = nullptr;
    std::string appKey, idBanner, idInterstitail, idVideo, idRectangle, idRVInti;
    std::atomic<bool> bannerLoaded{false}, rectangleLoaded{false}, interstitialLoaded{false},
        rvintiLoaded{false};
    int bannerPosX = 0, bannerPosY = 0;
    int retryInterval = 10;
    int retryTimes = 5;
    std::atomic<int> bannerRetry{0}, interstitialRetry{0}, rewardVideoRetry{0}, rectangleRetry{0},
        rvintiRetry{0};
    std::atomic<int64_t> bannerStamp{0}, interstitialStamp{0}, rewardedVideoStamp{0},
        retangleStamp{0}, rvintiStamp{0};
    int bannerSize = 50;
    bool debugLog = true;

    // Virtual operations.
    virtual std::string ToString() const { return "adbase"; }
    virtual void ChangeParent(engine::Node* canvas) { goParent = canvas; }
    virtual void OnInit() {}
    virtual void OnRequestBanner() {}
    virtual void OnRequestInterstitial() {}
    virtual void OnRequestVideo() {}
    virtual void OnRequestRVInti() {}
    virtual void ShowBanner() {}
    virtual void HideBanner() {}
    virtual void ShowInterstitial() {}
    virtual void ShowRewardedVideo() {}
    virtual void ShowRewardedInterstitial() {}
    virtual bool IsBannerLoaded() const { return false; }
    virtual bool IsInterstitalLoaded() const { return false; }
    virtual bool IsVideoLoaded() const { return false; }
    virtual bool IsRVInterstitalLoaded() const { return false; }
    virtual void OnPause(bool paused) {}
    virtual void SetMute() {}
    virtual void SetBannerPosition(AdBannerPosition position) { bannerPosition = position; }
    virtual bool IsRectangleLoaded() const { return false; }
    virtual bool IsMediationClass() const { return false; }

    // Reads the retry settings, stores the callback and canvas, zeroes the retry counters and
    // clears the loaded flags; reads the priorities and identifiers; then OnInit.
    virtual void Init(engine::Node* canvas, EventCallback callback);
    // true: the priorities from the configuration; false: all 0.
    void SetActive(bool active);
    // Requests that run only with the format switched on and a priority above 0.
    void RequestBanner();
    void RequestInterstitial();
    void RequestVideo();
    void RequestRVInti();

    bool CanRetryReq(int n) const { return n < retryTimes; }
    bool CanRetryBannerReq() const { return bannerRetry < retryTimes; }
    bool CanRetryIntiReq() const { return interstitialRetry < retryTimes; }
    int GetRetryInterval() const { return retryInterval; }
    void OnBannerLoadFailed(const std::string& error);
    void OnIntiLoadFailed(const std::string& error);
    void SafeCallback(AdEvent event);

protected:
    // A debug line with the tag, prefixed with the network's name.
    void Log(const std::string& text) const;
    // Runs `fn` on the frame thread after `seconds`, while this object lives.
    void After(double seconds, std::function<void()> fn);

private:
    void ReadAdIds();
};

}  // namespace KX
