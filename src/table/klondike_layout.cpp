#include "table/klondike_layout.h"

#include <algorithm>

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

}  // namespace layout
