// The live table read as a solver position, and solver moves turned into the table's moves.
#include "play/solver_bridge.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "foundation/prefs_key.h"
#include "play_fixture.h"
#include "solver/rules.h"

namespace {

std::string Text(const solver::Position& p) { return p.ToString(); }

}  // namespace

class SolverBridgeTest : public PlayFixture {
protected:
    // Every card not placed goes to columns 1, 4 and 6 in turn, face down under a face-up top
    // on each; the text form of those columns is returned.
    std::string FillTheRest() {
        const int columns[] = {1, 4, 6};
        std::vector<Card*> rest;
        for (Card* c : board_->cards)
            if (!c->stack) rest.push_back(c);
        std::string text;
        for (int k = 0; k < 3; ++k) {
            text += (k ? "; t" : "t") + std::to_string(columns[k]) + ":";
            std::vector<Card*> mine;
            for (size_t i = k; i < rest.size(); i += 3) mine.push_back(rest[i]);
            for (size_t i = 0; i < mine.size(); ++i) {
                const bool up = i + 1 == mine.size();
                S(columns[k])->AddCard(mine[i]);
                mine[i]->Flip(up, false);
                text += std::string(up ? " " : " #") + solver::CardName(mine[i]->Id());
            }
        }
        return text;
    }
    // Plays a table move on the live board as the player would: a tap on the stock, or the
    // card with the cards above it dropped on the destination.
    void Play(const solverbridge::TableMove& move) {
        if (move.stockTap) {
            game_->MainStackTouch();
        } else {
            moving_->Reset();
            moving_->Add(move.card);
            moving_->MoveToDestination(move.destination, true);
        }
        Settle();
        game_->TestAfterMove();
        Settle();
    }
};

TEST_F(SolverBridgeTest, TheBoardReadsAsThePositionItShows) {
    struct Case {
        const char* what;
        std::function<void()> place;
        int draw;
        const char* expected;
    };
    const Case cases[] = {
        {"columns with faces, waste fan in its three slots, stock",
         [this] {
             Place(0, {-Id("KC") - 1, Id("QH")});
             Place(3, {Id("9S")});
             Place(13, {Id("2D"), Id("3D")});
             Place(12, {Id("4D")});
             Place(11, {Id("5H")});
             Place(14, {Id("7C"), Id("8C")});
         },
         1, "t0: #KC QH; t3: 9S; w: 2D 3D 4D 5H; s: 7C 8C"},
        {"a fan not yet refilled reads as the refilled one; draw three kept",
         [this] {
             Place(13, {Id("2D"), Id("3D"), Id("4D")});
             Place(2, {Id("KS")});
         },
         3, "t2: KS; w: 2D 3D 4D"},
        {"a column top still face down counts as turned up",
         [this] {
             Place(5, {-Id("TC") - 1, -Id("JD") - 1});
         },
         1, "t5: #TC JD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearTable();
        c.place();
        const std::string column = FillTheRest();
        std::string error;
        const std::optional<solver::Position> expected =
            solver::Position::Parse(std::string(c.expected) + "; " + column, c.draw, &error);
        ASSERT_TRUE(expected) << error;
        const solver::Position read = solverbridge::ToPosition(*board_, c.draw);
        EXPECT_EQ(read.draw, c.draw);
        EXPECT_EQ(read.stacks, expected->stacks) << "read:\n"
                                                 << Text(read) << "expected:\n"
                                                 << Text(*expected);
        EXPECT_EQ(solver::Validate(read), "");
    }
}

TEST_F(SolverBridgeTest, TheDrawModeComesFromTheGameOnTheTable) {
    for (int draw : {1, 3}) {
        KXPlayerPrefs::SetInt(PrefsKey::GameData_Difficulty, draw);
        EXPECT_EQ(solverbridge::ToPosition(*board_).draw, draw);
    }
}

TEST_F(SolverBridgeTest, SolverMovesNameTheTablesCardsAndStacks) {
    ClearTable();
    Place(0, {-Id("KC") - 1, Id("QH"), Id("JS")});
    Place(13, {Id("2D"), Id("3D")});
    Place(14, {Id("7C"), Id("8C")});
    FillTheRest();
    struct Case {
        const char* move;
        bool valid;
        int source, card, destination;  // card -1: none
        bool tap;
    };
    const Case cases[] = {
        {"M:14", true, 14, Id("8C"), 11, true},
        {"T:0-1-4", true, 0, Id("QH"), 4, false},
        {"T:0-2-8", true, 0, Id("JS"), 8, false},
        // The position's playable waste card still lies in the older slot on the table.
        {"T:11-0-2", true, 13, Id("3D"), 2, false},
        {"T:12-0-2", true, 13, Id("2D"), 2, false},
        {"T:0-3-4", false, 0, 0, 0, false},
        {"T:5-0-2", false, 0, 0, 0, false},
        {"T:0-1-15", false, 0, 0, 0, false},
        {"M:3", false, 0, 0, 0, false},
        {"X:1", false, 0, 0, 0, false},
        {"", false, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.move);
        const std::optional<solverbridge::TableMove> m = solverbridge::ToTableMove(*board_, c.move);
        ASSERT_EQ(m.has_value(), c.valid);
        if (!m) continue;
        EXPECT_EQ(m->source, S(c.source));
        EXPECT_EQ(m->card, c.card < 0 ? nullptr : C(c.card));
        EXPECT_EQ(m->destination, S(c.destination));
        EXPECT_EQ(m->stockTap, c.tap);
    }
    // With the stock empty the tap recycles the waste: no card, back onto the stock.
    ClearTable();
    Place(13, {Id("2D"), Id("3D")});
    FillTheRest();
    const std::optional<solverbridge::TableMove> recycle =
        solverbridge::ToTableMove(*board_, "M:14");
    ASSERT_TRUE(recycle);
    EXPECT_TRUE(recycle->stockTap);
    EXPECT_EQ(recycle->source, S(14));
    EXPECT_EQ(recycle->card, nullptr);
    EXPECT_EQ(recycle->destination, S(14));
}

// Random legal solver moves played on dealt games through the table moves keep the live table
// and the solver's own copy of the game in step, in both draw modes.
TEST_F(SolverBridgeTest, PlayedSolverMovesKeepTheTableAndThePositionInStep) {
    std::mt19937 rng(2026);
    int taps = 0, moves = 0;
    for (int draw : {1, 3}) {
        SCOPED_TRACE(draw);
        KXPlayerPrefs::SetInt(PrefsKey::Setting_Difficulty, draw);
        logic_->NewGame(GameType::Normal, {});
        Settle(3.0);
        headless_.RunFor(0.5);
        solver::Position pure = solverbridge::ToPosition(*board_);
        ASSERT_EQ(pure.draw, draw);
        ASSERT_EQ(pure.stacks[solver::kStock].size(), 24u);
        for (int step = 0; step < 80; ++step) {
            SCOPED_TRACE(step);
            const std::vector<std::string> legal = solver::LegalMoves(pure);
            if (legal.empty()) break;
            const std::string move = legal[rng() % legal.size()];
            const std::optional<solverbridge::TableMove> tableMove =
                solverbridge::ToTableMove(*board_, pure, move);
            ASSERT_TRUE(tableMove) << move;
            ASSERT_TRUE(solver::ApplyMove(pure, move));
            Play(*tableMove);
            (tableMove->stockTap ? taps : moves)++;
            const solver::Position live = solverbridge::ToPosition(*board_);
            ASSERT_EQ(live.stacks, pure.stacks) << move << "\nlive:\n"
                                                << Text(live) << "expected:\n"
                                                << Text(pure);
        }
    }
    EXPECT_GT(taps, 10);
    EXPECT_GT(moves, 10);
}
