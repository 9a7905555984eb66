/*
 * Solves the deal on a worker thread, then plays the moves found from a routine on the engine's
 * frames. Begin numbers a session and starts Session, which polls the SolveJob once a frame and
 * then plays its moves in order. Stop only clears running_ and raises the job's cancel flag; the
 * routine learns of it through Current after each wait and ends itself. Key events and the
 * per-frame check both lead to Stop, with two frame stamps settling what counts within a single
 * frame.
 */
#include "play/table_demo.h"

#include "engine/engine.h"
#include "foundation/kx_log.h"
#include "play/solver_bridge.h"
#include "table/share_data.h"
#include "ui/ui_focus.h"

// The solve of one demo: the thread fills `result`, then sets `done`.
struct TableDemo::SolveJob {
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    solver::SolveResult result;
    std::thread thread;

    explicit SolveJob(const solver::Position& position) {
        // Started in the body, when the flags and the result already exist, because the thread
        // reaches them through `this`.
        thread = std::thread([this, position] {
            solver::Budget budget;
            budget.maxSeconds = kSolveSeconds;
            budget.cancel = &cancel;
            result = solver::Solve(position, budget);
            // Pairs with the acquire load in Session: once that reads true, the whole result is
            // visible there.
            done.store(true, std::memory_order_release);
        });
    }
    ~SolveJob() {
        // Raised before the join so the solver can end early; the join keeps the members alive
        // until the thread has finished with them.
        cancel = true;
        if (thread.joinable()) thread.join();
    }
};

TableDemo::TableDemo() = default;
TableDemo::~TableDemo() = default;

void TableDemo::Start() {
    keyListener_ = engine::Current().GetInput().onKeyDown.AddListener(
        [this](const engine::KeyEvent&) { OnKey(); });
}

void TableDemo::OnDestroy() {
    running_ = false;
    job_.reset();
    if (keyListener_ && engine::HasCurrent())
        engine::Current().GetInput().onKeyDown.RemoveListener(keyListener_);
    keyListener_ = 0;
}

void TableDemo::OnKey() {
    const long frame = static_cast<long>(engine::Current().GetTime().frameCount);
    // The key that started it is no stop.
    if (!running_ || startedFrame_ == frame) return;
    Stop();
    SpendArrivingKey(engine::Current().GetInput());
}

bool TableDemo::Begin() {
    if (running_ || !board || (inPlay && !inPlay())) return false;
    if (!moves_) moves_ = std::make_unique<PointerMoves>(*board);
    running_ = true;
    finished_ = false;
    played_ = 0;
    // A routine left waiting by a quick stop and restart would see running_ true again; its older
    // number, say 1 against 2, still ends it.
    ++generation_;
    startedFrame_ = static_cast<long>(engine::Current().GetTime().frameCount);
    KXLog::Info("demo at the table: solving the deal as it lies");
    engine::StartRoutine(Session(generation_), node());
    return true;
}

void TableDemo::Stop() {
    if (!running_) return;
    running_ = false;
    stoppedFrame_ = static_cast<long>(engine::Current().GetTime().frameCount);
    if (job_) job_->cancel = true;
    KXLog::Info("demo at the table stopped after {} moves", played_);
}

bool TableDemo::StopOnPlayerInput() {
    const long frame = static_cast<long>(engine::Current().GetTime().frameCount);
    // Lets a later caller in the frame learn that the input was used, although running_ is already
    // false.
    if (stoppedFrame_ == frame) return true;
    // The key that started it is no stop.
    if (!running_ || startedFrame_ == frame) return false;
    const engine::Input& input = engine::Current().GetInput();
    const bool key = !input.KeysDownThisFrame().empty() || input.IsBackPressedThisFrame();
    // The demo plays through the same pointer, so its own press must not count as the player's.
    const bool click = input.IsPointerDown() && !(moves_ && moves_->Pressing());
    if (!key && !click) return false;
    Stop();
    return true;
}

void TableDemo::Update(float) { StopOnPlayerInput(); }

engine::Routine TableDemo::Session(int generation) {
    co_await moves_->Settle();
    if (!Current(generation)) co_return;
    // A new solve replaces (cancels and joins) a stopped session's.
    job_ = std::make_unique<SolveJob>(solverbridge::ToPosition(*board));
    while (Current(generation) && !job_->done.load(std::memory_order_acquire))
        co_await engine::NextFrame();
    // Stopped: the job is left to be joined (it may already be a later session's).
    if (!Current(generation)) co_return;
    // Taken out before the reset, which destroys the job and its result.
    const solver::SolveResult solved = std::move(job_->result);
    job_.reset();
    if (!Current(generation)) co_return;
    if (solved.outcome != solver::Outcome::kSolved) {
        KXLog::Info("demo at the table: no win from here ({})",
                    solver::OutcomeName(solved.outcome));
        running_ = false;
        if (showToast) showToast(kNoWinText);
        co_return;
    }
    KXLog::Info("demo at the table: {} moves to the win", solved.moves.size());
    for (const std::string& move : solved.moves) {
        bool ok = false;
        co_await moves_->Play(move, &ok);
        if (!Current(generation)) co_return;
        if (!ok) {
            KXLog::Warning("demo at the table: move {} did not land; stopped", move);
            running_ = false;
            co_return;
        }
        // Counts landed moves only: a stop during the fourth leaves 3.
        ++played_;
        co_await engine::Wait(kMovePause);
        if (!Current(generation)) co_return;
    }
    co_await moves_->Settle();
    if (!Current(generation)) co_return;
    running_ = false;
    finished_ = true;
    KXLog::Info("demo at the table: the line of {} moves is played", played_);
}
