#pragma once
// How hard a deal is for a person. A "plain player" takes the game's own hint every time (the
// hint order of the table: for each column its lowest face-up card onto another column, then its
// top card onto a foundation; then the waste card onto a column or a foundation) and taps the
// stock when there is no hint. The rate combines whether and how fast that player wins with the
// solver's solution length:
//   won by the plain player in P moves:  (P + S) / 2, capped at 999
//   not won by the plain player:          1000 + S
// where S is the length of the solver's solution. Lower is easier.
#include "solver/position.h"

namespace solver {

struct PlainPlay {
    bool won = false;
    int steps =
        0;  // moves and stock taps made, until the win or until the player is stuck or loops
};

PlainPlay PlayPlain(const Position& start, int maxSteps = 2000);

int DifficultyRate(const PlainPlay& plain, int solutionSteps);

}  // namespace solver
