#pragma once
// Shortening a winning line after the search has found it.
//
// The line is re-read as a list of plays by card identity: "card X goes to a foundation", "card
// X goes onto card Y", "king X goes to an empty column". Stock taps are not kept as moves: a
// play of a waste card brings that card up by the fewest taps (or, where the found line needed
// a later turn of the stock, by the same turn it used), so the taps are re-counted whenever the
// plays change. On that form the pass deletes plays (a play made illegal by a deletion drops out
// with it), sends a card straight to where a later play of it put it, lays a waste card on a
// column when it shows instead of a turn of the stock later, lets waste cards come up on earlier
// turns, and moves plays earlier or later or onto the twin card while the line stays as long,
// which opens further deletions. A change is kept only when the line still wins and is no longer.
#include <string>
#include <vector>

#include "solver/position.h"

namespace solver {

// Returns a line no longer than `moves` that still wins from `start` (every move legal under
// ApplyMove). `maxSeconds` is processor time of the calling thread; when it runs out the best
// line so far is returned, and a budget of zero returns `moves` as they are. A line that does not
// win from `start` is returned unchanged.
std::vector<std::string> Polish(const Position& start, std::vector<std::string> moves,
                                double maxSeconds);

}  // namespace solver
