// The demo at the table: D plays the deal through the pointer input to the win at a pace a person
// can follow; a key or a click of the player's stops it and leaves the game in play; a deal the
// solver cannot win gets a toast.

#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "engine/engine.h"
#include "play/game_logic.h"
#include "play/solver_bridge.h"
#include "play/table_demo.h"
#include "scene_fixture.h"
#include "solver/solver.h"
#include "table/klondike_rules.h"

namespace {

// A deal the solver wins (the pointer's play-to-win test plays it too).
constexpr unsigned kWinnableSeed = 11;
// Frames of a slow machine keep the long line short; every animation still runs its course.
constexpr float kFrame = 0.05f;

// The first seed whose deal is lost for a reason the solver sees without searching.
std::vector<int> LostOrder() {
    for (unsigned seed = 1; seed < 5000; ++seed) {
        const std::vector<int> order = SeededOrder(seed);
        const Position dealt = Position::Deal(order);
        solver::Position p;
        for (int s = 0; s < klondike::kStackCount; ++s)
            for (int i = 0; i < dealt.Size(s); ++i)
                p.stacks[s].push_back({static_cast<solver::Card>(dealt.Id(s, i)), dealt.Up(s, i)});
        if (solver::ProvablyLost(p)) return order;
    }
    return {};
}

class TableDemoTest : public ::testing::Test {
protected:
    void Start(std::vector<int> order) {
        deals_ = std::make_unique<FixedDeals>(std::move(order));
        SceneExtras extras;
        extras.after = [this](const TableScene& scene) {
            scene.manager->hooks.showToast = [this](const std::string& text) {
                toasts_.push_back(text);
            };
        };
        run_ = std::make_unique<SceneRun>(dir_ / "prefs.db", deals_.get(), 720, 1280, false,
                                          nullptr, extras);
        ASSERT_TRUE(run_->Settle(20));
        demo_ = run_->Scene().demo;
        ASSERT_NE(demo_, nullptr);
        ASSERT_TRUE(Logic()->IsGamePlayStete());
    }
    GameLogic* Logic() const { return run_->Manager()->Logic(); }
    void Key(SDL_Keycode key) {
        run_->Headless()->GetInput().QueueKeyDown(key, 0, false);
        run_->Headless().Run(1, kFrame);
    }
    // Runs frames while `busy` holds, at most `seconds` of game time; false if it still holds.
    bool RunWhile(const std::function<bool()>& busy, double seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kFrame) && busy(); ++i)
            run_->Headless().Run(1, kFrame);
        return !busy();
    }
    double Clock() { return run_->Headless().clock().Seconds(); }
    // Frames until the demo's first move: its solve runs on a thread of its own, so the bound
    // is the solve's (a slow, instrumented build takes longer), not a number of frames.
    bool RunUntilFirstMove() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (demo_->Running() && demo_->MovesPlayed() == 0 &&
               std::chrono::steady_clock::now() < end)
            run_->Headless().Run(1, kFrame);
        return demo_->MovesPlayed() > 0;
    }

    kxtest::TempDir dir_{"kx-e2e-demo"};
    std::unique_ptr<FixedDeals> deals_;
    std::unique_ptr<SceneRun> run_;
    TableDemo* demo_ = nullptr;
    std::vector<std::string> toasts_;
};

TEST_F(TableDemoTest, DPlaysAWinnableDealToTheWinAFewMovesASecond) {
    Start(SeededOrder(kWinnableSeed));
    Key(SDLK_d);
    ASSERT_TRUE(demo_->Running());
    // The solve runs beside the frames: they go on meanwhile.
    ASSERT_TRUE(RunUntilFirstMove());
    const double firstMove = Clock();
    ASSERT_TRUE(RunWhile([this] { return demo_->Running(); }, 600));
    const double seconds = Clock() - firstMove;
    run_->Settle(5);

    EXPECT_TRUE(demo_->Finished());
    EXPECT_TRUE(Logic()->IsWin());
    EXPECT_EQ(Logic()->GetGameState(), GameState::Complete);
    // Every demo move went through the table as a player's move.
    EXPECT_EQ(run_->Manager()->Score().GetStep(), demo_->MovesPlayed());
    const double pace = demo_->MovesPlayed() / seconds;
    EXPECT_GE(pace, 1.0) << demo_->MovesPlayed() << " moves in " << seconds << " s";
    EXPECT_LE(pace, 6.0) << demo_->MovesPlayed() << " moves in " << seconds << " s";
    EXPECT_TRUE(toasts_.empty());
}

TEST_F(TableDemoTest, AKeyOrAClickStopsItAndTheGameGoesOnFromThere) {
    struct Case {
        const char* name;
        std::function<void(SceneRun&)> interrupt;
    };
    const Case cases[] = {
        // N would deal anew: while the demo runs, it only stops it.
        {"key N",
         [](SceneRun& run) {
             run.Headless()->GetInput().QueueKeyDown(SDLK_n, 0, false);
             run.Headless().Run(1, kFrame);
         }},
        {"click on the felt",
         [](SceneRun& run) {
             engine::Input& in = run.Headless()->GetInput();
             in.QueuePointerDown({4, 640});
             run.Headless().Run(1, kFrame);
             in.QueuePointerUp({4, 640});
             run.Headless().Run(1, kFrame);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(SeededOrder(kWinnableSeed));
        const int code = Logic()->GetLevelCode();
        Key(SDLK_d);
        // Stopped in the pause after a move has landed.
        ASSERT_TRUE(RunUntilFirstMove());
        ASSERT_TRUE(RunWhile([this] { return demo_->Running() && demo_->MovesPlayed() < 4; }, 60));
        ASSERT_TRUE(demo_->Running());
        c.interrupt(*run_);
        EXPECT_FALSE(demo_->Running());
        const int played = demo_->MovesPlayed();
        run_->Headless().RunFor(3.0, kFrame);
        EXPECT_LE(demo_->MovesPlayed(), played + 1) << "the demo goes on after the stop";
        const int steps = run_->Manager()->Score().GetStep();
        run_->Headless().RunFor(2.0, kFrame);
        EXPECT_EQ(run_->Manager()->Score().GetStep(), steps);
        EXPECT_FALSE(demo_->Finished());
        EXPECT_EQ(Logic()->GetLevelCode(), code);
        EXPECT_TRUE(Logic()->IsGamePlayStete());
        EXPECT_FALSE(Logic()->IsWin());
        // The table plays on from where the demo left it.
        const solver::SolveResult rest = solver::Solve(solverbridge::ToPosition(run_->Board()));
        ASSERT_EQ(rest.outcome, solver::Outcome::kSolved);
        ASSERT_FALSE(rest.moves.empty());
        EXPECT_EQ(run_->PlayMove(rest.moves.front()), "");
        EXPECT_EQ(run_->Manager()->Score().GetStep(), steps + 1);
        run_.reset();
    }
}

TEST_F(TableDemoTest, ADealWithNoWinGetsAToastAndStaysAsItIs) {
    const std::vector<int> lost = LostOrder();
    ASSERT_FALSE(lost.empty()) << "no lost deal among the seeds";
    Start(lost);
    const BoardSnapshot before = run_->Snapshot();
    Key(SDLK_d);
    ASSERT_TRUE(RunWhile([this] { return demo_->Running(); }, 30));
    EXPECT_EQ(demo_->MovesPlayed(), 0);
    ASSERT_EQ(toasts_.size(), 1u);
    EXPECT_EQ(toasts_[0], TableDemo::kNoWinText);  // no text tables in this scene: the key
    EXPECT_EQ(run_->Snapshot(), before);
    EXPECT_EQ(run_->Manager()->Score().GetStep(), 0);
}

}  // namespace
