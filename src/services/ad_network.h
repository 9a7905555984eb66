#pragma once
// The local ad network: a stand-in for an ad mediation service and an app-open ad service, with
// real behaviour on this machine. It knows nothing of the game.
//
// Requests (start, loads, shows) are made on the caller's thread; every answer and life-cycle
// event is delivered to the listeners from the network's own worker thread (or from several
// threads at once when the configuration asks for it), so a client must hand them over to its
// own thread. Loads fill at the configured rate after the configured latency; rewarded videos
// are loaded by the network itself and are available once filled. Shows are presented by an
// AdPresenter that the host installs (the game draws the house ads itself); without one a show
// fails.
//
// Every request is written as one JSON line to the record file (when one is set): the time, the
// operation, the format, the request number, the answer. Keys and unit identifiers appear only
// as digests (RedactedId), never in the clear.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "services/ad_network_settings.h"
#include "services/task_thread.h"

namespace services {

// What a listener is told.
enum class AdNetworkEventKind : int32_t {
    InitCompleted,
    InitFailed,
    Loaded,               // banner, interstitial, app-open (with `loadId`)
    LoadFailed,           // with code and text
    AvailabilityChanged,  // rewarded video; `available`
    Opened,
    ShowStarted,
    ShowEnded,
    Rewarded,
    ShowSucceeded,
    ShowFailed,
    Clicked,
    Closed,  // `earned` says whether a rewarded video ran to its end
    Impression,
    Paid,  // app-open revenue: `revenueMicros` and `currency`
};
const char* AdNetworkEventName(AdNetworkEventKind kind);

struct ImpressionData {
    std::string adNetwork;
    std::string adUnit;  // the format's name ("banner", "interstitial", "rewarded_video", ...)
    std::string placement;
    std::string currency;
    double revenue = 0.0;
    std::string auctionId;
};

struct AdNetworkEvent {
    AdNetworkEventKind kind = AdNetworkEventKind::InitCompleted;
    AdFormat format = AdFormat::Banner;
    // The show this event belongs to (0 for loads and start).
    int64_t showId = 0;
    // The load request this event answers (0 when none).
    int64_t loadId = 0;
    int code = 0;
    std::string text;
    bool available = false;
    bool earned = false;
    int64_t revenueMicros = 0;
    ImpressionData impression;
};

// How a presented ad ended.
struct AdPresentationResult {
    bool shown = true;      // false: the presenter could not put it on screen
    bool ranToEnd = false;  // the countdown completed before it was closed
    bool clicked = false;
};

// One house ad to put on screen.
struct AdPresentation {
    AdFormat format = AdFormat::Interstitial;
    int64_t showId = 0;
    double seconds = 5.0;  // countdown length
    bool landscape = false;
};

// Draws the network's ads; called on the thread that asked for the show (or the banner). The
// presenter calls `done` exactly once, on any thread, when the ad has left the screen.
class AdPresenter {
public:
    virtual ~AdPresenter() = default;
    virtual void Present(const AdPresentation& ad,
                         std::function<void(AdPresentationResult)> done) = 0;
    // The banner strip at the bottom (or top) of the window.
    virtual void SetBannerVisible(bool visible, bool top) = 0;
};

class LocalAdNetwork {
public:
    using Listener = std::function<void(const AdNetworkEvent&)>;

    // `recordFile` empty: nothing is recorded.
    explicit LocalAdNetwork(AdNetworkSettings settings, std::filesystem::path recordFile = {});
    ~LocalAdNetwork();
    LocalAdNetwork(const LocalAdNetwork&) = delete;
    LocalAdNetwork& operator=(const LocalAdNetwork&) = delete;

    const AdNetworkSettings& Settings() const { return settings_; }

    // Listeners are told every event; add them before Start. Answers an id for RemoveListener,
    // which returns once no delivery to that listener is in flight (never call it from one).
    int AddListener(Listener listener);
    void RemoveListener(int id);
    void SetPresenter(AdPresenter* presenter);

    // Mediation client operations.
    void SetUserId(const std::string& userId);
    // Starts the network with an app key; InitCompleted (or InitFailed for a key the network
    // does not accept) follows. Rewarded videos start loading on their own.
    void Start(const std::string& appKey);
    bool IsStarted() const { return started_.load(); }
    void OnPause(bool paused);

    // Loads answer Loaded or LoadFailed later. A load of an unknown unit fails.
    int64_t LoadBanner(const std::string& unit, int width, int height, bool top);
    void DisplayBanner();
    void HideBanner();
    void DestroyBanner();
    bool IsBannerLoaded() const;

    int64_t LoadInterstitial(const std::string& unit = {});
    bool IsInterstitialReady() const;
    // Shows the loaded interstitial: Opened, ShowSucceeded, Impression, ... Closed; or
    // ShowFailed when none is ready or no presenter takes it.
    void ShowInterstitial(const std::string& placement = {});

    bool IsRewardedVideoAvailable() const;
    void ShowRewardedVideo(const std::string& placement = {});

    // App-open ads: one load per call; the answer carries `loadId`. ShowAppOpen(loadId) shows
    // the ad that load brought (once).
    int64_t LoadAppOpen(const std::string& unit, bool landscape);
    void ShowAppOpen(int64_t loadId);

    std::string AdvertiserId() const { return advertiserId_; }
    // Number of load requests made so far (every format).
    int64_t RequestCount() const { return requests_.load(); }

    // Blocks until the worker has run every task that is due by now (for tests and shutdown).
    void Flush();

private:
    struct LoadedAd {
        bool loaded = false;
        std::string unit;
    };
    int64_t Load(AdFormat format, const std::string& unit, const std::string& detail);
    void Answer(AdFormat format, int64_t loadId, bool filled, const std::string& failure, int code);
    void ReloadRewarded();
    void BeginShow(AdFormat format, const std::string& placement, int64_t loadId);
    void EndShow(AdFormat format, int64_t showId, const std::string& placement,
                 AdPresentationResult result);
    // Delivers events, with the configured faults (shuffle, duplicates, several threads).
    void Deliver(std::vector<AdNetworkEvent> events, bool isShow);
    void Emit(const AdNetworkEvent& event);
    void Record(const std::string& op, AdFormat format, int64_t request, const std::string& answer,
                const std::string& unit = {});
    bool UnitAccepted(AdFormat format, const std::string& unit) const;
    ImpressionData Impression(AdFormat format, const std::string& placement) const;

    const AdNetworkSettings settings_;
    std::filesystem::path recordFile_;

    // Held shared while listeners are called, alone while one is removed.
    std::shared_mutex emitting_;
    mutable std::mutex mutex_;  // guards everything below that is not atomic
    std::map<int, Listener> listeners_;
    int nextListener_ = 1;
    AdPresenter* presenter_ = nullptr;
    std::string userId_;
    std::string advertiserId_;
    bool bannerLoaded_ = false;
    bool bannerTop_ = false;
    bool bannerShown_ = false;
    LoadedAd interstitial_;
    bool rewardedAvailable_ = false;
    bool rewardedLoading_ = false;
    std::map<int64_t, LoadedAd> appOpen_;  // by load id
    std::mt19937 random_;
    std::ofstream record_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);

    std::atomic<bool> accepted_{false};  // Start was called with a key it takes
    std::atomic<bool> started_{false};
    std::atomic<int64_t> requests_{0};
    std::atomic<int64_t> shows_{0};

    // Declared last: stopped and joined first, while everything it touches still exists.
    TaskThread worker_;
};

// A digest of an identifier for logs and records: "id:" and the first 12 hexadecimal digits of
// its SHA-256; "" for an empty one.
std::string RedactedId(const std::string& id);

}  // namespace services
