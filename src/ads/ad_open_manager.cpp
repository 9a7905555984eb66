/*
 * Keeps one app-open ad in stock and puts it on screen when AdSdk calls the installed callback.
 * The first mediation_inited event under resume mode 3 reads the options, hooks the callback and
 * the network listener, and starts the first load. Network events arrive as load answers, matched
 * by load id, or as show events, matched by show id. A show empties the stock, and its end, closed
 * or failed, starts the next load. AdSdk's resume flag is cleared for the show and set again a few
 * seconds after it.
 */
#include "ads/ad_open_manager.h"

#include <utility>

#include "ads/ad_base.h"
#include "ads/ad_config.h"
#include "ads/ad_sdk.h"
#include "ads/ad_utils.h"
#include "ads/rate_controller.h"
#include "engine/node.h"
#include "foundation/kx_log.h"
#include "foundation/messenger.h"
#include "foundation/msg_type.h"

namespace KX {

namespace {

using Kind = services::AdNetworkEventKind;

void Debug(const std::string& text) { KXLog::Debug("{} AdOpen-{}", AdBase::TAG, text); }

AdSdk* Sdk() { return AdSdk::Exists() ? AdSdk::Instance() : nullptr; }

}  // namespace

// The network listener captures this manager, so it has to come off before the members go. A
// listener_ of 0 means none was added.
AdOpenManager::~AdOpenManager() {
    if (network_ && listener_) network_->RemoveListener(listener_);
}

void AdOpenManager::Init() {
    // A second run would add a second messenger listener.
    if (ready) return;
    ready = true;
    // The listener reaches the manager through Exists()/Instance(), so it never outlives it.
    Messenger::AddListener<AdBase*, AdBase::AdEvent>(
        MessengerNames::MESSAGE_ADSDK_EVENT, [](AdBase*, AdBase::AdEvent event) {
            if (event == AdBase::AdEvent::mediation_inited && AdOpenManager::Exists())
                AdOpenManager::Instance()->OnMediationInited();
        });
}

void AdOpenManager::OnMediationInited() {
    AdConfig* config = AdConfig::Exists() ? AdConfig::Instance() : nullptr;
    // This test stands before the flag below, so an event under another resume mode leaves the
    // start open for a later one.
    if (!config || config->adResume != 3) return;
    if (!initRemoteConfig) {
        initRemoteConfig = true;
        const OptionMap opts = config->GetOpts("openad_id");
        const std::string unit = AdConfig::GetOptAsString(opts, "admob", "");
        // An empty "admob" option keeps an adUnitId that was set beforehand.
        if (!unit.empty()) {
            adUnitId = unit;
            Debug("adUnitId:" + services::RedactedId(adUnitId));
        }
        showAdDelay = AdConfig::GetOptAsDoublt(opts, "delay", 0);
    } else {
        return;  // started once
    }
    if (adUnitId.empty()) {
        Debug("adUnitId is empty!");
        return;
    }
    if (AdSdk* sdk = Sdk()) sdk->adOpenShowCallback = [this] { AdOpenShowCallback(); };
    // The listener is added before the first load, so that load's answer has somewhere to go.
    if (network_ && !listener_) {
        listener_ = network_->AddListener([this](const services::AdNetworkEvent& e) {
            if (e.format != services::AdFormat::AppOpen) return;
            // To the frame thread; the manager is asked for again there.
            if (AdSdk* sdk = Sdk())
                sdk->Post(0, [e] {
                    if (AdOpenManager::Exists()) AdOpenManager::Instance()->OnNetworkEvent(e);
                });
        });
    }
    LoadAd();
}

void AdOpenManager::Step(const char* step) {
    if (reportAnalyticsEvent) reportAnalyticsEvent(std::string("ADOpen:") + step + ":admob");
}

void AdOpenManager::LoadAd() {
    // An answer reaches OnLoadAnswer through AdSdk's queue on a later pump, so pendingLoad_ is
    // already stored when the id is compared.
    if (!network_ || adUnitId.empty()) return;
    Step("Request");
    AdSdk* sdk = Sdk();
    pendingLoad_ = network_->LoadAppOpen(adUnitId, sdk && sdk->isLandscape);
}

void AdOpenManager::OnNetworkEvent(const services::AdNetworkEvent& e) {
    if (e.kind == Kind::Loaded || e.kind == Kind::LoadFailed) OnLoadAnswer(e);
    else OnShowEvent(e);
}

void AdOpenManager::OnLoadAnswer(const services::AdNetworkEvent& e) {
    // Example: load 4 is pending and load 5 is started; the answer for 4 no longer matches and is
    // dropped, and the one for 5 fills the stock.
    if (e.loadId != pendingLoad_) return;  // an answer to an older load
    pendingLoad_ = 0;
    if (e.kind == Kind::LoadFailed) {
        Step("Fail");
        Debug("LoadFailed");
        return;
    }
    ad = e.loadId;
    Step("Loaded");
}

void AdOpenManager::AdOpenShowCallback() {
    AdConfig* config = AdConfig::Exists() ? AdConfig::Instance() : nullptr;
    // With adAfterRate on, a missing RateController counts as not rated, so no ad is shown.
    if (config && config->adAfterRate &&
        !(RateController::Exists() && RateController::Instance()->rated()))
        return;
    if (AdSdk* sdk = Sdk(); sdk && sdk->IsRemoveAd()) return;
    engine::StartRoutine(ShowRoutine(), nullptr);
}

engine::Routine AdOpenManager::ShowRoutine() {
    // The overlay comes down before the ad is asked for, so it also goes away when no ad turns out
    // to be loaded.
    ShowAdBreak(true);
    co_await engine::Wait(showAdDelay);
    ShowAdBreak(false);
    if (AdOpenManager::Exists()) ShowAdIfAvailable();
}

void AdOpenManager::ShowAdBreak(bool show) {
    // The overlay is fetched at first use and then kept; a null answer is asked for again at the
    // next call.
    if (!adBreak && adBreakItem) adBreak = adBreakItem();
    if (!adBreak) return;
    adBreak->SetActive(show);
    if (show) adBreak->SetAsLastSibling();
}

void AdOpenManager::ShowAdIfAvailable() {
    if (adUnitId.empty() || !ad || isShowingAd || !network_) return;
    if (checkShowCallback && !checkShowCallback()) return;
    AdSdk* sdk = Sdk();
    if (sdk && sdk->IsRemoveAd()) return;
    Debug("Show");
    // Resume ads are switched off before the show, so coming back from this ad does not set off
    // another one. HoldResume switches them on again.
    if (sdk) sdk->SetShowResumeAdState(false);
    // The ad is used up by this show: a second request meanwhile finds none.
    const int64_t loadId = std::exchange(ad, 0);
    network_->ShowAppOpen(loadId);
}

void AdOpenManager::HoldResume() {
    if (AdSdk* sdk = Sdk())
        sdk->DelayCallback(kResumeHoldSeconds, [] {
            if (AdSdk::Exists()) AdSdk::Instance()->SetShowResumeAdState(true);
        });
}

void AdOpenManager::OnShowEvent(const services::AdNetworkEvent& e) {
    // The pair of show id and kind is the key. A repeated Closed would otherwise start a second
    // load and a second hold. The set also answers the Opened case: if Closed for show 7 came
    // first, a late Opened for 7 leaves isShowingAd false.
    if (!seen_.insert({e.showId, static_cast<int>(e.kind)}).second) return;  // a repeat
    switch (e.kind) {
        case Kind::Opened:
            Step("Open");
            // An open that arrives after its show ended changes nothing.
            isShowingAd = !seen_.count({e.showId, static_cast<int>(Kind::Closed)}) &&
                          !seen_.count({e.showId, static_cast<int>(Kind::ShowFailed)});
            break;
        case Kind::Impression: Debug("ShowedSuccess"); break;
        case Kind::Paid:
            Debug(fmt::format("PaidEvent:(currency: {0}, value: {1}", e.impression.currency,
                              e.revenueMicros));
            break;
        case Kind::Closed:
            Debug("Closed");
            ad = 0;
            isShowingAd = false;
            HoldResume();
            LoadAd();
            break;
        // A show that failed has used its ad too, so it ends like a closed one: hold the resume
        // ads, then load a new ad.
        case Kind::ShowFailed:
            Debug("ShowedFailed");
            ad = 0;
            isShowingAd = false;
            HoldResume();
            LoadAd();
            break;
        default: break;
    }
}

}  // namespace KX
