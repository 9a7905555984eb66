#include "app/ad_layer.h"

#include <memory>
#include <utility>

#include "ads/ad_config.h"
#include "ads/ad_open_manager.h"
#include "ads/ad_overlay.h"
#include "ads/ad_sdk.h"
#include "ads/rate_controller.h"
#include "ads/self_ad_setup.h"
#include "engine/components.h"
#include "engine/engine.h"
#include "engine/resources.h"
#include "foundation/kx_log.h"
#include "player/setting_manager.h"
#include "services/ad_network.h"
#include "table/share_data.h"

namespace app {

namespace {

constexpr const char* kRecordFile = "ad_network.jsonl";
// The game's own package name: its campaign is never promoted to itself.
constexpr const char* kOwnPackage = "org.kxgames.Solitaire";

KX::AdSdk* Sdk() { return KX::AdSdk::Exists() ? KX::AdSdk::Instance() : nullptr; }

services::AdNetworkSettings LoadNetworkSettings(const std::filesystem::path& file) {
    if (!file.empty()) return services::AdNetworkSettings::Load(file);
    engine::Engine& eng = engine::Current();
    if (eng.resources)
        if (auto file = eng.resources->Resolve(services::AdNetworkSettings::kDefaultAsset, {""}))
            return services::AdNetworkSettings::Load(*file);
    KXLog::Warning("[ads] no {} among the assets; the ad network runs on built-in settings",
                   services::AdNetworkSettings::kDefaultAsset);
    return {};
}

}  // namespace

TableAdHooks PrepareAdLayer() {
    TableAdHooks hooks;
    hooks.isRewardedVideoReady = [] { return Sdk() && Sdk()->IsVideoReady(); };
    hooks.showRewardedVideo = [](std::function<void(bool finished)> done) {
        KX::AdSdk* sdk = Sdk();
        // The library answers only a video it shows; one that cannot be shown is answered here.
        if (!sdk || !sdk->IsVideoReady()) {
            if (done) done(false);
            return;
        }
        sdk->ShowRewardedVideo(std::move(done));
    };
    hooks.muteAdSound = [] {
        if (KX::AdSdk* sdk = Sdk()) sdk->SetMute();
    };
    UIRateHooks base;
    base.remoteString = [](const std::string& key) {
        return KX::AdConfig::Exists() ? KX::AdConfig::Instance()->StringValue(key, "")
                                      : std::string();
    };
    if (KX::RateController* rate = KX::RateController::Create())
        hooks.rateHooks = rate->Hooks(std::move(base));
    return hooks;
}

engine::Node* StartAdLayer(const TableScene& scene, const std::filesystem::path& dataDir,
                           const std::filesystem::path& networkSettings,
                           KX::AdLogicServices bootstrap) {
    auto network = std::make_shared<services::LocalAdNetwork>(LoadNetworkSettings(networkSettings),
                                                              dataDir / kRecordFile);
    GameManager* manager = scene.manager;
    ShareData* board = scene.board;

    const engine::Vec2 reference = scene.canvas->referenceResolution;
    KX::AdOverlay* overlay = KX::AdOverlay::Create(network.get(), reference);
    overlay->networkOwner = network;
    // The columns keep clear of the banner strip while it shows.
    overlay->bannerInsetChanged = [board, manager](float height) {
        board->SetBottomInset(static_cast<int>(height), manager->isLandscape);
    };
    engine::Node* adCanvas = overlay->node()->parent();
    manager->canvasList.push_back(adCanvas);

    if (KX::AdOpenManager* open = KX::AdOpenManager::Create(network.get()))
        open->networkOwner = network;

    KX::AdSdk* sdk = KX::AdSdk::Create();
    if (!sdk) return adCanvas;
#ifdef KX_APP_VERSION
    sdk->appVersion = KX_APP_VERSION;
#endif
    KX::AdSdk::BANNER_POSITION = KX::AdBannerPosition::Bottom;
    // The networks start muted when the player has the sound off.
    sdk->adIsMuteCallback = [] {
        return SettingManager::Exists() && !SettingManager::Instance()->IsPlaySound();
    };
    // Banners and self-promotion only in the portrait layout.
    sdk->checkShowBannerCallback = [manager] { return !manager->isLandscape; };
    sdk->checkShowSelfAdCallback = [manager] { return !manager->isLandscape; };
    // A turn of the table hides the banner and asks every network again once it has turned.
    auto turn = std::move(manager->hooks.changeUIOrientation);
    manager->hooks.changeUIOrientation = [turn = std::move(turn)](bool landscape) {
        if (turn) turn(landscape);
        if (KX::AdSdk* s = Sdk())
            s->SetOrientation(landscape, true, true, GameManager::changeOrientationDuration);
    };
    // The ad objects come from the bootstrap: the network's adapters, and the "own" one over
    // the campaign store of the data folder's download cache.
    bootstrap.network = network;
    bootstrap.selfAds = KX::CreateSelfAdStore(dataDir, kOwnPackage);
    KX::AdLogicManager::Create(std::move(bootstrap));
    return adCanvas;
}

}  // namespace app
