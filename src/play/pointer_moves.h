#pragma once
// Table moves made through the pointer input, as a hand makes them: a press, a drag in a few
// steps and a release queued at the cards' screen points, one step a frame, or a tap on the
// stock. The scripted session of the app and the demo at the table play the solver's moves
// this way, so each move takes the path of a player's own.

#include <string>

#include "engine/math.h"
#include "engine/routine.h"

class Card;
class ShareData;

class PointerMoves {
public:
    // Frames a drag takes between its press and its release.
    static constexpr int kDragSteps = 6;
    // The longest wait for the table to come to rest.
    static constexpr double kSettleSeconds = 15.0;

    explicit PointerMoves(const ShareData& board) : board_(board) {}

    // Something on the table is moving or playing by itself (or there is no game yet).
    bool Busy() const;
    // Waits until the table is at rest (at most kSettleSeconds).
    engine::Routine Settle() const;
    engine::Routine Tap(engine::Vec2 point);
    engine::Routine Drag(engine::Vec2 from, engine::Vec2 to);
    // One solver move ("M:14" or "T:from-index-to") of the position on the table; `ok` tells
    // whether it landed.
    engine::Routine Play(std::string move, bool* ok);
    // Between a press of these moves and the frame after its release: a press the pointer
    // holds then is theirs, any other is someone else's.
    bool Pressing() const { return pressing_; }

    // Where a press takes the card: the middle of a top card, else the strip left visible.
    static engine::Vec2 CardPoint(const Card* card);

private:
    const ShareData& board_;
    bool pressing_ = false;
};
