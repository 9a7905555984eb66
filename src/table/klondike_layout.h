#pragma once
// Where the 15 Klondike stacks sit for a layout, in reference pixels relative to the table centre
// (x right, y up). Pure integer arithmetic; the live rules apply it to the stack objects.

#include <array>
#include <cstdint>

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

}  // namespace layout
