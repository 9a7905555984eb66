/*
 * Runs the game's ad objects: creates them from the configuration, asks them for ads, picks one
 * for each show and turns their events into the game's callbacks. Init starts a routine that waits
 * for the configuration, then builds the objects either directly or through mediation; requests
 * start at once in the first case and at the first mediation_inited event in the second. Events
 * pass through a locked queue that Update empties, so FireEvent and the callbacks run in the frame
 * loop. Full-window formats are drawn by weighted chance among the loaded networks, banners by
 * highest priority. The canShowResumeAd flag keeps resume ads away while another ad is up.
 */
#include "ads/ad_sdk.h"

#include <algorithm>
#include <cctype>

#include "ads/ad_config.h"
#include "ads/ad_utils.h"
#include "ads/rate_controller.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "engine/wall_clock.h"
#include "foundation/kx_log.h"
#include "foundation/messenger.h"
#include "foundation/msg_type.h"

namespace KX {

namespace {

const KXLogger kLog("KX.AdSdk");

using Event = AdBase::AdEvent;

// Looked up at each use and null without a configuration manager, which is why callers outside the
// start-up test it.
AdConfig* Config() { return AdConfig::Exists() ? AdConfig::Instance() : nullptr; }

int64_t NowSeconds() { return engine::Now().UnixSeconds(); }

bool Excluded(const std::vector<std::string>& exclude, const std::string& name) {
    return std::find(exclude.begin(), exclude.end(), name) != exclude.end();
}

// %XX escapes undone ("+" stays: a store link keeps it).
std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must exist and be hexadecimal, so std::stoi below cannot throw. "a%2Fb"
        // becomes "a/b", while "50%" and "%zz" are copied as they are.
        if (text[i] == '%' && i + 2 < text.size() &&
            std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

// ---- start-up

AdSdk::~AdSdk() {
    // The ad objects go before the queue: removing an object's network listener waits for a
    // delivery in flight, which may still post here (a retry, an event). Once they are gone no
    // other thread posts, and a late post no longer wakes an engine that may be going too.
    engine_.store(nullptr, std::memory_order_release);
    currentBanner = nullptr;
    // The wrapper shares ownership of the "own" object, so clearing the list alone would leave
    // that object alive.
    selfAdWrapper.reset();
    adList.clear();
}

void AdSdk::Init(engine::Node* canvas, AdCreateAdItemCallback createAdItem, bool autoShowBanner) {
    // A repeated call just moves the ad objects to the new canvas; its factory and banner choice
    // are ignored.
    if (isInited) {
        kLog.Debug("[3053] AdSdk Already init ads!");
        canvasGo = canvas;
        for (auto& [name, ad] : adList) ad->ChangeParent(canvas);
        return;
    }
    canvasGo = canvas;
    createAdItemCallback = std::move(createAdItem);
    isAutoShowBanner = autoShowBanner;
    isInited = true;
    // Kept in an atomic because Post reads it from other threads to wake the frame loop.
    if (engine::HasCurrent()) engine_.store(&engine::Current(), std::memory_order_release);
    // Gives OnResume a starting time even if no pause has been recorded yet.
    pauseDT = NowSeconds();
    engine::StartRoutine(StartUp(), node());
}

engine::Routine AdSdk::StartUp() {
    int checks = 0;
    // There is no time limit: a late configuration still starts the ads.
    while (!(Config() && Config()->ready)) {
        co_await engine::Wait(kConfigPollSeconds);
        // checks is raised after this test, so the error goes out after wait number
        // kConfigErrorCheck, and once at most.
        if (checks == kConfigErrorCheck - 1 && !configErrorSent_) {
            configErrorSent_ = true;
            Messenger::Broadcast(MessengerNames::MESSAGE_ADSDK_ERROR_EVENT,
                                 AdSdkError::fetch_remoteconfig_error);
        }
        ++checks;
    }
    kLog.Integration("Init...AdSdk...");
    AdConfig* config = Config();
    // Runs before the version test, so a version that skips ads is still redirected.
    ForceRedirect();
    // A skipped version ends here with no ad objects, and isAdInited_ stays false, which also
    // keeps pause and resume handling off.
    if (!config->skip_version.empty() && config->skip_version == appVersion) {
        kLog.Integration("Init...AdSdk, app version: {}, skip version: {}", appVersion,
                         config->skip_version);
        co_return;
    }
    // Either of the two switches is enough for the mediation path.
    if (config->mediation == 1 || config->mediation2 == 1) {
        kLog.Integration("Init...AdSdk, DoInitMediationAds");
        DoInitMediationAds();
    } else {
        kLog.Integration("Init...AdSdk, DoInitAds");
        DoInitAds();
    }
}

void AdSdk::ForceRedirect() {
    AdConfig* config = Config();
    if (config->force_redirect != 1 || config->redirect_url.empty()) return;
    // The target app is named by the address's "id" parameter. The redirect is left out when that
    // is this app, an app found earlier or one the query finds now; a found one is remembered, so
    // the query is not repeated for it.
    const std::string id = AdUtils::GetUrlParameter(config->redirect_url, "id");
    bool installed =
        id == appPackageId || std::find(installedPackages_.begin(), installedPackages_.end(), id) !=
                                  installedPackages_.end();
    if (!installed && isPackageInstalled && isPackageInstalled(id)) {
        installed = true;
        installedPackages_.push_back(id);
    }
    if (!installed && openUrl) openUrl(Unescape(config->redirect_url));
}

void AdSdk::TakeSelfAd(const std::string& name, const std::shared_ptr<AdBase>& ad) {
    // Takes the "own" object aside and reads the list of apps to recommend, which counts only when
    // "exe" is above 0.
    if (name != "own") return;
    const OptionMap opts = Config()->GetOpts("recommend_ads");
    const int exe = AdConfig::GetOptAsInt(opts, "exe", 0);
    const std::string ids = AdConfig::GetOptAsString(opts, "ids", "");
    if (exe > 0 && !ids.empty()) {
        size_t start = 0;
        while (start <= ids.size()) {
            // std::min turns "not found" into the text's end, so the last piece is taken too.
            // Empty pieces are dropped: "a//b/" gives "a" and "b".
            const size_t end = std::min(ids.find('/', start), ids.size());
            if (end > start) recommendAds.push_back(ids.substr(start, end - start));
            start = end + 1;
        }
    }
    selfAdWrapper = ad;
    showSelfAd = true;
}

void AdSdk::StartAd(AdBase* ad) {
    std::weak_ptr<AdBase> weak = ad->weak_from_this();
    // Set before Init, so the object can already ask for a delayed call while it starts. The call
    // goes through the queue and so runs in the frame loop.
    ad->delayCall = [this](double seconds, std::function<void()> fn) {
        Post(seconds, std::move(fn));
    };
    ad->Init(canvasGo, [this](AdBase* from, Event event) { OnAdEvent(from, event); });
}

void AdSdk::DoInitAds() {
    if (!createAdItemCallback) {
        kLog.Integration("Init...AdSdk Error! createAdItem is null");
        return;
    }
    for (const std::string& name : Config()->providers) {
        std::shared_ptr<AdBase> ad = createAdItemCallback(name);
        if (!ad) continue;
        // Comes before the mediation test, so the wrapper is kept even if the object itself is
        // left out of the list.
        TakeSelfAd(name, ad);
        // This path uses direct networks alone; mediation objects are dropped here.
        if (ad->IsMediationClass()) continue;
        ad->SetBannerPosition(BANNER_POSITION);
        adList.emplace_back(name, ad);
        StartAd(ad.get());
    }
    isAdInited_ = true;
    Messenger::Broadcast(MessengerNames::MESSAGE_ADSDK_ADITEMS_READY);
    kLog.Integration("Init...AdSdk, AdItems Ready. count:{}", adList.size());
    // Requests start right away here, as no mediation event is waited for.
    StartReqAds();
}

void AdSdk::DoInitMediationAds() {
    if (!createAdItemCallback) {
        kLog.Integration("Init...AdSdk Error! createAdItem is null");
        return;
    }
    // Plain pointers are enough, because adList owns the objects before they are used. adList
    // keeps the configured order; the two groups just set the starting order, direct networks
    // before mediation.
    std::vector<std::pair<std::string, AdBase*>> waterfall, mediation;
    for (const std::string& name : Config()->mediation_providers) {
        std::shared_ptr<AdBase> ad = createAdItemCallback(name);
        if (!ad) continue;
        TakeSelfAd(name, ad);
        ad->SetBannerPosition(BANNER_POSITION);
        adList.emplace_back(name, ad);
        (ad->IsMediationClass() ? mediation : waterfall).emplace_back(name, ad.get());
    }
    for (auto& [name, ad] : waterfall) {
        kLog.Debug("[3053] DoInitMediationAds waterfall adList : {}", name);
        StartAd(ad);
    }
    for (auto& [name, ad] : mediation) {
        kLog.Debug("[3053] DoInitMediationAds mediation adList : {}", name);
        StartAd(ad);
    }
    // Requests are not started here: FireEvent does that at the first mediation_inited event from
    // a mediation object.
    isAdInited_ = true;
    kLog.Integration("Init...AdSdk, AdItems Ready. mediation count:{}", mediation.size());
    Messenger::Broadcast(MessengerNames::MESSAGE_ADSDK_ADITEMS_READY);
}

void AdSdk::StartReqAds() {
    for (auto& [name, ad] : adList) {
        // Muted before the requests, so the ads are asked for with the sound already off.
        if (IsMuteAd()) ad->SetMute();
        ad->RequestBanner();
        ad->RequestInterstitial();
        ad->RequestVideo();
        ad->RequestRVInti();
    }
    // From now on a show without a loaded ad is reported as a no-fill error; before the first
    // request that would say nothing.
    isRequestAd = true;
}

// ---- the event queue

void AdSdk::OnAdEvent(AdBase* ad, AdBase::AdEvent event) {
    // The event may wait in the queue longer than its object lives, so it holds a weak pointer.
    // The none flag tells an event sent without an object from one whose object has gone.
    std::weak_ptr<AdBase> weak;
    if (ad) weak = ad->weak_from_this();
    const bool none = ad == nullptr;
    Post(0, [this, weak, none, event] {
        if (none) {
            FireEvent(nullptr, event);
            return;
        }
        // An ad object that is gone by now is skipped.
        if (std::shared_ptr<AdBase> target = weak.lock()) FireEvent(target.get(), event);
    });
}

void AdSdk::Post(double seconds, Callback fn) {
    {
        // The lock covers the queue alone and is released before the engine is woken.
        std::lock_guard lock(queueMutex_);
        adEventsQueue_.emplace_back(seconds, std::move(fn));
        adEventsQueueEmpty_.store(false, std::memory_order_release);
    }
    // A frame loop asleep while nothing moves would leave the queue waiting until the next input
    // or timer: the posted call makes the next frame due at once and wakes a window's loop.
    if (engine::Engine* loop = engine_.load(std::memory_order_acquire)) loop->Post([] {});
}

void AdSdk::PumpEvents() {
    // Spares the lock in frames with nothing queued. Post sets the flag under the lock after
    // adding, so a new entry is seen at this pump or a later one.
    if (adEventsQueueEmpty_.load(std::memory_order_acquire)) return;
    std::vector<std::pair<double, Callback>> actions;
    {
        std::lock_guard lock(queueMutex_);
        // The entries are swapped out and run without the lock, so an action may call Post itself;
        // its entry waits for the next pump instead of blocking or prolonging this one.
        actions.swap(adEventsQueue_);
        adEventsQueueEmpty_.store(true, std::memory_order_release);
    }
    for (auto& [seconds, action] : actions) {
        if (!action) continue;
        // The delay counts from this pump, not from the moment of posting.
        if (seconds > 0) DelayCallback(seconds, std::move(action));
        else action();
    }
}

void AdSdk::Update(float) { PumpEvents(); }

void AdSdk::FireEvent(AdBase* ad, AdBase::AdEvent event) {
    if (!ad) {
        kLog.Debug("[3053] FireEvent Error ad is null!");
        return;
    }
    // Listeners hear of the event before the stored callbacks run and before the banner or resume
    // state changes.
    Messenger::Broadcast(MessengerNames::MESSAGE_ADSDK_EVENT, ad, event);
    switch (event) {
        case Event::banner_loaded: AutoShowBannerIfWanted(); break;
        case Event::interstitial_closed:
        case Event::interstitial_show_failed:
            // The callback is taken out before it runs, so it runs once and may start another show
            // with a new callback. A failed show gets here too, so a game waiting for the close
            // goes on either way.
            if (Callback after = std::exchange(interstitialCloseCallback, nullptr)) after();
            AutoShowBannerIfWanted();
            canShowResumeAd = true;
            break;
        case Event::rvinterstitial_closed:
            AutoShowBannerIfWanted();
            canShowResumeAd = true;
            break;
        case Event::rewardvideo_finished:
            // Taking the callback here settles the reward: a closed event that follows finds none
            // and cannot answer false. Shows started without a callback are reported by message
            // instead.
            if (BoolCallback done = std::exchange(rewardedVideoCallback, nullptr)) done(true);
            else Messenger::Broadcast(MessengerNames::MESSAGE_REWARDED_VIDEO_COMPLETE);
            AutoShowBannerIfWanted();
            break;
        case Event::rewardvideo_show_failed:
            if (BoolCallback done = std::exchange(rewardedVideoCallback, nullptr)) done(false);
            break;
        case Event::rewardvideo_closed:
            // A callback still here means no finished event came before the close, so the answer
            // is no reward.
            if (BoolCallback done = std::exchange(rewardedVideoCallback, nullptr)) done(false);
            canShowResumeAd = true;
            break;
        case Event::rvinterstitial_show_failed:
            if (BoolCallback done = std::exchange(rewardInterstitialCallback, nullptr)) done(false);
            canShowResumeAd = true;
            break;
        case Event::rvinterstitial_finished:
            if (BoolCallback done = std::exchange(rewardInterstitialCallback, nullptr)) done(true);
            break;
        case Event::mediation_inited:
            // Ads are requested at the first such event; later ones, or one from a direct network,
            // do not request again.
            if (!isMediationInited && ad->IsMediationClass()) {
                isMediationInited = true;
                StartReqAds();
            }
            break;
        default: break;
    }
}

// ---- choosing a network

namespace {
// A network takes part when its ad is loaded and its priority for the format is above 0. The
// priority is written even when the answer is false, because the log in ChooseNetwork prints it.
bool Takes(const AdBase& ad, AdSdk::FullFormat format, int& priority) {
    switch (format) {
        case AdSdk::FullFormat::Interstitial:
            priority = ad.priorityInterstitial;
            return ad.IsInterstitalLoaded() && priority > 0;
        case AdSdk::FullFormat::Video:
            priority = ad.priorityVideo;
            return ad.IsVideoLoaded() && priority > 0;
        case AdSdk::FullFormat::RVInterstitial:
            priority = ad.priorityRVInti;
            return ad.IsRVInterstitalLoaded() && priority > 0;
    }
    return false;
}
}  // namespace

// Sums the priorities that ChooseNetwork walks through. Both must pass over the same networks, or
// the drawn number would not fit the list. The exclusion list applies to interstitials alone.
int AdSdk::ChoiceTotal(FullFormat format, const std::vector<std::string>& exclude) const {
    int total = 0;
    for (const auto& [name, ad] : adList) {
        int priority = 0;
        if (format == FullFormat::Interstitial && Excluded(exclude, name)) continue;
        if (Takes(*ad, format, priority)) total += priority;
    }
    return total;
}

AdBase* AdSdk::ChooseNetwork(FullFormat format, const std::vector<std::string>& exclude,
                             int r) const {
    // Weighted pick: the first network whose running sum exceeds r wins. With priorities 30 and
    // 70, r from 0 to 29 takes the first and 30 to 99 the second. An r at or above the total gives
    // nullptr.
    int running = 0;
    for (const auto& [name, ad] : adList) {
        int priority = 0;
        if (format == FullFormat::Interstitial && Excluded(exclude, name)) continue;
        const bool taken = Takes(*ad, format, priority);
        if (taken) running += priority;
        kLog.Debug("[3053] candidate {} loaded:{} priority:{} total:{}", name, taken, priority,
                   running);
        if (taken && running > r) return ad.get();
    }
    return nullptr;
}

AdBase* AdSdk::ChooseNetwork(FullFormat format, const std::vector<std::string>& exclude) const {
    const int total = ChoiceTotal(format, exclude);
    // With no candidate there is nothing to draw from, so no random number is asked for.
    if (total <= 0) return nullptr;
    return ChooseNetwork(format, exclude, AdUtils::GetRandomInt(total));
}

bool AdSdk::AfterRateBlocks() const {
    AdConfig* config = Config();
    if (!config || !config->adAfterRate) return false;
    // A missing RateController counts as not rated, so the ads stay blocked.
    return !(RateController::Exists() && RateController::Instance()->rated());
}

// ---- interstitials

void AdSdk::ShowSmartInterstitial(int times, const std::vector<std::string>& exclude) {
    ShowSmartInterstitial(times, exclude, nullptr);
}

bool AdSdk::ShowSmartInterstitial(int times, const std::vector<std::string>& exclude,
                                  Callback afterClose) {
    AdConfig* config = Config();
    if (!config || !config->showInterstitial) return false;
    if (config->full_mode == AdConfig::FULL_MODE_CD) {
        // A last show time of 0 means none yet, so the first one passes. With show_cd 60 and a
        // show at second 1000, second 1059 is refused and 1060 allowed.
        if (config->show_cd > 0 && latelyShowIntiDT != 0 &&
            NowSeconds() - latelyShowIntiDT < config->show_cd)
            return false;
    } else if (config->show_interval <= 0 || times % config->show_interval != 0) {
        return false;
    }
    return ShowInterstitial(exclude, std::move(afterClose));
}

bool AdSdk::ShowInterstitial(const std::vector<std::string>& exclude, Callback afterClose) {
    interstitialCloseCallback = std::move(afterClose);
    AdConfig* config = Config();
    if (!config || !config->showInterstitial || AfterRateBlocks() || IsRemoveAd()) return false;
    if (AdBase* ad = ChooseNetwork(FullFormat::Interstitial, exclude)) {
        engine::StartRoutine(DelayedShowInterstitial(ad->weak_from_this()), node());
        // True means a show has been scheduled; it may still be waiting for its delay or the
        // overlay.
        return true;
    }
    if (isRequestAd)
        Messenger::Broadcast(MessengerNames::MESSAGE_ADSDK_ERROR_EVENT,
                             AdSdkError::interstitial_show_nofill);
    return false;
}

engine::Routine AdSdk::DelayedShowInterstitial(std::weak_ptr<AdBase> weak) {
    AdConfig* config = Config();
    if (config && config->show_delay > 0) {
        // A random wait within show_delay, in whole seconds; a draw of 0 shows without waiting.
        const int seconds = AdUtils::GetRandomInt(config->show_delay);
        if (seconds > 0) co_await engine::Wait(seconds);
    }
    // The object may have gone during the wait. From here on the routine owns a share, so it stays
    // alive through the overlay's wait.
    std::shared_ptr<AdBase> ad = weak.lock();
    if (!ad) co_return;
    const bool adBreak = IsShowAdBreak(ad.get());
    if (adBreak) {
        ShowAdBreak(true);
        co_await engine::Wait(kAdBreakSeconds);
    }
    // Stays false until the closed or failed event, so returning from this ad does not count as a
    // resume.
    canShowResumeAd = false;
    ad->ShowInterstitial();
    // The cooldown runs from the start of the show, not from its close.
    latelyShowIntiDT = NowSeconds();
    kLog.Debug("[3053] ShowIntiCD lately : {}", latelyShowIntiDT);
    if (adBreak) ShowAdBreak(false);
}

// Answers just whether some network could be drawn; the configuration's switch, the rating rule
// and removed ads are tested in ShowInterstitial.
bool AdSdk::IsInterstitialReady() const { return ChoiceTotal(FullFormat::Interstitial, {}) > 0; }

bool AdSdk::IsShowAdBreak(const AdBase* ad) const {
    AdConfig* config = Config();
    if (!ad || !config) return false;
    const std::string name = ad->ToString();
    // One matching part of the object's name is enough. Empty fragments are passed over because an
    // empty text is found in every name.
    for (const std::string& fragment : config->adBreaks)
        if (!fragment.empty() && name.find(fragment) != std::string::npos) return true;
    return false;
}

void AdSdk::ShowAdBreak(bool show) {
    // The overlay is asked for at first use, placed on the canvas and kept. If the callback gives
    // none, a later call asks again, and the interstitial goes on without it after the same wait.
    if (!adBreakObj && adBreakItemCallback && canvasGo) {
        adBreakObj = adBreakItemCallback();
        if (adBreakObj) {
            adBreakObj->SetParent(canvasGo);
            adBreakObj->SetLocalPosition({0, 0, 0});
            adBreakObj->localScale = {1, 1};
            adBreakObj->SetAsLastSibling();
            adBreakObj->SetActive(false);
        }
    }
    if (!adBreakObj) return;
    adBreakObj->SetActive(show);
    if (show) adBreakObj->SetAsLastSibling();
}

// ---- rewarded formats

int AdSdk::GetVideoReadyCount() const {
    int count = 0;
    for (const auto& [name, ad] : adList)
        if (ad->IsVideoLoaded()) ++count;
    return count;
}

bool AdSdk::IsVideoReady() const {
    AdConfig* config = Config();
    return config && config->showRewardedVideo && GetVideoReadyCount() > 0;
}

void AdSdk::ShowRewardedVideo() { ShowRewardedVideo(nullptr); }

void AdSdk::ShowRewardedVideo(BoolCallback callback) {
    AdConfig* config = Config();
    if (!isInited || !config || !config->showRewardedVideo) return;
    if (AdBase* ad = ChooseNetwork(FullFormat::Video, {})) {
        // Stored before the show starts, so an event from it finds the callback. Without a
        // candidate the callback is not kept.
        rewardedVideoCallback = std::move(callback);
        canShowResumeAd = false;
        ad->ShowRewardedVideo();
        return;
    }
    if (isRequestAd)
        Messenger::Broadcast(MessengerNames::MESSAGE_ADSDK_ERROR_EVENT,
                             AdSdkError::rewardvideo_show_nofill);
}

bool AdSdk::IsRewardInterstitialReady() const {
    AdConfig* config = Config();
    return config && config->showRVInti && ChoiceTotal(FullFormat::RVInterstitial, {}) > 0;
}

void AdSdk::ShowRewardInterstitial(BoolCallback callback) {
    rewardInterstitialCallback = std::move(callback);
    AdConfig* config = Config();
    if (config && config->showRVInti) {
        if (AdBase* ad = ChooseNetwork(FullFormat::RVInterstitial, {})) {
            canShowResumeAd = false;
            ad->ShowRewardedInterstitial();
            return;
        }
        if (isRequestAd)
            Messenger::Broadcast(MessengerNames::MESSAGE_ADSDK_ERROR_EVENT,
                                 AdSdkError::rewardinti_show_nofill);
    }
    // Reached when the format is off or no network could be drawn: the caller gets false at once,
    // through the same take-then-call as in FireEvent.
    if (BoolCallback done = std::exchange(rewardInterstitialCallback, nullptr)) done(false);
}

bool AdSdk::IsRectangleReady() const {
    AdConfig* config = Config();
    if (!config || !config->showRectangle) {
        kLog.Debug("[3053] IsRectangleReady is showRectangle: false");
        return false;
    }
    if (AfterRateBlocks()) {
        kLog.Debug("[3053] IsRectangleReady user not rated.");
        return false;
    }
    for (const auto& [name, ad] : adList)
        if (ad->IsRectangleLoaded()) return true;
    return false;
}

// ---- banners

bool AdSdk::CanShowBanner() const {
    // Without a host callback banners are allowed.
    const bool answer = !checkShowBannerCallback || checkShowBannerCallback();
    kLog.Debug("[3053] CanShowBanner : {}", answer);
    return answer;
}

void AdSdk::AutoShowBanner() { AutoShowBannerIfWanted(); }

void AdSdk::AutoShowBannerIfWanted() {
    // isShowBanner lets a banner the game asked for come back after a full-window ad even when
    // automatic showing is off.
    if (isAutoShowBanner || isShowBanner) DoShowBanner();
}

void AdSdk::DoShowBanner() {
    AdConfig* config = Config();
    if (!config || !config->showBanner || AfterRateBlocks() || IsRemoveAd() || !CanShowBanner())
        return;
    // The highest priority wins without any draw, and on a tie the earlier network stays:
    // priorities 5, 5 and 3 give the first. Unlike the full-window formats, a priority of 0 can
    // still be chosen.
    AdBase* best = nullptr;
    for (const auto& [name, ad] : adList)
        if (ad->IsBannerLoaded() && (!best || ad->priorityBanner > best->priorityBanner))
            best = ad.get();
    if (!best) return;
    // The old network's banner goes before the new one shows, so two strips are not up together.
    if (currentBanner && currentBanner != best) {
        kLog.Debug("[3053] Hide Current banner : {}", currentBanner->ToString());
        currentBanner->HideBanner();
    }
    currentBanner = best;
    currentBanner->ShowBanner();
    isShowBanner = true;
    if (bannerStateCallback) bannerStateCallback(currentBanner->IsBannerLoaded());
    Messenger::Broadcast(MessengerNames::MESSAGE_ADSDK_EVENT, currentBanner, Event::banner_show);
}

void AdSdk::HideBanner() {
    // Also clears the wish for a banner, which DoHideBanner alone leaves standing.
    isShowBanner = false;
    DoHideBanner();
}

void AdSdk::DoHideBanner() {
    // Told even when no banner is up, so the host may get false more than once.
    if (bannerStateCallback) bannerStateCallback(false);
    if (currentBanner) currentBanner->HideBanner();
    currentBanner = nullptr;
}

// ---- host wiring

void AdSdk::SetOrientation(bool landscape, bool hideBanner, bool forceReqAd, double delay) {
    isLandscape = landscape;
    if (hideBanner) {
        isShowBanner = false;
        DoHideBanner();
    }
    // Asks for new ads after the turn, but just when the ad objects exist.
    if (forceReqAd && isAdInited_) DelayCallback(delay, [this] { StartReqAds(); });
}

void AdSdk::SetMute() {
    for (auto& [name, ad] : adList) ad->SetMute();
}

void AdSdk::SetAdItemActive(const std::string& name, bool active) {
    if (AdBase* ad = GetAdItem(name)) ad->SetActive(active);
}

AdBase* AdSdk::GetAdItem(const std::string& name) const {
    for (const auto& [n, ad] : adList)
        if (n == name) return ad.get();
    return nullptr;
}

bool AdSdk::IsShowSelfAd() {
    // The host's answer replaces the stored value; without the callback, the value set when the
    // "own" object was made stands.
    if (checkShowSelfAdCallback) showSelfAd = checkShowSelfAdCallback();
    return showSelfAd;
}

void AdSdk::DelayCallback(double seconds, Callback callback) {
    if (!callback) return;
    // Tied to no screen object: only the engine's end stops it.
    engine::StartRoutine(DelayRoutine(seconds, std::move(callback)), nullptr);
}

engine::Routine AdSdk::DelayRoutine(double seconds, Callback callback) {
    // The callback is a by-value parameter, so the coroutine keeps its own copy through the wait.
    co_await engine::Wait(seconds);
    callback();
}

// ---- resume ads

void AdSdk::OnApplicationPause(bool paused) {
    if (!isAdInited_) return;
    // The time is noted on leaving and measured on return. OnResume runs before the ad objects
    // hear of the return.
    if (paused) pauseDT = NowSeconds();
    else OnResume();
    for (auto& [name, ad] : adList) ad->OnPause(paused);
}

void AdSdk::OnResume() {
    AdConfig* config = Config();
    if (!config || config->adResume <= 0 || !canShowResumeAd) return;
    // Dividing as a double keeps parts of a minute: with video_menu at 2, an absence of 90 seconds
    // gives 1.5 and shows nothing, while 120 seconds is enough.
    const double minutes = static_cast<double>(NowSeconds() - pauseDT) / 60.0;
    if (minutes < config->video_menu) return;
    switch (config->adResume) {
        case 1: ShowInterstitial({}, nullptr); break;
        case 2:
            // Mode 2 prefers a rewarded video and falls back to an interstitial. No callback is
            // passed, so a finished video is announced by message.
            if (IsVideoReady()) ShowRewardedVideo();
            else ShowInterstitial({}, nullptr);
            break;
        case 3:
            // Mode 3 leaves the show to the installed callback, which AdOpenManager sets once it
            // has a unit id.
            if (adOpenShowCallback) adOpenShowCallback();
            break;
        default: break;
    }
}

}  // namespace KX
