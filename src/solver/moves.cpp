// Move generation: every move of a state, best first, leaving out (with pruning on) the moves
// that change nothing but where cards lie until the change can be used.
#include <cstring>

#include "solver/detail/state.h"

namespace solver::detail {

void State::Locate(std::uint8_t* loc, const Reach* reach, int rn) const {
    std::memset(loc, kNowhere, kCards);
    for (int col = 0; col < kTableaux; ++col)
        for (int i = cols_[col].down; i < cols_[col].n; ++i)
            loc[cols_[col].c[i]] = static_cast<std::uint8_t>(col);
    for (int k = 0; k < rn; ++k) loc[talon_[reach[k].index]] = kInTalon;
    for (int suit = 0; suit < 4; ++suit)
        if (found_[suit]) loc[MakeCard(suit, found_[suit])] = kOnFoundation;
}

// In draw one a talon card on its foundation serves only the next card of its suit, so it
// waits in the talon (where it stays reachable) until that card is face up or in the talon.
bool State::NeededUp(const std::uint8_t* loc, int card) {
    return RankOf(card) < 13 && (loc[card + 1] < kTableaux || loc[card + 1] == kInTalon);
}

// Splitting a run by moving the cards from index `i` of column `col` onto another column changes
// only which card holds them; it is worth making when the card it uncovers can be used at once:
// it can take the moved card's twin (or go up, which the callers check first). Moving the
// uncovered card on with the cards below it is no reason: that move could carry the split-off
// cards along and the split be made afterwards from the new column, reaching the same position.
bool State::SplitUsable(const std::uint8_t* loc, const bool (*receives)[2], int col, int i) const {
    return TwinCanFollow(loc, receives, cols_[col].c[i], col);
}

// Could the twin of `x` (now in column `col`) be laid next on the card `x` leaves uncovered, by
// a move the generator makes? From the bottom of a column that move empties it, so a king must
// be waiting for the column; from a foundation it is a take-down, which is never made for an
// ace or a two or for a card that would go straight back up.
bool State::TwinCanFollow(const std::uint8_t* loc, const bool (*receives)[2], Card x,
                          int col) const {
    const Card twin = TwinOf(x);
    const std::uint8_t at = loc[twin];
    if (at == kNowhere || at == col) return false;
    if (at < kTableaux) return cols_[at].c[0] != twin || KingWaiting(loc, at);
    if (at == kOnFoundation) return TakeDownAllowed(twin);
    return draw_ == 3 || limited_ || receives[RankOf(twin)][IsRed(twin) ? 1 : 0];
}

// Is a king other than in column `except` free to move into an empty column (not already at
// the bottom of its own)?
bool State::KingWaiting(const std::uint8_t* loc, int except) const {
    for (int suit = 0; suit < 4; ++suit) {
        const Card k = MakeCard(suit, 13);
        if (loc[k] == kNowhere || loc[k] == except) continue;
        if (loc[k] < kTableaux && cols_[loc[k]].c[0] == k) continue;
        return true;
    }
    return false;
}

// The top card of a foundation may come down unless it is an ace or a two (they hold nothing
// worth holding) or SafeUp would put it straight back.
bool State::TakeDownAllowed(Card x) const {
    if (RankOf(x) <= 2) return false;
    std::uint8_t down[4] = {found_[0], found_[1], found_[2], found_[3]};
    --down[SuitOf(x)];
    return !SafeUpOn(down, x);
}

// A column's top card going up without turning a card changes where it lies and what its
// foundation takes next; it is worth making when that can be used at once: the next card of
// its suit is face up or in the talon, a card goes up by itself after it (SafeUp), the card it
// uncovers can go up or take its twin, or its column is left empty for a waiting king. Moving the
// uncovered card on is no reason: that move could carry the card along and it go up later.
bool State::UpUsable(const std::uint8_t* loc, const bool (*receives)[2], int col) const {
    const Column& a = cols_[col];
    const Card x = a.c[a.n - 1];
    // The next card counts wherever it lies face up: a split that uncovers it may itself be waiting
    // for this card to go up first.
    if (RankOf(x) < 13 && (loc[x + 1] == kInTalon || loc[x + 1] < kTableaux)) return true;
    std::uint8_t after[4] = {found_[0], found_[1], found_[2], found_[3]};
    ++after[SuitOf(x)];
    for (int s = 0; s < 4; ++s) {
        if (after[s] == 13) continue;
        const Card c = MakeCard(s, after[s] + 1);
        if (!SafeUpOn(after, c)) continue;
        if (draw_ == 1 && loc[c] == kInTalon) return true;
        if (loc[c] < kTableaux && loc[c] != col) {
            const Column& b = cols_[loc[c]];
            if (b.c[b.n - 1] == c) return true;
        }
    }
    if (a.n == 1) return KingWaiting(loc, col);
    const Card under = a.c[a.n - 2];
    if (found_[SuitOf(under)] == RankOf(under) - 1) return true;
    return TwinCanFollow(loc, receives, x, col);
}

// Move generation. With pruning on, moves that change nothing but where cards lie are made only
// when the change can be used next: emptying a column (a king must be able to move in),
// splitting a run (see SplitUsable), putting up a column's top card without turning a card (see
// UpUsable) and, in draw one, a talon card laid on a column (a chain of talon cards on it must
// be able to end with a card from a column or a foundation) or put up (the next card of its
// suit must be face up or in the talon). Such a move commutes with every move made before its
// first use, and what the use needs is either never postponed or allowed first by its own rule,
// so making the move just before its use loses no win. Moves that turn a card and cards taken
// down from a foundation are never postponed: two take-downs can each be the other's only use
// (two kings taken down to dig out a low card), so no rule of this kind is safe for them.
void State::Generate(std::vector<Move>& out, std::vector<std::uint8_t>& taps,
                     std::uint64_t visits) {
    const std::size_t first = out.size();
    int emptyCol = -1;
    int topCard[kTableaux];
    for (int col = 0; col < kTableaux; ++col) {
        const Column& a = cols_[col];
        topCard[col] = a.n ? a.c[a.n - 1] : -1;
        if (!a.n && emptyCol < 0) emptyCol = col;
    }
    Reach reach[kMaxTalon];
    const int rn = Reachable(reach);
    std::uint8_t loc[kCards];
    if (prune_) Locate(loc, reach, rn);

    // accept[card]: the columns whose top card would take `card`.
    std::uint8_t accept[kCards];
    std::memset(accept, 0, sizeof accept);
    for (int col = 0; col < kTableaux; ++col) {
        int t = topCard[col];
        if (t < 0 || RankOf(t) == 1) continue;
        for (int s = IsRed(t) ? 0 : 1; s < 4; s += 2)
            accept[MakeCard(s, RankOf(t) - 1)] |= static_cast<std::uint8_t>(1 << col);
    }
    auto holders = [&](int card, int except, auto&& emit) {
        if (RankOf(card) == 13) {
            if (emptyCol >= 0 && emptyCol != except) emit(emptyCol);
            return;
        }
        unsigned bits = accept[card];
        if (except >= 0) bits &= ~(1u << except);
        for (; bits; bits &= bits - 1) emit(__builtin_ctz(bits));
    };
    // receives[r][red]: could a card of rank r and that colour, once on a column, take a card
    // worth laying on it? A card from a column or a foundation always is; in draw one a talon card
    // is only worth laying if it in turn can take such a card, since laying it changes nothing
    // else (in draw three it also regroups the talon, so any reachable talon card counts).
    bool receives[14][2] = {};
    if (prune_) {
        for (int r = 2; r <= 13; ++r)
            for (int red = 0; red < 2; ++red) {
                bool ok = false;
                for (int s = red ? 0 : 1; s < 4 && !ok; s += 2) {
                    Card z = MakeCard(s, r - 1);
                    ok = loc[z] < kTableaux || loc[z] == kOnFoundation ||
                         (loc[z] == kInTalon &&
                          (draw_ == 3 || limited_ || receives[r - 1][red ? 0 : 1]));
                }
                receives[r][red] = ok;
            }
    }
    // In draw one a talon card laid on a column serves only the card laid on it next, so that move
    // must be worth making by itself: a card from a foundation, a talon card that can in turn take
    // one, or a column card whose move turns a card, empties its column for a waiting king, or is a
    // usable split.
    auto worthLaying = [&](int card) {
        int rank = RankOf(card);
        if (rank == 1) return false;
        for (int s = IsRed(card) ? 0 : 1; s < 4; s += 2) {
            Card z = MakeCard(s, rank - 1);
            if (loc[z] == kOnFoundation) return true;
            if (loc[z] == kInTalon && receives[rank - 1][IsRed(z) ? 1 : 0]) return true;
            if (loc[z] >= kTableaux) continue;
            const Column& a = cols_[loc[z]];
            int k = a.down;
            while (a.c[k] != z) ++k;
            if (k == a.down && a.down > 0) return true;
            if (k == 0) {
                if (KingWaiting(loc, loc[z])) return true;
                continue;
            }
            if (UpAsEither(loc[z], k - 1)) return true;
            if (SplitUsable(loc, receives, loc[z], k)) return true;
        }
        return false;
    };
    auto push = [&](Move m, int tapCount) {
        out.push_back(m);
        taps.push_back(static_cast<std::uint8_t>(tapCount));
    };

    for (int col = 0; col < kTableaux; ++col) {
        const Column& a = cols_[col];
        if (!a.n) continue;
        Card top = a.c[a.n - 1];
        if (found_[SuitOf(top)] == RankOf(top) - 1) {
            bool flips = a.n - 1 == a.down && a.down;
            if (flips || !prune_ || merged_ || UpUsable(loc, receives, col))
                push({kTabFound, static_cast<std::uint8_t>(col), 0, 0,
                      static_cast<std::int16_t>(flips ? 1000 + a.down : 900)},
                     0);
        }
        for (int i = a.down; i < a.n; ++i) {
            Card x = a.c[i];
            std::int16_t s;
            if (i == a.down && a.down > 0) {
                s = static_cast<std::int16_t>(800 + a.down * 4);
                holders(x, col, [&](int to) {
                    push({kTabTab, static_cast<std::uint8_t>(col), static_cast<std::uint8_t>(i),
                          static_cast<std::uint8_t>(to), s},
                         0);
                });
                continue;
            }
            if (i == 0) {
                if (RankOf(x) == 13) continue;  // a king already at the bottom gains nothing
                if ((prune_ || restricted_) && !KingWaiting(loc, col)) continue;
                s = 400;
                holders(x, col, [&](int to) {
                    push({kTabTab, static_cast<std::uint8_t>(col), 0, static_cast<std::uint8_t>(to),
                          s},
                         0);
                });
                continue;
            }
            const bool underUp = UpAsEither(col, i - 1);
            s = underUp ? 700 : 100;
            if (restricted_ && !underUp) continue;
            holders(x, col, [&](int to) {
                if (prune_ && !underUp && !SplitUsable(loc, receives, col, i)) return;
                push({kTabTab, static_cast<std::uint8_t>(col), static_cast<std::uint8_t>(i),
                      static_cast<std::uint8_t>(to), s},
                     0);
            });
        }
    }
    // With twins merged, a loose top card may go up as its twin, when the twin lies loose too.
    // Such moves come last: a win found without them is a line of the deal itself (see RealLine
    // in coarser.cpp).
    for (int col = 0; col < kTableaux && merged_; ++col) {
        const Column& a = cols_[col];
        if (!a.n || !Loose(col, a.n - 1)) continue;
        const Card twin = TwinOf(a.c[a.n - 1]);
        if (found_[SuitOf(twin)] != RankOf(twin) - 1) continue;
        const int at = LooseTwin(a.c[a.n - 1]);
        if (at >= 0)
            push({kSwapUp, static_cast<std::uint8_t>(col), static_cast<std::uint8_t>(at % 64),
                  static_cast<std::uint8_t>(at / 64), 10},
                 0);
    }
    for (int k = 0; k < rn; ++k) {
        Card x = talon_[reach[k].index];
        int t = reach[k].taps;
        if (found_[SuitOf(x)] == RankOf(x) - 1 &&
            (!prune_ || draw_ == 3 || limited_ || NeededUp(loc, x)))
            push({kTalonFound, 0, reach[k].index, 0, static_cast<std::int16_t>(850 - t)}, t);
        const bool placeable = RankOf(x) == 13 ? emptyCol >= 0 : accept[x] != 0;
        if (!placeable || (prune_ && draw_ == 1 && !limited_ && !worthLaying(x))) continue;
        holders(x, -1, [&](int to) {
            push({kTalonTab, 0, reach[k].index, static_cast<std::uint8_t>(to),
                  static_cast<std::int16_t>((RankOf(x) == 13 ? 500 : 600) - t)},
                 t);
        });
    }
    // Aces and twos are never taken down (they hold nothing worth holding), nor a card that SafeUp
    // would put straight back. Other take-downs are never postponed: two of them can each be the
    // other's only use (two kings taken down to empty columns so that one takes the other's
    // queen), so no rule of the kind the other moves follow is safe for them.
    for (int suit = 0; suit < 4 && !restricted_; ++suit) {
        if (found_[suit] == 0) continue;
        const Card x = MakeCard(suit, found_[suit]);
        if (!TakeDownAllowed(x)) continue;
        holders(x, -1, [&](int to) {
            push({kFoundTab, static_cast<std::uint8_t>(suit), 0, static_cast<std::uint8_t>(to), 50},
                 0);
        });
    }
    if (seed_) {
        // A restart's own order: each score moves by up to 250, differently at every state.
        std::uint64_t salt = Mix(seed_ * 0x9e3779b97f4a7c15ULL + visits);
        for (std::size_t i = first; i < out.size(); ++i) {
            const Move& m = out[i];
            std::uint64_t h =
                Mix(salt ^ (m.kind | m.from << 8 | m.index << 16 | std::uint64_t(m.to) << 24));
            out[i].score = static_cast<std::int16_t>(out[i].score + static_cast<int>(h % 250));
        }
    }
    // Highest score first; insertion sort keeps equal scores in generation order.
    for (std::size_t i = first + 1; i < out.size(); ++i) {
        Move m = out[i];
        std::uint8_t t = taps[i];
        std::size_t j = i;
        while (j > first && out[j - 1].score < m.score) {
            out[j] = out[j - 1];
            taps[j] = taps[j - 1];
            --j;
        }
        out[j] = m;
        taps[j] = t;
    }
}

}  // namespace solver::detail
