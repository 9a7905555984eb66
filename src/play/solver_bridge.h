#pragma once
// The live table as the solver sees it, and the solver's moves as the table's moves.
//
// The board's stack ids are the solver's (0..6 columns, 7..10 foundations, 11..13 the waste fan,
// 14 the stock) and so are its card ids, so the conversion copies cards and faces. The waste fan
// is read oldest first (13, 12, 11) and laid out again the way the solver keeps it, and column
// tops still face down (a turn-up in flight) are counted as face up: the same table gives the
// same position whatever the fan or the animations are doing.

#include <optional>
#include <string_view>

#include "solver/position.h"

class Card;
class Stack;
class ShareData;

namespace solverbridge {

// The position on `board`, in draw `draw` (anything but 3 is draw one).
solver::Position ToPosition(const ShareData& board, int draw);
// The same, in the draw mode of the game on the table.
solver::Position ToPosition(const ShareData& board);

// One of the table's moves: `card` with every card above it goes from `source` to
// `destination`. A stock tap has `source` the stock and `card` its top card, drawn onto the
// waste (`destination` the playable waste slot); when the stock is empty it recycles the waste:
// `card` is null and `destination` the stock.
struct TableMove {
    Stack* source = nullptr;
    Card* card = nullptr;
    Stack* destination = nullptr;
    bool stockTap = false;
};

// The table move of a solver move ("M:14" or "T:from-index-to") made from `position`, the
// position of `board` as ToPosition gives it. Nullopt when the text is no move, names a card
// the position does not hold there, or the board does not hold that card or stack.
std::optional<TableMove> ToTableMove(const ShareData& board, const solver::Position& position,
                                     std::string_view move);
// The same from the board's current position.
std::optional<TableMove> ToTableMove(const ShareData& board, std::string_view move);

}  // namespace solverbridge
