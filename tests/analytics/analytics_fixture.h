#pragma once
// Game analytics over the real service clients: a preference store in a temporary data folder,
// a headless engine, a manual wall clock, the analytics manager with its three sinks and game
// analytics. Sent() reads back what each service's file got since the last call, one summary
// text per call:
//   gameanalytics  "Level_Start", "Level_Start=2" (a value), "Start Main_1_01 L00042" (a
//                  progression), "dim1 Game_Complete_5"
//   firebase       "name{k=v,k2=v2}"
//   facebook       "name" or "name=3" (value to sum) and "{k=v}" for parameters
//   thinkingdata   "name{k=v}" for tracked events, "super{...}", "user{...}" for properties
//   adjust         "event banner_tap", "revenue 0.02 is interstitial Game_Over"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analytics/analytics_manager.h"
#include "analytics/analytics_services.h"
#include "analytics/solitaire_analytics.h"
#include "common/temp_dir.h"
#include "engine/headless.h"
#include "engine/preferences.h"
#include "engine/wall_clock.h"
#include "foundation/event_manager.h"
#include "foundation/kx_player_prefs.h"
#include "player/player_manager.h"
#include "player/setting_manager.h"

struct SentCalls {
    std::vector<std::string> ga, firebase, facebook, thinking, adjust;
};

class AnalyticsFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts (or, after Stop, restarts) the run: engine, managers, analytics; the store keeps
    // what was flushed.
    void Start(bool initManager = true);
    void Stop();
    // The calls each service got since the last Sent().
    SentCalls Sent();
    // Only the tracked events and design events (no properties, no start-up calls).
    static std::vector<std::string> Events(const std::vector<std::string>& calls);

    SolitaireAnalytics& game() { return *game_; }
    AnalyticsManager& manager() { return *manager_; }
    AnalyticsServices& services() { return *services_; }

    services::AnalyticsServicesConfig config_;
    DeviceInfo device_;
    engine::ManualWallClock clock_{{2024, 3, 15, 12, 0, 0}};
    kxtest::TempDir dir_{"kx-analytics"};

private:
    std::unique_ptr<engine::Preferences> store_;
    std::unique_ptr<engine::HeadlessEngine> headless_;
    std::unique_ptr<AnalyticsServices> services_;
    AnalyticsManager* manager_ = nullptr;
    SolitaireAnalytics* game_ = nullptr;
    std::map<std::string, size_t> read_;
};
