// A game saved by one process and restored by a new one, and what pausing stores.

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdlib>
#include <fstream>

#include "common/temp_dir.h"
#include "engine/preferences.h"
#include "foundation/event_manager.h"
#include "foundation/kx_player_prefs.h"
#include "foundation/msg_type.h"
#include "foundation/prefs_key.h"
#include "scene_fixture.h"
#include "solver/solver.h"
#include "table/auto_complete.h"
#include "table/share_data.h"

extern char** environ;

namespace {

constexpr unsigned kSeed = 11;
constexpr const char* kStoreEnv = "KX_E2E_SAVE_STORE";
constexpr const char* kExpectEnv = "KX_E2E_SAVE_EXPECT";
// Set: the saving process is killed right after its last move instead of being paused.
constexpr const char* kKillEnv = "KX_E2E_SAVE_KILL";
constexpr int kKilled = 1000;

std::vector<std::string> SolveOnTable(const SceneRun& run) {
    solver::Budget budget;
    budget.maxSeconds = 60;
    budget.polishSeconds = 1;  // enough for the shortening to finish: the same line on any machine
    solver::SolveResult r = solver::Solve(run.SolverPosition(), budget);
    EXPECT_EQ(r.outcome, solver::Outcome::kSolved);
    return r.moves;
}

nlohmann::json ToJson(const BoardSnapshot& b) { return {{"ids", b.ids}, {"up", b.up}}; }

BoardSnapshot FromJson(const nlohmann::json& j) {
    BoardSnapshot b;
    b.ids = j.at("ids").get<std::vector<std::vector<int>>>();
    b.up = j.at("up").get<std::vector<std::vector<bool>>>();
    return b;
}

// Runs this test program again with only the saving half, in a new process.
// Answers the child's exit status, kKilled when SIGKILL ended it, -1 when it could not run.
int RunSavingProcess(const std::string& store, const std::string& expect, bool kill = false) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return -1;
    self[n] = 0;
    setenv(kStoreEnv, store.c_str(), 1);
    setenv(kExpectEnv, expect.c_str(), 1);
    if (kill) setenv(kKillEnv, "1", 1);
    std::string filter = "--gtest_filter=SavedGameChild.PlaysTwelveMovesAndIsPaused";
    char* argv[] = {self, filter.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self, nullptr, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    unsetenv(kStoreEnv);
    unsetenv(kExpectEnv);
    unsetenv(kKillEnv);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return kKilled;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// The first process: deals, plays a dozen moves, lets the clock run and is sent to the
// background, which stores the game. It writes down what the next process must find.
TEST(SavedGameChild, PlaysTwelveMovesAndIsPaused) {
    const char* store = std::getenv(kStoreEnv);
    const char* expect = std::getenv(kExpectEnv);
    if (!store || !expect)
        GTEST_SKIP() << "runs only as the saving process of SavedGame.RestoredInANewProcess";
    FixedDeals deals(SeededOrder(kSeed));
    SceneRun run(store, &deals);
    ASSERT_TRUE(run.Settle(20));
    const std::vector<std::string> moves = SolveOnTable(run);
    ASSERT_GT(moves.size(), 20u);
    // Stop after a card move (not a stock tap), so undo has something visible to take back.
    size_t count = 12;
    while (moves[count - 1].rfind("T:", 0) != 0) ++count;
    BoardSnapshot beforeLast;
    for (size_t i = 0; i < count; ++i) {
        if (i + 1 == count) beforeLast = run.Snapshot();
        ASSERT_EQ(run.PlayMove(moves[i]), "") << i;
    }
    const bool kill = std::getenv(kKillEnv) != nullptr;
    if (!kill) {
        run.Headless().RunFor(3.0);
        run.Headless()->SetPaused(true);
    }

    GameManager* m = run.Manager();
    nlohmann::json j = {{"board", ToJson(run.Snapshot())}, {"beforeLast", ToJson(beforeLast)},
                        {"score", m->Score().GetScore()},  {"step", m->Score().GetStep()},
                        {"time", m->Score().GetTime()},    {"records", m->Records()->Count()}};
    std::ofstream(expect) << j.dump();
    // Killed, the process stores nothing more: what the next one finds was stored with the moves.
    if (kill) std::raise(SIGKILL);
    EXPECT_GT(m->Score().GetTime(), 0);
}

TEST(SavedGame, RestoredInANewProcessWithTheSameTableAndUndoWorks) {
    const kxtest::TempDir dir("kx-e2e-save");
    const std::string store = (dir / "prefs.db").string();
    const std::string expectFile = (dir / "expect.json").string();
    ASSERT_EQ(RunSavingProcess(store, expectFile), 0);
    std::ifstream in(expectFile);
    ASSERT_TRUE(in.good()) << "the saving process wrote nothing";
    const nlohmann::json expect = nlohmann::json::parse(in);

    FixedDeals deals(SeededOrder(kSeed + 1));  // a different deal: nothing may be dealt anew
    SceneRun run(store, &deals);
    ASSERT_TRUE(run.Settle(5));
    GameManager* m = run.Manager();
    ASSERT_TRUE(m->Logic()->IsGamePlayStete());
    EXPECT_EQ(run.Snapshot(), FromJson(expect["board"]));
    EXPECT_EQ(m->Score().GetScore(), expect["score"].get<int>());
    EXPECT_EQ(m->Score().GetStep(), expect["step"].get<int>());
    EXPECT_EQ(m->Score().GetTime(), expect["time"].get<int64_t>());
    EXPECT_EQ(m->Records()->Count(), expect["records"].get<size_t>());
    EXPECT_EQ(m->Logic()->GetGameType(), GameType::Winnable);
    EXPECT_EQ(m->Logic()->GetLevelCode(), 4242);

    EventManager::Create()->PostMessage(MsgType::UI_Menu_Undo);
    ASSERT_TRUE(run.Settle(5));
    EXPECT_EQ(run.Snapshot(), FromJson(expect["beforeLast"]));
    EXPECT_EQ(m->Score().GetStep(), expect["step"].get<int>() + 1);
    EXPECT_EQ(m->Records()->Count(), expect["records"].get<size_t>() - 1);
}

TEST(SavedGame, AKillRightAfterAMoveLosesNoMove) {
    const kxtest::TempDir dir("kx-e2e-kill");
    const std::string store = (dir / "prefs.db").string();
    const std::string expectFile = (dir / "expect.json").string();
    ASSERT_EQ(RunSavingProcess(store, expectFile, /*kill=*/true), kKilled);
    std::ifstream in(expectFile);
    ASSERT_TRUE(in.good()) << "the saving process wrote nothing";
    const nlohmann::json expect = nlohmann::json::parse(in);

    FixedDeals deals(SeededOrder(kSeed + 1));
    SceneRun run(store, &deals);
    ASSERT_TRUE(run.Settle(5));
    GameManager* m = run.Manager();
    ASSERT_TRUE(m->Logic()->IsGamePlayStete());
    EXPECT_EQ(run.Snapshot(), FromJson(expect["board"]));
    EXPECT_EQ(m->Score().GetScore(), expect["score"].get<int>());
    EXPECT_EQ(m->Score().GetStep(), expect["step"].get<int>());
    EXPECT_EQ(m->Records()->Count(), expect["records"].get<size_t>());
}

TEST(SavedGame, AGameThrownAwayIsOnDiskWithThePlayCounterOfTheNextDeal) {
    const kxtest::TempDir dir("kx-e2e-abandon");
    const std::filesystem::path store = dir / "prefs.db";
    FixedDeals deals(SeededOrder(kSeed));
    SceneRun run(store, &deals);
    ASSERT_TRUE(run.Settle(20));
    const std::vector<std::string> moves = SolveOnTable(run);
    ASSERT_EQ(run.PlayMove(moves[0]), "");
    EventManager::Create()->PostMessage(MsgType::UI_Menu_NewGame);

    // What another process would find now, before any pause or quit: the counter of the new
    // deal and the lost game it threw away, together.
    engine::Preferences disk(store);
    const int draw = KXPlayerPrefs::GetInt(PrefsKey::GameData_Difficulty, 1);
    const nlohmann::json stats = nlohmann::json::parse(disk.GetString(PrefsKey::Player_Statistics));
    EXPECT_EQ(disk.GetInt(PrefsKey::Player_PlayTime, 0), 2);
    EXPECT_EQ(stats.at(std::to_string(draw)).at("gamePlayed").get<int>(), 1);
}

TEST(SavedGame, PauseDuringAutoCompleteStoresNothingAndTheKeyStartsIt) {
    const kxtest::TempDir dir("kx-e2e-auto");
    FixedDeals deals(SeededOrder(kSeed));
    SceneRun run(dir / "prefs.db", &deals);
    ASSERT_TRUE(run.Settle(20));
    const std::vector<std::string> moves = SolveOnTable(run);
    AutoComplete* ac = run.Controller()->GetAutoComplete();
    size_t i = 0;
    for (; i < moves.size() && !ac->IsShowAutoButton(); ++i)
        ASSERT_EQ(run.PlayMove(moves[i]), "") << i;
    ASSERT_TRUE(ac->IsShowAutoButton()) << "the solution never offered auto-complete";

    // A pause in normal play stores the game.
    run.Headless()->SetPaused(true);
    run.Headless()->SetPaused(false);
    const std::string stored = KXPlayerPrefs::GetString(PrefsKey::GameData_Stacks);
    const int storedStep = KXPlayerPrefs::GetInt(PrefsKey::GameData_Step);
    ASSERT_FALSE(stored.empty());

    run.Headless()->GetInput().QueueKeyDown(SDLK_a);
    run.Frames(6);
    ASSERT_TRUE(ac->IsRunning());
    run.Headless()->SetPaused(true);
    run.Headless()->SetPaused(false);
    EXPECT_EQ(KXPlayerPrefs::GetString(PrefsKey::GameData_Stacks), stored);
    EXPECT_EQ(KXPlayerPrefs::GetInt(PrefsKey::GameData_Step), storedStep);

    run.Settle(30);
    EXPECT_FALSE(ac->IsRunning());
    EXPECT_TRUE(run.Manager()->Logic()->IsWin());
    EXPECT_EQ(KXPlayerPrefs::GetInt(PrefsKey::GameData_State, -1), 3);
    for (int f = 7; f <= 10; ++f) EXPECT_EQ(run.Board().stacks[f]->GetSize(), 13);
}
