#pragma once
// The Klondike rules as pure functions over a board of card lists.
//
// Nothing here touches a scene object: a board is anything that answers, per stack id, how many
// cards it holds and each card's id and face (the BoardView concept). The live table adapts its
// stacks to it, and the value type Position below is a compact board for searches, benchmarks and
// replay checks. Both therefore answer every rule question identically.
//
// Stack ids: 0..6 tableau columns left to right, 7..10 foundations, 11..13 waste slots (11 holds
// the playable card, 12 the one before, 13 every older waste card), 14 the stock.

#include <array>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "table/card_and_stack.h"
#include "table/card_data.h"

// What a stack is on the table.
enum class StackType : int32_t { NONE = 0, Tableau = 1, Foundation = 2, Main = 3, Discard = 4 };

namespace rules {

// Colour rule between two cards.
enum PlayMode : int32_t {
    SAME_COLOR = 0,
    ALTERNATING_COLOR = 1,
    DOESNT_MATTER = 2,
    SAME_FAMILY = 3
};
// Comparison of two cards of equal rank.
enum PlayMode2 : int32_t { SAME_VALUE_AND_COLOR = 0, SAME_VALUE_AND_FAMILY = 1, SAME_VALUE = 2 };
// Direction of a build.
enum PlayMode3 : int32_t { ASCENDING = 0, DESCENDING = 1 };

// The colour rule alone; an unknown mode fails.
inline bool ColourRuleHolds(int lowerId, int upperId, PlayMode mode) {
    const int a = cardid::Color(lowerId), b = cardid::Color(upperId);
    switch (mode) {
        case SAME_COLOR: return cardid::SameColour(a, b);
        case ALTERNATING_COLOR: return !cardid::SameColour(a, b);
        case SAME_FAMILY: return a == b;
        case DOESNT_MATTER: return true;
        default: return false;
    }
}

// Does `card` follow `top` under the colour rule `mode` and the build direction? With `wrap` a king
// may follow an ace (descending) or an ace a king (ascending).
inline bool CanCardBePlaced(int topId, int cardId, PlayMode mode, PlayMode3 direction,
                            bool wrap = false) {
    if (!ColourRuleHolds(topId, cardId, mode)) return false;
    const int t = cardid::Rank(topId), c = cardid::Rank(cardId);
    if (direction == DESCENDING) return t == c + 1 || (wrap && t == 1 && c == 13);
    return c == t + 1 || (wrap && t == 13 && c == 1);
}

}  // namespace rules

namespace klondike {

inline constexpr int kStackCount = 15;
inline constexpr int kLastTableau = 6;
inline constexpr int kFirstFoundation = 7;
inline constexpr int kLastFoundation = 10;
inline constexpr int kWaste1 = 11;  // the playable waste card
inline constexpr int kWaste2 = 12;
inline constexpr int kWaste3 = 13;  // every older waste card
inline constexpr int kStock = 14;

// Points of a move, decided by the first card's origin and destination.
inline constexpr int kWasteToTableauPoints = 5;
inline constexpr int kToFoundationPoints = 10;
inline constexpr int kFromFoundationPoints = -10;
inline constexpr int kFlipPoints = 5;
inline constexpr int kUndoCost = 5;

constexpr bool IsTableau(int s) { return s >= 0 && s <= kLastTableau; }
constexpr bool IsFoundation(int s) { return s >= kFirstFoundation && s <= kLastFoundation; }
constexpr bool IsWaste(int s) { return s >= kWaste1 && s <= kWaste3; }
constexpr bool IsStock(int s) { return s == kStock; }
StackType TypeOf(int stackId);

// Points of a move from stack `origin` to stack `destination`.
int AddPointsToScore(int origin, int destination);

}  // namespace klondike

template <class B>
concept BoardView = requires(const B& b, int s, int i) {
    { b.Size(s) } -> std::convertible_to<int>;
    { b.Id(s, i) } -> std::convertible_to<int>;
    { b.Up(s, i) } -> std::convertible_to<bool>;
};

// A compact board: one byte per card (id, face-up bit). Copying it is cheap, and it is mutated in
// place by the Apply* operations below, which play the same moves as the live table.
class Position {
public:
    struct Pile {
        std::array<uint8_t, 52> cards{};
        uint8_t size = 0;
    };

    int Size(int s) const { return piles_[s].size; }
    int Id(int s, int i) const { return piles_[s].cards[i] & 0x7f; }
    bool Up(int s, int i) const { return (piles_[s].cards[i] & 0x80) != 0; }
    int TopId(int s) const { return Size(s) ? Id(s, Size(s) - 1) : -1; }

    void Push(int s, int id, bool up) {
        Pile& p = piles_[s];
        p.cards[p.size++] = static_cast<uint8_t>(id | (up ? 0x80 : 0));
    }
    void SetUp(int s, int i, bool up) {
        uint8_t& c = piles_[s].cards[i];
        c = static_cast<uint8_t>((c & 0x7f) | (up ? 0x80 : 0));
    }
    void Pop(int s) { --piles_[s].size; }
    void Clear() {
        for (Pile& p : piles_) p.size = 0;
    }
    // Stack id and index of a card, or {-1, -1} when no stack holds it.
    std::pair<int, int> Find(int id) const;

    // A fresh deal: `order` (52 ids, the first at the bottom of the stock) dealt into the usual
    // triangle, last element first, with the top of each column face up.
    static Position Deal(const std::vector<int>& order);

    bool operator==(const Position& o) const;
    // One line per non-empty stack, for test failure messages.
    std::string ToString() const;

private:
    std::array<Pile, klondike::kStackCount> piles_{};
};

namespace klondike {

// Situation of a rule question that the board itself does not know.
struct TestContext {
    bool autoCompleteRunning = false;  // auto-complete may place cards regardless of faces
    bool singleGroup = true;           // the picked-up group holds at most one card
};

template <BoardView B>
int FirstUpIndex(const B& b, int s) {
    for (int i = 0, n = b.Size(s); i < n; ++i)
        if (b.Up(s, i)) return i;
    return -1;
}

// May `cardId` (with the cards above it) be put on stack `s`?
template <BoardView B>
bool CardTest(const B& b, int s, int cardId, bool singleGroup) {
    if (s > kLastFoundation || s < 0) return false;
    const int n = b.Size(s);
    if (IsFoundation(s)) {
        if (!singleGroup) return false;
        if (n == 0) return cardid::Rank(cardId) == 1;
        return rules::CanCardBePlaced(b.Id(s, n - 1), cardId, rules::SAME_FAMILY, rules::ASCENDING);
    }
    if (n == 0) return cardid::Rank(cardId) == 13;
    return rules::CanCardBePlaced(b.Id(s, n - 1), cardId, rules::ALTERNATING_COLOR,
                                  rules::DESCENDING);
}

// The card-level test: a face-down card, or a destination whose top is face down, is refused
// unless auto-complete is running.
template <BoardView B>
bool Test(const B& b, int cardId, bool cardUp, int dest, const TestContext& ctx) {
    const int n = b.Size(dest);
    const bool faces = cardUp && (n == 0 || b.Up(dest, n - 1));
    if (!faces && !ctx.autoCompleteRunning) return false;
    return CardTest(b, dest, cardId, ctx.singleGroup);
}

// May the card on stack `s` be picked up? Slots 12 and 13 are covered while 11 holds a card, and
// 13 also while 12 does.
template <BoardView B>
bool AddCardToMovementGameTest(const B& b, int s) {
    if ((s == kWaste2 || s == kWaste3) && b.Size(kWaste1) > 0) return false;
    if (s == kWaste3 && b.Size(kWaste2) > 0) return false;
    return true;
}

// Where a tapped card goes: the card at `index` of stack `s`. First hit wins: a foundation (top
// cards only), a tableau column, an empty tableau column. The card's own stack is never an answer:
// a card whose pile holds a matching card above it would otherwise "move" onto itself. Nor is an
// empty column for a whole column (the bottom card with everything above it): that move only
// swaps one empty column for another, changes nothing and would count as a move.
template <BoardView B>
std::optional<int> DoubleTapTest(const B& b, int s, int index, const TestContext& ctx = {}) {
    const int id = b.Id(s, index);
    const bool up = b.Up(s, index);
    const bool top = index == b.Size(s) - 1;
    if (top) {
        for (int f = kFirstFoundation; f <= kLastFoundation; ++f)
            if (f != s && Test(b, id, up, f, ctx)) return f;
    }
    const bool bottomKing = IsTableau(s) && index == 0 && cardid::Rank(id) == 13;
    if (!bottomKing) {
        for (int t = 0; t <= kLastTableau; ++t)
            if (t != s && Test(b, id, up, t, ctx)) return t;
    }
    const bool wholeColumn = IsTableau(s) && index == 0;
    if (wholeColumn) return std::nullopt;
    for (int t = 0; t <= kLastTableau; ++t)
        if (t != s && b.Size(t) == 0 && Test(b, id, up, t, ctx)) return t;
    return std::nullopt;
}

// Every foundation holds 13 cards.
template <BoardView B>
bool WinTest(const B& b) {
    for (int f = kFirstFoundation; f <= kLastFoundation; ++f)
        if (b.Size(f) != 13) return false;
    return true;
}

// The next hint: a column's face-up run onto another column, a column's top card onto a
// foundation, then the visible waste card onto a column or a foundation.
template <BoardView B>
std::optional<CardAndStack> HintTest(const B& b, const TestContext& ctx = {}) {
    for (int i = 0; i <= kLastTableau; ++i) {
        const int n = b.Size(i);
        if (n == 0) continue;
        const int fi = FirstUpIndex(b, i);
        if (fi >= 0) {
            const int f = b.Id(i, fi);
            const bool bottomKing = fi == 0 && cardid::Rank(f) == 13;
            if (!bottomKing && cardid::Rank(f) != 1) {
                for (int j = 0; j <= kLastTableau; ++j)
                    if (j != i && Test(b, f, true, j, ctx)) return CardAndStack(f, j);
            }
        }
        const int t = b.Id(i, n - 1);
        for (int k = kFirstFoundation; k <= kLastFoundation; ++k)
            if (Test(b, t, b.Up(i, n - 1), k, ctx)) return CardAndStack(t, k);
    }
    int w = kWaste1;
    if (b.Size(kWaste1) == 0) w = b.Size(kWaste2) == 0 ? kWaste3 : kWaste2;
    if (const int n = b.Size(w); n > 0) {
        const int c = b.Id(w, n - 1);
        const bool up = b.Up(w, n - 1);
        for (int d = 0; d <= kLastFoundation; ++d)
            if (Test(b, c, up, d, ctx)) return CardAndStack(c, d);
    }
    return std::nullopt;
}

// May auto-complete be offered? Every tableau card face up; in draw three the waste and stock must
// also be down to a card each on the stock and slot 11.
template <BoardView B>
bool AutoCompleteStartTest(const B& b, bool drawThree) {
    for (int i = 0; i <= kLastTableau; ++i)
        for (int k = 0, n = b.Size(i); k < n; ++k)
            if (!b.Up(i, k)) return false;
    if (!drawThree) return true;
    return b.Size(kStock) <= 1 && b.Size(kWaste3) == 0 && b.Size(kWaste2) == 0 &&
           b.Size(kWaste1) <= 1;
}

// The next auto-complete move: a column's top card onto a foundation, else a face-up waste card
// (any depth) onto a foundation; none means the stock must be tapped.
template <BoardView B>
std::optional<CardAndStack> AutoCompletePhaseTwo(const B& b) {
    const TestContext ctx{true, true};
    for (int f = kFirstFoundation; f <= kLastFoundation; ++f)
        for (int c = 0; c <= kLastTableau; ++c) {
            const int n = b.Size(c);
            if (n > 0 && Test(b, b.Id(c, n - 1), b.Up(c, n - 1), f, ctx))
                return CardAndStack(b.Id(c, n - 1), f);
        }
    for (int f = kFirstFoundation; f <= kLastFoundation; ++f)
        for (int w = kWaste1; w <= kWaste3; ++w)
            for (int i = b.Size(w) - 1; i >= 0; --i)
                if (b.Up(w, i) && Test(b, b.Id(w, i), true, f, ctx))
                    return CardAndStack(b.Id(w, i), f);
    return std::nullopt;
}

// Whether the cards from `index` to the top of stack `s` form a descending run under `mode`.
template <BoardView B>
bool TestCardsUpToTop(const B& b, int s, int index, rules::PlayMode mode) {
    for (int i = index, n = b.Size(s); i + 1 < n; ++i) {
        if (!b.Up(s, i) || !b.Up(s, i + 1)) return false;
        const int lo = b.Id(s, i), hi = b.Id(s, i + 1);
        if (mode >= rules::SAME_COLOR && mode <= rules::SAME_FAMILY &&
            !rules::ColourRuleHolds(lo, hi, mode))
            return false;
        if (cardid::Rank(lo) != cardid::Rank(hi) + 1) return false;
    }
    return true;
}

// Every move the player could make with a drag or tap (the stock tap aside): any face-up tableau
// card with the cards above it, the top card of a waste slot that may be picked up, each onto
// every column or foundation other than its own that accepts it; a foundation's top card back
// onto a column (a move between two foundations changes nothing and is left out).
template <BoardView B>
void LegalMoves(const B& b, std::vector<CardAndStack>& out) {
    out.clear();
    // The eleven possible destinations, read once: size, top card and its face.
    int size[kLastFoundation + 1], top[kLastFoundation + 1];
    bool topUp[kLastFoundation + 1];
    for (int d = 0; d <= kLastFoundation; ++d) {
        size[d] = b.Size(d);
        top[d] = size[d] ? b.Id(d, size[d] - 1) : -1;
        topUp[d] = size[d] ? b.Up(d, size[d] - 1) : false;
    }
    // The same answers as Test(card face up, d) with no auto-complete running.
    auto tryCard = [&](int s, int id, bool single) {
        const int rank = cardid::Rank(id), suit = cardid::Color(id);
        for (int d = 0; d <= kLastTableau; ++d) {
            if (d == s) continue;
            const bool ok = size[d] == 0 ? rank == 13
                                         : topUp[d] && cardid::Rank(top[d]) == rank + 1 &&
                                               !cardid::SameColour(cardid::Color(top[d]), suit);
            if (ok) out.emplace_back(id, d);
        }
        if (!single || IsFoundation(s)) return;
        for (int d = kFirstFoundation; d <= kLastFoundation; ++d) {
            const bool ok = size[d] == 0 ? rank == 1
                                         : topUp[d] && cardid::Rank(top[d]) == rank - 1 &&
                                               cardid::Color(top[d]) == suit;
            if (ok) out.emplace_back(id, d);
        }
    };
    for (int s = 0; s <= kLastTableau; ++s) {
        const int fi = FirstUpIndex(b, s);
        if (fi < 0) continue;
        for (int i = fi, n = size[s]; i < n; ++i) tryCard(s, b.Id(s, i), i == n - 1);
    }
    for (int s = kFirstFoundation; s <= kLastFoundation; ++s)
        if (size[s] > 0) tryCard(s, top[s], true);
    for (int s = kWaste1; s <= kWaste3; ++s)
        if (b.Size(s) > 0 && AddCardToMovementGameTest(b, s))
            tryCard(s, b.Id(s, b.Size(s) - 1), true);
}

// --- The same moves played on a Position (no animation, no undo records) ---

// Moves the card `cardId` and every card above it to `dest`, then turns the uncovered top of a
// tableau column face up. Returns the points the move and the flip earn.
int ApplyMove(Position& p, int cardId, int dest);
// A tap on the stock: draw one or three with the waste shift, or recycle the waste when the stock
// is empty. Returns 0 (nothing), 1 (drawn) or 2 (recycled).
int ApplyStockTap(Position& p, bool drawThree);
// Refills slots 11 and 12 from 12 and 13 after the playable waste card left.
void ApplyWasteRefill(Position& p);

}  // namespace klondike
