// A first game played from the loading cover to the win with pointer events, with the analytics
// layer wired as the app wires it: what the table, the orchestrator and the game logic report
// reaches the service files.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "analytics/analytics_manager.h"
#include "analytics/analytics_services.h"
#include "analytics/game_analytics_bridge.h"
#include "analytics/solitaire_analytics.h"
#include "common/temp_dir.h"
#include "foundation/event_manager.h"
#include "foundation/msg_type.h"
#include "player/player_manager.h"
#include "player/setting_manager.h"
#include "scene_fixture.h"
#include "solver/solver.h"

namespace {

using V = std::vector<std::string>;

// The design events of GameAnalytics, or the event names another service logged.
V Names(const std::filesystem::path& file, const char* call) {
    // A file that can't be opened makes the first getline fail, so the answer is an empty list and
    // the caller's expectation reports it.
    V names;
    std::ifstream in(file);
    for (std::string text; std::getline(in, text);) {
        // With exceptions off, a malformed line parses to a discarded value; is_object() is then
        // false and the line is skipped.
        const auto line = nlohmann::json::parse(text, nullptr, false);
        if (line.is_object() && line.value("call", "") == call) names.push_back(line["name"]);
    }
    return names;
}

// Joins each progression record into one string in file order, so a start of level L04242 in
// Main_1_09 reads "Start Main_1_09 L04242". A record of this call must hold all three fields as
// strings.
V Progressions(const std::filesystem::path& file) {
    V out;
    std::ifstream in(file);
    for (std::string text; std::getline(in, text);) {
        const auto line = nlohmann::json::parse(text, nullptr, false);
        if (line.is_object() && line.value("call", "") == "progressionEvent")
            out.push_back(line["status"].get<std::string>() + " " +
                          line["level01"].get<std::string>() + " " +
                          line["level02"].get<std::string>());
    }
    return out;
}

// Whether `sub` appears in `all` in this order (other entries may lie between).
bool InOrder(const V& all, const V& sub) {
    // i is the index of the next entry of `sub` still to be found. For all = {a, b, c} and sub =
    // {a, c} it goes 0, 1, 1, 2 and the answer is true; an empty `sub` is found at once.
    size_t i = 0;
    for (const std::string& a : all)
        if (i < sub.size() && a == sub[i]) ++i;
    return i == sub.size();
}

TEST(AnalyticsWiring, AFirstGameReportsItsDealFunnelHintUndoAndWinToTheServices) {
    const kxtest::TempDir dir("kx-e2e-analytics");
    services::AnalyticsServicesConfig config;
    config.facebook.appId = "fb";
    DeviceInfo device;
    device.appVersion = "1.0";
    {
        // The order of these locals matters: the bridge points into services and the scene's
        // options point to the bridge, so the scene must be destroyed first and the services last.
        AnalyticsServices services(dir.path(), config, device);
        GameAnalyticsBridge bridge(&services.adjustManager);
        FixedDeals deals(SeededOrder(11));
        SceneExtras extras;
        extras.before = [&bridge](TableSceneOptions& options) {
            options.analytics = &bridge;
            options.analyticsEvents = &bridge;
        };
        SceneRun run(dir / "prefs.db", &deals, 720, 1280, /*loadingScreen=*/true, nullptr, extras);
        AnalyticsManager* manager = AnalyticsManager::Create();
        // The scene already holds the bridge's address from the hook above; here the bridge gets
        // the game's analytics and the manager, before Init hands the manager its sinks.
        bridge.Attach(SolitaireAnalytics::Create(services.GameServices(
                          manager, PlayerManager::Create(), SettingManager::Instance())),
                      manager);
        manager->Init(services.MakeSinks());
        run.Headless().RunFor(15.0);
        ASSERT_TRUE(run.Settle(10));
        ASSERT_TRUE(run.Manager()->Logic()->IsGamePlayStete());

        solver::Budget budget;
        budget.maxSeconds = 60;
        budget.polishSeconds = 1;
        const solver::SolveResult solved = solver::Solve(run.SolverPosition(), budget);
        ASSERT_EQ(solved.outcome, solver::Outcome::kSolved);
        EventManager* bus = EventManager::Create();
        bus->PostMessage(MsgType::UI_Menu_Hit);
        run.Settle(5);
        // This move is there to give the undo something to take back. After the undo the table is
        // at the solver's position again, so the loop below can start from moves[0].
        ASSERT_EQ(run.PlayMove(solved.moves[0]), "");
        bus->PostMessage(MsgType::UI_Menu_Undo);
        ASSERT_TRUE(run.Settle(5));
        // PlayMove answers an empty string for a move that was played; any other text fails the
        // test and is printed with the move's index.
        for (size_t i = 0; i < solved.moves.size(); ++i)
            ASSERT_EQ(run.PlayMove(solved.moves[i]), "") << "move " << i;
        run.Settle(5);
        ASSERT_TRUE(run.Manager()->Logic()->IsWin());
    }  // the writer has written everything when the services go

    const V ga = Names(dir / "gameanalytics.jsonl", "designEvent");
    // Whole strings are compared, so the values after the colons are checked too, while events not
    // listed here may lie between.
    EXPECT_TRUE(InOrder(
        ga, {"app_start:resume_from_bg:False", "step1:open_app", "step2:loading_page",
             "step3:mainpage_show", "step4:deal_card_start", "Level_Start", "First_Game_Start",
             "free_game_start:free_game_start:1", "game_start", "step5:deal_card_finish",
             "step6:new_guide_show", "hint_click:win_rate:0", "undo_click:win_rate:0",
             "Level_Complete", "First_Game_Complete", "free_game_complete:today_complete_num:1",
             "user_game_num:1", "game_complete"}))
        << ::testing::PrintToString(ga);
    // Unlike the InOrder checks this is the full list: a second start or complete, for example
    // from the undo, would fail.
    EXPECT_EQ(Progressions(dir / "gameanalytics.jsonl"),
              (V{"Start Main_1_09 L04242", "Complete Main_1_09 L04242"}));
    const V firebase = Names(dir / "firebase.jsonl", "logEvent");
    EXPECT_TRUE(InOrder(firebase, {"step3", "Level_Start", "hint_click", "undo_click",
                                   "Level_Complete", "free_game_complete", "game_complete"}))
        << ::testing::PrintToString(firebase);
    // Also an exact list, so a hint or undo event that reached this service would fail the test.
    EXPECT_EQ(Names(dir / "facebook.jsonl", "logAppEvent"),
              (V{"Level_Start", "First_Game_Start", "Level_Complete", "First_Game_Complete"}));
    const V thinking = Names(dir / "thinkingdata.jsonl", "track");
    EXPECT_TRUE(InOrder(thinking, {"app_start", "step3", "free_game_start", "hint_click",
                                   "undo_click", "free_game_complete", "user_game_num"}))
        << ::testing::PrintToString(thinking);
}

}  // namespace
