/*
 * Plays Klondike on a Position: it deals the board, moves runs, draws from and recycles the stock,
 * and scores the moves. ApplyMove locates a card with Find, then transfers it with the cards above
 * it, without asking whether the rules allow the move. It leaves gaps in the waste alone, so
 * ApplyWasteRefill is a separate call after the playable card has gone.
 */
#include "table/klondike_rules.h"

#include <fmt/format.h>

std::pair<int, int> Position::Find(int id) const {
    for (int s = 0; s < klondike::kStackCount; ++s)
        for (int i = 0; i < Size(s); ++i)
            if (Id(s, i) == id) return {s, i};
    return {-1, -1};
}

Position Position::Deal(const std::vector<int>& order) {
    Position p;
    for (int id : order) p.Push(klondike::kStock, id, false);
    // Row r gives one card to each of columns r to 6, so column c ends with c + 1 cards; a 52-card
    // order leaves 24 in the stock.
    for (int r = 0; r <= klondike::kLastTableau; ++r)
        for (int c = r; c <= klondike::kLastTableau; ++c) {
            if (p.Size(klondike::kStock) == 0) break;
            p.Push(c, p.TopId(klondike::kStock), false);
            p.Pop(klondike::kStock);
        }
    for (int c = 0; c <= klondike::kLastTableau; ++c)
        if (p.Size(c) > 0) p.SetUp(c, p.Size(c) - 1, true);
    return p;
}

// Pop only lowers the size and leaves the old byte behind, so just the cards below each size are
// compared.
bool Position::operator==(const Position& o) const {
    for (int s = 0; s < klondike::kStackCount; ++s) {
        if (Size(s) != o.Size(s)) return false;
        for (int i = 0; i < Size(s); ++i)
            if (piles_[s].cards[i] != o.piles_[s].cards[i]) return false;
    }
    return true;
}

std::string Position::ToString() const {
    std::string out;
    for (int s = 0; s < klondike::kStackCount; ++s) {
        if (Size(s) == 0) continue;
        out += fmt::format("{:2}:", s);
        for (int i = 0; i < Size(s); ++i)
            out += fmt::format(" {}{}", Id(s, i), Up(s, i) ? "" : "v");
        out += '\n';
    }
    return out;
}

namespace klondike {

StackType TypeOf(int s) {
    if (IsTableau(s)) return StackType::Tableau;
    if (IsFoundation(s)) return StackType::Foundation;
    if (IsWaste(s)) return StackType::Discard;
    if (IsStock(s)) return StackType::Main;
    return StackType::NONE;
}

int AddPointsToScore(int o, int d) {
    // Equal stacks score as a flip; ApplyMove returns early for them and adds kFlipPoints itself.
    if (o == d) return kFlipPoints;
    if (IsWaste(o) && IsTableau(d)) return kWasteToTableauPoints;
    if ((IsWaste(o) || IsTableau(o)) && IsFoundation(d)) return kToFoundationPoints;
    if (IsFoundation(o) && (IsTableau(d) || IsWaste(d) || IsStock(d))) return kFromFoundationPoints;
    return 0;
}

namespace {

// Moves the top card of `from` onto `to` with the face the destination gives it.
void MoveTop(Position& p, int from, int to) {
    const int n = p.Size(from);
    if (n <= 0) return;
    const int id = p.Id(from, n - 1);
    const bool up = p.Up(from, n - 1);
    p.Pop(from);
    p.Push(to, id, IsStock(to) ? false : (IsWaste(to) ? true : up));
}

}  // namespace

int ApplyMove(Position& p, int cardId, int dest) {
    const auto [s, index] = p.Find(cardId);
    if (s < 0 || s == dest) return 0;
    int cards[52];
    const int n = p.Size(s) - index;
    for (int k = 0; k < n; ++k) cards[k] = index + k;
    // Pushing from the lowest card up keeps the run's order; the source is popped only afterwards,
    // so the indices stay valid.
    for (int k = 0; k < n; ++k) {
        const int id = p.Id(s, cards[k]);
        const bool up = p.Up(s, cards[k]);
        p.Push(dest, id, IsStock(dest) ? false : (IsWaste(dest) ? true : up));
    }
    for (int k = 0; k < n; ++k) p.Pop(s);
    int points = AddPointsToScore(s, dest);
    // A column card sent to a foundation that uncovers a face-down card earns 10 + 5 = 15.
    if (IsTableau(s) && p.Size(s) > 0 && !p.Up(s, p.Size(s) - 1)) {
        p.SetUp(s, p.Size(s) - 1, true);
        points += kFlipPoints;
    }
    return points;
}

int ApplyStockTap(Position& p, bool drawThree) {
    if (p.Size(kStock) == 0) {
        if (p.Size(kWaste1) == 0 && p.Size(kWaste2) == 0 && p.Size(kWaste3) == 0) return 0;
        // Emptying 11, then 12, then 13 from the top puts the oldest waste card on top of the
        // stock, so it is drawn first again.
        for (int w = kWaste1; w <= kWaste3; ++w)
            while (p.Size(w) > 0) MoveTop(p, w, kStock);
        return 2;
    }
    if (drawThree) {
        const int n = std::min(3, p.Size(kStock));
        while (p.Size(kWaste2) > 0) MoveTop(p, kWaste2, kWaste3);
        while (p.Size(kWaste1) > 0) MoveTop(p, kWaste1, n == 1 ? kWaste2 : kWaste3);
        // The last card drawn lands on slot 11: with n = 2, the first goes to 12 and the second to
        // 11.
        for (int k = n; k >= 1; --k)
            MoveTop(p, kStock, k == 3 ? kWaste3 : (k == 2 ? kWaste2 : kWaste1));
    } else {
        while (p.Size(kWaste2) > 0) MoveTop(p, kWaste2, kWaste3);
        while (p.Size(kWaste1) > 0) MoveTop(p, kWaste1, kWaste2);
        MoveTop(p, kStock, kWaste1);
    }
    return 1;
}

void ApplyWasteRefill(Position& p) {
    if (p.Size(kWaste2) > 0 && p.Size(kWaste1) > 0) return;
    // Slot 12 must give up its card before 13 refills it, or the older card would reach 11.
    if (p.Size(kWaste2) > 0) MoveTop(p, kWaste2, kWaste1);
    if (p.Size(kWaste3) > 0) MoveTop(p, kWaste3, kWaste2);
}

}  // namespace klondike
