// Proofs that a state is lost, found without searching it: cards that block one another for good
// (Deadlocked) and a fixed point of everything that could ever happen in which some card never
// goes up (Stranded).
#include <cstdint>

#include "solver/detail/state.h"

namespace solver::detail {

// A card with nothing but face-down cards below it (a face-down card or the lowest face-up one)
// leaves its column only by itself: to its foundation, which needs every lower card of its suit
// up first, or onto a column top of the next rank and other colour, or (a king) to an empty
// column. Call a set of such non-king cards stuck when for each of them some lower card of its
// suit lies below it, or is stuck, or lies below a stuck card, and each of its two possible
// holders lies below it or below a stuck card. Then none of them can ever leave its column: the
// first to leave would need a card that is still held below itself or below another member that
// has not left yet. A win moves every card to a foundation, so a non-empty stuck set proves the
// position lost. Moves only ever take cards out of this part of the columns, so what is stuck
// stays stuck: checking the start position is enough. The largest stuck set is found by
// starting from every candidate and dropping the members that fail the rule until none does.
bool State::Deadlocked() const {
    constexpr int kNone = -1;
    int col[kCards], idx[kCards];
    bool stuck[kCards] = {};
    for (int c = 0; c < kCards; ++c) col[c] = kNone, idx[c] = kNone;
    int candidates = 0;
    for (int k = 0; k < kTableaux; ++k) {
        const Column& a = cols_[k];
        if (a.n == 0) continue;
        for (int i = 0; i <= a.down; ++i) {
            Card c = a.c[i];
            col[c] = k, idx[c] = i;
            if (RankOf(c) != 13) stuck[c] = true, ++candidates;
        }
    }
    if (candidates == 0) return false;
    for (bool changed = true; changed;) {
        changed = false;
        int high[kTableaux];  // index of the highest stuck card in each column, or -1
        for (int k = 0; k < kTableaux; ++k) {
            high[k] = kNone;
            const Column& a = cols_[k];
            if (a.n == 0) continue;
            for (int i = 0; i <= a.down; ++i)
                if (stuck[a.c[i]]) high[k] = i;
        }
        for (int c = 0; c < kCards; ++c) {
            if (!stuck[c]) continue;
            const int suit = SuitOf(c), rank = RankOf(c);
            auto heldBelow = [&](int x) { return col[x] == col[c] && idx[x] < idx[c]; };
            bool foundationBlocked = false;
            for (int r = found_[suit] + 1; r < rank && !foundationBlocked; ++r) {
                Card l = MakeCard(suit, r);
                if (col[l] == kNone) continue;
                foundationBlocked =
                    heldBelow(l) || idx[l] <= high[col[l]];  // at or below a stuck card
            }
            bool holdersBlocked = foundationBlocked;
            for (int s = IsRed(c) ? 0 : 1; s < 4 && holdersBlocked; s += 2) {
                Card p = MakeCard(s, rank + 1);
                if (col[p] == kNone) {
                    holdersBlocked = false;
                } else {
                    holdersBlocked = heldBelow(p) || idx[p] < high[col[p]];
                }
            }
            if (!holdersBlocked) {
                stuck[c] = false;
                --candidates;
                changed = true;
            }
        }
    }
    return candidates > 0;
}

// A proof that the position is lost, cheap enough for every state: a fixed point of what could
// ever happen, ignoring order and timing. A card can get onto a column if one of its holders
// (or, for a king, an empty column) can ever be a column top. A column card can ever leave the
// card below it if it is face up (a run moves from any face-up card) or can ever be a top, and
// it can get onto a column or go up. A column card can be a top if it is one now or the card on
// it can leave; a talon or foundation card, if it can get onto a column. A card can go up if
// the one below it in its suit can and it can be a top or is in reach in the talon. A column

// three when taps reach it or cards that can leave the talon shift it into reach. Each rule
// only adds what a real line might do, so when some card still cannot go up, none can win. The
// sets are bit masks by card id.
bool State::Stranded() const {
    constexpr std::uint64_t kAll = (1ULL << kCards) - 1;
    constexpr std::uint64_t kRanks = 0x1FFF;
    constexpr std::uint64_t kAces = 1ULL | 1ULL << 13 | 1ULL << 26 | 1ULL << 39;
    constexpr std::uint64_t kKings = kAces << 12;
    std::uint64_t tab = 0, faceUp = 0, exposed = 0, bottoms = 0, up = 0;
    std::uint64_t uncovers[kCards];  // what a card leaving its place uncovers
    bool empty = false;
    for (int col = 0; col < kTableaux; ++col) {
        const Column& a = cols_[col];
        if (a.n == 0) {
            empty = true;
            continue;
        }
        bottoms |= 1ULL << a.c[0];
        for (int i = 0; i < a.n; ++i) {
            tab |= 1ULL << a.c[i];
            uncovers[a.c[i]] = i ? 1ULL << a.c[i - 1] : 0;
        }
        for (int i = a.down; i < a.n; ++i) faceUp |= 1ULL << a.c[i];
        exposed |= 1ULL << a.c[a.n - 1];
    }
    for (int suit = 0; suit < 4; ++suit) up |= ((1ULL << found_[suit]) - 1) << (13 * suit);
    // With twins merged, a loose pair is taken to lie at either place: each twin is a top, a
    // bottom or on the card below if either place is, and the card above either place may be on
    // either twin. That grants every placement of the pair at once, so a state called lost is
    // lost however the pair lies.
    if (merged_) {
        Card above[kCards];
        std::uint64_t loose = 0;
        for (int col = 0; col < kTableaux; ++col) {
            const Column& a = cols_[col];
            for (int i = 0; i < a.n; ++i) {
                above[a.c[i]] = i + 1 < a.n ? a.c[i + 1] : kCards;
                if (Loose(col, i)) loose |= 1ULL << a.c[i];
            }
        }
        const std::uint64_t pairs = loose & (loose >> 26) & ((1ULL << 26) - 1);
        for (std::uint64_t p = pairs; p; p &= p - 1) {
            const int x = __builtin_ctzll(p), y = x + 26;
            if (above[x] < kCards) uncovers[above[x]] |= 1ULL << y;
            if (above[y] < kCards) uncovers[above[y]] |= 1ULL << x;
        }
        for (std::uint64_t p = pairs; p; p &= p - 1) {
            const int x = __builtin_ctzll(p), y = x + 26;
            const std::uint64_t pair = 1ULL << x | 1ULL << y;
            if (exposed & pair) exposed |= pair;
            if (bottoms & pair) bottoms |= pair;
            uncovers[x] = uncovers[y] = uncovers[x] | uncovers[y];
        }
    }
    // The talon cards in reach: all of them in draw one; in draw three those taps reach now, and
    // later those that leaving cards shift into reach (below).
    std::uint64_t inReach = talonMask_;
    if (draw_ == 3) {
        Reach reach[kMaxTalon];
        const int rn = ReachableWithin(reach, kAnyRecycles);
        inReach = 0;
        for (int k = 0; k < rn; ++k) inReach |= 1ULL << talon_[reach[k].index];
    }
    std::uint64_t departs = 0, lastLeaves = 0;
    for (;;) {
        const std::uint64_t exposed0 = exposed, up0 = up, departs0 = departs, inReach0 = inReach;
        const bool empty0 = empty;
        // Cards whose holder can be a top: a black card needs a red one of the next rank, and so on.
        const std::uint64_t red = ((exposed >> 13) | (exposed >> 39)) & kRanks;
        const std::uint64_t black = (exposed | (exposed >> 26)) & kRanks;
        std::uint64_t onColumn =
            ((red >> 1) | (red >> 1) << 26) | ((black >> 1) << 13 | (black >> 1) << 39);
        if (empty) onColumn |= kKings;
        exposed |= onColumn & ~tab & (up | inReach);
        // Taking card i out of the talon moves every later card one place down and leaves the
        // pointer at i: the card before it is then playable, and this pass goes on to the cards
        // that were at i + 3, i + 6, ...; the next passes reach the places 2, 5, 8, ... of the
        // shorter talon, and the last card. With two or more cards before it able to leave, a card
        // may shift to any place, so it counts as in reach. Only new leaving cards change this.
        const std::uint64_t leaves = inReach & (onColumn | kAces | ((up << 1) & ~kAces));
        if (inReach != talonMask_ && leaves != lastLeaves) {
            lastLeaves = leaves;
            int before = 0, first = 0;
            for (int j = 0; j < tn_; ++j) {
                const std::uint64_t bit = 1ULL << talon_[j];
                if (!(inReach & bit)) {
                    const bool nextLeaves = j + 1 < tn_ && (leaves >> talon_[j + 1] & 1);
                    const bool shifted =
                        before >= 2 ||
                        (before == 1 && ((j - first) % 3 == 0 || j % 3 == 0 || j == tn_ - 1));
                    if (nextLeaves || shifted) inReach |= bit;
                }
                if ((leaves & bit) && before++ == 0) first = j;
            }
        }
        // Each suit goes up as a prefix: it grows over the run of cards that can now go up.
        const std::uint64_t can = up | exposed | inReach;
        up = 0;
        for (int suit = 0; suit < 4; ++suit) {
            const int height = __builtin_ctzll(~(can >> (13 * suit)) | 1ULL << 13);
            up |= ((1ULL << height) - 1) << (13 * suit);
        }
        std::uint64_t leaving = tab & ~departs & (faceUp | exposed) & (onColumn | up);
        departs |= leaving;
        if (leaving & bottoms) empty = true;
        for (; leaving; leaving &= leaving - 1) exposed |= uncovers[__builtin_ctzll(leaving)];
        if ((up & kAll) == kAll) return false;
        if (exposed == exposed0 && up == up0 && departs == departs0 && inReach == inReach0 &&
            empty == empty0)
            return true;
    }
}

// Stranded hardly depends on how the face-up cards are stacked, only on which cards are face
// down, up and in the talon: every face-up card may leave its column whenever it has a holder.
// So once a state is found not stranded, the others with the same face-down cards, foundations

}  // namespace solver::detail
