// Stack positions of the Klondike table, checked against values worked out by hand.
//
// Portrait 720 wide: card 720/7 = 102 x int(1.02*128) = 130, gap min((720-714)/8, 51) = 0,
// pitch u = 102, C = 306. Top row T = 640 - 30 - 65 - 60 - 40 = 445 (1280 high) or
// 800 - 195 - 80 = 525 (1600 high); columns at T - 130 - 15 = 300 or T - 130 - 45 = 350.
// Waste offsets w/3 = 34.
//
// Landscape 1280 x 720: card 1280/13 = 98 x 125, gap min(202/12, 49) = 16, u = 114,
// R = 360 - 45 - 15 - 62 = 238, side columns at +-(640 - 10 - 32 - 49) = +-549, stock at
// R - 30 - 155 - 125 = -72, waste at R - 155 = 83 with offsets 32, foundations 133 apart.
//
// Landscape 1600 x 720: card 123 x 157, gap 20, u = 143, R = 222, side columns +-689, stock -120,
// waste 67 with offsets 41, foundations 165 apart, columns from -429.
#include "table/klondike_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

using T = StackType;

struct Case {
    const char* name;
    TableGeometry geometry;
    bool landscape;
    bool leftHand;
    int cardWidth, cardHeight, gap;
    std::array<StackPlacement, 15> stacks;
};

constexpr T Tab = T::Tableau, Fou = T::Foundation, Dis = T::Discard, Mai = T::Main;

const Case kCases[] = {
    {"portrait 720x1280",
     {720, 1280, 1280},
     false,
     false,
     102,
     130,
     0,
     {{{-306, 300, Tab},
       {-204, 300, Tab},
       {-102, 300, Tab},
       {0, 300, Tab},
       {102, 300, Tab},
       {204, 300, Tab},
       {306, 300, Tab},
       {-306, 445, Fou},
       {-204, 445, Fou},
       {-102, 445, Fou},
       {0, 445, Fou},
       {204, 445, Dis},
       {170, 445, Dis},
       {136, 445, Dis},
       {306, 445, Mai}}}},
    {"portrait 720x1280 left-handed",
     {720, 1280, 1280},
     false,
     true,
     102,
     130,
     0,
     {{{-306, 300, Tab},
       {-204, 300, Tab},
       {-102, 300, Tab},
       {0, 300, Tab},
       {102, 300, Tab},
       {204, 300, Tab},
       {306, 300, Tab},
       {306, 445, Fou},
       {204, 445, Fou},
       {102, 445, Fou},
       {0, 445, Fou},
       {-136, 445, Dis},
       {-170, 445, Dis},
       {-204, 445, Dis},
       {-306, 445, Mai}}}},
    {"portrait 720x1600",
     {720, 1600, 1600},
     false,
     false,
     102,
     130,
     0,
     {{{-306, 350, Tab},
       {-204, 350, Tab},
       {-102, 350, Tab},
       {0, 350, Tab},
       {102, 350, Tab},
       {204, 350, Tab},
       {306, 350, Tab},
       {-306, 525, Fou},
       {-204, 525, Fou},
       {-102, 525, Fou},
       {0, 525, Fou},
       {204, 525, Dis},
       {170, 525, Dis},
       {136, 525, Dis},
       {306, 525, Mai}}}},
    {"portrait 720x1600 left-handed",
     {720, 1600, 1600},
     false,
     true,
     102,
     130,
     0,
     {{{-306, 350, Tab},
       {-204, 350, Tab},
       {-102, 350, Tab},
       {0, 350, Tab},
       {102, 350, Tab},
       {204, 350, Tab},
       {306, 350, Tab},
       {306, 525, Fou},
       {204, 525, Fou},
       {102, 525, Fou},
       {0, 525, Fou},
       {-136, 525, Dis},
       {-170, 525, Dis},
       {-204, 525, Dis},
       {-306, 525, Mai}}}},
    {"landscape 1280x720",
     {1280, 720, 1280},
     true,
     false,
     98,
     125,
     16,
     {{{-342, 238, Tab},
       {-228, 238, Tab},
       {-114, 238, Tab},
       {0, 238, Tab},
       {114, 238, Tab},
       {228, 238, Tab},
       {342, 238, Tab},
       {-549, 238, Fou},
       {-549, 105, Fou},
       {-549, -28, Fou},
       {-549, -161, Fou},
       {549, 83, Dis},
       {517, 83, Dis},
       {485, 83, Dis},
       {549, -72, Mai}}}},
    {"landscape 1280x720 left-handed",
     {1280, 720, 1280},
     true,
     true,
     98,
     125,
     16,
     {{{-342, 238, Tab},
       {-228, 238, Tab},
       {-114, 238, Tab},
       {0, 238, Tab},
       {114, 238, Tab},
       {228, 238, Tab},
       {342, 238, Tab},
       {549, 238, Fou},
       {549, 105, Fou},
       {549, -28, Fou},
       {549, -161, Fou},
       {-485, 83, Dis},
       {-517, 83, Dis},
       {-549, 83, Dis},
       {-549, -72, Mai}}}},
    {"landscape 1600x720",
     {1600, 720, 1600},
     true,
     false,
     123,
     157,
     20,
     {{{-429, 222, Tab},
       {-286, 222, Tab},
       {-143, 222, Tab},
       {0, 222, Tab},
       {143, 222, Tab},
       {286, 222, Tab},
       {429, 222, Tab},
       {-689, 222, Fou},
       {-689, 57, Fou},
       {-689, -108, Fou},
       {-689, -273, Fou},
       {689, 67, Dis},
       {648, 67, Dis},
       {607, 67, Dis},
       {689, -120, Mai}}}},
    {"landscape 1600x720 left-handed",
     {1600, 720, 1600},
     true,
     true,
     123,
     157,
     20,
     {{{-429, 222, Tab},
       {-286, 222, Tab},
       {-143, 222, Tab},
       {0, 222, Tab},
       {143, 222, Tab},
       {286, 222, Tab},
       {429, 222, Tab},
       {689, 222, Fou},
       {689, 57, Fou},
       {689, -108, Fou},
       {689, -273, Fou},
       {-607, 67, Dis},
       {-648, 67, Dis},
       {-689, 67, Dis},
       {-689, -120, Mai}}}},
};

}  // namespace

TEST(KlondikeLayout, AllFifteenStacks) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const KlondikeLayout k = layout::Klondike(c.geometry, c.landscape, c.leftHand);
        EXPECT_EQ(k.cardWidth, c.cardWidth);
        EXPECT_EQ(k.cardHeight, c.cardHeight);
        EXPECT_EQ(k.gap, c.gap);
        for (int s = 0; s < 15; ++s) EXPECT_EQ(k.stacks[s], c.stacks[s]) << "stack " << s;
        EXPECT_EQ(k.wasteOrdering, c.leftHand ? WasteOrdering::BringToFront13_12_11
                                              : WasteOrdering::SendToBack11_12_13);
    }
}

TEST(KlondikeLayout, CardSizeAndGap) {
    EXPECT_EQ(layout::CardWidth(720, 7), 102);
    EXPECT_FLOAT_EQ(layout::CardScale(102), 1.02f);
    EXPECT_EQ(layout::CardHeight(layout::CardScale(102)), 130);
    EXPECT_EQ(layout::CardWidth(720, 0), 0);
    // Never more than half a card, and 0 for a zero divider.
    EXPECT_EQ(layout::HorizontalSpacing(2000, 7, 8, 100), 50);
    EXPECT_EQ(layout::HorizontalSpacing(720, 7, 0, 100), 0);
    EXPECT_EQ(layout::HorizontalSpacing(1280, 11, 12, 98), 16);
}

namespace {

// The table a window of w x h lays out: the 720 x 1280 design stretched along the window's
// relatively longer side, turned for landscape.
TableGeometry ForWindow(int w, int h) {
    const int s = std::min(w, h), l = std::max(w, h);
    const int refWidth = std::max(720, s * 1280 / l), refHeight = std::max(1280, l * 720 / s);
    return w > h ? TableGeometry{refHeight, refWidth, refHeight}
                 : TableGeometry{refWidth, refHeight, refHeight};
}

bool Overlap(const StackPlacement& a, const StackPlacement& b, int w, int h) {
    return std::abs(a.x - b.x) < w && std::abs(a.y - b.y) < h;
}

bool IsWaste(int s) { return s >= klondike::kWaste1 && s <= klondike::kWaste3; }

}  // namespace

// At every window size, in both hands, no slot lies over another (the three waste slots fan over
// each other by design and count as one), and every slot is on the table. In landscape the
// foundations first make room above a menu bar 175 high along the bottom of the window.
TEST(KlondikeLayout, NoSlotLiesOverAnotherAtAnyWindowSize) {
    constexpr int kBar = 175;
    const std::pair<int, int> windows[] = {{540, 960},   {720, 1280}, {600, 800},   {768, 1024},
                                           {1080, 2340}, {960, 540},  {1280, 720},  {1600, 720},
                                           {1024, 768},  {800, 600},  {1920, 1080}, {2560, 1080}};
    for (const auto& [ww, wh] : windows) {
        for (bool left : {false, true}) {
            SCOPED_TRACE(testing::Message() << ww << "x" << wh << (left ? " left-handed" : ""));
            const bool landscape = ww > wh;
            const TableGeometry g = ForWindow(ww, wh);
            KlondikeLayout k = layout::Klondike(g, landscape, left);
            const int w = k.cardWidth, h = k.cardHeight;
            if (landscape) {
                const int lowest = -g.tableHeight / 2 + kBar + 4 + h / 2;
                layout::FitFoundationsAbove(k, g, left, lowest);
                for (int f = klondike::kFirstFoundation; f <= klondike::kLastFoundation; ++f)
                    EXPECT_GE(k.stacks[f].y, lowest) << "foundation " << f << " under the bar";
            }
            for (int a = 0; a < klondike::kStackCount; ++a) {
                EXPECT_LE(std::abs(k.stacks[a].x) + w / 2, g.tableWidth / 2) << "stack " << a;
                for (int b = a + 1; b < klondike::kStackCount; ++b) {
                    if (IsWaste(a) && IsWaste(b)) continue;
                    EXPECT_FALSE(Overlap(k.stacks[a], k.stacks[b], w, h))
                        << "stacks " << a << " and " << b;
                }
            }
        }
    }
}

// A column of foundations that fits above the bar stays a column; one that does not becomes two
// columns of two at the table's edge, top row at the column's old top.
TEST(KlondikeLayout, FoundationsMakeRoomOnlyWhenTheColumnDoesNotFit) {
    const TableGeometry g{1280, 720, 1280};
    const KlondikeLayout column = layout::Klondike(g, true, false);
    KlondikeLayout k = column;
    EXPECT_FALSE(layout::FitFoundationsAbove(k, g, false, column.stacks[10].y));
    EXPECT_EQ(k.stacks, column.stacks);

    // Card 98 x 125: outer column at -(640 - 10 - 49) = -581, inner 98 + 8 further in; rows 133
    // apart from the column's top at 238.
    EXPECT_TRUE(layout::FitFoundationsAbove(k, g, false, column.stacks[10].y + 1));
    EXPECT_EQ(k.stacks[7], (StackPlacement{-581, 238, Fou}));
    EXPECT_EQ(k.stacks[8], (StackPlacement{-475, 238, Fou}));
    EXPECT_EQ(k.stacks[9], (StackPlacement{-581, 105, Fou}));
    EXPECT_EQ(k.stacks[10], (StackPlacement{-475, 105, Fou}));
    for (int s = 0; s < 15; ++s) {
        if (s < 7 || s > 10) {
            EXPECT_EQ(k.stacks[s], column.stacks[s]) << "stack " << s;
        }
    }

    KlondikeLayout mirrored = layout::Klondike(g, true, true);
    EXPECT_TRUE(layout::FitFoundationsAbove(mirrored, g, true, 1000));
    EXPECT_EQ(mirrored.stacks[7], (StackPlacement{581, 238, Fou}));
    EXPECT_EQ(mirrored.stacks[10], (StackPlacement{475, 105, Fou}));
}

namespace {

// The window's interface over a table of the window's size: the menu bar, 175 high along the
// bottom; in landscape the top bar with the winnable mark under it, 240 x 200 in the top corner
// on the stock's side, as the window draws them.
layout::TableRoom RoomForWindow(int w, int h, bool leftHand) {
    const TableGeometry g = ForWindow(w, h);
    layout::TableRoom room;
    room.width = g.tableWidth;
    room.height = g.tableHeight;
    room.columnRoom = 180;
    const int W = g.tableWidth / 2, H = g.tableHeight / 2;
    room.covers.push_back({-W, -H, W, -H + 175});
    if (w > h)
        room.covers.push_back(leftHand ? layout::TableBox{-W, H - 200, -W + 240, H}
                                       : layout::TableBox{W - 240, H - 200, W, H});
    return room;
}

bool Inside(const layout::TableBox& a, const layout::TableBox& b) {
    return a.xMin < b.xMax && b.xMin < a.xMax && a.yMin < b.yMax && b.yMin < a.yMax;
}

}  // namespace

// From very tall windows to very wide ones, in both hands, the fitted layout keeps every slot on
// the table and clear of the interface, each column with its fan's room below it clear too, and
// no slot over another; the cards keep at least 0.7 of the width the table's width gives them.
TEST(KlondikeLayout, FittedTableKeepsClearOfTheInterfaceFromTallToWideWindows) {
    const std::pair<int, int> windows[] = {{500, 1600},  {720, 2400},  {1080, 2340}, {540, 960},
                                           {600, 800},   {1000, 1000}, {1280, 720},  {1600, 720},
                                           {1920, 1080}, {2560, 1080}, {3440, 1000}, {3840, 1080},
                                           {5120, 1080}};
    for (const auto& [ww, wh] : windows) {
        for (bool left : {false, true}) {
            SCOPED_TRACE(testing::Message() << ww << "x" << wh << (left ? " left-handed" : ""));
            const bool landscape = ww > wh;
            const layout::TableRoom room = RoomForWindow(ww, wh, left);
            const KlondikeLayout k = layout::FitTable(room, landscape, left);
            const int w = k.cardWidth, h = k.cardHeight;
            ASSERT_GT(w, 0);
            EXPECT_EQ(h, layout::CardHeight(layout::CardScale(w)));
            for (int a = 0; a < klondike::kStackCount; ++a) {
                const StackPlacement& p = k.stacks[a];
                const layout::TableBox slot{p.x - w / 2, p.y - h / 2, p.x - w / 2 + w,
                                            p.y - h / 2 + h};
                EXPECT_GE(slot.xMin, -room.width / 2) << "stack " << a;
                EXPECT_LE(slot.xMax, room.width / 2) << "stack " << a;
                EXPECT_LE(slot.yMax, room.height / 2) << "stack " << a;
                layout::TableBox reach = slot;
                if (a <= klondike::kLastTableau) reach.yMin = p.y - room.columnRoom;
                for (const layout::TableBox& c : room.covers)
                    EXPECT_FALSE(Inside(reach, c)) << "stack " << a << " under the interface";
                for (int b = a + 1; b < klondike::kStackCount; ++b) {
                    if (IsWaste(a) && IsWaste(b)) continue;
                    EXPECT_FALSE(Overlap(k.stacks[a], k.stacks[b], w, h))
                        << "stacks " << a << " and " << b;
                }
            }
            // Three waste slots in a fan, 13 to 11 from left to right, in either hand.
            EXPECT_LT(k.stacks[klondike::kWaste3].x, k.stacks[klondike::kWaste2].x);
            EXPECT_LT(k.stacks[klondike::kWaste2].x, k.stacks[klondike::kWaste1].x);
            const int widest = layout::CardWidth(room.width, landscape ? 13 : 7);
            EXPECT_GE(10 * w, 7 * widest)
                << "cards of " << w << " where the width gives " << widest;
        }
    }
}

// Where the design layout fits, it is what the fitting gives: the 720 x 1280 portrait as it is,
// and the 1280 x 720 landscape with its foundations in two columns of two above the bar.
TEST(KlondikeLayout, FittingKeepsTheDesignWhereItFits) {
    for (bool left : {false, true}) {
        SCOPED_TRACE(left ? "left-handed" : "right-handed");
        const KlondikeLayout portrait =
            layout::FitTable(RoomForWindow(720, 1280, left), false, left);
        EXPECT_EQ(portrait.stacks, layout::Klondike({720, 1280, 1280}, false, left).stacks);

        const TableGeometry g{1280, 720, 1280};
        KlondikeLayout design = layout::Klondike(g, true, left);
        ASSERT_TRUE(layout::FitFoundationsAbove(design, g, left, 1000));
        const KlondikeLayout landscape =
            layout::FitTable(RoomForWindow(1280, 720, left), true, left);
        EXPECT_EQ(landscape.cardWidth, 98);
        EXPECT_EQ(landscape.stacks, design.stacks);
    }
}

// A window too short for the stock under the waste at the side keeps the cards large by putting
// every place in the top row: foundations at one edge, the waste and the stock at the other.
TEST(KlondikeLayout, VeryWideWindowsPutEveryPlaceInTheTopRow) {
    for (bool left : {false, true}) {
        SCOPED_TRACE(left ? "left-handed" : "right-handed");
        const layout::TableRoom room = RoomForWindow(3840, 1080, left);
        const KlondikeLayout k = layout::FitTable(room, true, left);
        const int top = k.stacks[0].y;
        for (int s : {klondike::kStock, klondike::kWaste1, 7, 8}) EXPECT_EQ(k.stacks[s].y, top);
        const int stock = k.stacks[klondike::kStock].x, foundation = k.stacks[7].x;
        EXPECT_EQ(stock > 0, !left) << "the stock at the hand's side";
        EXPECT_EQ(foundation < 0, !left) << "the foundations at the other";
        for (int j = 0; j < klondike::kLastTableau; ++j)
            EXPECT_LT(k.stacks[j].x, k.stacks[j + 1].x) << "columns run left to right";
        // The top row's cards are larger than the side column's would be: the stock under the
        // waste needs 2h + 424 of the table's 720.
        EXPECT_GT(2 * k.cardHeight + 424, room.height);
    }
}
