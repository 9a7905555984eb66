/*
 * Sets up the analytics objects of a run in stages. The constructor makes the service clients from
 * the configuration and then the bridge on top of them. Start creates the analytics manager and
 * game analytics and attaches both to the bridge. InitSinks hands the sinks to the manager if one
 * exists.
 */
#include "app/game_analytics.h"

#include "analytics/ad_library_listener.h"
#include "analytics/analytics_manager.h"
#include "analytics/solitaire_analytics.h"
#include "engine/engine.h"
#include "engine/resources.h"
#include "player/player_manager.h"
#include "player/setting_manager.h"

#ifndef KX_APP_VERSION
#define KX_APP_VERSION "0.0"
#endif

namespace app {

namespace {

services::AnalyticsServicesConfig LoadConfig(engine::Engine& engine) {
    if (engine.resources)
        if (auto text =
                engine.resources->LoadText(services::AnalyticsServicesConfig::kDefaultAsset))
            return services::AnalyticsServicesConfig::Parse(*text);
    // Reached when the engine has no resources or they hold no such text; the same asset name then
    // goes to Load.
    return services::AnalyticsServicesConfig::Load(
        services::AnalyticsServicesConfig::kDefaultAsset);
}

}  // namespace

GameAnalytics::GameAnalytics(engine::Engine& engine, const std::filesystem::path& dataDir)
    : services_(std::make_unique<AnalyticsServices>(dataDir, LoadConfig(engine),
                                                    DeviceInfo::Desktop(KX_APP_VERSION))) {
    // The bridge gets a pointer into services_, so services_ must be made first and, being
    // declared first, is destroyed last.
    bridge_ = std::make_unique<GameAnalyticsBridge>(&services_->adjustManager);
}

void GameAnalytics::Start() {
    AnalyticsManager* manager = AnalyticsManager::Create();
    if (!manager) return;
    SolitaireAnalytics* game = SolitaireAnalytics::Create(
        services_->GameServices(manager, PlayerManager::Instance(), SettingManager::Instance()));
    bridge_->Attach(game, manager);
    ListenToAdLibrary(*bridge_);
}

void GameAnalytics::InitSinks(bool firebaseReady) {
    if (!AnalyticsManager::Exists()) return;
    // The manager's ready notice is game analytics' first resume.
    AnalyticsManager::Instance()->Init(services_->MakeSinks(firebaseReady));
}

}  // namespace app
