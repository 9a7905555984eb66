// Frame-time cost of the analytics layer on a mid-game frame of the real table scene: a frame
// of the table alone, the same frame with the analytics manager, game analytics and the five
// service clients running (their per-frame play-time checks), and the frame-thread cost of the
// reports one move or tap sends (the JSON lines are only queued; the writer thread writes them).
// Run: build/bench/bench/analytics_frame_bench
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>

#include "analytics/analytics_manager.h"
#include "analytics/analytics_services.h"
#include "analytics/game_analytics_bridge.h"
#include "analytics/solitaire_analytics.h"
#include "engine/headless.h"
#include "engine/preferences.h"
#include "foundation/kx_log.h"
#include "foundation/kx_player_prefs.h"
#include "play/table_scene.h"
#include "player/player_manager.h"
#include "player/setting_manager.h"

namespace {

namespace fs = std::filesystem;

struct Table {
    engine::Preferences prefs;  // in memory: the store never touches the disk
    engine::HeadlessEngine headless{720, 1280};
    fs::path dir = fs::temp_directory_path() / ("kx-analytics-bench-" + std::to_string(::getpid()));
    std::unique_ptr<AnalyticsServices> services;
    std::unique_ptr<GameAnalyticsBridge> bridge;
    TableScene scene;

    explicit Table(bool withAnalytics) {
        KXLog::SetEnableMask(KXLog::Enable_Error);
        headless->preferences = &prefs;
        KXPlayerPrefs::Bind(&prefs);
        TableSceneOptions options;
        options.withInterface = false;
        options.withLoadingScreen = false;
        if (withAnalytics) {
            services = std::make_unique<AnalyticsServices>(dir, services::AnalyticsServicesConfig{},
                                                           DeviceInfo::Desktop("bench"));
            bridge = std::make_unique<GameAnalyticsBridge>(&services->adjustManager);
            options.analytics = bridge.get();
            options.analyticsEvents = bridge.get();
        }
        scene = BuildTableScene(options);
        if (withAnalytics) {
            AnalyticsManager* manager = AnalyticsManager::Create();
            bridge->Attach(SolitaireAnalytics::Create(services->GameServices(
                               manager, PlayerManager::Instance(), SettingManager::Instance())),
                           manager);
            manager->Init(services->MakeSinks());
        }
        headless.RunFor(5.0);  // start-up and the whole deal: the game is in play
    }
    ~Table() {
        if (services) services->writer().Flush();
        KXPlayerPrefs::Bind(nullptr);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

void BM_MidGameFrameWithoutAnalytics(benchmark::State& state) {
    Table table(false);
    for (auto _ : state) table.headless->Step(1.0f / 60.0f);
}
BENCHMARK(BM_MidGameFrameWithoutAnalytics)->Unit(benchmark::kMicrosecond);

void BM_MidGameFrameWithAnalytics(benchmark::State& state) {
    Table table(true);
    for (auto _ : state) table.headless->Step(1.0f / 60.0f);
}
BENCHMARK(BM_MidGameFrameWithAnalytics)->Unit(benchmark::kMicrosecond);

// A hint: one map event (GameAnalytics, Firebase, ThinkingData) of two parameters.
void BM_HintReportOnTheFrameThread(benchmark::State& state) {
    Table table(true);
    for (auto _ : state) table.bridge->Hint();
}
BENCHMARK(BM_HintReportOnTheFrameThread)->Unit(benchmark::kMicrosecond);

// A deal: Level_Start to every sink, the progression event, free_game_start and game_start.
void BM_DealReportsOnTheFrameThread(benchmark::State& state) {
    Table table(true);
    for (auto _ : state) {
        table.bridge->LevelStart(1, 4242, GameType::Normal);
        table.bridge->FreeGameStart();
    }
}
BENCHMARK(BM_DealReportsOnTheFrameThread)->Unit(benchmark::kMicrosecond);

}  // namespace
