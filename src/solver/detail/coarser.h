#pragma once
// Searches of coarser games of a deal, run beside its own search: every line of the deal is a
// line of each of them, so a proof that one is lost proves the deal lost.
#include <cstdint>
#include <memory>
#include <vector>

#include "solver/detail/search.h"
#include "solver/solver.h"

namespace solver::detail {

class CoarserGames {
public:
    // The coarser games of `position` with their shares of each round; none when `budget` has
    // pruning off (their searches are for the pruned search only).
    CoarserGames(const Position& position, const Budget& budget, double deadline);

    // Runs each search still going for its share of a round's `slice`, in order, until one ends
    // the deal. True when one did: it proved the deal lost (`result.outcome` is set to
    // impossible), found a line of the deal itself (`result.outcome` is set to solved and `line`
    // holds it; either way `result.decider` names the game) or ran out of time (`result.reason` says why). Any other win, or a full visited
    // set, ends that search alone.
    bool Run(std::uint64_t slice, SolveResult& result, std::vector<Undo>& line);

    // The states all of them visited.
    std::uint64_t states() const;

private:
    struct Game {
        std::unique_ptr<Search> search;  // null once it ended
        std::uint64_t share;
        bool sameDraw;  // played in the deal's own draw mode
        Decider name;   // which game it is, for SolveResult::decider
    };
    void Add(const Position& game, const Budget& budget, double deadline, bool mergeTwins,
             std::uint64_t share, bool sameDraw);

    std::vector<Game> games_;
    std::uint64_t endedStates_ = 0;  // of the searches that ended
};

}  // namespace solver::detail
