#pragma once
// The demo at the table (the D key): the solver's line for the deal as it lies is played through
// the pointer input (PointerMoves), a few moves a second, to the win. Any key or a click of the
// player's own stops it at once and leaves the table as it is then, in play. The solve runs on
// a thread of its own, so the window keeps drawing and listening meanwhile; a deal the solver
// cannot win from here gets a short toast instead. A key stops it as the key arrives and is
// spent there (SpendArrivingKey): the ring and the table's keys do not act on it too.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/node.h"
#include "engine/routine.h"
#include "play/pointer_moves.h"
#include "solver/solver.h"

class ShareData;

class TableDemo : public engine::Component {
public:
    // The pause after each move has landed.
    static constexpr double kMovePause = 0.12;
    // The solve's budget of processor time.
    static constexpr double kSolveSeconds = 10.0;
    // The toast's text key when the solver finds no win.
    static constexpr const char* kNoWinText = "menu.demoNoWin";

    // The table it plays on (set before its first frame).
    ShareData* board = nullptr;
    // Shows a short text over the table (a text key; unset: only logged).
    std::function<void(const std::string& key)> showToast;
    // A game is on the table, dealt and not yet won.
    std::function<bool()> inPlay;

    TableDemo();
    ~TableDemo() override;
    void Start() override;
    void OnDestroy() override;
    void Update(float dt) override;

    // Starts playing the table's deal; false when a demo runs already or no game is in play.
    bool Begin();
    // Stops at once; the table stays as it is.
    void Stop();
    bool Running() const { return running_; }
    // A key, or a press of the pointer that is not the demo's own, stops a running demo; true
    // when it stopped in this frame (the key is then used up).
    bool StopOnPlayerInput();
    // A key as it arrives: stops a running demo and is spent (the input's onKeyDown).
    void OnKey();
    // Moves the demo made and whether its last line ended in the win (for tests and logs).
    int MovesPlayed() const { return played_; }
    bool Finished() const { return finished_; }

private:
    struct SolveJob;
    engine::Routine Session(int generation);
    bool Current(int generation) const { return running_ && generation_ == generation; }

    std::unique_ptr<PointerMoves> moves_;
    std::unique_ptr<SolveJob> job_;
    bool running_ = false;
    bool finished_ = false;
    int generation_ = 0;
    int played_ = 0;
    long startedFrame_ = -1;
    long stoppedFrame_ = -1;
    uint64_t keyListener_ = 0;
};
