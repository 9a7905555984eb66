/*
 * Brings the ad stack up in a fixed order and builds the ad objects the SDK asks for by name. Init
 * applies the settings and runs the Firebase check; the answer goes to OnFirebaseChecked, which
 * starts analytics, remote configuration and reminders; StartAds then creates AdSdk a frame later
 * and hands it OnCreateAdItem as its factory. The services come in as optional callbacks in
 * services_, and an unset one does not stop the sequence. canvasGo is shared by the ad-break shade
 * and the closing of self-promotion views.
 */
#include "ads/ad_logic_manager.h"

#include <utility>

#include "ads/ad_iron_src.h"
#include "ads/ad_open_manager.h"
#include "ads/self_ad_wrapper.h"
#include "engine/components.h"
#include "engine/engine.h"
#include "foundation/kx_log.h"
#include "play/table_scene.h"
#include "ui/ui_widgets.h"

namespace KX {

namespace {

const KXLogger kLog("KX.AdLogicManager");

constexpr engine::Color kAdBreakShade = engine::Color::FromRGBA8(8, 12, 16, 200);
constexpr const char* kAdBreakText = "Advertisement";

}  // namespace

void AdLogicManager::Init(engine::Node* canvas, double delayInitAds,
                          NotificationSettingCallback settingCallback, bool skipNtf,
                          bool autoShowBanner) {
    if (inited) return;
    settings = KXSdkSettings::Load();
    // Applied before the services start because REMOTECONFIG_MODE is one of these settings, and
    // AdConfig picks its provider by it. Without settings the start goes on unchanged.
    if (settings) {
        settings->Apply();
        testDevices = KXSdkSettings::LoadTestDevices();
    }
    kLog.Integration("Init...");
    canvasGo = canvas;
    notificationSettingCallback = std::move(settingCallback);
    initSkipNtf = skipNtf;
    autoShowBanner_ = autoShowBanner;
    inited = true;
    if (canvasGo && !canvasGo->Find(kAdBreakName)) CreateAdBreakItem(canvasGo);
    if (delayInitAds > 0)
        kLog.Debug("Init delay {}s is not used: the ads start one frame after the services",
                   delayInitAds);

    if (AdSdk::Exists() && services_.isPackageInstalled)
        AdSdk::Instance()->isPackageInstalled = services_.isPackageInstalled;

    kLog.Integration("Init...Firebase CheckAndFixDependencies...");
    // With no check wired in, Firebase counts as available and the start goes on within this call.
    if (!services_.checkFirebase) {
        OnFirebaseChecked(true, "Available");
        return;
    }
    // The answer may come later; this object may be gone by then.
    services_.checkFirebase([self = this](bool available, const std::string& status) {
        // Only the pointer value is compared, so self is not touched if it is gone, and a newer
        // instance does not take an answer meant for the old one.
        if (!AdLogicManager::Exists() || AdLogicManager::Instance() != self) return;
        self->OnFirebaseChecked(available, status);
    });
}

void AdLogicManager::OnFirebaseChecked(bool available, const std::string& status) {
    // A second answer is ignored. A negative first answer still starts everything; it is passed on
    // as firebaseReady_, so analytics and the remote providers are told to do without Firebase.
    if (servicesStarted_) return;
    firebaseReady_ = available;
    if (!available) kLog.Error("Could not resolve all Firebase dependencies: {}", status);
    kLog.Integration("Init...Firebase IsFirebaseRady: {}", firebaseReady_);

    kLog.Integration("Init...InitAnalytics...");
    if (services_.initAnalytics) {
        kLog.Info("analytics sinks: GameAnalytics{}, Facebook", firebaseReady_ ? ", Firebase" : "");
        services_.initAnalytics(firebaseReady_);
    } else {
        kLog.Info("no analytics in this run");
    }

    kLog.Integration("Init...InitRemoteConfig...");
    if (services_.remoteConfigProviders) {
        AdConfig::Remotes remotes = services_.remoteConfigProviders(firebaseReady_);
        if (AdConfig* config = AdConfig::Create()) config->Init(std::move(remotes));
    } else {
        kLog.Info("the ad configuration is started by the host");
    }

    if (!initSkipNtf) {
        kLog.Integration("Init...NotificationManager...");
        if (services_.initNotifications) services_.initNotifications(notificationSettingCallback);
        else kLog.Info("no reminder notifications in this run");
    }
    servicesStarted_ = true;
    engine::StartRoutine(StartAds(), node());
}

engine::Routine AdLogicManager::StartAds() {
    co_await engine::NextFrame();
    if (AdOpenManager::Exists())
        AdOpenManager::Instance()->adBreakItem = [this] { return GetAdBreakItem(); };
    if (AdSdk* sdk = AdSdk::Create()) {
        sdk->Init(
            canvasGo, [this](const std::string& name) { return OnCreateAdItem(name); },
            autoShowBanner_);
        sdk->SetAdBreakItemCallback([this] { return GetAdBreakItem(); });
    }
    co_await engine::NextFrame();
}

std::shared_ptr<AdBase> AdLogicManager::OnCreateAdItem(const std::string& name) {
    if (name == SelfAdWrapper::kNetworkName) {
        if (!services_.selfAds) {
            kLog.Warning("no campaign store: no \"{}\" ad object", name);
            return nullptr;
        }
        // Either may be null here; CreateSelfAdWrapper receives the pointers as they are.
        AdSdk* sdk = AdSdk::Exists() ? AdSdk::Instance() : nullptr;
        const AdConfig* config = AdConfig::Exists() ? AdConfig::Instance() : nullptr;
        return CreateSelfAdWrapper(sdk, config, services_.selfAds, services_.selfAdView);
    }
    std::shared_ptr<AdIronSrc> ad;
    if (services_.network) {
        if (name == AdIronSrc::kName) ad = std::make_shared<AdIronSrc>(*services_.network);
        else if (name == AdIronSrcM::kName) ad = std::make_shared<AdIronSrcM>(*services_.network);
    }
    if (!ad) {
        kLog.Warning("no ad object for the network \"{}\"", name);
        return nullptr;
    }
    // The constructor took a plain reference; sharing ownership lets the adapter's destructor
    // still remove its listener after the host lets go of the network.
    ad->networkOwner = services_.network;
    return ad;
}

engine::Node* AdLogicManager::GetAdBreakItem() {
    // A host callback takes precedence over the built-in shade, even if it returns null.
    if (adBreakItemCallback) return adBreakItemCallback();
    return canvasGo ? canvasGo->Find(kAdBreakName) : nullptr;
}

bool AdLogicManager::CloseSelfAdDialog() {
    if (!canvasGo) return false;
    bool closed = false;
    // Close() stands first in the expression so that it runs for each view; with closed in front,
    // the first success would short-circuit the rest and leave later views open.
    for (SelfAdInterstitial* view : canvasGo->GetComponentsInChildren<SelfAdInterstitial>(false))
        closed = view->Close() || closed;
    if (closed) kLog.Debug("the back key closed a self-promotion view");
    return closed;
}

engine::Node* AdLogicManager::CreateAdBreakItem(engine::Node* canvas) {
    engine::Node* item = canvas->AddChild(kAdBreakName);
    ui::Stretch(item);
    item->AddComponent<engine::Image>()->color = kAdBreakShade;
    // Nothing under it takes a press while it shows.
    item->AddComponent<TouchSwallow>();
    ui::MakeLabel(item, "Label", kAdBreakText, {600, 80}, 40);
    // Must start hidden, or the shade would dim the canvas and swallow presses from start-up on.
    item->SetActive(false);
    return item;
}

}  // namespace KX
