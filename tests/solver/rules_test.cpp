/*
 * Checks move notation, stock taps, card transfers and the list of legal moves on small positions
 * written as text. The text names only the cards still in play, and lower cards of each suit are
 * already on the foundations. Moves are applied in place to a position, so the tests look at its
 * stacks afterwards, and refused moves must leave them alone.
 */
#include "solver/rules.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace solver {
namespace {

// Text that does not parse records a failure and gives an empty position, so a test never reads
// through an empty optional.
Position P(const char* text, int draw = 1) {
    std::string error;
    auto p = Position::Parse(text, draw, &error);
    EXPECT_TRUE(p) << error;
    return p ? *p : Position{};
}

// Lists names from bottom to top and drops the face-up flag, so these comparisons say nothing
// about which way a card lies.
std::vector<std::string> Names(const std::vector<PlacedCard>& cards) {
    std::vector<std::string> out;
    for (const auto& c : cards) out.push_back(CardName(c.id));
    return out;
}

using V = std::vector<std::string>;

TEST(Notation, ParsesTheLibraryForms) {
    auto t = ParseMove("T:3-2-7");
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->tap);
    EXPECT_EQ(t->from, 3);
    EXPECT_EQ(t->index, 2);
    EXPECT_EQ(t->to, 7);
    auto m = ParseMove("M:14");
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->tap);
    for (const char* bad : {"", "T32", "T:3-2", "T:a-b-c", "X:1", "M:3", "T:1:2-3-4"})
        EXPECT_FALSE(ParseMove(bad)) << bad;
}

// Draw three: the newest card drawn is the playable one, older cards shift down the fan.
TEST(StockTaps, DrawThreeWithFewCardsLeft) {
    struct Case {
        const char* text;
        V s11, s12, s13;
    };
    for (const Case& c : {
             // two cards left: the first drawn goes to 12, the second to 11; the old fan to 13
             Case{"w: QC KC; s: KD QD", {"KD"}, {"QD"}, {"QC", "KC"}},
             // one card left: it goes to 11, the old 11 to 12, the old 12 to 13
             Case{"w: QC KC; s: KD", {"KD"}, {"KC"}, {"QC"}},
             Case{"w: ; s: KD QD JD TD", {"QD"}, {"JD"}, {"TD"}},
         }) {
        // In the last case TD, JD and QD leave the stock in that order, so QD is the newest and
        // playable, and KD stays behind.
        Position p = P(c.text, 3);
        ASSERT_TRUE(ApplyMove(p, "M:14"));
        EXPECT_EQ(Names(p.stacks[kWastePlayable]), c.s11) << c.text;
        EXPECT_EQ(Names(p.stacks[kWasteMiddle]), c.s12) << c.text;
        EXPECT_EQ(Names(p.stacks[kWasteOlder]), c.s13) << c.text;
    }
}

TEST(StockTaps, RecycleMakesTheOldestWasteCardNext) {
    Position p = P("w: JD QD KD", 1);
    ASSERT_TRUE(ApplyMove(p, "M:14"));
    // JD was the oldest waste card and now lies last, on top of the stock, so the next tap draws
    // it.
    EXPECT_EQ(Names(p.stacks[kStock]), (V{"KD", "QD", "JD"}));
    EXPECT_EQ(p.passes, 1);
    ASSERT_TRUE(ApplyMove(p, "M:14"));
    EXPECT_EQ(Names(p.stacks[kWastePlayable]), V{"JD"});
    // The king lies in a column and all other cards are home, so there is nothing to draw or to
    // turn over.
    Position empty = P("t0: KD", 1);
    std::string error;
    EXPECT_FALSE(ApplyMove(empty, "M:14", &error));
}

TEST(Moves, PlayingTheWasteCardRefillsTheFan) {
    // The king of diamonds is named because the parser sends home only cards below a suit's lowest
    // named one; left out, it would count as missing.
    Position p = P("t0: KS; w: TD JD KC QD; s: KD", 1);
    ASSERT_TRUE(ApplyMove(p, "T:11-0-0"));  // QD onto KS
    EXPECT_EQ(Names(p.stacks[kWastePlayable]), V{"KC"});
    EXPECT_EQ(Names(p.stacks[kWasteMiddle]), V{"JD"});
    EXPECT_EQ(Names(p.stacks[kWasteOlder]), V{"TD"});
}

TEST(Moves, UncoveredCardTurnsUp) {
    Position p = P("t0: #TC KD; s: KC QC JC", 1);
    ASSERT_TRUE(ApplyMove(p, "T:0-1-3"));
    EXPECT_TRUE(p.stacks[0].back().up);
}

TEST(Moves, RefusesIllegalMoves) {
    const char* text = "t0: #TC KD; t1: QS JH; t3: QC; w: JC KS KC; s: QH KH";
    struct Case {
        const char* move;
        const char* why;
    };
    for (const Case& c :
         {Case{"T:0-0-2", "face-down"},
          Case{"T:1-0-8", "destination"},  // two cards to a foundation
          Case{"T:3-0-2", "destination"},  // a queen to an empty column
          Case{"T:1-1-1", "different"}, Case{"T:12-0-2", "newest"}, Case{"T:14-0-2", "drawn"},
          Case{"T:1-5-2", "no card"}, Case{"T:1-1-15", "no such"},
          Case{"T:3-0-1", "destination"}}) {  // a queen onto a jack
        // Each case starts from a fresh position, and the copy shows that a refused move changed
        // no stack.
        Position p = P(text, 1);
        Position before = p;
        std::string error;
        EXPECT_FALSE(ApplyMove(p, c.move, &error)) << c.move;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.move << " gave: " << error;
        EXPECT_EQ(p.stacks, before.stacks) << c.move;
    }
}

TEST(LegalMoves, ExactSets) {
    struct Case {
        const char* text;
        V moves;
    };
    // In the first case the playable waste card JC finds no red queen face up, so no move starts
    // at 11. In the second, kings already at the bottom of a column may still go to empty ones,
    // and QS, index 11 on its foundation, may return onto KD.
    for (const Case& c : {
             Case{"t0: #TC KH; t1: QS JH; t3: QC; w: KS JC; s: KC QH KD",
                  {"M:14", "T:0-1-2", "T:0-1-4", "T:0-1-5", "T:0-1-6", "T:1-0-0", "T:1-1-3",
                   "T:1-1-8", "T:3-0-0"}},
             // no stock or waste; foundation tops may come back to a column
             Case{"t0: KS QD; t1: KD",
                  {"T:0-0-2",  "T:0-0-3",  "T:0-0-4",  "T:0-0-5",  "T:0-0-6",  "T:0-1-10",
                   "T:1-0-2",  "T:1-0-3",  "T:1-0-4",  "T:1-0-5",  "T:1-0-6",  "T:7-12-2",
                   "T:7-12-3", "T:7-12-4", "T:7-12-5", "T:7-12-6", "T:8-12-2", "T:8-12-3",
                   "T:8-12-4", "T:8-12-5", "T:8-12-6", "T:9-11-1"}},
         }) {
        V got = LegalMoves(P(c.text));
        V want = c.moves;
        // Sorting both sides leaves the order of the moves open, but a move listed twice still
        // fails the comparison.
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << c.text;
    }
}

}  // namespace
}  // namespace solver
