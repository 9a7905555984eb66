// The depth-first search: resumable, over one state with make/undo, each new state checked
// against the visited set, the recent-key cache, the draw-three pointer rule and the fixed-point
// proof before its moves are generated.
#include "solver/detail/search.h"

#include <algorithm>

namespace solver::detail {

Search::Search(const Position& position, const Budget& budget, double deadline, std::uint64_t seed,
               bool restricted)
    : State(position, budget.prune, restricted, seed),
      budget_(budget),
      visited_(budget.maxStates),
      deadline_(deadline),
      proofs_(budget.prune) {}

Stop Search::Shorten(int bestCost, std::vector<Undo>& bestPath, std::uint64_t limit) {
    bound_ = bestCost;
    bestPath_ = &bestPath;
    improved_ = false;
    Stop s = Dfs(true, limit);
    return improved_ ? Stop::kFound : s;
}

// Stranded hardly depends on how the face-up cards are stacked, only on which cards are face
// down, up and in the talon: every face-up card may leave its column whenever it has a holder.
// So once a state is found not stranded, the others with the same face-down cards, foundations
// and talon (and draw-three pointer) skip the check, which is always safe.
bool Search::StrandedSeen() {
    std::uint64_t k = talonMask_ ^ (std::uint64_t(draw_ == 3 ? tp_ : 0) << 56);
    for (int col = 0; col < kTableaux; ++col) k = k * 0x100000001b3ULL + cols_[col].down;
    k = Mix(k ^ Mix(FoundationWord())) | 1;
    std::uint64_t& slot = notStranded_[k & (kNotStranded - 1)];
    if (slot == k) return false;
    if (Stranded()) return true;
    slot = k;
    return false;
}

// In draw three a pointer three cards further on reaches only what the nearer one reaches by
// tapping (both end in the same fresh pass), so a state is no better than the same state with
// its pointer three, six, ... cards back; when one of those was seen, every line from this one
// was open to it as well, move for move.
bool Search::PointerDominated() const {
    if (draw_ != 3 || limited_) return false;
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

// Leaves out of the moves from index `b` on the one that takes back the move just made (which
// leads to the state before it, always visited): a run moved back, a card put back up or taken
// back down. Only valid when nothing went up by itself after that move.
void Search::DropUndo(std::size_t b) {
    if (path_.empty()) return;
    const Undo& u = path_.back();
    Move back{};
    switch (u.m.kind) {
        case kTabTab:
            if (u.flipped) return;
            back = {kTabTab, u.m.to, static_cast<std::uint8_t>(cols_[u.m.to].n - u.count), u.m.from,
                    0};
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

// Most of the time spent entering a state goes to waiting for its slots of the recent-key table
// and the visited set to come from memory. The children's keys (before any card goes up by itself
// after the move) are cheap to work out here, so their slots are asked for at once and the waits
// overlap instead of coming one after another.
void Search::Warm(std::size_t b) {
    for (std::size_t k = b; k < moves_.size(); ++k) {
        Make(moves_[k], taps_[k]);
        const Key key = StateKey();
        if (!recent_.empty()) __builtin_prefetch(&recent_[key.hi & (kRecent - 1)]);
        visited_.Prefetch(key);
        Unmake();
    }
}

int Search::Enter(bool undoable, bool check) {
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
    if (shortening_ && g_ + CardsLeft() + TapsLeft() >= bound_) return 0;
    const Key key = StateKey();
    // Most repeated states were seen shortly before (the same moves in another order), and the
    // small table of recent keys answers those from the cache instead of from main memory. Only
    // a state's presence counts there, so the shortening pass (which compares path costs) skips it.
    // A small visited set is in the cache itself, so the table is only set up once the set grows.
    std::uint64_t* recent = recent_.empty() ? nullptr : &recent_[key.hi & (kRecent - 1)];
    const std::uint64_t tag = key.lo | 1;
    if (!shortening_ && recent && *recent == tag) return 0;
    bool inserted;
    std::uint16_t old;
    std::uint16_t gv = static_cast<std::uint16_t>(std::min(g_, 65535));
    if (!visited_.Insert(key, gv, inserted, old)) {
        full_ = true;
        return 0;
    }
    if (recent) *recent = tag;
    else if (visited_.size() >= kRecentFrom) recent_.assign(kRecent, 0);
    if (!inserted && (!shortening_ || old <= gv)) return 0;
    // Looked up only for new states: a dominated state stays marked as seen, which is harmless
    // since it would never be expanded anyway.
    if (!shortening_ && proofs_ && PointerDominated()) return 0;
    if (check && proofs_ && StrandedSeen()) return 0;
    ++states_;
    std::size_t b = moves_.size();
    Generate(moves_, taps_, states_);
    if (undoable) DropUndo(b);
    Warm(b);
    stack_.push_back({b, moves_.size(), b, 0, false});
    return 2;
}

Stop Search::Dfs(bool shortening, std::uint64_t limit) {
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

}  // namespace solver::detail
