/*
 * Adapts the ad network's calls and asynchronous events to the AdBase interface for banners,
 * interstitials and rewarded videos. OnInit registers one listener and then starts the network;
 * from there OnNetworkEvent sorts events by kind and then by format into the handlers below. These
 * keep the loaded flags that the show methods consult, pass results on through SafeCallback, and
 * use After for work that must leave the network's thread. Rewarded videos have no loaded flag:
 * availability is asked of the network, and a record per show decides what is still reported.
 */
#include "ads/ad_iron_src.h"

#include <uuid/uuid.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "ads/ad_config.h"
#include "engine/engine.h"
#include "engine/wall_clock.h"
#include "foundation/kx_log.h"
#include "foundation/kx_player_prefs.h"
#include "foundation/messenger.h"
#include "foundation/msg_type.h"

namespace KX {

namespace {

using Kind = services::AdNetworkEventKind;
using Format = services::AdFormat;

std::string NewGuid() {
    uuid_t id;
    uuid_generate_random(id);
    char text[37];
    uuid_unparse_lower(id, text);
    return text;
}

// Both strings are taken by value because they are lowered in place. tolower gets an unsigned char
// since a negative char would be undefined behaviour. An empty part matches any text.
bool ContainsNoCase(std::string text, std::string part) {
    auto lower = [](std::string& s) {
        std::transform(s.begin(), s.end(), s.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    };
    lower(text);
    lower(part);
    return text.find(part) != std::string::npos;
}

int64_t NowSeconds() { return engine::Now().UnixSeconds(); }

}  // namespace

std::pair<int, int> AdaptiveBannerUtils::Size(int safeWidth) {
    // A width of 320 gives 50 and 411 gives 64 (64.2 truncated); from 576 on the height stays at
    // 90.
    const int height = std::min(static_cast<int>(std::trunc(safeWidth * 0.15625)), 90);
    return {safeWidth, height};
}

AdIronSrc::~AdIronSrc() {
    // The listener captures this, so it has to go before the object does. Where networkOwner is
    // set, it is released only after this body, so it still holds the network during the call.
    if (listener_) network_.RemoveListener(listener_);
}

void AdIronSrc::Init(engine::Node* canvas, EventCallback callback) {
    userId = KXPlayerPrefs::GetString(Prefs_IS_UserId);
    // The id is created on the first run and stored, so later runs present the same user to the
    // network. It is set on the network before AdBase::Init continues the start-up.
    if (userId.empty()) {
        userId = NewGuid();
        KXPlayerPrefs::SaveString(Prefs_IS_UserId, userId);
    }
    Log("Init userId:" + services::RedactedId(userId));
    network_.SetUserId(userId);
    AdBase::Init(canvas, std::move(callback));
}

void AdIronSrc::OnInit() {
    Log("OnInit client: local ad network");
    // A listener_ of 0 means not yet registered, so a repeated OnInit does not make each event
    // arrive twice. Registration precedes StartNetwork so that an early InitCompleted or
    // InitFailed is not missed.
    if (!listener_) {
        // The listener lives as long as this object (removed in the destructor).
        listener_ =
            network_.AddListener([this](const services::AdNetworkEvent& e) { OnNetworkEvent(e); });
    }
    // The desktop has no preinstall programme: the configured app key is the one used.
    initAppKey = appKey;
    Log("OnInit appKey:" + services::RedactedId(initAppKey));
    StartNetwork(initAppKey);
}

void AdIronSrc::StartNetwork(const std::string& key) { network_.Start(key); }

void AdIronSrcM::StartNetwork(const std::string& key) {
    // Started for rewarded video, interstitial and banner; the requests may begin at once.
    network_.Start(key);
    SafeCallback(AdEvent::mediation_inited);
}

void AdIronSrc::OnRequestBanner() {
    Log("Banner-Request");
    // The flag drops before the old banner is destroyed, so ShowBanner and HideBanner do nothing
    // until the next Loaded event.
    if (bannerLoaded) {
        bannerLoaded = false;
        network_.DestroyBanner();
    }
    int width = kStandardBannerWidth, height = kStandardBannerHeight;
    // Without an AdConfig the type is 0, which is BANNER_TYPE_ADAPTIVE. A type that is neither
    // smart nor adaptive keeps 320 x 50.
    const int type = AdConfig::Exists() ? AdConfig::Instance()->bannerType : 0;
    if (type == AdConfig::BANNER_TYPE_SMART || type == AdConfig::BANNER_TYPE_ADAPTIVE) {
        // The window's width in density-independent units (160 per inch).
        int safeWidth = kStandardBannerWidth;
        if (engine::HasCurrent()) {
            const auto& screen = engine::Current().GetScreen();
            // A dpi that is not positive counts as 160, making pixels and units equal. A
            // 1080-pixel width at 480 dpi becomes 360 units, for which the adaptive height is 56;
            // the smart banner keeps height 50.
            const float dpi = screen.dpi() > 0 ? screen.dpi() : 160.0f;
            safeWidth = static_cast<int>(screen.width() * 160.0f / dpi);
        }
        if (type == AdConfig::BANNER_TYPE_ADAPTIVE) {
            std::tie(width, height) = AdaptiveBannerUtils::Size(safeWidth);
        } else {
            width = safeWidth;
        }
    }
    network_.LoadBanner(idBanner, width, height, bannerPosition == AdBannerPosition::Top);
}

void AdIronSrc::OnRequestInterstitial() {
    interstitialLoaded = false;
    network_.LoadInterstitial(idInterstitail);
}

void AdIronSrc::ShowBanner() {
    if (bannerLoaded) network_.DisplayBanner();
}

void AdIronSrc::HideBanner() {
    if (bannerLoaded) network_.HideBanner();
}

void AdIronSrc::ShowInterstitial() {
    // Both must agree: the flag follows the events received so far, while the network is asked for
    // its state at this moment. Otherwise the call does nothing.
    if (interstitialLoaded && network_.IsInterstitialReady()) network_.ShowInterstitial();
}

void AdIronSrc::ShowRewardedVideo() {
    if (network_.IsRewardedVideoAvailable()) network_.ShowRewardedVideo();
}

bool AdIronSrc::IsInterstitalLoaded() const {
    return interstitialLoaded && network_.IsInterstitialReady();
}

bool AdIronSrc::IsVideoLoaded() const { return network_.IsRewardedVideoAvailable(); }

void AdIronSrc::OnPause(bool paused) { network_.OnPause(paused); }

void AdIronSrc::OnNetworkEvent(const services::AdNetworkEvent& e) {
    if (e.kind == Kind::InitCompleted) {
        Log("Init Completed");
        // A zero delay moves the analytics hook and the broadcast from the network's thread to the
        // frame thread.
        After(0, [this] {
            if (reportAnalyticsEvent) reportAnalyticsEvent("ISSdk_Init_Completed");
            Messenger::Broadcast(MessengerNames::Msg_AdIronSrc_InitSuccess);
        });
        return;
    }
    if (e.kind == Kind::InitFailed) {
        Log("Init failed: " + e.text);
        return;
    }
    if (e.kind == Kind::Impression) {
        OnImpression(e);
        return;
    }
    switch (e.format) {
        case Format::Banner: OnBannerEvent(e); break;
        case Format::Interstitial: OnInterstitialEvent(e); break;
        case Format::RewardedVideo: OnRewardedEvent(e); break;
        case Format::AppOpen: break;  // the app-open manager's
    }
}

void AdIronSrc::OnBannerEvent(const services::AdNetworkEvent& e) {
    switch (e.kind) {
        case Kind::Loaded:
            Log("Banner-Ready");
            bannerRetry = 0;
            bannerLoaded = true;
            bannerStamp = NowSeconds();
            // Hidden until the orchestration decides to show it (queued ahead of the report).
            After(0, [this] { network_.HideBanner(); });
            SafeCallback(AdEvent::banner_loaded);
            break;
        case Kind::LoadFailed:
            Log("Banner-LoadFailed code:" + std::to_string(e.code) + ",description:" + e.text);
            OnBannerLoadFailed(e.text);
            if (CanRetryBannerReq()) After(GetRetryInterval(), [this] { RequestBanner(); });
            break;
        case Kind::Clicked:
            Log("Banner-Clicked");
            SafeCallback(AdEvent::banner_click);
            break;
        default: break;
    }
}

void AdIronSrc::OnInterstitialEvent(const services::AdNetworkEvent& e) {
    switch (e.kind) {
        case Kind::Loaded:
            Log("Inti-Ready");
            interstitialRetry = 0;
            interstitialLoaded = true;
            interstitialStamp = NowSeconds();
            SafeCallback(AdEvent::interstitial_loaded);
            break;
        case Kind::LoadFailed:
            Log("Inti-LoadFailed:" + e.text);
            OnIntiLoadFailed(e.text);
            if (CanRetryIntiReq()) After(GetRetryInterval(), [this] { RequestInterstitial(); });
            break;
        case Kind::ShowSucceeded:
            Log("Inti-ShowSuccess");
            SafeCallback(AdEvent::interstitial_show_success);
            break;
        case Kind::ShowFailed:
            Log("Inti-ShowFailed code: " + std::to_string(e.code) + ",description: " + e.text);
            SafeCallback(AdEvent::interstitial_show_failed);
            // The next interstitial is requested with no delay and no CanRetryIntiReq check here,
            // since this is a failed show and not a failed load.
            After(0, [this] { RequestInterstitial(); });
            break;
        case Kind::Clicked:
            Log("Inti-Clicked");
            SafeCallback(AdEvent::interstitial_click);
            break;
        case Kind::Opened:
            Log("Inti-Show");
            SafeCallback(AdEvent::interstitial_opened);
            break;
        case Kind::Closed:
            Log("Inti-Closed");
            interstitialLoaded = false;
            SafeCallback(AdEvent::interstitial_closed);
            After(0, [this] { RequestInterstitial(); });
            break;
        default: break;
    }
}

void AdIronSrc::OnRewardedEvent(const services::AdNetworkEvent& e) {
    if (e.kind == Kind::AvailabilityChanged) {
        Log(std::string("RewardedVideo-AvailabilityChangedEvent:") +
            (e.available ? "true" : "false"));
        return;
    }
    // One decision per show under one lock, reported in the order decided.
    std::lock_guard lock(showMutex_);
    // The first event of a show creates its record. Records are not erased, so a late event of an
    // old show still meets its closed mark.
    ShowReport& show = shows_[e.showId];
    if (!show.seen.insert(static_cast<int>(e.kind)).second) return;  // a repeat
    if (show.closed) return;  // nothing of a show counts after its close
    switch (e.kind) {
        case Kind::Opened:
            Log("RewardedVideo-Show");
            SafeCallback(AdEvent::rewardvideo_opened);
            break;
        case Kind::ShowStarted:
            Log("RewardedVideo-ShowStart");
            SafeCallback(AdEvent::rewardvideo_opened);
            break;
        case Kind::ShowEnded: Log("RewardedVideo-ShowEnd"); break;
        case Kind::Rewarded:
            Log("RewardedVideo-GetRewarded");
            if (!show.finished) {
                show.finished = true;
                SafeCallback(AdEvent::rewardvideo_finished);
            }
            break;
        case Kind::Closed:
            Log("RewardedVideo-Closed");
            // If Closed with earned arrives before Rewarded, the reward is reported here, ahead of
            // closed; the later Rewarded is then dropped by the closed check above. If Rewarded
            // came first, finished is already set and nothing is reported twice.
            if (e.earned && !show.finished) {
                show.finished = true;
                SafeCallback(AdEvent::rewardvideo_finished);
            }
            show.closed = true;
            SafeCallback(AdEvent::rewardvideo_closed);
            break;
        case Kind::ShowFailed:
            Log("RewardedVideo-ShowFailed:" + std::to_string(e.code) + ",desc:" + e.text);
            // A failed show is ended like a closed one: a Rewarded or Closed that follows is not
            // reported.
            show.closed = true;
            SafeCallback(AdEvent::rewardvideo_failed);
            break;
        case Kind::Clicked:
            Log("RewardedVideo-Clicked");
            SafeCallback(AdEvent::rewardvideo_click);
            break;
        default: break;
    }
}

void AdIronSrc::OnImpression(const services::AdNetworkEvent& e) {
    if (e.format == Format::AppOpen) return;
    // Copied because the lambda runs later on the frame thread, when the event reference may no
    // longer be valid.
    const services::ImpressionData data = e.impression;
    Log("ImpressionSuccessEvent: adUnit:" + data.adUnit + ", adNetwork:" + data.adNetwork +
        ", placement:" + data.placement + ", revenue:" + std::to_string(data.revenue));
    const bool banner = ContainsNoCase(data.adUnit, "banner");
    After(0, [this, data, banner] {
        if (banner)
            Messenger::Broadcast(MessengerNames::MESSAGE_ADSDK_EVENT, static_cast<AdBase*>(this),
                                 AdEvent::banner_is_show);
        Messenger::Broadcast(MessengerNames::Msg_AdIronSrc_ImpressionSuccess, data);
    });
}

}  // namespace KX
