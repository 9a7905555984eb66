// The game killed at random moments, many times over one data folder: after every kill the
// store holds a whole game, the last one shown (or the result of the move the kill
// interrupted), the next start restores exactly that game, and the statistics count every game
// that was thrown away.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/temp_dir.h"
#include "engine/preferences.h"
#include "foundation/event_manager.h"
#include "foundation/kx_player_prefs.h"
#include "foundation/msg_type.h"
#include "foundation/prefs_key.h"
#include "scene_fixture.h"
#include "solver/solver.h"

extern char** environ;

namespace {

constexpr unsigned kSeed = 23;
constexpr const char* kStoreEnv = "KX_E2E_SOAK_STORE";
constexpr const char* kProgressEnv = "KX_E2E_SOAK_PROGRESS";

// The child's account of what it did, one JSON line per event, each on the disk before the
// next action starts: "start" (the restored game), then "before" and "after" around each move
// or new deal.
class ProgressLog {
public:
    explicit ProgressLog(const char* path)
        : fd_(::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644)) {}
    ~ProgressLog() {
        if (fd_ >= 0) ::close(fd_);
    }
    void Write(const char* phase, int step, const BoardSnapshot& board) {
        const std::string line =
            nlohmann::json{{"phase", phase},
                           {"step", step},
                           {"stacks", board.ids},
                           {"played", KXPlayerPrefs::GetInt(PrefsKey::Player_PlayTime, 0)}}
                .dump() +
            "\n";
        ASSERT_EQ(::write(fd_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
        ::fsync(fd_);
    }

private:
    int fd_;
};

std::vector<nlohmann::json> ReadProgress(const std::string& path) {
    std::vector<nlohmann::json> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        // A line cut by the kill is not an account of anything.
        nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        if (!j.is_discarded()) lines.push_back(std::move(j));
    }
    return lines;
}

// Starts this test program again as the playing child. Answers its pid, or -1.
pid_t StartChild(const std::string& store, const std::string& progress) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return -1;
    self[n] = 0;
    setenv(kStoreEnv, store.c_str(), 1);
    setenv(kProgressEnv, progress.c_str(), 1);
    std::string filter = "--gtest_filter=KillSoakChild.PlaysUntilKilled";
    char* argv[] = {self, filter.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, self, nullptr, nullptr, argv, environ) != 0) pid = -1;
    unsetenv(kStoreEnv);
    unsetenv(kProgressEnv);
    return pid;
}

struct Stored {
    nlohmann::json stacks;
    int step = 0;
    int played = 0;
    int counted = 0;      // games in the statistics, both draw modes
    std::string problem;  // why the stored game is not whole; empty when it is
};

Stored ReadStore(const std::string& file) {
    engine::Preferences disk(file);
    Stored s;
    s.step = disk.GetInt(PrefsKey::GameData_Step, 0);
    s.played = disk.GetInt(PrefsKey::Player_PlayTime, 0);
    const nlohmann::json stats =
        nlohmann::json::parse(disk.GetString(PrefsKey::Player_Statistics, "{}"), nullptr, false);
    if (stats.is_object())
        for (const auto& [mode, record] : stats.items())
            if (record.is_object() && record.contains("gamePlayed"))
                s.counted += record["gamePlayed"].get<int>();
    const nlohmann::json stacks =
        nlohmann::json::parse(disk.GetString(PrefsKey::GameData_Stacks), nullptr, false);
    const nlohmann::json states =
        nlohmann::json::parse(disk.GetString(PrefsKey::GameData_CardState), nullptr, false);
    s.stacks = stacks;
    std::vector<int> seen(52, 0);
    if (!stacks.is_array() || stacks.size() != 15) {
        s.problem = "not 15 stacks: " + stacks.dump();
        return s;
    }
    for (const auto& pile : stacks)
        for (const auto& id : pile)
            if (id.is_number_integer() && id.get<int>() >= 0 && id.get<int>() < 52)
                ++seen[id.get<int>()];
    for (int id = 0; id < 52; ++id)
        if (seen[id] != 1)
            s.problem =
                "card " + std::to_string(id) + " held " + std::to_string(seen[id]) + " times";
    if (!states.is_array() || states.size() != 52) s.problem = "not 52 card states";
    return s;
}

}  // namespace

// The child: restores (or deals) the game, reports it, then plays a few moves with
// pointer events and throws the game away for a new deal, again and again until it is killed.
TEST(KillSoakChild, PlaysUntilKilled) {
    const char* store = std::getenv(kStoreEnv);
    const char* progress = std::getenv(kProgressEnv);
    if (!store || !progress) GTEST_SKIP() << "runs only as the child of KillSoak";
    FixedDeals deals(SeededOrder(kSeed));
    SceneRun run(store, &deals);
    ASSERT_TRUE(run.Settle(20));
    GameManager* m = run.Manager();
    ProgressLog log(progress);
    log.Write("start", m->Score().GetStep(), run.Snapshot());
    std::mt19937 random(static_cast<unsigned>(getpid()));
    for (;;) {
        solver::Budget budget;
        budget.maxSeconds = 60;
        // The solver's line while there is one; a random deal that cannot be won is played by
        // drawing from the stock.
        const solver::SolveResult solved = solver::Solve(run.SolverPosition(), budget);
        const std::vector<std::string> moves = solved.outcome == solver::Outcome::kSolved
                                                   ? solved.moves
                                                   : std::vector<std::string>(10, "M:14");
        const size_t count = 2 + random() % 8;
        for (size_t i = 0; i < count && i + 1 < moves.size(); ++i) {
            log.Write("before", m->Score().GetStep(), run.Snapshot());
            ASSERT_EQ(run.PlayMove(moves[i]), "") << moves[i];
            log.Write("after", m->Score().GetStep(), run.Snapshot());
        }
        log.Write("before", m->Score().GetStep(), run.Snapshot());
        EventManager::Create()->PostMessage(MsgType::UI_Menu_NewGame);
        ASSERT_TRUE(run.Settle(20));
        log.Write("after", m->Score().GetStep(), run.Snapshot());
    }
}

TEST(KillSoak, EveryKillLeavesAWholeGameThatTheNextStartRestores) {
    const kxtest::TempDir dir("kx-e2e-soak");
    const std::string store = (dir / "prefs.db").string();
    std::mt19937 random(2024);  // the same kill moments on every run
    std::uniform_int_distribution<int> lifeMs(300, 3000);
    constexpr int kKills = 12;
    int restoredChecks = 0, kept = 0;
    std::optional<Stored> before;  // what the previous kill left
    for (int round = 0; round < kKills; ++round) {
        SCOPED_TRACE("kill " + std::to_string(round));
        const std::string progress = (dir / ("progress-" + std::to_string(round))).string();
        const pid_t child = StartChild(store, progress);
        ASSERT_GT(child, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(lifeMs(random)));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself, status " << status;

        const std::vector<nlohmann::json> lines = ReadProgress(progress);
        if (lines.empty()) {
            // Killed before the table was up: the store must be as the last kill left it.
            if (before) {
                const Stored now = ReadStore(store);
                EXPECT_EQ(now.step, before->step);
                EXPECT_EQ(now.played, before->played);
            }
            continue;
        }
        // The start restored exactly what the last kill left.
        if (before) {
            EXPECT_EQ(lines.front()["step"].get<int>(), before->step);
            EXPECT_EQ(lines.front()["played"].get<int>(), before->played);
            ++restoredChecks;
        }
        const Stored now = ReadStore(store);
        EXPECT_EQ(now.problem, "");
        // Every deal but the one on the table was played and counted.
        EXPECT_EQ(now.counted, now.played - 1);
        // The last state the child showed and reported (the start or a finished action) is
        // the one on disk: every move and every new deal is stored before the next begins.
        // Only the action the kill interrupted may have reached the disk instead: one more
        // move, or a new deal.
        const nlohmann::json* last = nullptr;
        for (const nlohmann::json& line : lines)
            if (line["phase"] != "before") last = &line;
        ASSERT_NE(last, nullptr);
        const bool inFlight = lines.back()["phase"] == "before";
        const int step = (*last)["step"].get<int>(), played = (*last)["played"].get<int>();
        if (now.stacks == (*last)["stacks"] && now.step == step) {
            ++kept;
        } else {
            EXPECT_TRUE(inFlight && (now.step == step + 1 || now.step == 0))
                << "stored step " << now.step << " and board " << now.stacks.dump() << " after "
                << lines.back().dump();
        }
        EXPECT_TRUE(now.played == played || (inFlight && now.played == played + 1))
            << "stored plays " << now.played << " after " << lines.back().dump();
        before = now;
    }
    // The kill moments reach the table most of the time; otherwise the test proves nothing.
    EXPECT_GE(restoredChecks, kKills / 2);
    RecordProperty("restored", restoredChecks);
    RecordProperty("as_shown", kept);
}
