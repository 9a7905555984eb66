#pragma once
// The state every search of the solver mutates: the columns, the talon (the stock and waste as
// one sequence with a draw pointer) and the foundations, changed by Make and taken back by Unmake,
// never copied on the search path, with the cached hash words of its key. Small functions the
// search calls at every step are defined here so that they inline; move generation (moves.cpp)
// and the proofs that a state is lost (proofs.cpp) are declared here and defined beside it.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "solver/position.h"

namespace solver::detail {

// Rank, suit and colour by table: the search asks for them millions of times a second.
struct CardTables {
    std::uint8_t rank[kCards], suit[kCards], red[kCards];
    constexpr CardTables() : rank{}, suit{}, red{} {
        for (int c = 0; c < kCards; ++c) {
            rank[c] = static_cast<std::uint8_t>(solver::RankOf(c));
            suit[c] = static_cast<std::uint8_t>(solver::SuitOf(c));
            red[c] = solver::IsRed(c) ? 1 : 0;
        }
    }
};
constexpr CardTables kTables;
inline int RankOf(int card) { return kTables.rank[card]; }
inline int SuitOf(int card) { return kTables.suit[card]; }
inline bool IsRed(int card) { return kTables.red[card] != 0; }

// Up to 31 face-down cards (a handed-in position may have many) and a run.
constexpr int kMaxColumn = 48;
constexpr int kMaxTalon = kCards;

struct Column {
    std::uint8_t n = 0;     // cards in the column
    std::uint8_t down = 0;  // face-down cards at its bottom; below n unless the column is empty
    Card c[kMaxColumn];
};

// kSwapUp (only with twins merged, see MergeTwins): the column's top card changes places with its
// twin, which lies elsewhere on the columns (`to`, `index`), and goes up.
enum Kind : std::uint8_t { kTabFound, kTabTab, kTalonTab, kTalonFound, kFoundTab, kSwapUp };

struct Move {
    Kind kind;
    std::uint8_t from;   // column, or suit for kFoundTab
    std::uint8_t index;  // first moved card of a column, or talon index
    std::uint8_t to;     // column (foundations are implied by the suit)
    std::int16_t score;  // ordering: higher first
};

struct Undo {
    Move m;
    Card card;  // the (first) card moved
    std::uint8_t count;
    std::uint8_t flipped;
    std::uint8_t oldPointer;
    std::uint8_t oldPasses = 0;
};

struct Key {
    std::uint64_t lo, hi;
};

inline std::uint64_t Mix(std::uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return x;
}

struct Reach {
    std::uint8_t index;  // talon index of the card made playable
    std::uint8_t taps;   // stock taps (draws and recycles) to get there
};

class State {
public:
    // The state of `position`. `prune` postpones moves that free nothing yet (see Generate);
    // `restricted` leaves out run splits that free nothing and cards taken back from the
    // foundations; `seed` != 0 perturbs the move order.
    State(const Position& position, bool prune, bool restricted, std::uint64_t seed);

    // Makes this state, before it is searched, one of the coarser game with twins merged (see
    // coarser.cpp).
    void MergeTwins();

    // Makes this state, before it is searched, one of the game in which the waste is turned over
    // at most `recycles` times more: talon moves that would need another recycle are not made,
    // and the draw pointer and the recycles so far become part of the state. Its wins are wins
    // of the real game with few passes through the stock, so few taps; it proves nothing lost.
    // The end of a won game (Finish) may still recycle.
    void LimitRecycles(int recycles);

    // See Deadlocked and Stranded: proofs that the position is lost, found without searching.
    bool ProvedLost() const { return Deadlocked() || Stranded(); }

    // The moves made from the start, oldest first.
    std::vector<Undo>& path() { return path_; }

    // Cost of a line in moves written out: each internal move plus the stock taps it needs.
    static int PathCost(const std::vector<Undo>& path) {
        int cost = 0;
        for (const Undo& u : path)
            cost += 1 + u.m.score;  // the undo copy keeps the taps in `score`
        return cost;
    }

protected:
    // ---- make / undo -------------------------------------------------------------------------

    bool FlipIfNeeded(Column& a) {
        if (a.n > 0 && a.down == a.n) {
            --a.down;
            return true;
        }
        return false;
    }

    Card TakeTalon(int j) {
        Card c = talon_[j];
        std::memmove(talon_ + j, talon_ + j + 1, tn_ - j - 1);
        --tn_;
        tp_ = static_cast<std::uint8_t>(j);
        talonMask_ &= ~(1ULL << c);
        return c;
    }
    void PutTalon(int j, Card c) {
        std::memmove(talon_ + j + 1, talon_ + j, tn_ - j);
        talon_[j] = c;
        ++tn_;
        talonMask_ |= 1ULL << c;
    }

    // Recomputes the cached hash words of a column after it changed.
    void Touch(int col) {
        std::uint64_t k = ColumnKey(col);
        colA_[col] = Mix(k ^ 0x243f6a8885a308d3ULL);
        colB_[col] = Mix((k + 0x13198a2e03707344ULL) * 0xff51afd7ed558ccdULL);
    }

    // The hash words of the columns a move changes are kept so that taking the move back
    // restores them instead of computing them again.
    void Keep(int col) {
        saved_.push_back(colA_[col]);
        saved_.push_back(colB_[col]);
    }
    void Restore(int col) {
        colB_[col] = saved_.back();
        saved_.pop_back();
        colA_[col] = saved_.back();
        saved_.pop_back();
    }

    // `taps` is the number of stock taps the move needs first (talon moves only).
    void Make(const Move& m, int taps) {
        Undo u{m, 0, 1, 0, tp_, passes_};
        u.m.score = static_cast<std::int16_t>(taps);
        if (limited_ && (m.kind == kTalonTab || m.kind == kTalonFound))
            passes_ = static_cast<std::uint8_t>(passes_ + RecyclesTo(m.index, taps));
        switch (m.kind) {
            case kSwapUp:
            case kTabFound: {
                if (m.kind == kSwapUp) {  // the twin changes places with the top first
                    std::swap(cols_[m.from].c[cols_[m.from].n - 1], cols_[m.to].c[m.index]);
                    Keep(m.to);
                    Touch(m.to);
                }
                Column& a = cols_[m.from];
                u.card = a.c[--a.n];
                ++found_[SuitOf(u.card)];
                u.flipped = FlipIfNeeded(a);
                Keep(m.from);
                Touch(m.from);
                break;
            }
            case kTabTab: {
                Column& a = cols_[m.from];
                Column& b = cols_[m.to];
                int count = a.n - m.index;
                u.card = a.c[m.index];
                u.count = static_cast<std::uint8_t>(count);
                std::memcpy(b.c + b.n, a.c + m.index, count);
                b.n += count;
                a.n = m.index;
                u.flipped = FlipIfNeeded(a);
                Keep(m.from);
                Keep(m.to);
                Touch(m.from);
                Touch(m.to);
                break;
            }
            case kTalonTab: {
                u.card = TakeTalon(m.index);
                Column& b = cols_[m.to];
                b.c[b.n++] = u.card;
                Keep(m.to);
                Touch(m.to);
                break;
            }
            case kTalonFound:
                u.card = TakeTalon(m.index);
                ++found_[SuitOf(u.card)];
                break;
            case kFoundTab: {
                u.card = MakeCard(m.from, found_[m.from]);
                --found_[m.from];
                Column& b = cols_[m.to];
                b.c[b.n++] = u.card;
                Keep(m.to);
                Touch(m.to);
                break;
            }
        }
        g_ += 1 + taps;
        path_.push_back(u);
    }

    void Unmake() {
        Undo u = path_.back();
        path_.pop_back();
        g_ -= 1 + u.m.score;
        const Move& m = u.m;
        switch (m.kind) {
            case kSwapUp:
            case kTabFound: {
                Column& a = cols_[m.from];
                if (u.flipped) ++a.down;
                a.c[a.n++] = u.card;
                --found_[SuitOf(u.card)];
                Restore(m.from);
                if (m.kind == kSwapUp) {
                    std::swap(a.c[a.n - 1], cols_[m.to].c[m.index]);
                    Restore(m.to);
                }
                break;
            }
            case kTabTab: {
                Column& a = cols_[m.from];
                Column& b = cols_[m.to];
                if (u.flipped) ++a.down;
                b.n -= u.count;
                std::memcpy(a.c + a.n, b.c + b.n, u.count);
                a.n += u.count;
                Restore(m.to);
                Restore(m.from);
                break;
            }
            case kTalonTab:
                --cols_[m.to].n;
                Restore(m.to);
                PutTalon(m.index, u.card);
                break;
            case kTalonFound:
                --found_[SuitOf(u.card)];
                PutTalon(m.index, u.card);
                break;
            case kFoundTab:
                --cols_[m.to].n;
                Restore(m.to);
                ++found_[m.from];
                break;
        }
        tp_ = u.oldPointer;
        passes_ = u.oldPasses;
    }

    // ---- the talon ---------------------------------------------------------------------------

    // Every talon card that stock taps can make playable, with the fewest taps to reach it (with
    // recycles limited, without a recycle past the limit).
    int Reachable(Reach* out) const {
        return ReachableWithin(out, limited_ ? limit_ - passes_ : kAnyRecycles);
    }
    static constexpr int kAnyRecycles = 1 << 20;
    int ReachableWithin(Reach* out, int recycles) const {
        int n = 0;
        if (tn_ == 0) return 0;
        if (draw_ == 1) {
            for (int j = recycles <= 0 ? std::max(0, tp_ - 1) : 0; j < tn_; ++j) {
                const int taps = TapsTo(j);
                out[n++] = {static_cast<std::uint8_t>(j), static_cast<std::uint8_t>(taps)};
            }
            return n;
        }
        bool seen[kMaxTalon + 1] = {};
        int p = tp_, taps = 0, wraps = 0;
        // Two trips round the talon visit every pointer value the taps can reach.
        for (int guard = 0; guard < 2 * (tn_ / 3 + 2); ++guard) {
            if (p > 0 && !seen[p]) {
                seen[p] = true;
                out[n++] = {static_cast<std::uint8_t>(p - 1), static_cast<std::uint8_t>(taps)};
            }
            if (p == tn_ && wraps++ >= recycles) break;
            p = p == tn_ ? 0 : std::min(p + 3, static_cast<int>(tn_));
            ++taps;
        }
        return n;
    }

    // The recycles among the `taps` stock taps that make talon card `j` playable.
    int RecyclesTo(int j, int taps) const {
        if (draw_ == 1) return j + 1 < tp_ ? 1 : 0;
        int p = tp_, wraps = 0;
        for (int t = 0; t < taps; ++t) {
            if (p == tn_) {
                p = 0;
                ++wraps;
            } else {
                p = std::min(p + 3, static_cast<int>(tn_));
            }
        }
        return wraps;
    }

    // ---- forced moves ------------------------------------------------------------------------

    // A card may go up without branching when no winning line can need it on the table. An ace
    // holds nothing and can always go up, so it never has to be on the table; a two holds only an
    // ace, so neither does a two. A higher card is needed on the table only to hold one of the two
    // cards of the other colour and the next lower rank; when both are on their foundations they
    // could come down only to hold the cards of its own colour two ranks below it, and those are on
    // their foundations too (its own suit's is, and the rule asks it of the other suit's unless
    // that card is an ace, which never needs a holder). So every card that could ever be laid on it
    // is up for good and a winning line that keeps the card on the table stays winning with it on
    // the foundation. From the stock this holds only in draw one, where removing a card leaves
    // every other card reachable; in draw three it would shift the groups of three.
    bool SafeUp(int card) const { return SafeUpOn(found_, card); }
    static bool SafeUpOn(const std::uint8_t* found, int card) {
        const int suit = SuitOf(card), rank = RankOf(card);
        if (found[suit] != rank - 1) return false;
        if (rank <= 2) return true;
        const int other = suit ^ 2;                  // same colour, other suit
        const int opp1 = suit ^ 1, opp2 = suit ^ 3;  // the two suits of the other colour
        return found[opp1] >= rank - 1 && found[opp2] >= rank - 1 &&
               (rank == 3 || found[other] >= rank - 2);
    }

    // Stock taps that make talon card `j` playable in draw one.
    int TapsTo(int j) const { return j + 1 >= tp_ ? j + 1 - tp_ : (tn_ - tp_) + 1 + (j + 1); }

    // Puts up every card that SafeUp allows, looking only at the next card of each suit.
    int ApplyAutos() {
        int made = 0;
        for (bool again = true; again;) {
            again = false;
            for (int suit = 0; suit < 4; ++suit) {
                if (found_[suit] == 13) continue;
                const Card card = MakeCard(suit, found_[suit] + 1);
                if (!SafeUp(card)) continue;
                if (draw_ == 1 && (talonMask_ >> card & 1)) {
                    int j = 0;
                    while (talon_[j] != card) ++j;
                    // With recycles limited, drawing past cards may put them out of reach.
                    if (limited_ && j + 1 != tp_) continue;
                    Make({kTalonFound, 0, static_cast<std::uint8_t>(j), 0, 0}, TapsTo(j));
                    ++made;
                    again = true;
                    continue;
                }
                for (int col = 0; col < kTableaux; ++col) {
                    const Column& a = cols_[col];
                    if (a.n > 0 && a.c[a.n - 1] == card) {
                        // With twins merged, a place either twin may hold is left alone: which of them goes
                        // up from it, and when, is the choice that makes the place count twice.
                        if (merged_ && Loose(col, a.n - 1) && TwinLoose(card)) break;
                        Make({kTabFound, static_cast<std::uint8_t>(col), 0, 0, 0}, 0);
                        ++made;
                        again = true;
                        break;
                    }
                }
            }
        }
        return made;
    }

    // With twins merged: is the card at index `i` of column `col` one that may be either twin (a
    // face-up card not holding down face-down cards)?
    bool Loose(int col, int i) const { return i > cols_[col].down || cols_[col].down == 0; }
    // Where the twin of `card` lies loose on the columns (column * 64 + index), or -1.
    int LooseTwin(Card card) const {
        const Card tw = TwinOf(card);
        for (int col = 0; col < kTableaux; ++col) {
            const Column& b = cols_[col];
            for (int i = b.down; i < b.n; ++i)
                if (b.c[i] == tw) return Loose(col, i) ? col * 64 + i : -1;
        }
        return -1;
    }
    bool TwinLoose(Card card) const { return LooseTwin(card) >= 0; }
    // Can the card at index `i` of column `col` go up once it is the top: its foundation is waiting
    // for it or, with twins merged, for its loose twin (kSwapUp)?
    bool UpAsEither(int col, int i) const {
        const Card c = cols_[col].c[i];
        if (found_[SuitOf(c)] == RankOf(c) - 1) return true;
        return merged_ && found_[SuitOf(TwinOf(c))] == RankOf(c) - 1 && Loose(col, i) &&
               TwinLoose(c);
    }

    void UnmakeMany(int count) {
        while (count-- > 0) Unmake();
    }

    // With no face-down card left (and in draw three an empty talon) the game is won: the lowest
    // card off the foundations is always a column top (each column is one descending run) or, in
    // draw one, reachable in the talon, and its foundation is waiting for it.
    bool TriviallyWon() const {
        for (const Column& c : cols_)
            if (c.down) return false;
        return tn_ == 0 || draw_ == 1;
    }

    // Puts up the remaining cards of a won state (see TriviallyWon).
    void Finish();

    // The four foundation heights in one word.
    std::uint64_t FoundationWord() const {
        return found_[0] | found_[1] << 4 | found_[2] << 8 | found_[3] << 12;
    }

    int CardsLeft() const { return kCards - found_[0] - found_[1] - found_[2] - found_[3]; }

    // The fewest stock taps any line from here still needs: every talon card leaves the talon only
    // as the playable waste card, so every stock card must be drawn, one a tap in draw one and up
    // to three in draw three. (Waste cards below the playable one may come free without a tap, as
    // those above them leave.)
    int TapsLeft() const { return (tn_ - tp_ + draw_ - 1) / draw_; }

    // ---- proofs that a state is lost (proofs.cpp) ---------------------------------------------

    bool Deadlocked() const;
    bool Stranded() const;

    // ---- move generation (moves.cpp) ----------------------------------------------------------

    // Appends the moves of this state to `out`, best first, with the stock taps each needs in
    // `taps`. `visits` (the states visited so far) varies a perturbed move order from state to
    // state.
    void Generate(std::vector<Move>& out, std::vector<std::uint8_t>& taps, std::uint64_t visits);

    // Where each card can be picked up from right now: a column (0..6) for face-up column cards,
    // kInTalon for talon cards that taps can reach, kOnFoundation for foundation tops.
    static constexpr std::uint8_t kInTalon = 7, kOnFoundation = 8, kNowhere = 9;
    void Locate(std::uint8_t* loc, const Reach* reach, int rn) const;
    static bool NeededUp(const std::uint8_t* loc, int card);
    bool SplitUsable(const std::uint8_t* loc, const bool (*receives)[2], int col, int i) const;
    bool TwinCanFollow(const std::uint8_t* loc, const bool (*receives)[2], Card x, int col) const;
    bool KingWaiting(const std::uint8_t* loc, int except) const;
    bool TakeDownAllowed(Card x) const;
    bool UpUsable(const std::uint8_t* loc, const bool (*receives)[2], int col) const;

    // ---- state keys --------------------------------------------------------------------------

    // A column is fully described by its face-down count (its face-down cards are always a prefix of
    // the ones it started with, so the column number names them) and its face-up run, which is its
    // base card, its length and, for each card above the base, which suit of its colour it is.
    // Bits: 0-5 base card, 6-9 run length, 10-21 suit choices, 22-26 face-down count, 27-29 the
    // column number (only when it has face-down cards). An empty column is 0.
    std::uint32_t ColumnKey(int col) const {
        const Column& a = cols_[col];
        if (a.n == 0) return 0;
        // With twins merged, loose cards count by rank and colour only: the suit choices are left out
        // and a bare column's bottom card is named by the lower id of the pair.
        std::uint32_t bits = 0;
        if (!merged_)
            for (int i = a.down + 1; i < a.n; ++i)
                bits = (bits << 1) | static_cast<std::uint32_t>(SuitOf(a.c[i]) >> 1);
        const Card base = merged_ && a.down == 0 ? std::min(a.c[0], TwinOf(a.c[0])) : a.c[a.down];
        std::uint32_t k = base | static_cast<std::uint32_t>(a.n - a.down) << 6 | bits << 10 |
                          static_cast<std::uint32_t>(a.down) << 22;
        if (a.down) k |= static_cast<std::uint32_t>(col) << 27;
        return k;
    }

    // The columns enter as a sum of their cached hash words, which does not depend on their order.
    // The draw-three talon pointer counts only when it is off the groups of three of a fresh pass
    // (a pointer on them, or past the last card, is one recycle away from the fresh pass).
    int PointerClass() const { return draw_ == 3 && tp_ % 3 != 0 && tp_ != tn_ ? tp_ : 0; }

    Key StateKey() const { return KeyWithPointer(PointerClass()); }
    Key KeyWithPointer(int pointerClass) const {
        std::uint64_t a = 0, b = 0;
        for (int col = 0; col < kTableaux; ++col) a += colA_[col], b += colB_[col];
        std::uint64_t extra = talonMask_ ^ (std::uint64_t(pointerClass) << 56);
        // With recycles limited the pointer and the recycles made tell what is still in reach.
        if (limited_) extra ^= Mix(0x5851f42d4c957f2dULL + passes_ * 64u + tp_);
        // The foundations follow from where the other cards lie, except with twins merged.
        if (merged_) extra ^= Mix(0x452821e638d01377ULL + FoundationWord());
        a = Mix(a ^ Mix(extra + 0x9e3779b97f4a7c15ULL));
        b = Mix(b + extra * 0xc2b2ae3d27d4eb4fULL);
        return {a, b};
    }

    // ---- whole-state copies (for the beam search, beam.cpp) -----------------------------------

    struct Snap {
        Column cols[kTableaux];
        Card talon[kMaxTalon];
        std::uint8_t tn, tp, found[4], passes;
        std::uint64_t talonMask, colA[kTableaux], colB[kTableaux];
    };
    void Save(Snap& s) const;
    void Load(const Snap& s);

    int draw_ = 1;
    bool prune_ = true;        // postpone moves that free nothing yet (see Generate)
    bool restricted_ = false;  // the smaller move set of restarts (see the constructor)
    std::uint64_t seed_ = 0;   // perturbs the move order when not 0
    bool merged_ = false;      // see MergeTwins
    bool limited_ = false;     // see LimitRecycles
    int limit_ = 0;
    std::uint8_t passes_ = 0;  // recycles made since the start (kept only when limited)
    Column cols_[kTableaux];
    Card talon_[kMaxTalon];
    std::uint8_t tn_ = 0, tp_ = 0;
    std::uint64_t talonMask_ = 0;
    std::uint64_t colA_[kTableaux] = {}, colB_[kTableaux] = {};
    std::uint8_t found_[4] = {0, 0, 0, 0};
    std::vector<Undo> path_;
    std::vector<std::uint64_t> saved_;  // see Keep
    int g_ = 0;                         // cost of path_ (see PathCost)
};

}  // namespace solver::detail
