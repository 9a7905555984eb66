#pragma once
// A search for a short winning line once a deal is known to be won: a beam search by path cost.
#include <atomic>
#include <cstdint>
#include <vector>

#include "solver/detail/state.h"

namespace solver::detail {

// The states are taken in order of their path cost (moves written out, stock taps included), and
// of the states of one cost only the `width` nearest the goal are widened. Nearness is a guess at
// the moves still to come: a move for each card not yet home and for each stock card still to
// draw, plus weighted counts of the face-down cards, of the cards on the waste (each of those
// costs a turn of the stock unless it is played before the cards above it) and of all the talon's
// cards. A state reached again at no lower cost is not widened again, nor one whose cost plus the
// moves it still needs at least (a move for each card not yet home and each stock card still to
// draw, and one for each card or run that must leave a lower card of its suit by a move that puts
// nothing home) reaches the bound, nor one proven lost (Stranded).
// Talon cards go up by themselves only when they are the playable waste card: reaching a deeper
// one costs taps, which a line is charged for here.
class LineBeam : public State {
public:
    // Weights of the guess, in quarter moves.
    struct Weights {
        int down = 8;            // each face-down card
        int waste = 4;           // each card on the waste
        int talon = 0;           // each card in the stock or on the waste
        std::uint64_t salt = 0;  // varies how ties are broken
    };

    LineBeam(const Position& position, bool prune);

    // Returns true and the line in `line` when a win cheaper than `bound` (in moves written out)
    // was found: the cheapest the beam met. Stops at `deadline` (processor seconds of this thread)
    // or when `cancel` is set, with the best line found so far.
    bool Run(int width, Weights weights, int bound, double deadline,
             const std::atomic<bool>* cancel, std::vector<Undo>& line);

    std::uint64_t states() const { return states_; }
    // Whether the width left out some state: when not, a wider search finds nothing more.
    bool Narrowed() const { return narrowed_; }

private:
    // The moves any line from here makes for cards that lie above a lower card of their suit
    // (see line_beam.cpp), on top of a move for each card not home and each stock card to draw.
    int Blocked() const;

    std::uint64_t states_ = 0;
    bool narrowed_ = false;
};

}  // namespace solver::detail
