// The coarser games: the deal with twins merged and, in draw three, the deal played in draw one.
#include "solver/detail/coarser.h"

#include <utility>

#include "solver/thread_clock.h"

namespace solver::detail {

// Turns this state, before it is searched, into one of a coarser game: the same deal, except
// that a face-up column card that is not holding down face-down cards may be either itself or its
// twin (the card of the same rank and colour) when its twin lies so too. Columns and moves are
// the same; only which suit goes up from such a place is chosen when it goes up (kSwapUp). Every
// line of the real game is a line of this one, so when a search of it finds no win the deal is
// lost. States differing only by where the twins lie are one state here, which makes the space of
// many lost deals far smaller. The fixed-point proof runs on the coarser state (see Stranded), and
// the draw-three pointer rule (PointerDominated), which is about the talon alone, holds here as it
// is. Moves are postponed as in the real game (see Generate), except a column card going up
// without turning a card, whose rule asks whether particular cards are tops. What the other rules
// ask depends only on places, never on which twin lies where (an uncovered card that may go up
// counts as either twin), so a coarser state allows such a move whenever a real state it stands
// for does. The real game's argument gives a winning line that obeys them whenever the deal is
// won, and that line is a line of this search too.
void State::LimitRecycles(int recycles) {
    limited_ = true;
    limit_ = recycles;
    passes_ = 0;
}

void State::MergeTwins() {
    merged_ = true;
    for (int col = 0; col < kTableaux; ++col) Touch(col);
}

// Each game gets its share of every round. A win in one of them says nothing about the deal
// (unless it is a line of the deal itself, see RealLine); that search then stops, which for the
// many deals they win within a few thousand states costs next to nothing.
// - The deal with twins merged (see MergeTwins). Many lost deals whose real search runs to tens
//   of millions of states are proven lost there within a million or two.
// - In draw three, the deal as a draw-one game. Every draw-three line is a draw-one line too (a
//   talon card that draw three makes playable is always reachable in draw one, and taking cards
//   out of the talon keeps the others in order in both), so a proof that the draw-one game is
//   lost proves the deal lost. Lost deals are mostly lost in draw one as well, where the space
//   is far smaller, and its game with twins merged smaller still: most hard lost draw-three
//   deals are proven there within a few seconds, so that search gets the largest share. The
//   real draw-one game keeps a small one for the deals that the merged one wins.
CoarserGames::CoarserGames(const Position& position, const Budget& budget, double deadline) {
    if (!budget.prune) return;
    if (position.draw == 3) {
        Position one = position;
        one.draw = 1;
        Add(one, budget, deadline, false, 3, false);
        Add(one, budget, deadline, true, 24, false);
        Add(position, budget, deadline, true, 12, true);
    } else {
        Add(position, budget, deadline, true, 24, true);
    }
}

void CoarserGames::Add(const Position& game, const Budget& budget, double deadline, bool mergeTwins,
                       std::uint64_t share, bool sameDraw) {
    auto search = std::make_unique<Search>(game, budget, deadline);
    if (mergeTwins) search->MergeTwins();
    const Decider name = sameDraw     ? Decider::kTwinsMerged
                         : mergeTwins ? Decider::kDrawOneMerged
                                      : Decider::kDrawOne;
    games_.push_back({std::move(search), share, sameDraw, name});
}

// The search with twins merged plays the real cards as they lie; only kSwapUp changes a card for
// its twin. So a win of it in the deal's own draw mode that never takes that move is a line of
// the real game: every move of it was checked against the real cards (which suit is waiting on a
// foundation, which card is in the talon), the cards that went up by themselves were real tops
// going to their real foundations, and so was the end of the game.
static bool RealLine(const std::vector<Undo>& path) {
    for (const Undo& u : path)
        if (u.m.kind == kSwapUp) return false;
    return true;
}

bool CoarserGames::Run(std::uint64_t slice, SolveResult& result, std::vector<Undo>& line) {
    for (Game& game : games_) {
        std::unique_ptr<Search>& search = game.search;
        if (!search) continue;
        const Stop r = search->Run(slice * game.share);
        if (r == Stop::kNone) {
            result.outcome = Outcome::kImpossible;
            result.decider = game.name;
            return true;
        }
        if (search->TimeUp()) {
            result.reason = search->StopReason();
            return true;
        }
        if (r == Stop::kFound && game.sameDraw && RealLine(search->path())) {
            line = search->path();
            result.outcome = Outcome::kSolved;
            result.decider = game.name;
            return true;
        }
        if (r == Stop::kFound || search->Full()) {
            endedStates_ += search->states();
            search.reset();
        }
    }
    return false;
}

std::uint64_t CoarserGames::states() const {
    std::uint64_t states = endedStates_;
    for (const Game& game : games_)
        if (game.search) states += game.search->states();
    return states;
}

}  // namespace solver::detail

namespace solver {

bool LostWithTwinsMerged(const Position& position, std::uint64_t maxStates) {
    if (!Validate(position).empty()) return false;
    Budget budget;
    budget.maxStates = maxStates;
    detail::Search search(position, budget, ThreadSeconds() + budget.maxSeconds);
    search.MergeTwins();
    return search.Run(maxStates) == detail::Stop::kNone;
}

}  // namespace solver
