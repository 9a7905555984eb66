#pragma once
// The game's moves on a Position, in the deal library's notation:
//   "M:14"          tap the stock: draw one or three cards, or recycle the waste when the stock
//                   is empty (the oldest waste card becomes the next one drawn)
//   "T:from-i-to"   move the card at index i of stack `from` (0 = bottom), with every card above
//                   it, onto stack `to`; the waste's playable card is "T:11-0-to"
// After every move a tableau column whose top card is face down turns it up, and the waste
// slots are refilled so that 11 and 12 hold the newest two cards.
#include <string>
#include <string_view>
#include <vector>

#include "solver/position.h"

namespace solver {

struct ParsedMove {
    bool tap = false;
    int from = 0, index = 0, to = 0;
};
std::optional<ParsedMove> ParseMove(std::string_view text);
std::string FormatTap();
std::string FormatMove(int from, int index, int to);

// May `card` (with whatever lies above it) go onto stack `to`? Foundations take one card of the
// next rank and same suit (an ace on an empty one); columns take the next lower rank of the other
// colour, or a king when empty. Waste and stock take nothing.
bool Accepts(const Position& position, int to, int card, int movingCount);

// Applies one move if it is legal; on refusal the position is unchanged and `error` says why.
bool ApplyMove(Position& position, std::string_view move, std::string* error = nullptr);
bool ApplyMove(Position& position, const ParsedMove& move, std::string* error = nullptr);

// Turns up uncovered column tops and refills waste slots 11 and 12 from the older waste.
void Normalize(Position& position);

bool IsWon(const Position& position);

// Every legal move of the position in notation, the stock tap first, then by source stack and
// index, then by destination.
std::vector<std::string> LegalMoves(const Position& position);

}  // namespace solver
