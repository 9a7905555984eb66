#pragma once
// One search of a position: the depth-first search over one mutable state with make/undo and a
// bounded visited set, resumable slice by slice (search.cpp), the same search as branch and bound
// over path cost to shorten a found line, and a beam search (beam.cpp).
#include <cstdint>
#include <vector>

#include "solver/detail/state.h"
#include "solver/detail/visited_set.h"
#include "solver/solver.h"
#include "solver/thread_clock.h"

namespace solver::detail {

enum class Stop { kNone, kFound, kBudget };

class Search : public State {
public:
    // A search of `position`. `seed` != 0 perturbs the move order (for restarts); `restricted`
    // leaves out run splits that free nothing and cards taken back from the foundations, which
    // makes a smaller space that still holds most wins (such a search can find wins, never prove
    // a deal impossible).
    Search(const Position& position, const Budget& budget, double deadline, std::uint64_t seed = 0,
           bool restricted = false);

    // Runs or resumes the depth-first search for up to `limit` more states. kFound leaves path_
    // holding the winning line; kNone means the reachable space is exhausted; kBudget means the
    // slice, the clock or the visited set ran out (TimeUp / Full tell which).
    Stop Run(std::uint64_t limit) { return Dfs(false, limit); }

    // Branch and bound over path cost (moves written out, taps included) from the start position,
    // keeping in `bestPath` the best line cheaper than `bestCost`. Returns kFound if it improved.
    Stop Shorten(int bestCost, std::vector<Undo>& bestPath, std::uint64_t limit);

    // Breadth-first by moves, keeping of each step's new states the `width` most promising (more
    // cards turned and up): a search biased quite differently from the depth-first one, which
    // finds quickly many of the wins whose first choices the latter gets wrong. It only ever finds
    // wins. kFound leaves path_ holding the line; kNone means no state was left to widen; kBudget
    // that `limit` states, the clock or the visited set ran out.
    Stop Beam(int width, int maxDepth, std::uint64_t limit);

    std::uint64_t states() const { return states_; }
    bool TimeUp() const { return timeUp_; }  // the clock ran out or the search was cancelled
    bool Full() const { return full_; }      // the visited set is full
    // Why the search stopped short of its end, when it did.
    UndecidedReason StopReason() const {
        if (cancelled_) return UndecidedReason::kCancelled;
        if (timeUp_) return UndecidedReason::kTime;
        if (full_) return UndecidedReason::kStates;
        return UndecidedReason::kNone;
    }

private:
    bool OutOfBudget() {
        if (states_ >= stateLimit_) return true;
        if ((++ticks_ & 255) == 0) {
            if (ThreadSeconds() > deadline_) timeUp_ = true;
            if (budget_.cancel && budget_.cancel->load(std::memory_order_relaxed))
                timeUp_ = cancelled_ = true;
        }
        return timeUp_;
    }

    bool StrandedSeen();
    bool PointerDominated() const;

    struct Frame {
        std::size_t begin, end, next;
        int autos;
        bool childMade;
    };

    void DropUndo(std::size_t b);
    void Warm(std::size_t b);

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
    int Enter(bool undoable, bool check);
    Stop Dfs(bool shortening, std::uint64_t limit);

    static constexpr std::size_t kNotStranded = 1 << 13;  // 64 KiB
    std::vector<std::uint64_t> notStranded_ = std::vector<std::uint64_t>(kNotStranded, 0);
    static constexpr std::size_t kRecent = 1 << 17;  // 1 MiB
    Budget budget_;
    VisitedSet visited_;
    static constexpr std::uint64_t kRecentFrom = 1 << 15;  // keys: a visited set of 1 MiB
    std::vector<std::uint64_t> recent_;                    // empty until then
    double deadline_;                                      // processor seconds of this thread
    std::vector<Move> moves_;
    std::vector<std::uint8_t> taps_;
    std::vector<Frame> stack_;
    bool started_ = false;
    bool shortening_ = false;
    std::uint64_t ticks_ = 0;
    bool proofs_ = true;  // cut states proven lost (Stranded) or dominated (PointerDominated)
    std::uint64_t states_ = 0;
    std::uint64_t stateLimit_ = ~0ULL;
    bool timeUp_ = false;
    bool cancelled_ = false;
    bool full_ = false;
    int bound_ = 1 << 30;
    std::vector<Undo>* bestPath_ = nullptr;
    bool improved_ = false;
};

}  // namespace solver::detail
