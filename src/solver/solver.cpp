#include "solver/solver.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include <sys/mman.h>

#include "solver/polish.h"
#include "solver/rules.h"
#include "solver/thread_clock.h"

namespace solver {

const char* OutcomeName(Outcome outcome) {
    switch (outcome) {
        case Outcome::kSolved: return "solved";
        case Outcome::kImpossible: return "impossible";
        case Outcome::kUndecided: return "undecided";
        case Outcome::kInvalid: return "invalid";
    }
    return "invalid";
}

namespace {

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

constexpr int kMaxColumn =
    48;  // up to 31 face-down cards (a handed-in position may have many) and a run
constexpr int kMaxTalon = kCards;

struct Column {
    std::uint8_t n = 0;  // cards in the column
    std::uint8_t down =
        0;  // face-down cards at its bottom; always below n unless the column is empty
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

// Open-addressing set of state keys (112 bits of a 128-bit hash) with a small value each (the
// path cost at which a state was last expanded), 16 bytes a slot. Grows by doubling up to a
// fixed number of keys.
class VisitedSet {
public:
    explicit VisitedSet(std::uint64_t limit) : limit_(limit) { Resize(1 << 12); }

    // Returns false when the set is full (the budget in states is spent). `inserted` tells
    // whether the key is new; `oldValue` is the value stored before (lowered to `newValue` when
    // that is smaller).
    bool Insert(Key k, std::uint16_t newValue, bool& inserted, std::uint16_t& oldValue) {
        k.lo |= 1;  // 0 marks an empty slot
        const std::uint64_t tag = k.hi & ~0xffffULL;
        if (size_ >= limit_) return false;
        if ((size_ + 1) * 2 > slots_.size()) Resize(slots_.size() * 2);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = (k.lo >> 1) & mask;; i = (i + 1) & mask) {
            Slot& s = slots_[i];
            if (s.lo == 0) {
                s.lo = k.lo;
                s.hi = tag | newValue;
                ++size_;
                inserted = true;
                oldValue = newValue;
                return true;
            }
            if (s.lo == k.lo && (s.hi & ~0xffffULL) == tag) {
                inserted = false;
                oldValue = static_cast<std::uint16_t>(s.hi & 0xffff);
                if (newValue < oldValue) s.hi = tag | newValue;
                return true;
            }
        }
    }
    std::uint64_t size() const { return size_; }

    bool Contains(Key k) const {
        k.lo |= 1;
        const std::uint64_t tag = k.hi & ~0xffffULL;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = (k.lo >> 1) & mask;; i = (i + 1) & mask) {
            const Slot& s = slots_[i];
            if (s.lo == 0) return false;
            if (s.lo == k.lo && (s.hi & ~0xffffULL) == tag) return true;
        }
    }

private:
    struct Slot {
        std::uint64_t lo = 0, hi = 0;
    };
    // The table is probed at random, so once it outgrows the caches nearly every probe is a cache
    // and a TLB miss; large pages (where the system offers them) remove most of the latter.
    struct Table {
        Slot* slots = nullptr;
        std::size_t count = 0, bytes = 0;
        Table() = default;
        explicit Table(std::size_t n) : count(n), bytes(n * sizeof(Slot)) {
            void* p =
                mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED) throw std::bad_alloc();
            if (bytes >= (2u << 20)) madvise(p, bytes, MADV_HUGEPAGE);
            slots =
                static_cast<Slot*>(p);  // fresh anonymous memory reads as zeros: every slot empty
        }
        Table(Table&& o) noexcept { *this = std::move(o); }
        Table& operator=(Table&& o) noexcept {
            std::swap(slots, o.slots);
            std::swap(count, o.count);
            std::swap(bytes, o.bytes);
            return *this;
        }
        ~Table() {
            if (slots) munmap(slots, bytes);
        }
        std::size_t size() const { return count; }
        Slot& operator[](std::size_t i) { return slots[i]; }
        const Slot& operator[](std::size_t i) const { return slots[i]; }
    };
    void Resize(std::size_t n) {
        Table old = std::move(slots_);
        slots_ = Table(n);
        const std::size_t mask = n - 1;
        for (std::size_t j = 0; j < old.size(); ++j) {
            const Slot& s = old[j];
            if (s.lo == 0) continue;
            std::size_t i = (s.lo >> 1) & mask;
            while (slots_[i].lo != 0) i = (i + 1) & mask;
            slots_[i] = s;
        }
    }
    Table slots_;
    std::uint64_t size_ = 0;
    std::uint64_t limit_;
};

struct Reach {
    std::uint8_t index;  // talon index of the card made playable
    std::uint8_t taps;   // stock taps (draws and recycles) to get there
};

enum class Stop { kNone, kFound, kBudget };

class Search {
public:
    // A search of `position`. `seed` != 0 perturbs the move order (for restarts); `restricted`
    // leaves out run splits that free nothing and cards taken back from the foundations, which
    // makes a smaller space that still holds most wins (such a search can find wins, never prove
    // a deal impossible).
    Search(const Position& position, const Budget& budget, double deadline, std::uint64_t seed = 0,
           bool restricted = false)
        : budget_(budget),
          visited_(budget.maxStates),
          deadline_(deadline),
          seed_(seed),
          restricted_(restricted) {
        draw_ = position.draw;
        prune_ = budget.prune;
        proofs_ = budget.prune;
        for (int col = 0; col < kTableaux; ++col) {
            Column& c = cols_[col];
            for (const PlacedCard& pc : position.stacks[col]) {
                c.c[c.n++] = pc.id;
                if (!pc.up) c.down = c.n;
            }
            if (c.n > 0 && c.down == c.n) --c.down;  // an uncovered top turns up by itself
        }
        std::vector<Card> waste = WasteCards(position);
        for (Card c : waste) talon_[tn_++] = c;
        const auto& stock = position.stacks[kStock];
        for (auto it = stock.rbegin(); it != stock.rend(); ++it) talon_[tn_++] = it->id;
        tp_ = static_cast<std::uint8_t>(waste.size());
        for (int i = 0; i < tn_; ++i) talonMask_ |= 1ULL << talon_[i];
        for (int f = kFirstFoundation; f < kFirstFoundation + kFoundations; ++f)
            if (!position.stacks[f].empty())
                found_[SuitOf(position.stacks[f][0].id)] =
                    static_cast<std::uint8_t>(position.stacks[f].size());
        for (int col = 0; col < kTableaux; ++col) Touch(col);
    }

    // Runs or resumes the depth-first search for up to `limit` more states. kFound leaves path_
    // holding the winning line; kNone means the reachable space is exhausted; kBudget means the
    // slice, the clock or the visited set ran out (TimeUp / Full tell which).
    Stop Run(std::uint64_t limit) { return Dfs(false, limit); }
    // See Deadlocked and Stranded below: proofs that the position is lost, found without searching.
    bool ProvedLost() const { return Deadlocked() || Stranded(); }

    // Branch and bound over path cost (moves written out, taps included) from the start position,
    // keeping in `bestPath` the best line cheaper than `bestCost`. Returns kFound if it improved.
    Stop Shorten(int bestCost, std::vector<Undo>& bestPath, std::uint64_t limit) {
        bound_ = bestCost;
        bestPath_ = &bestPath;
        improved_ = false;
        Stop s = Dfs(true, limit);
        return improved_ ? Stop::kFound : s;
    }

    // Turns this search, before it runs, into one of a coarser game: the same deal, except that a
    // face-up column card that is not holding down face-down cards may be either itself or its twin
    // (the card of the same rank and colour) when its twin lies so too. Columns and moves are the
    // same; only which suit goes up from such a place is chosen when it goes up (kSwapUp). Every line
    // of the real game is a line of this one, so when this search finds no win the deal is lost.
    // States differing only by where the twins lie are one state here, which makes the space of many
    // lost deals far smaller. The fixed-point proof runs on the coarser state (see Stranded), and the
    // draw-three pointer rule (PointerDominated), which is about the talon alone, holds here as it is.
    // Moves are postponed as in the real game (see Generate), except a column card going up without
    // turning a card, whose rule asks whether particular cards are tops. What the other rules ask
    // depends only on places, never on which twin lies where (an uncovered card that may go up
    // counts as either twin), so a coarser state allows such a move whenever a real state it stands
    // for does. The real game's argument gives a winning line that obeys them whenever the deal is
    // won, and that line is a line of this search too.
    void MergeTwins() {
        merged_ = true;
        for (int col = 0; col < kTableaux; ++col) Touch(col);
    }

    std::vector<Undo>& path() { return path_; }
    std::uint64_t states() const { return states_; }
    bool TimeUp() const { return timeUp_; }
    bool Full() const { return full_; }

    // Breadth-first by moves, keeping of each step's new states the `width` most promising (more
    // cards turned and up): a search biased quite differently from the depth-first one, which
    // finds quickly many of the wins whose first choices the latter gets wrong. It only ever finds
    // wins. kFound leaves path_ holding the line; kNone means no state was left to widen; kBudget
    // that `limit` states, the clock or the visited set ran out.
    Stop Beam(int width, int maxDepth, std::uint64_t limit) {
        stateLimit_ = states_ + limit;
        ApplyAutos();
        if (TriviallyWon()) {
            Finish();
            return Stop::kFound;
        }
        const std::vector<Undo> rootLine = path_;
        struct Node {
            std::uint32_t parent, first, count;
        };
        struct Candidate {
            int score;
            std::uint32_t parent, first, count;  // parent node; its moves in `pending`
            std::uint32_t snap;
        };
        std::vector<Node> nodes{{~0u, 0, 0}};
        std::vector<Undo> records, pending;
        std::vector<Snap> layer(1), next;
        std::vector<std::uint32_t> layerNodes{0};
        std::vector<Candidate> candidates;
        Save(layer[0]);
        std::vector<Move> moves;
        std::vector<std::uint8_t> taps;
        for (int depth = 0; depth < maxDepth && !layer.empty(); ++depth) {
            candidates.clear();
            pending.clear();
            next.clear();
            for (std::size_t k = 0; k < layer.size(); ++k) {
                Load(layer[k]);
                moves.clear();
                taps.clear();
                Generate(moves, taps);
                for (std::size_t j = 0; j < moves.size(); ++j) {
                    if (OutOfBudget() || states_ >= stateLimit_) return Stop::kBudget;
                    Load(layer[k]);
                    path_.clear();
                    saved_.clear();
                    const bool check = MayStrand(moves[j]);
                    Make(moves[j], taps[j]);
                    ApplyAutos();
                    if (TriviallyWon()) {
                        Finish();
                        std::vector<Undo> line;
                        for (std::uint32_t n = layerNodes[k]; n != 0; n = nodes[n].parent)
                            line.insert(line.begin(), records.begin() + nodes[n].first,
                                        records.begin() + nodes[n].first + nodes[n].count);
                        line.insert(line.begin(), rootLine.begin(), rootLine.end());
                        line.insert(line.end(), path_.begin(), path_.end());
                        path_ = std::move(line);
                        return Stop::kFound;
                    }
                    bool inserted;
                    std::uint16_t old;
                    const Key key = StateKey();
                    if (!visited_.Insert(key, 0, inserted, old)) return Stop::kBudget;
                    if (!inserted) continue;
                    ++states_;
                    if (check && proofs_ && StrandedSeen()) continue;  // lost: no use widening it
                    int down = 0, empty = 0;
                    for (const Column& c : cols_) down += c.down, empty += c.n == 0;
                    const int up = found_[0] + found_[1] + found_[2] + found_[3];
                    const int noise = static_cast<int>(Mix(seed_ ^ key.lo) & 7);
                    candidates.push_back({up * 8 - down * 12 + empty * 3 + noise,
                                          static_cast<std::uint32_t>(k),
                                          static_cast<std::uint32_t>(pending.size()),
                                          static_cast<std::uint32_t>(path_.size()),
                                          static_cast<std::uint32_t>(next.size())});
                    pending.insert(pending.end(), path_.begin(), path_.end());
                    next.emplace_back();
                    Save(next.back());
                }
            }
            if (candidates.size() > static_cast<std::size_t>(width)) {
                std::nth_element(
                    candidates.begin(), candidates.begin() + width, candidates.end(),
                    [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
                candidates.resize(width);
            }
            std::vector<Snap> kept;
            std::vector<std::uint32_t> keptNodes;
            kept.reserve(candidates.size());
            for (const Candidate& c : candidates) {
                nodes.push_back(
                    {layerNodes[c.parent], static_cast<std::uint32_t>(records.size()), c.count});
                records.insert(records.end(), pending.begin() + c.first,
                               pending.begin() + c.first + c.count);
                keptNodes.push_back(static_cast<std::uint32_t>(nodes.size() - 1));
                kept.push_back(next[c.snap]);
            }
            layer = std::move(kept);
            layerNodes = std::move(keptNodes);
        }
        return Stop::kNone;
    }

    // Cost of a line in moves written out: each internal move plus the stock taps it needs.
    static int PathCost(const std::vector<Undo>& path) {
        int cost = 0;
        for (const Undo& u : path)
            cost += 1 + u.m.score;  // the undo copy keeps the taps in `score`
        return cost;
    }

private:
    bool OutOfBudget() {
        if (states_ >= stateLimit_) return true;
        if ((++ticks_ & 255) == 0) {
            if (ThreadSeconds() > deadline_) timeUp_ = true;
            if (budget_.cancel && budget_.cancel->load(std::memory_order_relaxed)) timeUp_ = true;
        }
        return timeUp_;
    }

    // ---- whole-state copies (for the beam search) -------------------------------------------

    struct Snap {
        Column cols[kTableaux];
        Card talon[kMaxTalon];
        std::uint8_t tn, tp, found[4];
        std::uint64_t talonMask, colA[kTableaux], colB[kTableaux];
    };
    void Save(Snap& s) const {
        std::memcpy(s.cols, cols_, sizeof cols_);
        std::memcpy(s.talon, talon_, sizeof talon_);
        s.tn = tn_, s.tp = tp_;
        std::memcpy(s.found, found_, sizeof found_);
        s.talonMask = talonMask_;
        std::memcpy(s.colA, colA_, sizeof colA_);
        std::memcpy(s.colB, colB_, sizeof colB_);
    }
    void Load(const Snap& s) {
        std::memcpy(cols_, s.cols, sizeof cols_);
        std::memcpy(talon_, s.talon, sizeof talon_);
        tn_ = s.tn, tp_ = s.tp;
        std::memcpy(found_, s.found, sizeof found_);
        talonMask_ = s.talonMask;
        std::memcpy(colA_, s.colA, sizeof colA_);
        std::memcpy(colB_, s.colB, sizeof colB_);
    }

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
        Undo u{m, 0, 1, 0, tp_};
        u.m.score = static_cast<std::int16_t>(taps);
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
    }

    // ---- the talon ---------------------------------------------------------------------------

    // Every talon card that stock taps can make playable, with the fewest taps to reach it.
    int Reachable(Reach* out) const {
        int n = 0;
        if (tn_ == 0) return 0;
        if (draw_ == 1) {
            for (int j = 0; j < tn_; ++j) {
                const int taps = TapsTo(j);
                out[n++] = {static_cast<std::uint8_t>(j), static_cast<std::uint8_t>(taps)};
            }
            return n;
        }
        bool seen[kMaxTalon + 1] = {};
        int p = tp_, taps = 0;
        // Two trips round the talon visit every pointer value the taps can reach.
        for (int guard = 0; guard < 2 * (tn_ / 3 + 2); ++guard) {
            if (p > 0 && !seen[p]) {
                seen[p] = true;
                out[n++] = {static_cast<std::uint8_t>(p - 1), static_cast<std::uint8_t>(taps)};
            }
            p = p == tn_ ? 0 : std::min(p + 3, static_cast<int>(tn_));
            ++taps;
        }
        return n;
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

    void Finish() {
        for (;;) {
            int best = -1, bestRank = 99;
            Move bm{};
            int taps = 0;
            for (int col = 0; col < kTableaux; ++col) {
                const Column& a = cols_[col];
                if (a.n == 0) continue;
                Card c = a.c[a.n - 1];
                if (found_[SuitOf(c)] == RankOf(c) - 1 && RankOf(c) < bestRank) {
                    best = col, bestRank = RankOf(c);
                    bm = {kTabFound, static_cast<std::uint8_t>(col), 0, 0, 0};
                    taps = 0;
                }
            }
            Reach reach[kMaxTalon];
            int rn = Reachable(reach);
            for (int k = 0; k < rn; ++k) {
                Card c = talon_[reach[k].index];
                if (found_[SuitOf(c)] == RankOf(c) - 1 && RankOf(c) < bestRank) {
                    best = 100, bestRank = RankOf(c);
                    bm = {kTalonFound, 0, reach[k].index, 0, 0};
                    taps = reach[k].taps;
                }
            }
            if (best < 0) return;
            Make(bm, taps);
        }
    }

    // The four foundation heights in one word.
    std::uint64_t FoundationWord() const {
        return found_[0] | found_[1] << 4 | found_[2] << 8 | found_[3] << 12;
    }

    int CardsLeft() const { return kCards - found_[0] - found_[1] - found_[2] - found_[3]; }

    // ---- a proof of impossibility without search ------------------------------------------------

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
    bool Deadlocked() const {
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
    // can be emptied when its bottom card can leave. A talon card is in reach in draw one; in draw
    // three when taps reach it or cards that can leave the talon shift it into reach. Each rule
    // only adds what a real line might do, so when some card still cannot go up, none can win. The
    // sets are bit masks by card id.
    bool Stranded() const {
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
            const int rn = Reachable(reach);
            inReach = 0;
            for (int k = 0; k < rn; ++k) inReach |= 1ULL << talon_[reach[k].index];
        }
        std::uint64_t departs = 0, lastLeaves = 0;
        for (;;) {
            const std::uint64_t exposed0 = exposed, up0 = up, departs0 = departs,
                                inReach0 = inReach;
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
    // and talon (and draw-three pointer) skip the check, which is always safe.
    bool StrandedSeen() {
        std::uint64_t k = talonMask_ ^ (std::uint64_t(draw_ == 3 ? tp_ : 0) << 56);
        for (int col = 0; col < kTableaux; ++col) k = k * 0x100000001b3ULL + cols_[col].down;
        k = Mix(k ^ Mix(FoundationWord())) | 1;
        std::uint64_t& slot = notStranded_[k & (kNotStranded - 1)];
        if (slot == k) return false;
        if (Stranded()) return true;
        slot = k;
        return false;
    }

    // ---- move generation ---------------------------------------------------------------------

    // Where each card can be picked up from right now: a column (0..6) for face-up column cards,
    // kInTalon for talon cards that taps can reach, kOnFoundation for foundation tops.
    static constexpr std::uint8_t kInTalon = 7, kOnFoundation = 8, kNowhere = 9;

    void Locate(std::uint8_t* loc, const Reach* reach, int rn) const {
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
    static bool NeededUp(const std::uint8_t* loc, int card) {
        return RankOf(card) < 13 && (loc[card + 1] < kTableaux || loc[card + 1] == kInTalon);
    }

    // Splitting a run by moving the cards from index `i` of column `col` onto another column changes
    // only which card holds them; it is worth making when the card it uncovers can be used at once:
    // it can take the moved card's twin (or go up, which the callers check first). Moving the
    // uncovered card on with the cards below it is no reason: that move could carry the split-off
    // cards along and the split be made afterwards from the new column, reaching the same position.
    bool SplitUsable(const std::uint8_t* loc, const bool (*receives)[2], int col, int i) const {
        return TwinCanFollow(loc, receives, cols_[col].c[i], col);
    }

    // Could the twin of `x` (now in column `col`) be laid next on the card `x` leaves uncovered, by
    // a move the generator makes? From the bottom of a column that move empties it, so a king must
    // be waiting for the column; from a foundation it is a take-down, which is never made for an
    // ace or a two or for a card that would go straight back up.
    bool TwinCanFollow(const std::uint8_t* loc, const bool (*receives)[2], Card x, int col) const {
        const Card twin = TwinOf(x);
        const std::uint8_t at = loc[twin];
        if (at == kNowhere || at == col) return false;
        if (at < kTableaux) return cols_[at].c[0] != twin || KingWaiting(loc, at);
        if (at == kOnFoundation) return TakeDownAllowed(twin);
        return draw_ == 3 || receives[RankOf(twin)][IsRed(twin) ? 1 : 0];
    }

    // Is a king other than in column `except` free to move into an empty column (not already at
    // the bottom of its own)?
    bool KingWaiting(const std::uint8_t* loc, int except) const {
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
    bool TakeDownAllowed(Card x) const {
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
    bool UpUsable(const std::uint8_t* loc, const bool (*receives)[2], int col) const {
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

    // Could `card` be laid somewhere as the next move, from anywhere but column `except`?
    static bool Free(const std::uint8_t* loc, int card, int except) {
        return loc[card] != kNowhere && loc[card] != except;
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
    void Generate(std::vector<Move>& out, std::vector<std::uint8_t>& taps) {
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
                             (loc[z] == kInTalon && (draw_ == 3 || receives[r - 1][red ? 0 : 1]));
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
                        push({kTabTab, static_cast<std::uint8_t>(col), 0,
                              static_cast<std::uint8_t>(to), s},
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
        for (int col = 0; col < kTableaux && merged_; ++col) {
            const Column& a = cols_[col];
            if (!a.n || !Loose(col, a.n - 1)) continue;
            const Card twin = TwinOf(a.c[a.n - 1]);
            if (found_[SuitOf(twin)] != RankOf(twin) - 1) continue;
            const int at = LooseTwin(a.c[a.n - 1]);
            if (at >= 0)
                push({kSwapUp, static_cast<std::uint8_t>(col), static_cast<std::uint8_t>(at % 64),
                      static_cast<std::uint8_t>(at / 64), 900},
                     0);
        }
        for (int k = 0; k < rn; ++k) {
            Card x = talon_[reach[k].index];
            int t = reach[k].taps;
            if (found_[SuitOf(x)] == RankOf(x) - 1 && (!prune_ || draw_ == 3 || NeededUp(loc, x)))
                push({kTalonFound, 0, reach[k].index, 0, static_cast<std::int16_t>(850 - t)}, t);
            const bool placeable = RankOf(x) == 13 ? emptyCol >= 0 : accept[x] != 0;
            if (!placeable || (prune_ && draw_ == 1 && !worthLaying(x))) continue;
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
                push({kFoundTab, static_cast<std::uint8_t>(suit), 0, static_cast<std::uint8_t>(to),
                      50},
                     0);
            });
        }
        if (seed_) {
            // A restart's own order: each score moves by up to 250, differently at every state.
            std::uint64_t salt = Mix(seed_ * 0x9e3779b97f4a7c15ULL + states_);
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
        // The foundations follow from where the other cards lie, except with twins merged.
        if (merged_) extra ^= Mix(0x452821e638d01377ULL + FoundationWord());
        a = Mix(a ^ Mix(extra + 0x9e3779b97f4a7c15ULL));
        b = Mix(b + extra * 0xc2b2ae3d27d4eb4fULL);
        return {a, b};
    }

    // In draw three a pointer three cards further on reaches only what the nearer one reaches by
    // tapping (both end in the same fresh pass), so a state is no better than the same state with
    // its pointer three, six, ... cards back; when one of those was seen, every line from this one
    // was open to it as well, move for move.
    bool PointerDominated() const {
        if (draw_ != 3) return false;
        const int p = PointerClass();
        if (p == 0) {
            // A pointer off the groups reaches all a fresh pass does, and more.
            for (int q = 1; q <= 2 && q < tn_; ++q)
                if (visited_.Contains(KeyWithPointer(q))) return true;
            return false;
        }
        for (int q = p - 3; q >= 1; q -= 3)
            if (visited_.Contains(KeyWithPointer(q))) return true;
        return false;
    }

    // ---- the search --------------------------------------------------------------------------

    struct Frame {
        std::size_t begin, end, next;
        int autos;
        bool childMade;
    };

    // Leaves out of the moves from index `b` on the one that takes back the move just made (which
    // leads to the state before it, always visited): a run moved back, a card put back up or taken
    // back down. Only valid when nothing went up by itself after that move.
    void DropUndo(std::size_t b) {
        if (path_.empty()) return;
        const Undo& u = path_.back();
        Move back{};
        switch (u.m.kind) {
            case kTabTab:
                if (u.flipped) return;
                back = {kTabTab, u.m.to, static_cast<std::uint8_t>(cols_[u.m.to].n - u.count),
                        u.m.from, 0};
                break;
            case kFoundTab: back = {kTabFound, u.m.to, 0, 0, 0}; break;
            case kTabFound:
                if (u.flipped) return;
                back = {kFoundTab, static_cast<std::uint8_t>(SuitOf(u.card)), 0, u.m.from, 0};
                break;
            default: return;
        }
        for (std::size_t k = b; k < moves_.size(); ++k) {
            const Move& m = moves_[k];
            if (m.kind == back.kind && m.from == back.from && m.index == back.index &&
                m.to == back.to) {
                moves_.erase(moves_.begin() + static_cast<std::ptrdiff_t>(k));
                taps_.erase(taps_.begin() + static_cast<std::ptrdiff_t>(k));
                return;
            }
        }
    }

    // Is Stranded worth asking after `m` (not yet made)? Leaving the check out is always safe; it is
    // left out after moves that keep the fixed point's ways open: a run split off onto the twin of
    // the card it leaves uncovers an equal holder, a card taken down can go straight back up, and a
    // card going up from the talon only brings others into reach (in draw three the reach rule,
    // being coarser for two or more leaving cards, may rarely see more after it).
    bool MayStrand(const Move& m) const {
        switch (m.kind) {
            case kTabTab: return m.index <= cols_[m.from].down;
            case kTalonFound:
            case kFoundTab: return false;
            default: return true;
        }
    }

    // Enters the current state: 1 when won, 0 when there is nothing to expand, 2 when a frame with
    // its moves was pushed. `undoable`: the last move can be taken back to the state before it.
    // `check`: whether to ask Stranded (see MayStrand).
    int Enter(bool undoable, bool check) {
        if (TriviallyWon()) {
            if (!shortening_) {
                Finish();
                return 1;
            }
            std::size_t mark = path_.size();
            Finish();
            if (g_ < bound_) {
                bound_ = g_;
                *bestPath_ = path_;
                improved_ = true;
            }
            while (path_.size() > mark) Unmake();
            return 0;
        }
        if (shortening_ && g_ + CardsLeft() >= bound_) return 0;
        const Key key = StateKey();
        // Most repeated states were seen shortly before (the same moves in another order), and the
        // small table of recent keys answers those from the cache instead of from main memory. Only
        // a state's presence counts there, so the shortening pass (which compares path costs) skips it.
        std::uint64_t& recent = recent_[key.hi & (kRecent - 1)];
        const std::uint64_t tag = key.lo | 1;
        if (!shortening_ && recent == tag) return 0;
        bool inserted;
        std::uint16_t old;
        std::uint16_t gv = static_cast<std::uint16_t>(std::min(g_, 65535));
        if (!visited_.Insert(key, gv, inserted, old)) {
            full_ = true;
            return 0;
        }
        recent = tag;
        if (!inserted && (!shortening_ || old <= gv)) return 0;
        // Looked up only for new states: a dominated state stays marked as seen, which is harmless
        // since it would never be expanded anyway.
        if (!shortening_ && proofs_ && PointerDominated()) return 0;
        if (check && proofs_ && StrandedSeen()) return 0;
        ++states_;
        std::size_t b = moves_.size();
        Generate(moves_, taps_);
        if (undoable) DropUndo(b);
        stack_.push_back({b, moves_.size(), b, 0, false});
        return 2;
    }

    Stop Dfs(bool shortening, std::uint64_t limit) {
        stateLimit_ = states_ + limit;
        if (!started_) {
            started_ = true;
            shortening_ = shortening;
            ApplyAutos();
            int r = Enter(false, true);
            if (r == 1) return Stop::kFound;
            if (r == 0) return full_ ? Stop::kBudget : Stop::kNone;
        }
        while (!stack_.empty()) {
            if (full_ || OutOfBudget()) return Stop::kBudget;  // the search can resume from here
            Frame& f = stack_.back();
            if (f.childMade) {
                UnmakeMany(f.autos);
                Unmake();
                f.childMade = false;
            }
            if (f.next == f.end) {
                moves_.resize(f.begin);
                taps_.resize(f.begin);
                stack_.pop_back();
                continue;
            }
            std::size_t idx = f.next++;
            const bool check = MayStrand(moves_[idx]);
            Make(moves_[idx], taps_[idx]);
            f.autos = ApplyAutos();
            f.childMade = true;
            if (Enter(f.autos == 0, check) == 1) return Stop::kFound;
        }
        return full_ ? Stop::kBudget : Stop::kNone;
    }

    static constexpr std::size_t kNotStranded = 1 << 13;  // 64 KiB
    std::vector<std::uint64_t> notStranded_ = std::vector<std::uint64_t>(kNotStranded, 0);
    static constexpr std::size_t kRecent = 1 << 17;  // 1 MiB
    Budget budget_;
    VisitedSet visited_;
    std::vector<std::uint64_t> recent_ = std::vector<std::uint64_t>(kRecent, 0);
    double deadline_;  // processor seconds of this thread
    std::uint64_t seed_ = 0;
    bool restricted_ = false;
    std::vector<Move> moves_;
    std::vector<std::uint8_t> taps_;
    std::vector<Frame> stack_;
    bool started_ = false;
    bool shortening_ = false;
    std::uint64_t ticks_ = 0;
    int draw_ = 1;
    bool prune_ = true;    // postpone moves that free nothing yet (see Generate)
    bool proofs_ = true;   // cut states proven lost (Stranded) or dominated (PointerDominated)
    bool merged_ = false;  // see MergeTwins
    Column cols_[kTableaux];
    Card talon_[kMaxTalon];
    std::uint8_t tn_ = 0, tp_ = 0;
    std::uint64_t talonMask_ = 0;
    std::uint64_t colA_[kTableaux] = {}, colB_[kTableaux] = {};
    std::uint8_t found_[4] = {0, 0, 0, 0};
    std::vector<Undo> path_;
    std::vector<std::uint64_t> saved_;  // see Keep
    std::uint64_t states_ = 0;
    std::uint64_t stateLimit_ = ~0ULL;
    bool timeUp_ = false;
    bool full_ = false;
    int g_ = 0;
    int bound_ = 1 << 30;
    std::vector<Undo>* bestPath_ = nullptr;
    bool improved_ = false;
};

// Writes an internal line as game moves by replaying it on the position under the game's rules,
// adding the stock taps each talon move needs. Every move is checked as it is replayed.
bool Emit(const Position& start, const std::vector<Undo>& path, std::vector<std::string>& out,
          std::string& error) {
    Position p = start;
    Normalize(p);
    auto apply = [&](const std::string& mv) {
        if (!ApplyMove(p, mv, &error)) {
            error = "internal line refused at " + mv + ": " + error;
            return false;
        }
        out.push_back(mv);
        return true;
    };
    auto foundationFor = [&](int card) {
        for (int f = kFirstFoundation; f < kFirstFoundation + kFoundations; ++f) {
            const auto& s = p.stacks[f];
            if (RankOf(card) == 1 ? s.empty() : (!s.empty() && s.back().id == card - 1)) return f;
        }
        return -1;
    };
    for (const Undo& u : path) {
        const Move& m = u.m;
        switch (m.kind) {
            case kTabFound:
                if (!apply(FormatMove(m.from, static_cast<int>(p.stacks[m.from].size()) - 1,
                                      foundationFor(u.card))))
                    return false;
                break;
            case kTabTab:
                if (!apply(FormatMove(m.from, m.index, m.to))) return false;
                break;
            case kTalonTab:
            case kTalonFound: {
                for (int guard = 0; !(p.stacks[kWastePlayable].size() &&
                                      p.stacks[kWastePlayable].back().id == u.card);
                     ++guard) {
                    if (guard > 3 * kCards) {
                        error = "internal line: " + CardName(u.card) + " never became playable";
                        return false;
                    }
                    if (!apply(FormatTap())) return false;
                }
                int to = m.kind == kTalonTab ? m.to : foundationFor(u.card);
                if (!apply(FormatMove(kWastePlayable, 0, to))) return false;
                break;
            }
            case kSwapUp: error = "internal line: a move of the merged-twin search"; return false;
            case kFoundTab: {
                int from = -1;
                for (int f = kFirstFoundation; f < kFirstFoundation + kFoundations; ++f)
                    if (!p.stacks[f].empty() && p.stacks[f].back().id == u.card) from = f;
                if (from < 0 ||
                    !apply(FormatMove(from, static_cast<int>(p.stacks[from].size()) - 1, m.to)))
                    return false;
                break;
            }
        }
    }
    if (!IsWon(p)) {
        error = "internal line does not end in a win";
        return false;
    }
    return true;
}

}  // namespace

bool ProvablyLost(const Position& position) {
    if (!Validate(position).empty()) return false;
    Budget none;
    none.maxStates = 1;
    Search search(position, none, ThreadSeconds());
    return search.ProvedLost();
}

bool LostWithTwinsMerged(const Position& position, std::uint64_t maxStates) {
    if (!Validate(position).empty()) return false;
    Budget budget;
    budget.maxStates = maxStates;
    Search search(position, budget, ThreadSeconds() + budget.maxSeconds);
    search.MergeTwins();
    return search.Run(maxStates) == Stop::kNone;
}

SolveResult Solve(const Position& position, const Budget& budget) {
    const double t0 = ThreadSeconds();
    const double deadline = t0 + budget.maxSeconds;
    SolveResult result;
    result.error = Validate(position);
    if (!result.error.empty()) {
        result.outcome = Outcome::kInvalid;
        return result;
    }
    // The complete search runs in slices; between slices a fresh restart with its own move order,
    // on the smaller restricted move set, gets a third as many states, and a beam search (Beam)
    // two thirds, its width growing with the slices.
    // Searches of one deal differ mostly by luck in their first choices, so restarts find the
    // wins that the complete search would reach only late; only the complete search and the
    // searches of coarser games below can prove a deal impossible.
    Search full(position, budget, deadline);
    std::vector<Undo> line;
    if (budget.prune && full.ProvedLost()) {
        result.outcome = Outcome::kImpossible;
        result.states = 1;
        result.seconds = ThreadSeconds() - t0;
        return result;
    }
    // Searches of coarser games, whose proofs that a deal is lost carry over, each with its share of
    // every round. A win in one of them says nothing about the deal; that search then stops, which
    // for the many deals they win within a few thousand states costs next to nothing.
    // - The deal with twins merged (see MergeTwins). Many lost deals whose real search runs to tens
    //   of millions of states are proven lost there within a million or two.
    // - In draw three, the deal as a draw-one game. Every draw-three line is a draw-one line too (a
    //   talon card that draw three makes playable is always reachable in draw one, and taking cards
    //   out of the talon keeps the others in order in both), so a proof that the draw-one game is
    //   lost proves the deal lost. Lost deals are mostly lost in draw one as well, where the space
    //   is far smaller, and its game with twins merged smaller still: most hard lost draw-three
    //   deals are proven there within a few seconds, so that search gets the largest share. The
    //   real draw-one game keeps a small one for the deals that the merged one wins.
    struct Coarser {
        std::unique_ptr<Search> search;
        std::uint64_t share;
    };
    std::vector<Coarser> coarser;
    auto addCoarser = [&](const Position& game, bool mergeTwins, std::uint64_t share) {
        auto search = std::make_unique<Search>(game, budget, deadline);
        if (mergeTwins) search->MergeTwins();
        coarser.push_back({std::move(search), share});
    };
    if (budget.prune) {
        if (position.draw == 3) {
            Position one = position;
            one.draw = 1;
            addCoarser(one, false, 3);
            addCoarser(one, true, 24);
            addCoarser(position, true, 12);
        } else {
            addCoarser(position, true, 24);
        }
    }
    std::uint64_t probeStates = 0;
    std::uint64_t slice = 2000;
    result.outcome = Outcome::kUndecided;
    // A budget of `states` for a side search (its visited set is sized by it).
    auto sideBudget = [&](std::uint64_t states) {
        Budget b = budget;
        b.maxStates = std::min<std::uint64_t>(budget.maxStates, states + 16);
        return b;
    };
    // Runs a coarser game's search for its share of the round's `slice`; true when that ends the
    // deal (it was proven lost, or the clock ran out). A win or a full visited set ends that search
    // alone.
    auto coarse = [&](Coarser& c, std::uint64_t slice) {
        std::unique_ptr<Search>& search = c.search;
        if (!search) return false;
        const Stop r = search->Run(slice * c.share);
        if (r == Stop::kNone) {
            result.outcome = Outcome::kImpossible;
            return true;
        }
        if (search->TimeUp()) return true;
        if (r == Stop::kFound || search->Full()) {
            probeStates += search->states();
            search.reset();
        }
        return false;
    };
    // Takes the line of a search that found a win.
    auto won = [&](Search& search, Stop stop) {
        if (stop != Stop::kFound) return false;
        line = search.path();
        result.outcome = Outcome::kSolved;
        return true;
    };
    for (std::uint64_t round = 1;; ++round) {
        Stop s = full.Run(slice * 3);
        if (won(full, s)) break;
        if (s == Stop::kNone) {
            result.outcome = Outcome::kImpossible;
            break;
        }
        if (full.TimeUp() || full.Full()) break;
        if (std::any_of(coarser.begin(), coarser.end(),
                        [&](Coarser& c) { return coarse(c, slice); }))
            break;
        Search probe(position, sideBudget(slice), deadline, round, true);
        Stop p = probe.Run(slice);
        probeStates += probe.states();
        if (won(probe, p) || probe.TimeUp()) break;
        const int width = static_cast<int>(std::clamp<std::uint64_t>(slice / 100, 16, 50'000));
        Search beam(position, sideBudget(slice * 2), deadline, round * 7919 + 1);
        Stop b = beam.Beam(width, 1000, slice * 2);
        probeStates += beam.states();
        if (won(beam, b) || beam.TimeUp()) break;
        slice = slice * 3 / 2;
    }
    for (const Coarser& c : coarser)
        if (c.search) probeStates += c.search->states();
    result.states = full.states() + probeStates;
    if (result.outcome == Outcome::kSolved) {
        if (budget.shorten && budget.shortenStates > 0) {
            std::uint64_t extra = std::clamp<std::uint64_t>(
                result.states * 2, budget.shortenStates / 20, budget.shortenStates);
            Search shortener(position, budget, deadline);
            shortener.Shorten(Search::PathCost(line), line, extra);
            result.states += shortener.states();
        }
        if (!Emit(position, line, result.moves, result.error)) {
            result.outcome = Outcome::kInvalid;
            result.moves.clear();
        } else if (budget.shorten && budget.polishSeconds > 0) {
            const double left = std::max(0.0, deadline - ThreadSeconds());
            result.moves =
                Polish(position, std::move(result.moves), std::min(budget.polishSeconds, left));
        }
    }
    result.seconds = ThreadSeconds() - t0;
    return result;
}

}  // namespace solver
