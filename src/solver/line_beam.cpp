// The beam search by path cost that shortens a found line (detail/line_beam.h).
#include "solver/detail/line_beam.h"

#include <algorithm>

#include "solver/detail/visited_set.h"
#include "solver/thread_clock.h"

namespace solver::detail {

// Limiting the recycles (to far more than any line makes) keeps talon cards deeper than the
// playable one from going up by themselves, and keeps the draw-one move rules that take taps to
// be free out of Generate. The recycles made are not counted (see Run), so states that differ
// only in them are one state.
LineBeam::LineBeam(const Position& position, bool prune) : State(position, prune, false, 0) {
    LimitRecycles(1 << 20);
}

// A card lying above a lower card of its own suit must leave it by a move to another column
// before that card can go up (it cannot go up first), and such a move puts no card home. One
// move can carry several of them only when they lie in one run at the time; a face-down card
// turns up only once the cards above it have left, so each face-down one leaves by its own move,
// and the face-up run may leave as one. The waste is the same: a card above a lower card of its
// suit leaves for a column or the waste is turned over, one move or tap either way.
int LineBeam::Blocked() const {
    int moves = 0;
    for (const Column& c : cols_) {
        std::uint8_t lowest[4] = {14, 14, 14, 14};
        bool runBlocks = false;
        for (int i = 0; i < c.n; ++i) {
            const Card x = c.c[i];
            const int suit = SuitOf(x), rank = RankOf(x);
            if (lowest[suit] < rank) {
                if (i < c.down) ++moves;
                else runBlocks = true;
            } else {
                lowest[suit] = static_cast<std::uint8_t>(rank);
            }
        }
        moves += runBlocks;
    }
    std::uint8_t lowest[4] = {14, 14, 14, 14};
    for (int j = 0; j < tp_; ++j) {
        const Card x = talon_[j];
        const int suit = SuitOf(x), rank = RankOf(x);
        if (lowest[suit] < rank) return moves + 1;
        lowest[suit] = std::min<std::uint8_t>(lowest[suit], static_cast<std::uint8_t>(rank));
    }
    return moves;
}

namespace {

// A state kept for widening at one cost: the node it came from, the moves from there (its forced
// moves included) and a copy of it. Slots are reused when a better state pushes one out.
struct Slot {
    std::uint32_t parent;
    std::vector<Undo> segment;
};

struct Ranked {
    int rank;  // lower is nearer the goal
    std::uint32_t slot;
};

}  // namespace

bool LineBeam::Run(int width, Weights weights, int bound, double deadline,
                   const std::atomic<bool>* cancel, std::vector<Undo>& line) {
    width = std::max(width, 1);
    ApplyAutos();
    if (g_ + CardsLeft() + TapsLeft() + Blocked() >= bound) return false;  // see below
    int best = bound;
    bool found = false;
    // With no face-down card left (and in draw three no talon) the cards can all go up, in the
    // order of Finish. In draw one a talon may be left: laying some of its cards on the columns
    // can save the turns of the stock that putting them all up from the talon takes, so such a
    // state is widened too.
    auto finish = [&] {
        const std::size_t made = path_.size();
        Finish();
        const bool cheaper = g_ < best;
        if (cheaper) best = g_;
        return std::pair{cheaper, made};
    };
    if (TriviallyWon()) {
        const auto [cheaper, made] = finish();
        if (cheaper) {
            found = true;
            line = path_;
        }
        while (path_.size() > made) Unmake();
        if (tn_ == 0 || g_ + CardsLeft() >= best) return found;
    }
    // The states kept at one cost, the worst on top of the heap.
    struct Bucket {
        std::vector<Ranked> heap;
        std::vector<Slot> slots;
        std::vector<Snap> snaps;
    };
    auto worse = [](const Ranked& a, const Ranked& b) { return a.rank < b.rank; };
    std::vector<Bucket> buckets(static_cast<std::size_t>(bound) + 1);
    // Widened states, for writing the line out: each one's parent and its moves in `records`.
    struct Node {
        std::uint32_t parent, first, count;
    };
    std::vector<Node> nodes;
    std::vector<Undo> records;
    VisitedSet seen(std::uint64_t{1} << 26);
    constexpr std::uint32_t kRoot = ~0u;
    auto rankOf = [&] {
        int down = 0;
        for (const Column& c : cols_) down += c.down;
        const int guess = (CardsLeft() + TapsLeft()) * 4 + down * weights.down +
                          tp_ * weights.waste + tn_ * weights.talon;
        return guess * 8 +
               static_cast<int>(Mix(states_ + weights.salt) & 7);  // ties broken at random
    };
    auto keep = [&](Bucket& b, int rank, std::uint32_t parent) {
        std::uint32_t slot;
        if (static_cast<int>(b.heap.size()) < width) {
            slot = static_cast<std::uint32_t>(b.slots.size());
            b.slots.push_back({parent, path_});
            b.snaps.emplace_back();
        } else {
            narrowed_ = true;
            std::pop_heap(b.heap.begin(), b.heap.end(), worse);
            slot = b.heap.back().slot;
            b.heap.pop_back();
            b.slots[slot].parent = parent;
            b.slots[slot].segment.assign(path_.begin(), path_.end());
        }
        Save(b.snaps[slot]);
        b.heap.push_back({rank, slot});
        std::push_heap(b.heap.begin(), b.heap.end(), worse);
    };
    keep(buckets[static_cast<std::size_t>(g_)], rankOf(), kRoot);
    std::vector<Move> moves;
    std::vector<std::uint8_t> taps;
    std::uint64_t ticks = 0;
    for (std::size_t g = 0; g < buckets.size() && static_cast<int>(g) < best; ++g) {
        Bucket layer = std::move(buckets[g]);
        buckets[g] = {};
        for (const Ranked& r : layer.heap) {
            const Slot& s = layer.slots[r.slot];
            Load(layer.snaps[r.slot]);
            // Proven lost: not widened. The proof is costly, so it waits until a state is
            // widened rather than made for every state a wider one later pushes out.
            if (Stranded()) continue;
            const auto node = static_cast<std::uint32_t>(nodes.size());
            nodes.push_back({s.parent, static_cast<std::uint32_t>(records.size()),
                             static_cast<std::uint32_t>(s.segment.size())});
            records.insert(records.end(), s.segment.begin(), s.segment.end());
            path_.clear();
            saved_.clear();
            g_ = static_cast<int>(g);
            moves.clear();
            taps.clear();
            Generate(moves, taps, states_);
            for (std::size_t j = 0; j < moves.size(); ++j) {
                if ((++ticks & 63) == 0 && (ThreadSeconds() > deadline ||
                                            (cancel && cancel->load(std::memory_order_relaxed))))
                    return found;
                Make(moves[j], taps[j]);
                ApplyAutos();
                passes_ = 0;
                const int cost = g_;
                // Whether a line from here could still be cheaper than the best: the moves
                // made plus the fewest still needed (the counts first, the blocked cards only
                // when the counts leave little room, as they take longer).
                const int room = best - cost - CardsLeft() - TapsLeft();
                bool widen = room > 0 && (room > 8 || Blocked() < room);
                if (widen && TriviallyWon()) {
                    const auto [cheaper, made] = finish();
                    if (cheaper) {
                        found = true;
                        line.clear();
                        for (std::uint32_t n = node; n != kRoot; n = nodes[n].parent)
                            line.insert(line.begin(), records.begin() + nodes[n].first,
                                        records.begin() + nodes[n].first + nodes[n].count);
                        line.insert(line.end(), path_.begin(), path_.end());
                    }
                    while (path_.size() > made) Unmake();
                    widen = tn_ > 0 && cost + CardsLeft() + TapsLeft() < best;
                }
                if (widen) {
                    // The draw pointer counts in the key: it decides how many taps lie ahead.
                    Key key = StateKey();
                    key.lo ^= Mix(key.hi + tp_ * 0x9e3779b97f4a7c15ULL);
                    bool inserted;
                    std::uint16_t old;
                    if (!seen.Insert(key, static_cast<std::uint16_t>(cost), inserted, old))
                        return found;
                    if (inserted || old > cost) {
                        ++states_;
                        Bucket& b = buckets[static_cast<std::size_t>(cost)];
                        const int rank = rankOf();
                        if (static_cast<int>(b.heap.size()) < width) {
                            keep(b, rank, node);
                        } else {
                            narrowed_ = true;
                            if (rank < b.heap.front().rank) keep(b, rank, node);
                        }
                    }
                }
                while (!path_.empty()) Unmake();
            }
        }
    }
    return found;
}

}  // namespace solver::detail
