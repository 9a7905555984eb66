/*
 * Checks how positions come into being, from a card order or from text, and that damaged ones are
 * reported. Cards are ids 0 to 51 in suit blocks of 13, and a position is a set of numbered stacks
 * listed bottom to top, which the tests compare directly. The validity check returns an empty
 * string for a sound position and a message otherwise, while the two builders return nothing and
 * fill an error string.
 */
#include "solver/position.h"

#include <gtest/gtest.h>

#include <numeric>

namespace solver {
namespace {

TEST(CardIdentity, IdsNamesAndColours) {
    struct Case {
        int id;
        const char* name;
        int rank;
        bool red;
    };
    // An id is 13 times the suit plus the rank less one, with suits in the order clubs, hearts,
    // spades, diamonds: 48 = 3 * 13 + 9 is the ten of diamonds.
    for (const Case& c :
         {Case{0, "AC", 1, false}, Case{12, "KC", 13, false}, Case{13, "AH", 1, true},
          Case{26, "AS", 1, false}, Case{48, "TD", 10, true}, Case{51, "KD", 13, true}}) {
        EXPECT_EQ(CardName(c.id), c.name);
        EXPECT_EQ(RankOf(c.id), c.rank) << c.name;
        EXPECT_EQ(IsRed(c.id), c.red) << c.name;
        EXPECT_EQ(ParseCard(c.name), c.id) << c.name;
    }
    EXPECT_EQ(ParseCard("10h"), 13 + 9);
    EXPECT_EQ(ParseCard("qs"), 26 + 11);
    for (const char* bad : {"", "A", "1H", "XX", "AZ", "AHH"}) EXPECT_FALSE(ParseCard(bad)) << bad;
}

TEST(FromDeal, DealsTheTriangleFromTheTopOfTheOrder) {
    std::vector<int> order(52);
    std::iota(order.begin(), order.end(), 0);
    auto p = Position::FromDeal(order, 1);
    ASSERT_TRUE(p);
    // Row r covers columns r..6, taking cards from the top (the end of the order).
    EXPECT_EQ(p->stacks[0], (std::vector<PlacedCard>{{51, true}}));
    // Row 0 deals 51 to 45 over columns 0 to 6 and row 1 deals 44 to 39 over columns 1 to 6, so
    // column 1 gets 50 and then 44.
    EXPECT_EQ(p->stacks[1], (std::vector<PlacedCard>{{50, false}, {44, true}}));
    std::vector<PlacedCard> col6 = {{45, false}, {39, false}, {34, false}, {30, false},
                                    {27, false}, {25, false}, {24, true}};
    EXPECT_EQ(p->stacks[6], col6);
    ASSERT_EQ(p->stacks[kStock].size(), 24u);
    EXPECT_EQ(p->stacks[kStock].front().id, 0);  // bottom of the stock
    EXPECT_EQ(p->stacks[kStock].back().id, 23);  // drawn first
    EXPECT_EQ(Validate(*p), "");
}

TEST(FromDeal, RefusesBadOrders) {
    std::string error;
    std::vector<int> shortOrder(51);
    std::iota(shortOrder.begin(), shortOrder.end(), 0);
    EXPECT_FALSE(Position::FromDeal(shortOrder, 1, &error));
    EXPECT_NE(error.find("52"), std::string::npos);
    std::vector<int> repeated(52);
    std::iota(repeated.begin(), repeated.end(), 0);
    // Now 8 occurs twice and 7 not at all, but the length is still 52, so the count check cannot
    // hide the duplicate.
    repeated[7] = 8;
    EXPECT_FALSE(Position::FromDeal(repeated, 1, &error));
    EXPECT_NE(error.find("repeated"), std::string::npos);
}

TEST(Parse, PutsUnnamedLowCardsOnFoundationsAndSpreadsTheWaste) {
    auto p = Position::Parse("t0: #TC KD\nw: JC QC KC\ns: QD", 3);
    ASSERT_TRUE(p) << "parse failed";
    // Cards below the lowest named one of a suit count as home. The lowest club named is the ten,
    // so nine clubs are home; no heart is named, so all 13 are.
    EXPECT_EQ(p->stacks[7].size(), 9u);    // clubs ace to nine
    EXPECT_EQ(p->stacks[8].size(), 13u);   // hearts
    EXPECT_EQ(p->stacks[10].size(), 11u);  // diamonds ace to jack
    // The waste is written oldest first, so its last card is the playable one.
    EXPECT_EQ(p->stacks[kWastePlayable], (std::vector<PlacedCard>{{*ParseCard("KC"), true}}));
    EXPECT_EQ(p->stacks[kWasteMiddle], (std::vector<PlacedCard>{{*ParseCard("QC"), true}}));
    EXPECT_EQ(p->stacks[kWasteOlder], (std::vector<PlacedCard>{{*ParseCard("JC"), true}}));
    EXPECT_FALSE(p->stacks[0][0].up);
    EXPECT_TRUE(p->stacks[0][1].up);
    EXPECT_EQ(Position::Parse(p->ToString(), 3)->stacks, p->stacks);  // the text form round-trips
}

TEST(Parse, RefusesBrokenText) {
    struct Case {
        const char* text;
        const char* why;
    };
    for (const Case& c :
         {Case{"t0: AC AC", "twice"}, Case{"t0: 2C", "missing"}, Case{"x9: KC", "unknown stack"},
          Case{"t0: ZZ", "bad card"}, Case{"t0 KC", "missing ':'"},
          Case{"t0: KC KD", "does not fit"}, Case{"t0: KC #QH; s: KH", "face-down card above"}}) {
        std::string error;
        EXPECT_FALSE(Position::Parse(c.text, 1, &error)) << c.text;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.text << " gave: " << error;
    }
}

TEST(Validate, FindsDamagedPositions) {
    auto p = *Position::Parse("t0: KC", 1);
    Position badDraw = p;
    badDraw.draw = 2;
    EXPECT_NE(Validate(badDraw), "");
    Position swapped = p;
    // Swaps the four and the five: no card is lost or doubled, which leaves the order as the
    // fault.
    std::swap(swapped.stacks[8][3], swapped.stacks[8][4]);  // hearts foundation out of order
    EXPECT_NE(Validate(swapped).find("foundation"), std::string::npos);
    Position lost = p;
    lost.stacks[9].pop_back();
    EXPECT_NE(Validate(lost).find("missing"), std::string::npos);
    Position doubled = p;
    // Ids 0 and 1 are the ace and two of clubs, which already lie on the clubs foundation.
    doubled.stacks[kWastePlayable] = {{0, true}, {1, true}};
    EXPECT_NE(Validate(doubled), "");
}

}  // namespace
}  // namespace solver
