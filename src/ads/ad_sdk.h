#pragma once
// AdSdk: the façade of the ad library. The game talks only to it (and to the app-open ad
// manager). It waits for the configuration, creates one ad object per configured network
// through the host's factory, starts their requests, chooses which network shows the next
// banner, interstitial, rewarded video or rewarded interstitial, paces interstitials, shows
// resume ads when the app comes back, and turns the networks' events into callbacks and
// broadcasts on Messenger:
//   "MESSAGE_ADSDK_ADITEMS_READY" ()                       the ad objects exist
//   "MESSAGE_ADSDK_EVENT" (AdBase*, AdBase::AdEvent)       every event of an ad object
//   "MESSAGE_ADSDK_ERROR_EVENT" (AdSdkError)               no fill, configuration never ready
//   "MESSAGE_REWARDED_VIDEO_COMPLETE" ()                   a video earned with no callback waiting
//
// Threads: OnAdEvent and Post may be called from any thread; they append to a queue under its
// lock and wake the engine's frame loop (an empty call posted to it), so that a loop asleep
// while nothing moves runs a frame for them. Update (once per frame, on the frame thread) takes
// the whole queue under the lock and runs it outside the lock, in arrival order. Everything
// else runs on the frame thread.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "ads/ad_base.h"
#include "ads/ad_types.h"
#include "ads/remote_config_provider.h"
#include "engine/routine.h"
#include "foundation/singleton.h"

namespace engine {
class Engine;
class Node;
}  // namespace engine

namespace KX {

using AdCreateAdItemCallback = std::function<std::shared_ptr<AdBase>(const std::string& name)>;
using AdIsRemoveAdCallback = std::function<bool()>;
using AdIsMuteCallback = std::function<bool()>;
using AdCheckShowBannerCallback = std::function<bool()>;
using AdCheckShowSelfAdCallback = std::function<bool()>;
using AdBannerStateCallback = std::function<void(bool shown)>;
using AdBreakItemCallback = std::function<engine::Node*()>;
using AdOpenShowCallback = std::function<void()>;
using Callback = std::function<void()>;
using BoolCallback = std::function<void(bool)>;

class AdSdk : public Singleton<AdSdk> {
public:
    static constexpr const char* TAG = "[KX.AdSdk]";
    ~AdSdk() override;
    // Seconds between two checks of the configuration, and the check that reports it missing.
    static constexpr double kConfigPollSeconds = 0.2;
    static constexpr int kConfigErrorCheck = 100;
    // The ad-break overlay is shown this long before its interstitial.
    static constexpr double kAdBreakSeconds = 1.0;

    static inline AdBannerPosition BANNER_POSITION = AdBannerPosition::Bottom;

    // The app's version, compared with "skip_version".
    std::string appVersion = "0.1";
    // Whether an app with this package id is installed (the forced redirect); the app's own id
    // always counts as installed.
    std::string appPackageId;
    std::function<bool(const std::string& packageId)> isPackageInstalled;
    std::function<void(const std::string& url)> openUrl;

    // Fields.
    std::vector<std::pair<std::string, std::shared_ptr<AdBase>>> adList;
    AdBase* currentBanner = nullptr;
    engine::Node* canvasGo = nullptr;
    bool isInited = false;
    bool isRequestAd = false;
    bool showSelfAd = false;
    bool isLandscape = false;
    int64_t pauseDT = 0;  // unix seconds
    std::shared_ptr<AdBase> selfAdWrapper;
    std::vector<std::string> recommendAds;
    engine::Node* adBreakObj = nullptr;
    BoolCallback rewardInterstitialCallback;
    int64_t latelyShowIntiDT = 0;  // unix seconds; 0: never
    bool isMediationInited = false;
    bool isAutoShowBanner = true;
    bool isShowBanner = false;
    bool canShowResumeAd = true;
    BoolCallback rewardedVideoCallback;
    Callback interstitialCloseCallback;
    AdIsRemoveAdCallback isRemoveAdCallback;
    AdCheckShowBannerCallback checkShowBannerCallback;
    AdCheckShowSelfAdCallback checkShowSelfAdCallback;
    AdBannerStateCallback bannerStateCallback;
    AdBreakItemCallback adBreakItemCallback;
    AdIsMuteCallback adIsMuteCallback;
    AdOpenShowCallback adOpenShowCallback;
    AdCreateAdItemCallback createAdItemCallback;

    bool isAdInited() const { return isAdInited_; }

    // Start-up and host wiring.
    void Init(engine::Node* canvas, AdCreateAdItemCallback createAdItem, bool autoShowBanner);
    void SetAdBreakItemCallback(AdBreakItemCallback callback) {
        adBreakItemCallback = std::move(callback);
    }
    void SetOrientation(bool landscape, bool hideBanner, bool forceReqAd, double delay);
    bool IsLandscape() const { return isLandscape; }
    void SetMute();
    void SetAdItemActive(const std::string& name, bool active);
    // The named ad object, or nullptr.
    AdBase* GetAdItem(const std::string& name) const;

    // Interstitials.
    void ShowSmartInterstitial(int times, const std::vector<std::string>& exclude);
    bool ShowSmartInterstitial(int times, const std::vector<std::string>& exclude,
                               Callback afterClose);
    bool ShowInterstitial(const std::vector<std::string>& exclude, Callback afterClose);
    bool IsInterstitialReady() const;
    bool IsShowAdBreak(const AdBase* ad) const;

    // Rewarded formats.
    bool IsVideoReady() const;
    int GetVideoReadyCount() const;
    void ShowRewardedVideo(BoolCallback callback);
    void ShowRewardedVideo();
    bool IsRewardInterstitialReady() const;
    void ShowRewardInterstitial(BoolCallback callback);
    bool IsRectangleReady() const;

    // Banners.
    void ShowBanner() { DoShowBanner(); }
    void AutoShowBanner();
    void HideBanner();
    bool CanShowBanner() const;
    bool IsBannerShown() const { return currentBanner != nullptr; }

    // Self-promotion.
    bool IsShowSelfAd();

    bool IsRemoveAd() const { return isRemoveAdCallback && isRemoveAdCallback(); }
    bool IsMuteAd() const { return adIsMuteCallback && adIsMuteCallback(); }

    // Runs the callback after `seconds` on the frame loop (a routine tied to no screen object).
    void DelayCallback(double seconds, Callback callback);
    void SetShowResumeAdState(bool value) { canShowResumeAd = value; }

    // The event entry of every ad object; any thread.
    void OnAdEvent(AdBase* ad, AdBase::AdEvent event);
    // Queues a function for the frame thread (any thread); seconds > 0 waits that long after.
    void Post(double seconds, Callback fn);
    // Takes the queued events and runs them (Update does this once per frame).
    void PumpEvents();

    // The engine's pause notices: resume ads on return.
    void OnApplicationPause(bool paused) override;
    void Update(float dt) override;

    // The ad object the next full-screen show would use, by the weighted draw (for tests: the
    // draw `r` in [0, total)). nullptr when none qualifies.
    enum class FullFormat { Interstitial, Video, RVInterstitial };
    AdBase* ChooseNetwork(FullFormat format, const std::vector<std::string>& exclude, int r) const;
    // The total of the priorities that would take part in the draw.
    int ChoiceTotal(FullFormat format, const std::vector<std::string>& exclude) const;

protected:
    void Init() override {}

private:
    engine::Routine StartUp();
    engine::Routine DelayedShowInterstitial(std::weak_ptr<AdBase> ad);
    engine::Routine DelayRoutine(double seconds, Callback callback);
    void DoInitAds();
    void DoInitMediationAds();
    void TakeSelfAd(const std::string& name, const std::shared_ptr<AdBase>& ad);
    void StartAd(AdBase* ad);
    void StartReqAds();
    void FireEvent(AdBase* ad, AdBase::AdEvent event);
    void DoShowBanner();
    void DoHideBanner();
    void AutoShowBannerIfWanted();
    AdBase* ChooseNetwork(FullFormat format, const std::vector<std::string>& exclude) const;
    bool AfterRateBlocks() const;
    void ShowAdBreak(bool show);
    void OnResume();
    void ForceRedirect();
    std::shared_ptr<AdBase> Find(AdBase* ad) const;

    bool isAdInited_ = false;
    bool configErrorSent_ = false;
    std::vector<std::string> installedPackages_;

    std::mutex queueMutex_;
    std::vector<std::pair<double, Callback>> adEventsQueue_;  // guarded by queueMutex_
    std::atomic<bool> adEventsQueueEmpty_{true};
    // The engine whose frame loop drains the queue (set by Init); Post wakes it.
    std::atomic<engine::Engine*> engine_{nullptr};
};

}  // namespace KX
