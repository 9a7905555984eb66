#pragma once
// WinWatch: "can this position still be won?", answered in the background.
//
// The frame thread tells the watch which position the table shows (Watch). A position whose
// verdict is known is answered at once from the cache (keyed by PositionHash); otherwise the
// position is solved on the watch's one worker thread, and a solve still running for an older
// position is cancelled first (Budget::cancel). The result comes back to the frame thread through
// the `post` function handed in (the engine's posted calls in the game), where it is cached and,
// when it is still the position shown, reported through onVerdict. A winning line also proves
// every position along it winnable: those are cached too, each with the rest of the line, so a
// player who follows it, undoes or redoes finds every verdict known.
//
// Each position is solved twice over. A quick solve without the line shortening gives the verdict
// (a fraction of a millisecond for most positions), which is posted at once; when it found a win
// and the position is still the one shown, a second solve with the shortening (VerdictBudget vs
// the full budget) follows at once and replaces the long line with the short one, for the hints
// and the positions along it. A position whose cached line is still a long one gets its
// shortening solve when it is watched. The next position cancels either solve.
//
// Positions the frame thread asks about in the background (Background) are solved when the
// worker has nothing newer to do, newest first, for their verdicts only; a Watch cancels them too.
//
// Everything but the worker's solving happens on the frame thread; onVerdict and the cache are
// never touched by the worker.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "solver/position.h"
#include "solver/solver.h"

// A hash of every stack's cards with their faces, and the draw mode.
std::uint64_t PositionHash(const solver::Position& position);

enum class WinVerdict {
    kUnknown,   // not solved yet, or the solve was cancelled
    kWinnable,  // a winning line was found
    kLost,      // the whole reachable space holds no win
    kOpen,      // the solve ran out of its budget
};
const char* WinVerdictName(WinVerdict verdict);  // "unknown", "winnable", "lost", "open"

class WinWatch {
public:
    using Post = std::function<void(std::function<void()>)>;
    using SolveFn =
        std::function<solver::SolveResult(const solver::Position&, const solver::Budget&)>;

    // The budget of one solve at the table: a few seconds of processor time and a visited set
    // that stays well under a hundred megabytes.
    static solver::Budget DefaultBudget();
    // The quick solve's budget for `budget`: the same limits without the line shortening.
    static solver::Budget VerdictBudget(solver::Budget budget);
    // Cached positions kept at most; the cache starts over beyond this.
    static constexpr size_t kMaxCached = 50'000;

    // `post` hands a call to the frame thread; `solve` is the solver (a stand-in in tests).
    explicit WinWatch(Post post, solver::Budget budget = DefaultBudget(),
                      SolveFn solve = &WinWatch::RealSolve);
    ~WinWatch();
    WinWatch(const WinWatch&) = delete;
    WinWatch& operator=(const WinWatch&) = delete;

    // The table now shows `position`: its verdict is reported through onVerdict, at once when
    // it is known, otherwise when its solve ends (kUnknown first, meanwhile).
    void Watch(const solver::Position& position);
    // Stops caring about the position shown (no game on the table): a running solve is
    // cancelled and nothing more is reported until the next Watch.
    void Stop();
    // Solves these positions too when the worker is idle, the last one first (instead of the
    // ones asked for before; positions with a verdict are left out).
    void Background(std::vector<solver::Position> positions);

    WinVerdict VerdictOf(std::uint64_t hash) const;
    WinVerdict VerdictOf(const solver::Position& position) const {
        return VerdictOf(PositionHash(position));
    }
    // The first move of a winning line from the position, when one is known: the shortened
    // line's once it is in, the quick solve's long one until then.
    std::optional<std::string> NextWinningMove(const solver::Position& position) const;
    // The winning line known from the position is the shortened one (or no shortening is to
    // come: the budget has none).
    bool ShortLineKnown(const solver::Position& position) const;
    // The verdict of the position last watched.
    WinVerdict Current() const;
    // A solve is queued or running (a shortening solve too), or its result is posted and not
    // yet taken in.
    bool Busy() const;

    // The verdict of the position watched, on the frame thread.
    std::function<void(WinVerdict verdict)> onVerdict;
    // Seconds from the Watch of a position to its verdict, for each one that was solved while
    // it was still the position shown (cached answers are not counted).
    std::vector<double> verdictSeconds;
    // Seconds from the Watch of a position to its shortened line, for each one whose shortening
    // solve ended while it was still the position shown.
    std::vector<double> shortLineSeconds;

private:
    struct Job {
        solver::Position position;
        std::uint64_t hash = 0;
        bool shorten = false;  // the second solve, for the short line (else the verdict's)
    };
    struct Entry {
        WinVerdict verdict = WinVerdict::kUnknown;
        std::shared_ptr<const std::vector<std::string>> line;  // winning line, when winnable
        size_t from = 0;                                       // this position's first move in it
        bool shortLine = false;                                // `line` was shortened
    };

    static solver::SolveResult RealSolve(const solver::Position& p, const solver::Budget& b) {
        return solver::Solve(p, b);
    }
    void Run();
    void OnResult(const Job& job, const solver::SolveResult& result);
    void Report(WinVerdict verdict);
    void Store(std::uint64_t hash, Entry entry);

    Post post_;
    solver::Budget budget_;         // the shortening solve's
    solver::Budget verdictBudget_;  // the quick solve's
    SolveFn solve_;

    // Frame thread only.
    std::unordered_map<std::uint64_t, Entry> cache_;
    std::uint64_t currentHash_ = 0;
    bool watching_ = false;
    bool reported_ = false;  // the verdict of the position shown was reported
    std::chrono::steady_clock::time_point watchedAt_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    // Shared with the worker, under mutex_.
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Job> next_;
    std::deque<Job> background_;
    std::optional<std::uint64_t> watchedHash_;  // the position shown, while watching
    std::uint64_t runningHash_ = 0;
    bool running_ = false;
    bool quit_ = false;
    std::atomic<bool> cancel_{false};
    std::atomic<int> undelivered_{0};  // results posted, not yet taken in on the frame thread
    std::thread worker_;
};
