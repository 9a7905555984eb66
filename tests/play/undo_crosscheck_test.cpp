// Random play on the live table with random undos: after every undo the table, faces included,
// and the score are exactly what they were before the action it took back. The expected boards
// come from the pure rules on a Position.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "foundation/prefs_key.h"
#include "play_fixture.h"

class UndoCrossCheck : public PlayFixture {
protected:
    Position Snapshot() const {
        Position p;
        const LiveBoard b{*board_};
        for (int s = 0; s < klondike::kStackCount; ++s)
            for (int i = 0; i < b.Size(s); ++i) p.Push(s, b.Id(s, i), b.Up(s, i));
        return p;
    }
};

TEST_F(UndoCrossCheck, EveryUndoRestoresThePositionBeforeTheAction) {
    std::mt19937 rng(4711);
    int undos = 0, recycles = 0, refills = 0;
    for (int game = 0; game < 6; ++game) {
        const bool drawThree = game % 2 == 0;
        KXPlayerPrefs::SetInt(PrefsKey::Setting_Difficulty, drawThree ? 3 : 1);
        logic_->NewGame(GameType::Normal, {});
        Settle(3.0);
        headless_.RunFor(0.5);
        score_->Init(1000, 0, 0);
        std::vector<std::pair<Position, int>> history;
        Position pure = Snapshot();
        std::vector<CardAndStack> moves;
        for (int step = 0; step < 150; ++step) {
            SCOPED_TRACE(::testing::Message() << "game " << game << " step " << step);
            if (!history.empty() && rng() % 4 == 0) {
                ASSERT_TRUE(records_->Undo());
                Settle();
                pure = history.back().first;
                ASSERT_EQ(Snapshot(), pure) << "live:\n"
                                            << Snapshot().ToString() << "expected:\n"
                                            << pure.ToString();
                ASSERT_EQ(score_->GetScore(), history.back().second);
                history.pop_back();
                ++undos;
                continue;
            }
            klondike::LegalMoves(pure, moves);
            const Position before = pure;
            const int scoreBefore = score_->GetScore();
            bool fromWaste = false;
            if (moves.empty() || rng() % 3 == 0) {
                const int r = klondike::ApplyStockTap(pure, drawThree);
                ASSERT_EQ(game_->MainStackTouch(), r);
                if (r == 0) continue;
                recycles += r == 2;
            } else {
                const CardAndStack m = moves[rng() % moves.size()];
                fromWaste = klondike::IsWaste(pure.Find(m.cardId).first);
                klondike::ApplyMove(pure, m.cardId, m.stackId);
                moving_->Reset();
                moving_->Add(C(m.cardId));
                moving_->MoveToDestination(S(m.stackId), true);
            }
            Settle();
            // A card taken off the waste asks for a refill one frame later, and the answer to
            // the completed move asks again.
            const Position unrefilled = pure;
            if (fromWaste) klondike::ApplyWasteRefill(pure);
            klondike::ApplyWasteRefill(pure);
            refills += !(unrefilled == pure);
            game_->TestAfterMove();
            Settle();
            ASSERT_EQ(Snapshot(), pure) << "live:\n"
                                        << Snapshot().ToString() << "expected:\n"
                                        << pure.ToString();
            history.emplace_back(before, scoreBefore);
        }
    }
    // The run took back plenty of moves, recycles and refills.
    EXPECT_GT(undos, 100);
    EXPECT_GT(recycles, 3);
    EXPECT_GT(refills, 10);
}
