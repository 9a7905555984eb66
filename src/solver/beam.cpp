// The beam search, and the whole-state copies it keeps of each step's states.
#include <algorithm>
#include <cstring>

#include "solver/detail/search.h"

namespace solver::detail {

// Widens the start state step by step, each layer holding at most `width` whole-state snapshots.
// `nodes` links every kept state to its parent and to its stretch of `records`, so a win's line
// can be rebuilt although `path_` holds just the latest step.
Stop Search::Beam(int width, int maxDepth, std::uint64_t limit) {
    stateLimit_ = states_ + limit;
    ApplyAutos();
    if (TriviallyWon()) {
        Finish();
        return Stop::kFound;
    }
    // `path_` is cleared for each candidate below, so what it holds after the opening automatic
    // moves is kept here to head the finished line.
    const std::vector<Undo> rootLine = path_;
    struct Node {
        std::uint32_t parent, first, count;
    };
    struct Candidate {
        int score;
        std::uint32_t parent, first, count;  // parent node; its moves in `pending`
        std::uint32_t snap;
    };
    // Node 0 is the start state and has no moves of its own; walks up the parents stop on reaching
    // it.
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
            Generate(moves, taps, states_);
            for (std::size_t j = 0; j < moves.size(); ++j) {
                if (OutOfBudget() || states_ >= stateLimit_) return Stop::kBudget;
                // The previous candidate changed the state, so each move starts from a fresh load.
                // Snapshots leave out `path_` and `saved_`, hence the separate clearing.
                Load(layer[k]);
                path_.clear();
                saved_.clear();
                // Must be asked before Make, because MayStrand reads the source column as it
                // stands before the move.
                const bool check = MayStrand(moves[j]);
                Make(moves[j], taps[j]);
                ApplyAutos();
                if (TriviallyWon()) {
                    Finish();
                    std::vector<Undo> line;
                    // Walks from the winning candidate's parent up to the start, putting each
                    // older step in front; the start's own moves and this last step are then added
                    // at the two ends.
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
                // The visited set spans all depths, so a state met earlier by any route is dropped
                // here.
                if (!inserted) continue;
                ++states_;
                if (check && proofs_ && StrandedSeen()) continue;  // lost: no use widening it
                int down = 0, empty = 0;
                for (const Column& c : cols_) down += c.down, empty += c.n == 0;
                const int up = found_[0] + found_[1] + found_[2] + found_[3];
                // Adds 0 to 7, fixed by seed and state, so that another seed can rank near-equal
                // states differently. With 10 cards up, 15 down and one empty column the score is
                // 80 - 180 + 3 = -97 before this is added.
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
        // A full sort isn't needed: nth_element puts the `width` best in front in no particular
        // order. Candidates get reordered, which is why each carries its own index into `next` and
        // `pending`.
        if (candidates.size() > static_cast<std::size_t>(width)) {
            std::nth_element(
                candidates.begin(), candidates.begin() + width, candidates.end(),
                [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
            candidates.resize(width);
        }
        std::vector<Snap> kept;
        std::vector<std::uint32_t> keptNodes;
        kept.reserve(candidates.size());
        // Only survivors have their moves copied from `pending`, which is emptied at the next
        // depth, to the lasting `records`. The node is pushed first, since its `first` is the size
        // of `records` before the append.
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
    // Reached when a layer comes out empty or `maxDepth` steps are done. Because the width
    // discards states, this result doesn't prove the deal lost.
    return Stop::kNone;
}

void State::Save(Snap& s) const {
    std::memcpy(s.cols, cols_, sizeof cols_);
    std::memcpy(s.talon, talon_, sizeof talon_);
    s.tn = tn_, s.tp = tp_, s.passes = passes_;
    std::memcpy(s.found, found_, sizeof found_);
    s.talonMask = talonMask_;
    std::memcpy(s.colA, colA_, sizeof colA_);
    std::memcpy(s.colB, colB_, sizeof colB_);
}
void State::Load(const Snap& s) {
    std::memcpy(cols_, s.cols, sizeof cols_);
    std::memcpy(talon_, s.talon, sizeof talon_);
    tn_ = s.tn, tp_ = s.tp, passes_ = s.passes;
    std::memcpy(found_, s.found, sizeof found_);
    talonMask_ = s.talonMask;
    std::memcpy(colA_, s.colA, sizeof colA_);
    std::memcpy(colB_, s.colB, sizeof colB_);
}

}  // namespace solver::detail
