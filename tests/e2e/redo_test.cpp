// Redo from the keyboard on the whole table scene: Ctrl+Shift+Z and Ctrl+Y make undone moves
// again with the counters of before the undo, the redo list survives a new process on the same
// store, and a new move ends it.

#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include "common/temp_dir.h"
#include "scene_fixture.h"
#include "solver/solver.h"

namespace {

struct Counters {
    int score, step;
    bool operator==(const Counters&) const = default;
};

Counters Of(SceneRun& run) {
    return {run.Manager()->Score().GetScore(), run.Manager()->Score().GetStep()};
}

void Key(SceneRun& run, SDL_Keycode key, uint16_t mod) {
    run.Headless()->GetInput().QueueKeyDown(key, mod, false);
    run.Headless().Run(2);
    ASSERT_TRUE(run.Settle(5));
}

}  // namespace

TEST(Redo, KeysRedoUndoneMovesAcrossARestartUntilANewMove) {
    const kxtest::TempDir dir("kx-e2e-redo");
    FixedDeals deals(SeededOrder(5));
    std::vector<BoardSnapshot> boards;  // boards[k]: after k moves
    std::vector<Counters> counters;
    std::vector<std::string> moves;
    Counters afterOneUndo{}, afterTwoUndos{};
    {
        SceneRun run(dir / "prefs.db", &deals);
        ASSERT_TRUE(run.Settle(20));
        solver::Budget budget;
        budget.maxSeconds = 60;
        budget.polishSeconds = 1;
        solver::SolveResult solved = solver::Solve(run.SolverPosition(), budget);
        ASSERT_EQ(solved.outcome, solver::Outcome::kSolved);
        moves = solved.moves;
        ASSERT_GT(moves.size(), 10u);
        boards.push_back(run.Snapshot());
        counters.push_back(Of(run));
        for (size_t i = 0; i < 10; ++i) {
            ASSERT_EQ(run.PlayMove(moves[i]), "") << i;
            boards.push_back(run.Snapshot());
            counters.push_back(Of(run));
        }
        ASSERT_FALSE(run.Manager()->Records()->CanRedo());
        Key(run, SDLK_z, KMOD_LCTRL);
        afterOneUndo = Of(run);
        Key(run, SDLK_z, KMOD_LCTRL);
        afterTwoUndos = Of(run);
        Key(run, SDLK_z, KMOD_LCTRL);
        ASSERT_EQ(run.Snapshot(), boards[7]);
        EXPECT_EQ(Of(run).step, counters[10].step + 3);  // each undo is a step

        // The redo hands back what the last undo took: board, score and steps.
        Key(run, SDLK_z, KMOD_LCTRL | KMOD_LSHIFT);
        EXPECT_EQ(run.Snapshot(), boards[8]);
        EXPECT_EQ(Of(run), afterTwoUndos);
        EXPECT_EQ(run.Manager()->Records()->RedoCount(), 2u);
    }
    {
        SceneRun run(dir / "prefs.db", &deals);
        ASSERT_TRUE(run.Settle(5));
        ASSERT_EQ(run.Snapshot(), boards[8]);
        ASSERT_EQ(run.Manager()->Records()->RedoCount(), 2u);
        Key(run, SDLK_y, KMOD_RCTRL);
        EXPECT_EQ(run.Snapshot(), boards[9]);
        EXPECT_EQ(Of(run), afterOneUndo);
        Key(run, SDLK_y, KMOD_RCTRL);
        EXPECT_EQ(run.Snapshot(), boards[10]);
        EXPECT_EQ(Of(run), counters[10]);  // three undos and three redos cost nothing
        Key(run, SDLK_y, KMOD_RCTRL);      // nothing left to redo
        EXPECT_EQ(run.Snapshot(), boards[10]);
        EXPECT_EQ(Of(run), counters[10]);
        // Y without Ctrl is no redo.
        Key(run, SDLK_z, KMOD_LCTRL);
        Key(run, SDLK_y, 0);
        EXPECT_EQ(run.Snapshot(), boards[9]);

        // A new move (the same one, played again by hand) ends what could be redone.
        ASSERT_EQ(run.PlayMove(moves[9]), "");
        EXPECT_FALSE(run.Manager()->Records()->CanRedo());
        Key(run, SDLK_z, KMOD_LCTRL);
        Key(run, SDLK_y, KMOD_LCTRL);
        EXPECT_EQ(run.Snapshot(), boards[10]);
    }
}
