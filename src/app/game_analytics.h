#pragma once
// The analytics of the running game: the service clients writing into the data folder, the
// analytics manager with its sinks, game analytics and the bridge the table scene reports
// through. Made before the table scene is built, finished once its managers exist.

#include <filesystem>
#include <memory>

#include "analytics/analytics_services.h"
#include "analytics/game_analytics_bridge.h"

namespace engine {
class Engine;
}

namespace app {

class GameAnalytics {
public:
    // The services configuration is read from the assets ("services/analytics.json").
    GameAnalytics(engine::Engine& engine, const std::filesystem::path& dataDir);
    // The reports the scene hands on (valid once Start has run; calls before it are dropped).
    IGameAnalytics* reports() { return bridge_.get(); }
    IAnalyticsEvents* events() { return bridge_.get(); }
    // With the scene's managers made: game analytics and the analytics manager start (without
    // sinks: what is reported before InitSinks reaches none).
    void Start();
    // The ad bootstrap's analytics step: the manager takes its sinks, the Firebase one only
    // with `firebaseReady`. A second call does nothing.
    void InitSinks(bool firebaseReady);
    AnalyticsServices& services() { return *services_; }

private:
    std::unique_ptr<AnalyticsServices> services_;
    std::unique_ptr<GameAnalyticsBridge> bridge_;
};

}  // namespace app
