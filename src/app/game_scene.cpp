#include "app/game_scene.h"

#include <memory>

#include "ads/game_ad_helper.h"
#include "app/ad_config_setup.h"
#include "app/ad_layer.h"
#include "app/ad_placements.h"
#include "app/game_analytics.h"
#include "app/more_games.h"
#include "app/online_services.h"
#include "engine/engine.h"
#include "engine/resources.h"
#include "play/game_manager.h"
#include "play/level_manager.h"
#include "play/table_scene.h"
#include "player/player_manager.h"
#include "presentation/backdrop_loader.h"
#include "ui/ui_loading_scene.h"
#include "ui/ui_widgets.h"

namespace app {

bool PlayerWinningDealRule::IsWinningDeal(int) {
    // The rule is the same for both draw modes.
    return DataGameOpts::IsWinningDeal();
}

void PlayerWinningDealRule::SetRandomDeal(bool random) {
    if (PlayerManager* player = PlayerManager::Instance()) player->SetRandomDeal(random);
}

engine::Color CoverColor() { return ui::palette::kCoverBackground; }

const char* GamePhase() {
    if (!GameManager::Exists()) return "start-up";
    GameManager* manager = GameManager::Instance();
    if (manager->uiLoadingScene && manager->uiLoadingScene->IsShow()) return "start-up";
    if (manager->GetGameState() == GameState::Started && manager->IsAutoPlay()) return "deal";
    return nullptr;
}

TableScene BuildGameScene(engine::Engine& engine, const std::filesystem::path& dataDir,
                          bool withAds) {
    static PlayerWinningDealRule winningDealRule;
    // Outlives the engine of this run (its sinks go with the engine first); a new run replaces it.
    static std::unique_ptr<GameAnalytics> analytics;
    analytics.reset();
    analytics = std::make_unique<GameAnalytics>(engine, dataDir);
    // One configuration per scene; the one of an earlier scene went with its engine.
    static std::unique_ptr<AdConfigSetup> adConfig;
    adConfig.reset();
    BackdropLoader::SetPersistentDataPath(dataDir);
    OnlineServices* online = OnlineServices::Make(engine, dataDir);
    TableSceneOptions options;
    if (engine.resources && !engine.resources->Roots().empty())
        LoadMoreGamesCatalogue(engine.resources->Roots().front());
    if (withAds && engine.web && engine.resources && !engine.resources->Roots().empty()) {
        adConfig = std::make_unique<AdConfigSetup>(
            ReadRemoteConfigSettings(engine.resources->Roots().front(), dataDir), *engine.web);
        options.remoteConfig = adConfig.get();
        options.showInterstitial = [](std::function<void()> afterClose) {
            return KX::GameAdHelper::ShowSmartInterstitialWithCloseCb(std::move(afterClose));
        };
    }
    options.dealSource = LevelManager::DealSource();
    options.winningDealRule = &winningDealRule;
    options.enableNotifications = OnlineServices::EnableNotifications;
    TableScene scene;
    if (withAds) {
        // The loading cover's SDK step starts the ad library on the ad canvas, which exists once
        // the ad layer has started over the built scene.
        auto adCanvas = std::make_shared<engine::Node*>(nullptr);
        options.initSdk = [adCanvas] { InitAdLogic(*adCanvas); };
        options.ads = PrepareAdLayer();
        AddAdPlacements(options.ads, &online->RemoteValues());
        options.analytics = analytics->reports();
        options.analyticsEvents = analytics->events();
        scene = BuildTableScene(options);
        *adCanvas =
            StartAdLayer(scene, dataDir, {}, AdBootstrap(*analytics, adConfig.get(), online));
    } else {
        // Without the ad library's bootstrap the analytics sinks start here. The reminders are
        // the ad library's too and stay off: they wait for its configuration, which never comes.
        options.analytics = analytics->reports();
        options.analyticsEvents = analytics->events();
        scene = BuildTableScene(options);
        analytics->InitSinks(analytics->services().firebaseAvailable());
    }
    // The window's first picture is the loading cover, drawn before the first frame's start-up
    // work (the table, its atlases, the saved game) runs behind it.
    if (scene.loading) scene.loading->Show();
    analytics->Start();
    return scene;
}

}  // namespace app
