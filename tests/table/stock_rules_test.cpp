// The stock and the waste fan played on a Position.
#include <gtest/gtest.h>

#include "board_strings.h"
#include "table/klondike_rules.h"

using boardtext::Make;
using namespace klondike;

namespace {

std::string Pile(const Position& p, int s) {
    static const char* ranks = "A23456789TJQK";
    static const char* suits = "CHSD";
    std::string out;
    for (int i = 0; i < p.Size(s); ++i) {
        if (!out.empty()) out += ' ';
        if (!p.Up(s, i)) out += '#';
        out += ranks[p.Id(s, i) % 13];
        out += suits[p.Id(s, i) / 13];
    }
    return out;
}

}  // namespace

TEST(StockRules, DrawThreeWithThreeTwoAndOneLeft) {
    // Three left: drawn AC->13, 2C->12, 3C->11 (top of the stock first).
    Position p = Make({{14, "#3C #2C #AC"}, {11, "5H"}, {12, "6H"}, {13, "7H"}});
    EXPECT_EQ(ApplyStockTap(p, true), 1);
    EXPECT_EQ(Pile(p, 11), "3C");
    EXPECT_EQ(Pile(p, 12), "2C");
    EXPECT_EQ(Pile(p, 13), "7H 6H 5H AC");
    EXPECT_EQ(p.Size(14), 0);
    // Two left: the first drawn goes to 12, the second to 11; the old 11 and 12 end on 13.
    p = Make({{14, "#2C #AC"}, {11, "5H"}, {12, "6H"}, {13, "7H"}});
    ApplyStockTap(p, true);
    EXPECT_EQ(Pile(p, 11), "2C");
    EXPECT_EQ(Pile(p, 12), "AC");
    EXPECT_EQ(Pile(p, 13), "7H 6H 5H");
    // One left: it goes to 11; the old 11 to 12, the old 12 to 13.
    p = Make({{14, "#AC"}, {11, "5H"}, {12, "6H"}, {13, "7H"}});
    ApplyStockTap(p, true);
    EXPECT_EQ(Pile(p, 11), "AC");
    EXPECT_EQ(Pile(p, 12), "5H");
    EXPECT_EQ(Pile(p, 13), "7H 6H");
}

TEST(StockRules, DrawOneShiftsTheFan) {
    Position p = Make({{14, "#3C #2C #AC"}, {11, "5H"}, {12, "6H"}, {13, "7H"}});
    EXPECT_EQ(ApplyStockTap(p, false), 1);
    EXPECT_EQ(Pile(p, 11), "AC");
    EXPECT_EQ(Pile(p, 12), "5H");
    EXPECT_EQ(Pile(p, 13), "7H 6H");
    EXPECT_EQ(Pile(p, 14), "#3C #2C");
}

TEST(StockRules, RecycleTurnsTheWasteOverAndAnEmptyTapDoesNothing) {
    Position p = Make({{11, "5H"}, {12, "6H"}, {13, "9C 8C 7H"}});
    EXPECT_EQ(ApplyStockTap(p, true), 2);
    // The oldest waste card (bottom of slot 13) is the new top of the stock.
    EXPECT_EQ(Pile(p, 14), "#5H #6H #7H #8C #9C");
    for (int s = 11; s <= 13; ++s) EXPECT_EQ(p.Size(s), 0);
    Position empty;
    EXPECT_EQ(ApplyStockTap(empty, false), 0);
    // Drawing everything back in draw one gives the old waste order again.
    for (int i = 0; i < 5; ++i) ApplyStockTap(p, false);
    EXPECT_EQ(Pile(p, 11), "5H");
    EXPECT_EQ(Pile(p, 12), "6H");
    EXPECT_EQ(Pile(p, 13), "9C 8C 7H");
}

TEST(StockRules, WasteRefill) {
    struct Case {
        const char* w11;
        const char* w12;
        const char* w13;
        const char* e11;
        const char* e12;
        const char* e13;
    };
    const Case cases[] = {
        {"5H", "6H", "7H", "5H", "6H", "7H"},   // full fan: nothing
        {"", "6H", "8C 7H", "6H", "7H", "8C"},  // the played card's place is filled
        {"5H", "", "8C 7H", "5H", "7H", "8C"},
        {"", "", "8C 7H", "", "7H", "8C"},  // only 12 is refilled from 13
    };
    for (const Case& c : cases) {
        Position p = Make({{11, c.w11}, {12, c.w12}, {13, c.w13}});
        ApplyWasteRefill(p);
        EXPECT_EQ(Pile(p, 11), c.e11);
        EXPECT_EQ(Pile(p, 12), c.e12);
        EXPECT_EQ(Pile(p, 13), c.e13);
    }
}

TEST(StockRules, MoveFlipsTheUncoveredColumnCardAndScoresIt) {
    Position p = Make({{0, "#5C 9H 8C"}, {1, "TD"}, {11, "2D"}, {7, "AD"}});
    EXPECT_EQ(ApplyMove(p, boardtext::CardId("9H"), 1), 5);  // 0 for the move, 5 for the flip
    EXPECT_EQ(Pile(p, 0), "5C");
    EXPECT_EQ(Pile(p, 1), "TD 9H 8C");
    EXPECT_EQ(ApplyMove(p, boardtext::CardId("2D"), 7), 10);
    EXPECT_EQ(ApplyMove(p, boardtext::CardId("2D"), 0), -10);
}
