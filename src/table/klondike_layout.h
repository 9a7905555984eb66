#pragma once
// Where the 15 Klondike stacks sit for a layout, in reference pixels relative to the table centre
// (x right, y up). Pure integer arithmetic; the live rules apply it to the stack objects.

#include <array>
#include <cstdint>
#include <vector>

#include "table/klondike_rules.h"

struct TableGeometry {
    int tableWidth = 0;       // horizontal extent of the table in this orientation
    int tableHeight = 0;      // vertical extent
    int referenceHeight = 0;  // reference screen height (portrait frame)
};

struct StackPlacement {
    int x = 0;
    int y = 0;
    StackType type = StackType::NONE;
    bool operator==(const StackPlacement&) const = default;
};

// How the three waste slots are put into the drawing order after placement, so that the slots
// run 13, 12, 11 from left to right with 11 drawn on top.
enum class WasteOrdering {
    SendToBack11_12_13,    // right-handed: each of 11, 12, 13 sent to the back in turn
    BringToFront13_12_11,  // left-handed: each of 13, 12, 11 brought to the front in turn
};

struct KlondikeLayout {
    int cardWidth = 0;
    int cardHeight = 0;
    float cardScale = 0;
    int gap = 0;  // horizontal gap between card columns
    std::array<StackPlacement, klondike::kStackCount> stacks{};
    WasteOrdering wasteOrdering = WasteOrdering::SendToBack11_12_13;
};

namespace layout {

// Card width for a table `tableWidth` wide holding `divider` columns (0 when divider is 0).
int CardWidth(int tableWidth, int divider);
float CardScale(int cardWidth);
int CardHeight(float scale);
// The gap between `numberOfCards` card columns: the free width shared by `divider`, at most half
// a card.
int HorizontalSpacing(int tableWidth, int numberOfCards, int divider, int cardWidth);

KlondikeLayout Klondike(const TableGeometry& g, bool isLandscape, bool leftHand);

// Fits the landscape column of foundations above whatever covers the table below it:
// `lowestCentre` is the lowest the centre of a slot may sit (table coordinates, y up). The
// column stays as laid out when its four slots fit above with their gaps; otherwise the four
// slots go into two columns of two at the table's edge (the outer one first, top row first),
// side by side with a gap, so no slot ever lies over another. True when they were moved.
bool FitFoundationsAbove(KlondikeLayout& k, const TableGeometry& g, bool leftHand,
                         int lowestCentre);

// A rectangle in table coordinates (x right, y up, origin at the table centre).
struct TableBox {
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

// What a layout must keep within and clear of: the part of the table the window shows (centred
// on the table's origin), the interface drawn over it, and the length a column's fan needs below
// its slot's centre when squeezed as far as it goes.
struct TableRoom {
    int width = 0;
    int height = 0;
    std::vector<TableBox> covers;
    int columnRoom = 0;
};

// True when every slot lies inside the room and clear of its covers by a little felt, each
// column with its
// fan's room below it, and no slot over another (the waste slots fan over each other and count
// as one).
bool FitsRoom(const KlondikeLayout& k, const TableRoom& room);

// The layout with the largest cards that fits the room. Tried at each card size, from the one
// the room's width gives down: the design layout of that size; in landscape, the same with the
// foundations in two columns of two, and the wide-window row (foundations in two columns of two
// at one edge, the waste and the stock beside the columns at the other, all in the top row).
// A room nothing fits gives the design layout of its size.
KlondikeLayout FitTable(const TableRoom& room, bool isLandscape, bool leftHand);

}  // namespace layout
