#include "table/klondike_layout.h"

#include <algorithm>
#include <cstdlib>

#include "table/layout_constants.h"

namespace layout {

int CardWidth(int tableWidth, int divider) { return divider == 0 ? 0 : tableWidth / divider; }

float CardScale(int cardWidth) {
    return static_cast<float>(cardWidth) / static_cast<float>(tablelayout::CARD_WIDTH);
}

int CardHeight(float scale) { return static_cast<int>(scale * tablelayout::CARD_HEIGHT); }

int HorizontalSpacing(int tableWidth, int numberOfCards, int divider, int cardWidth) {
    const int g = divider == 0 ? 0 : (tableWidth - numberOfCards * cardWidth) / divider;
    return std::min(g, cardWidth / 2);
}

namespace {

// The header of the landscape table, in place of the portrait top margin.
constexpr int kLandscapeHeader = 45;
// The portrait top row sits this much lower, and the columns a further two margins lower, on
// screens taller than the 1280 design height.
constexpr int kPortraitTopRowExtra = 40;
constexpr int kTallScreenDrop = 80;
constexpr int kSideColumnMargin = 10;
constexpr int kFoundationColumnGap = 8;
// The smallest card a fitted layout shrinks to, and the felt it keeps between a slot and the
// interface over the table.
constexpr int kSmallestCard = 24;
constexpr int kCoverGap = 8;

using namespace tablelayout;
using namespace klondike;

void Portrait(const TableGeometry& g, bool L, KlondikeLayout& k) {
    const int W = g.tableWidth, H = g.tableHeight, O = LAYOUT_OFFSET;
    const int w = k.cardWidth, h = k.cardHeight;
    const bool tall = g.referenceHeight > RESOURCE_SCREEN_HEIGHT;
    const int b = HorizontalSpacing(W, 7, 8, w);
    k.gap = b;
    const int u = w + b, C = 3 * u;
    int T = H / 2 - TOP_P_HEIGHT - 2 * O - h / 2 - TOP_SCORE_HEIGHT - kPortraitTopRowExtra;
    if (tall) T -= kTallScreenDrop;
    k.stacks[kStock] = {L ? -C : C, T, StackType::Main};
    for (int f = 0; f < 4; ++f)
        k.stacks[kFirstFoundation + f] = {L ? C - f * u : -C + f * u, T, StackType::Foundation};
    for (int s = 0; s < 3; ++s) {
        if (!L) k.stacks[kWaste1 + s] = {2 * u - s * (w / 3), T, StackType::Discard};
        else k.stacks[kWaste3 - s] = {-2 * u + s * (w / 3), T, StackType::Discard};
    }
    k.wasteOrdering = L ? WasteOrdering::BringToFront13_12_11 : WasteOrdering::SendToBack11_12_13;
    const int ty = tall ? T - h - 3 * O : T - h - O;
    for (int j = 0; j <= kLastTableau; ++j) k.stacks[j] = {j * u - C, ty, StackType::Tableau};
}

void Landscape(const TableGeometry& g, bool L, KlondikeLayout& k) {
    const int W = g.tableWidth, H = g.tableHeight, O = LAYOUT_OFFSET, M = MENU_LANDSCAPE_WIDTH;
    const int w = k.cardWidth, h = k.cardHeight;
    const int b = HorizontalSpacing(W, 11, 12, w);
    k.gap = b;
    const int u = w + b;
    const int R = H / 2 - kLandscapeHeader - O - h / 2;
    const int far = W / 2 - kSideColumnMargin - 2 * b - w / 2;  // distance of a side column
    const int Sx = L ? -far + M : far - M;
    const int Fx = L ? far : -far;
    k.stacks[kStock] = {Sx, R - 2 * O - TOP_L_HEIGHT - h, StackType::Main};
    const int wy = R - TOP_L_HEIGHT;
    for (int s = 0; s < 3; ++s) {
        if (!L) k.stacks[kWaste1 + s] = {Sx - s * (w / 3), wy, StackType::Discard};
        else k.stacks[kWaste3 - s] = {Sx + s * (w / 3), wy, StackType::Discard};
    }
    k.wasteOrdering = L ? WasteOrdering::BringToFront13_12_11 : WasteOrdering::SendToBack11_12_13;
    for (int f = 0; f < 4; ++f)
        k.stacks[kFirstFoundation + f] = {Fx, R - f * (h + kFoundationColumnGap),
                                          StackType::Foundation};
    const int X0 = L ? -3 * u + M : -3 * u - M;
    for (int j = 0; j <= kLastTableau; ++j) k.stacks[j] = {X0 + j * u, R, StackType::Tableau};
}

}  // namespace

bool FitFoundationsAbove(KlondikeLayout& k, const TableGeometry& g, bool leftHand,
                         int lowestCentre) {
    const int w = k.cardWidth, h = k.cardHeight;
    if (k.stacks[kLastFoundation].y >= lowestCentre) return false;
    const int top = k.stacks[kFirstFoundation].y;
    const int outer = g.tableWidth / 2 - kSideColumnMargin - w / 2;
    const int inner = outer - w - kFoundationColumnGap;
    for (int f = 0; f < 4; ++f) {
        const int x = f % 2 == 0 ? outer : inner;
        k.stacks[kFirstFoundation + f].x = leftHand ? x : -x;
        k.stacks[kFirstFoundation + f].y = top - (f / 2) * (h + kFoundationColumnGap);
    }
    return true;
}

KlondikeLayout Klondike(const TableGeometry& g, bool isLandscape, bool leftHand) {
    KlondikeLayout k;
    k.cardWidth = CardWidth(g.tableWidth, isLandscape ? 13 : 7);
    k.cardScale = CardScale(k.cardWidth);
    k.cardHeight = CardHeight(k.cardScale);
    if (isLandscape) Landscape(g, leftHand, k);
    else Portrait(g, leftHand, k);
    return k;
}

namespace {

bool IsWasteSlot(int s) { return s >= kWaste1 && s <= kWaste3; }

bool Overlaps(const TableBox& a, const TableBox& b) {
    return a.xMin < b.xMax && b.xMin < a.xMax && a.yMin < b.yMax && b.yMin < a.yMax;
}

// The wide-window row: every place in the top row, foundations in two columns of two at one
// edge, the columns in the middle, the waste fan and the stock at the other edge; the row as
// wide as its cards need with a quarter-card gap (no wider than the room), centred.
KlondikeLayout WideRow(const TableRoom& room, bool L, int w) {
    KlondikeLayout k;
    k.cardWidth = w;
    k.cardScale = CardScale(w);
    k.cardHeight = CardHeight(k.cardScale);
    const int h = k.cardHeight, O = LAYOUT_OFFSET, F = kFoundationColumnGap;
    const int g = w / 4;
    k.gap = g;
    const int fan = w / 3;
    const int span = (2 * w + F) + g + 7 * w + 6 * g + g + (w + 2 * fan) + g + w;
    const int left = -std::min(room.width, span + 2 * kSideColumnMargin) / 2 + kSideColumnMargin;
    const int R = room.height / 2 - kLandscapeHeader - O - h / 2;
    // Right-handed x from the row's left end; the left hand mirrors every place.
    auto put = [&](int stack, int x, StackType type) {
        const int centre = left + x + w / 2;
        k.stacks[stack] = {L ? -centre : centre, R, type};
    };
    for (int f = 0; f < 4; ++f) {
        const int row = f / 2, outer = f % 2 == 0;
        put(kFirstFoundation + f, outer ? 0 : w + F, StackType::Foundation);
        k.stacks[kFirstFoundation + f].y = R - row * (h + F);
    }
    const int columns = 2 * w + F + g;
    for (int j = 0; j <= kLastTableau; ++j) {
        const int x = columns + (L ? kLastTableau - j : j) * (w + g);
        put(j, x, StackType::Tableau);
    }
    const int fanLeft = columns + 7 * w + 6 * g + g;
    const int stock = fanLeft + w + 2 * fan + g;
    put(kStock, stock, StackType::Main);
    // The waste runs 13, 12, 11 from left to right in either hand, 11 nearest the columns for
    // the left hand and nearest the stock for the right.
    for (int s = 0; s < 3; ++s) {
        const int x = fanLeft + s * fan;
        const int centre = left + x + w / 2;
        // Right hand: 13 at the fan's left end. Left hand: the fan mirrored, 13 again leftmost.
        const int mirrored = -(left + fanLeft + 2 * fan + w / 2) + s * fan;
        k.stacks[kWaste3 - s] = {L ? mirrored : centre, R, StackType::Discard};
    }
    k.wasteOrdering = L ? WasteOrdering::BringToFront13_12_11 : WasteOrdering::SendToBack11_12_13;
    return k;
}

}  // namespace

bool FitsRoom(const KlondikeLayout& k, const TableRoom& room) {
    const int w = k.cardWidth, h = k.cardHeight;
    std::array<TableBox, kStackCount> boxes{};
    for (int s = 0; s < kStackCount; ++s) {
        const StackPlacement& p = k.stacks[s];
        TableBox b{p.x - w / 2, p.y - h / 2, p.x - w / 2 + w, p.y - h / 2 + h};
        if (b.xMin < -room.width / 2 || b.xMax > room.width / 2 || b.yMax > room.height / 2)
            return false;
        TableBox reach = b;
        if (p.type == StackType::Tableau) reach.yMin = std::min(b.yMin, p.y - room.columnRoom);
        if (reach.yMin < -room.height / 2) return false;
        for (const TableBox& c : room.covers)
            if (Overlaps(reach, {c.xMin - kCoverGap, c.yMin - kCoverGap, c.xMax + kCoverGap,
                                 c.yMax + kCoverGap}))
                return false;
        boxes[s] = b;
    }
    for (int a = 0; a < kStackCount; ++a)
        for (int b = a + 1; b < kStackCount; ++b)
            if (!(IsWasteSlot(a) && IsWasteSlot(b)) && Overlaps(boxes[a], boxes[b])) return false;
    return true;
}

KlondikeLayout FitTable(const TableRoom& room, bool isLandscape, bool leftHand) {
    const int divider = isLandscape ? 13 : 7;
    const TableGeometry whole{room.width, room.height, room.height};
    const KlondikeLayout design = Klondike(whole, isLandscape, leftHand);
    for (int w = design.cardWidth; w >= kSmallestCard; --w) {
        // The narrowest table that still gives cards w wide; the room's own width at first.
        const int width = w == design.cardWidth ? room.width : (w + 1) * divider - 1;
        const TableGeometry g{width, room.height, room.height};
        KlondikeLayout k = Klondike(g, isLandscape, leftHand);
        if (FitsRoom(k, room)) return k;
        if (!isLandscape) continue;
        FitFoundationsAbove(k, g, leftHand, k.stacks[kLastFoundation].y + 1);
        if (FitsRoom(k, room)) return k;
        const KlondikeLayout row = WideRow(room, leftHand, w);
        if (FitsRoom(row, room)) return row;
    }
    return design;
}

}  // namespace layout
