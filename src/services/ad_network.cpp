/*
 * Acts as an advertising network inside the process: outcomes come from settings, random draws and
 * injected faults, and an AdPresenter displays the ads. Load decides a request's result at once,
 * and the worker later reports it through Answer and Emit. A show runs from BeginShow through the
 * presenter's callback to EndShow, both queuing events with Deliver. Rewarded video restocks
 * itself through ReloadRewarded after the start, a failed fill or a finished show. mutex_ guards
 * ad state, listeners, random draws and the record file; since Record takes it too, it is released
 * before Record is called.
 */
#include "services/ad_network.h"

#include <openssl/evp.h>
#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <shared_mutex>

namespace services {

namespace {

// Codes of the answers, in the style of a mediation service.
constexpr int kCodeNoFill = 509;
constexpr int kCodeNotStarted = 508;
constexpr int kCodeUnknownUnit = 501;
constexpr int kCodeInjected = 510;
constexpr int kCodeTimeout = 1025;
constexpr int kCodeNoPresenter = 520;
// A rewarded video that did not fill is asked for again after this long.
constexpr int kRewardedRetryMs = 10000;

bool Contains(const std::vector<int>& list, int64_t n) {
    return std::find(list.begin(), list.end(), n) != list.end();
}

int64_t UnixMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// The switch has no default, so compilers that check enumerations can point out a kind added
// without a name; the last return covers values outside the enumeration.
const char* AdNetworkEventName(AdNetworkEventKind kind) {
    switch (kind) {
        case AdNetworkEventKind::InitCompleted: return "init_completed";
        case AdNetworkEventKind::InitFailed: return "init_failed";
        case AdNetworkEventKind::Loaded: return "loaded";
        case AdNetworkEventKind::LoadFailed: return "load_failed";
        case AdNetworkEventKind::AvailabilityChanged: return "availability_changed";
        case AdNetworkEventKind::Opened: return "opened";
        case AdNetworkEventKind::ShowStarted: return "show_started";
        case AdNetworkEventKind::ShowEnded: return "show_ended";
        case AdNetworkEventKind::Rewarded: return "rewarded";
        case AdNetworkEventKind::ShowSucceeded: return "show_succeeded";
        case AdNetworkEventKind::ShowFailed: return "show_failed";
        case AdNetworkEventKind::Clicked: return "clicked";
        case AdNetworkEventKind::Closed: return "closed";
        case AdNetworkEventKind::Impression: return "impression";
        case AdNetworkEventKind::Paid: return "paid";
    }
    return "unknown";
}

// Gives an id a short stable tag: "id:" and the first 6 bytes of its SHA-256 digest as 12 hex
// digits. Equal ids get equal tags, so record lines can be matched without the id itself being
// written.
std::string RedactedId(const std::string& id) {
    if (id.empty()) return "";
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(id.data(), id.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        return "id:?";
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "id:";
    for (unsigned int i = 0; i < 6 && i < length; ++i) {
        // High half first, then low: byte 0xa7 becomes "a7".
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

LocalAdNetwork::LocalAdNetwork(AdNetworkSettings settings, std::filesystem::path recordFile)
    : settings_(std::move(settings)), recordFile_(std::move(recordFile)) {
    // A nonzero seed repeats the same draws in each run, as long as calls come in the same order;
    // zero takes a fresh seed from the system.
    random_.seed(settings_.faults.seed ? settings_.faults.seed : std::random_device{}());
    // The advertising id of this machine's stand-in: random per network.
    advertiserId_ = fmt::format("local-{:08x}{:08x}", random_(), random_());
    if (!recordFile_.empty()) {
        // The error_code form does not throw. A folder that could not be made shows up as a failed
        // open below, which is logged, and the network works on without a record.
        std::error_code ec;
        std::filesystem::create_directories(recordFile_.parent_path(), ec);
        record_.open(recordFile_, std::ios::app);
        if (!record_) spdlog::warn("[ad network] cannot write its record {}", recordFile_.string());
    }
}

// Queued tasks hold a bare this pointer, so the worker is stopped before the members they use are
// destroyed.
LocalAdNetwork::~LocalAdNetwork() { worker_.Stop(); }

int LocalAdNetwork::AddListener(Listener listener) {
    std::lock_guard lock(mutex_);
    listeners_[nextListener_] = std::move(listener);
    // The counter only moves forward, so the id of a removed listener is not given to a later one.
    return nextListener_++;
}

// Must not be called from inside a listener: Emit holds emitting_ shared during the callback, and
// the exclusive lock here would wait for it. Both methods take emitting_ before mutex_, and that
// order must be kept to avoid deadlock.
void LocalAdNetwork::RemoveListener(int id) {
    // Waits for deliveries in flight: once this returns, the listener is never called again.
    std::unique_lock emitting(emitting_);
    std::lock_guard lock(mutex_);
    listeners_.erase(id);
}

void LocalAdNetwork::SetPresenter(AdPresenter* presenter) {
    std::lock_guard lock(mutex_);
    presenter_ = presenter;
}

void LocalAdNetwork::SetUserId(const std::string& userId) {
    {
        std::lock_guard lock(mutex_);
        userId_ = userId;
    }
    // Banner and 0 merely fill the format and number fields for operations that have neither.
    Record("set_user_id", AdFormat::Banner, 0, "ok", userId);
}

void LocalAdNetwork::Start(const std::string& appKey) {
    // An empty key in the settings accepts whatever key the caller passes.
    const bool accepted = settings_.appKey.empty() || appKey == settings_.appKey;
    Record("start", AdFormat::Banner, 0, accepted ? "ok" : "key refused", appKey);
    if (!accepted) {
        AdNetworkEvent e;
        e.kind = AdNetworkEventKind::InitFailed;
        e.text = "app key refused";
        Deliver({e}, false);
        return;
    }
    // Loads asked for from now on are answered after the start completes (the worker runs its
    // tasks in order).
    accepted_ = true;
    // accepted_ is set on the calling thread, so a Load right after Start is not refused.
    // InitCompleted goes out before the first rewarded request is made.
    worker_.Post([this] {
        started_ = true;
        AdNetworkEvent e;
        e.kind = AdNetworkEventKind::InitCompleted;
        Emit(e);
        ReloadRewarded();
    });
}

void LocalAdNetwork::OnPause(bool paused) {
    Record(paused ? "pause" : "resume", AdFormat::Banner, 0, "ok");
}

// An empty unit list accepts every unit. An empty unit is accepted as well, which ReloadRewarded
// relies on because it passes none.
bool LocalAdNetwork::UnitAccepted(AdFormat format, const std::string& unit) const {
    const auto& units = settings_.Format(format).units;
    return units.empty() || unit.empty() ||
           std::find(units.begin(), units.end(), unit) != units.end();
}

// Returns the request number at once; the same number comes back as loadId in the Loaded or
// LoadFailed event. All formats share one counter, automatic rewarded reloads included, so the
// request numbers listed in the faults count across formats.
int64_t LocalAdNetwork::Load(AdFormat format, const std::string& unit, const std::string& detail) {
    const int64_t n = ++requests_;
    const AdFormatSettings& f = settings_.Format(format);
    const AdNetworkFaults& faults = settings_.faults;
    std::string failure;
    int code = 0;
    int delay = f.loadLatencyMs;
    bool filled = false;
    // The first matching case wins: not started comes before the faults, and a number listed for
    // both timeout and failure times out. Only the timeout replaces the format's usual delay.
    if (!accepted_) {
        failure = "network not started";
        code = kCodeNotStarted;
    } else if (Contains(faults.timeoutRequests, n)) {
        failure = "load timed out";
        code = kCodeTimeout;
        delay = faults.timeoutMs;
    } else if (Contains(faults.failRequests, n)) {
        failure = "injected failure";
        code = kCodeInjected;
    } else if (!UnitAccepted(format, unit)) {
        failure = "unknown ad unit";
        code = kCodeUnknownUnit;
    } else {
        std::lock_guard lock(mutex_);
        // The draw lies in [0, 1), so a fill rate of 1 always fills and 0 never does. Requests
        // refused above use up no draw, which matters for seeded runs.
        filled = std::uniform_real_distribution<double>(0.0, 1.0)(random_) < f.fillRate;
        if (!filled) {
            failure = "no fill";
            code = kCodeNoFill;
        }
    }
    Record("load" + detail, format, n, filled ? "fill" : failure, unit);
    worker_.Post(
        [this, format, n, filled, failure, code, unit] {
            {
                std::lock_guard lock(mutex_);
                // The ad is marked loaded before Answer emits, so a listener hearing Loaded
                // already finds IsInterstitialReady true.
                if (filled) {
                    switch (format) {
                        case AdFormat::Banner: bannerLoaded_ = true; break;
                        case AdFormat::Interstitial: interstitial_ = {true, unit}; break;
                        // Answer sets the rewarded state instead, because it must compare the new
                        // value with the old one.
                        case AdFormat::RewardedVideo: break;
                        // App-open ads are kept per request number, so several can wait side by
                        // side; an interstitial has a single slot.
                        case AdFormat::AppOpen: appOpen_[n] = {true, unit}; break;
                    }
                }
            }
            Answer(format, n, filled, failure, code);
        },
        delay);
    return n;
}

void LocalAdNetwork::Answer(AdFormat format, int64_t loadId, bool filled,
                            const std::string& failure, int code) {
    // Rewarded video reports no Loaded or LoadFailed, only changes of availability. A first
    // request that fails goes from false to false and so raises no event.
    if (format == AdFormat::RewardedVideo) {
        bool changed = false;
        {
            std::lock_guard lock(mutex_);
            rewardedLoading_ = false;
            changed = rewardedAvailable_ != filled;
            rewardedAvailable_ = filled;
        }
        if (changed) {
            AdNetworkEvent e;
            e.kind = AdNetworkEventKind::AvailabilityChanged;
            e.format = format;
            e.available = filled;
            Emit(e);
        }
        // rewardedLoading_ was cleared above; otherwise the delayed ReloadRewarded would return
        // without asking.
        if (!filled) worker_.Post([this] { ReloadRewarded(); }, kRewardedRetryMs);
        return;
    }
    AdNetworkEvent e;
    e.kind = filled ? AdNetworkEventKind::Loaded : AdNetworkEventKind::LoadFailed;
    e.format = format;
    e.loadId = loadId;
    e.code = code;
    e.text = failure;
    Emit(e);
}

void LocalAdNetwork::ReloadRewarded() {
    {
        std::lock_guard lock(mutex_);
        // Test and mark happen under one lock, so two reload tasks cannot both start a request.
        // Load is called after the lock ends because it takes mutex_ itself.
        if (rewardedAvailable_ || rewardedLoading_) return;
        rewardedLoading_ = true;
    }
    Load(AdFormat::RewardedVideo, "", "");
}

int64_t LocalAdNetwork::LoadBanner(const std::string& unit, int width, int height, bool top) {
    {
        std::lock_guard lock(mutex_);
        // The position is kept from the load and applied when DisplayBanner runs.
        bannerTop_ = top;
    }
    // The detail is appended to the operation in the record: 320 by 50 at the top gives
    // "load_320x50_top".
    return Load(AdFormat::Banner, unit,
                fmt::format("_{}x{}_{}", width, height, top ? "top" : "bottom"));
}

void LocalAdNetwork::DisplayBanner() {
    AdPresenter* presenter = nullptr;
    bool top = false;
    bool newlyShown = false;
    {
        std::lock_guard lock(mutex_);
        if (!bannerLoaded_) return;
        presenter = presenter_;
        top = bannerTop_;
        // Only the change from hidden to shown counts as an impression. A second DisplayBanner
        // repeats the presenter call but sends no event.
        newlyShown = !bannerShown_;
        bannerShown_ = true;
    }
    Record("display_banner", AdFormat::Banner, 0, presenter ? "shown" : "no presenter");
    if (presenter) presenter->SetBannerVisible(true, top);
    if (presenter && newlyShown) {
        AdNetworkEvent e;
        e.kind = AdNetworkEventKind::Impression;
        e.format = AdFormat::Banner;
        e.impression = Impression(AdFormat::Banner, "");
        Deliver({e}, false);
    }
}

void LocalAdNetwork::HideBanner() {
    AdPresenter* presenter = nullptr;
    {
        std::lock_guard lock(mutex_);
        presenter = presenter_;
        // bannerLoaded_ stays set, so the banner can be displayed again without a new load, and
        // that display counts as a new impression.
        bannerShown_ = false;
    }
    Record("hide_banner", AdFormat::Banner, 0, "ok");
    if (presenter) presenter->SetBannerVisible(false, false);
}

void LocalAdNetwork::DestroyBanner() {
    // Called before the lock is taken, since HideBanner locks mutex_ itself.
    HideBanner();
    std::lock_guard lock(mutex_);
    bannerLoaded_ = false;
}

bool LocalAdNetwork::IsBannerLoaded() const {
    std::lock_guard lock(mutex_);
    return bannerLoaded_;
}

int64_t LocalAdNetwork::LoadInterstitial(const std::string& unit) {
    {
        std::lock_guard lock(mutex_);
        // The old ad is given up as soon as a new one is requested, so a failed load leaves none
        // ready.
        interstitial_.loaded = false;
    }
    return Load(AdFormat::Interstitial, unit, "");
}

bool LocalAdNetwork::IsInterstitialReady() const {
    std::lock_guard lock(mutex_);
    return interstitial_.loaded;
}

bool LocalAdNetwork::IsRewardedVideoAvailable() const {
    std::lock_guard lock(mutex_);
    return rewardedAvailable_;
}

void LocalAdNetwork::ShowInterstitial(const std::string& placement) {
    BeginShow(AdFormat::Interstitial, placement, 0);
}

void LocalAdNetwork::ShowRewardedVideo(const std::string& placement) {
    BeginShow(AdFormat::RewardedVideo, placement, 0);
}

int64_t LocalAdNetwork::LoadAppOpen(const std::string& unit, bool landscape) {
    return Load(AdFormat::AppOpen, unit, landscape ? "_landscape" : "_portrait");
}

void LocalAdNetwork::ShowAppOpen(int64_t loadId) { BeginShow(AdFormat::AppOpen, "", loadId); }

ImpressionData LocalAdNetwork::Impression(AdFormat format, const std::string& placement) const {
    ImpressionData d;
    d.adNetwork = settings_.networkName;
    d.adUnit = AdFormatName(format);
    d.placement = placement.empty() ? "DefaultPlacement" : placement;
    d.currency = settings_.currency;
    d.revenue = settings_.Format(format).revenue;
    // The product wraps modulo 2^64 and is padded to 16 hex digits. It depends on the time alone,
    // so impressions within the same millisecond share an id.
    d.auctionId = fmt::format("{:016x}", static_cast<uint64_t>(UnixMillis()) * 2654435761u);
    return d;
}

// Checks that an ad is ready, uses it up, queues the opening events and hands over to the
// presenter. loadId matters only for app-open ads; the other formats pass 0.
void LocalAdNetwork::BeginShow(AdFormat format, const std::string& placement, int64_t loadId) {
    AdPresenter* presenter = nullptr;
    std::string failure;
    {
        std::lock_guard lock(mutex_);
        presenter = presenter_;
        switch (format) {
            case AdFormat::Interstitial:
                if (!interstitial_.loaded) failure = "no interstitial loaded";
                break;
            case AdFormat::RewardedVideo:
                if (!rewardedAvailable_) failure = "no rewarded video available";
                break;
            case AdFormat::AppOpen:
                if (!appOpen_.count(loadId)) failure = "no app-open ad for this load";
                break;
            case AdFormat::Banner: failure = "a banner is not shown this way"; break;
        }
        if (failure.empty() && !presenter) failure = "no presenter";
        // The ad is used up under the same lock that checked it, so two simultaneous shows cannot
        // spend one ad. A refused show, for instance without a presenter, keeps it.
        if (failure.empty()) {
            if (format == AdFormat::Interstitial) interstitial_.loaded = false;
            if (format == AdFormat::RewardedVideo) rewardedAvailable_ = false;
            if (format == AdFormat::AppOpen) appOpen_.erase(loadId);
        }
    }
    const int64_t showId = ++shows_;
    Record("show", format, showId, failure.empty() ? "shown" : failure);
    if (!failure.empty()) {
        AdNetworkEvent e;
        e.kind = AdNetworkEventKind::ShowFailed;
        e.format = format;
        e.showId = showId;
        e.code = presenter ? kCodeNoFill : kCodeNoPresenter;
        e.text = failure;
        Deliver({e}, true);
        return;
    }
    if (format == AdFormat::RewardedVideo) {
        AdNetworkEvent e;
        e.kind = AdNetworkEventKind::AvailabilityChanged;
        e.format = format;
        e.available = false;
        // Sent as a batch of its own and not as a show event, so the outOfOrder fault cannot move
        // it behind Opened.
        Deliver({e}, false);
    }
    std::vector<AdNetworkEvent> opening;
    auto add = [&](AdNetworkEventKind kind, std::vector<AdNetworkEvent>& into) {
        AdNetworkEvent e;
        e.kind = kind;
        e.format = format;
        e.showId = showId;
        into.push_back(e);
        // Points into the vector, so it is valid only until the next add to the same vector.
        return &into.back();
    };
    add(AdNetworkEventKind::Opened, opening);
    if (format == AdFormat::RewardedVideo) add(AdNetworkEventKind::ShowStarted, opening);
    if (format == AdFormat::Interstitial) add(AdNetworkEventKind::ShowSucceeded, opening);
    add(AdNetworkEventKind::Impression, opening)->impression = Impression(format, placement);
    if (format == AdFormat::AppOpen) {
        AdNetworkEvent* paid = add(AdNetworkEventKind::Paid, opening);
        // Micros are millionths of the currency unit: revenue 0.5 becomes 500000. The cast drops
        // any fraction.
        paid->revenueMicros = static_cast<int64_t>(settings_.Format(format).revenue * 1e6);
        // For app-open ads the order is Opened, Impression, Paid, so index 1 is the impression.
        // Inserting an event before it would break this.
        paid->impression = opening[1].impression;
    }
    // Queued before Present is called, so these events precede the closing ones even if the
    // presenter answers immediately.
    Deliver(std::move(opening), true);

    AdPresentation ad;
    ad.format = format;
    ad.showId = showId;
    ad.seconds = format == AdFormat::RewardedVideo ? settings_.rewardedSeconds
                                                   : settings_.interstitialSeconds;
    // The presenter may answer after this network is gone. The weak pointer then finds alive_
    // released, and the callback returns before touching this.
    std::weak_ptr<int> alive = alive_;
    presenter->Present(ad, [this, alive, format, showId, placement](AdPresentationResult r) {
        if (alive.expired()) return;
        EndShow(format, showId, placement, r);
    });
}

// Turns the presenter's result into the closing events. A rewarded video that was clicked and ran
// to its end gives Clicked, ShowEnded, Rewarded, Closed; closed early, it lacks Rewarded and
// Closed carries earned = false.
void LocalAdNetwork::EndShow(AdFormat format, int64_t showId, const std::string& placement,
                             AdPresentationResult result) {
    Record("show_end", format, showId,
           !result.shown     ? "not shown"
           : result.ranToEnd ? "ran to end"
                             : "closed early");
    std::vector<AdNetworkEvent> closing;
    auto add = [&](AdNetworkEventKind kind) {
        AdNetworkEvent e;
        e.kind = kind;
        e.format = format;
        e.showId = showId;
        closing.push_back(e);
        return &closing.back();
    };
    if (!result.shown) {
        add(AdNetworkEventKind::ShowFailed)->text = "presenter could not show the ad";
    } else {
        if (result.clicked) add(AdNetworkEventKind::Clicked);
        const bool earned = format == AdFormat::RewardedVideo && result.ranToEnd;
        if (format == AdFormat::RewardedVideo) add(AdNetworkEventKind::ShowEnded);
        if (earned) add(AdNetworkEventKind::Rewarded);
        add(AdNetworkEventKind::Closed)->earned = earned;
    }
    Deliver(std::move(closing), true);
    // Posted after the closing events, and also when the ad could not be shown, because BeginShow
    // has already used up the stock.
    if (format == AdFormat::RewardedVideo) worker_.Post([this] { ReloadRewarded(); });
}

void LocalAdNetwork::Deliver(std::vector<AdNetworkEvent> events, bool isShow) {
    const AdNetworkFaults& faults = settings_.faults;
    if (faults.duplicateEvents) {
        // The size is taken first because the loop grows the vector: A, B becomes A, B, A, B.
        const size_t n = events.size();
        for (size_t i = 0; i < n; ++i) events.push_back(events[i]);
    }
    // Shuffles within this batch only. The lock is needed because random_ is shared with Load.
    if (faults.outOfOrder && isShow) {
        std::lock_guard lock(mutex_);
        std::shuffle(events.begin(), events.end(), random_);
    }
    // Zero or a negative setting counts as one thread.
    const int threads = std::max(1, faults.eventThreads);
    worker_.Post([this, events = std::move(events), threads] {
        if (threads == 1) {
            for (const AdNetworkEvent& e : events) Emit(e);
            return;
        }
        // Several threads at once, each with every threads-th event.
        std::vector<std::thread> pool;
        // With 3 threads and 5 events, thread 0 emits events 0 and 3, thread 1 emits 1 and 4,
        // thread 2 emits 2.
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([this, &events, t, threads] {
                for (size_t i = static_cast<size_t>(t); i < events.size();
                     i += static_cast<size_t>(threads))
                    Emit(events[i]);
            });
        // The threads refer to this task's own events, so they must finish before it returns.
        for (std::thread& th : pool) th.join();
    });
}

void LocalAdNetwork::Emit(const AdNetworkEvent& event) {
    // Shared, so several threads can emit at once while RemoveListener waits for all of them.
    std::shared_lock emitting(emitting_);
    std::vector<Listener> listeners;
    {
        // The listeners are copied so that they run without mutex_ held and may call back into the
        // network, for example to load the next ad.
        std::lock_guard lock(mutex_);
        for (const auto& [id, l] : listeners_) listeners.push_back(l);
    }
    for (const Listener& l : listeners) {
        // Caught per listener, so one that throws a std::exception does not keep the event from
        // the rest.
        try {
            l(event);
        } catch (const std::exception& e) {
            spdlog::error("[ad network] a listener threw on {}: {}", AdNetworkEventName(event.kind),
                          e.what());
        }
    }
}

// Appends one JSON object per line. Whatever is passed as unit, be it an ad unit, a user id or an
// app key, is written only in the form RedactedId gives it.
void LocalAdNetwork::Record(const std::string& op, AdFormat format, int64_t request,
                            const std::string& answer, const std::string& unit) {
    nlohmann::json line{{"time", UnixMillis()},
                        {"op", op},
                        {"format", AdFormatName(format)},
                        {"n", request},
                        {"answer", answer}};
    if (!unit.empty()) line["id"] = RedactedId(unit);
    std::lock_guard lock(mutex_);
    if (record_) {
        record_ << line.dump() << '\n';
        // Flushed line by line, so the lines so far are in the file even if the program ends
        // abruptly.
        record_.flush();
    }
}

void LocalAdNetwork::Flush() { worker_.Flush(); }

}  // namespace services
