// The background verdict of table positions: solved on the worker, answered on the thread that
// drains the posted calls, cached per position, cancelled by the next position.
#include "play/win_watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "solver/deals.h"
#include "solver/rules.h"

namespace {

// The posted calls of the worker, run when the test drains them (the frame thread's part).
class PostQueue {
public:
    WinWatch::Post Poster() {
        return [this](std::function<void()> fn) {
            std::lock_guard<std::mutex> lock(mutex_);
            calls_.push_back(std::move(fn));
        };
    }
    void Drain() {
        std::vector<std::function<void()>> calls;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            calls.swap(calls_);
        }
        for (auto& fn : calls) fn();
    }
    // Drains until `done` holds; false when the worker has not got there within a generous
    // real-time limit (a hang, not a speed check).
    template <class Done>
    bool DrainUntil(Done done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Drain();
        }
        return true;
    }

private:
    std::mutex mutex_;
    std::vector<std::function<void()>> calls_;
};

// The named stacks, every other card in the stock.
solver::Position WithRestInStock(const std::string& stacks, int draw = 1) {
    std::set<int> named;
    std::istringstream words(stacks);
    for (std::string w; words >> w;) {
        if (!w.empty() && w.back() == ';') w.pop_back();
        if (!w.empty() && w[0] == '#') w.erase(0, 1);
        if (auto c = solver::ParseCard(w)) named.insert(*c);
    }
    std::string stock = "s:";
    for (int c = 0; c < solver::kCards; ++c)
        if (!named.count(c)) stock += " " + solver::CardName(c);
    std::string error;
    auto p = solver::Position::Parse(stacks + "; " + stock, draw, &error);
    EXPECT_TRUE(p) << stacks << ": " << error;
    return p ? *p : solver::Position{};
}

solver::Position Deal(std::uint64_t index, int draw) {
    const std::vector<int> order = solver::RandomDeal(4242, index);
    return *solver::Position::FromDeal(order, draw);
}

solver::Position AllOnFoundations() {
    solver::Position p;
    for (int suit = 0; suit < 4; ++suit)
        for (int rank = 1; rank <= 13; ++rank)
            p.stacks[solver::kFirstFoundation + suit].push_back(
                {solver::MakeCard(suit, rank), true});
    return p;
}

// Counts the solves it is asked for, and those with the line shortening, and passes them to
// the solver.
struct CountingSolve {
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> shortening = std::make_shared<std::atomic<int>>(0);
    WinWatch::SolveFn Fn() const {
        auto c = calls;
        auto s = shortening;
        return [c, s](const solver::Position& p, const solver::Budget& b) {
            ++*c;
            if (b.shorten) ++*s;
            return solver::Solve(p, b);
        };
    }
};

// The moves of the winning line the watch knows from `p`, followed to the win.
std::vector<std::string> LineFrom(const WinWatch& watch, solver::Position p) {
    std::vector<std::string> line;
    while (!solver::IsWon(p) && line.size() < 1000) {
        const std::optional<std::string> move = watch.NextWinningMove(p);
        if (!move || !solver::ApplyMove(p, *move)) break;
        line.push_back(*move);
    }
    return line;
}

}  // namespace

TEST(WinWatch, VerdictsOfWonLostWinnableAndOpenPositions) {
    solver::Budget tiny = WinWatch::DefaultBudget();
    tiny.maxStates = 50;
    struct Case {
        const char* what;
        solver::Position position;
        solver::Budget budget;
        WinVerdict verdict;
    };
    const Case cases[] = {
        {"every card on the foundations", AllOnFoundations(), WinWatch::DefaultBudget(),
         WinVerdict::kWinnable},
        {"a fresh deal the solver wins", Deal(135, 1), WinWatch::DefaultBudget(),
         WinVerdict::kWinnable},
        {"two twos that hold each other's way out",
         WithRestInStock("t0: #AC #3H 2C; t1: #AS #3D 2S"), WinWatch::DefaultBudget(),
         WinVerdict::kLost},
        {"a deal lost in draw three for want of reach", Deal(135, 3), WinWatch::DefaultBudget(),
         WinVerdict::kLost},
        {"a fresh deal beyond a budget of fifty states", Deal(7, 1), tiny, WinVerdict::kOpen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PostQueue queue;
        WinWatch watch(queue.Poster(), c.budget);
        std::vector<WinVerdict> reported;
        watch.onVerdict = [&](WinVerdict v) { reported.push_back(v); };
        watch.Watch(c.position);
        // Nothing is shown while it thinks.
        ASSERT_EQ(reported, std::vector<WinVerdict>{WinVerdict::kUnknown});
        ASSERT_TRUE(queue.DrainUntil([&] { return reported.size() == 2; }));
        EXPECT_EQ(reported.back(), c.verdict) << WinVerdictName(reported.back());
        EXPECT_EQ(watch.Current(), c.verdict);
        EXPECT_EQ(watch.VerdictOf(c.position), c.verdict);
        EXPECT_EQ(watch.verdictSeconds.size(), 1u);
        // Only a winnable position that is not yet won has a next move.
        EXPECT_EQ(watch.NextWinningMove(c.position).has_value(),
                  c.verdict == WinVerdict::kWinnable && !solver::IsWon(c.position));
    }
}

// Following the winning line, undoing back to the start and redoing cost no solve: every
// position of the line was cached with the verdict of the first.
TEST(WinWatch, PositionsAlongAWinningLineAreKnownWithoutSolving) {
    PostQueue queue;
    CountingSolve counting;
    WinWatch watch(queue.Poster(), WinWatch::DefaultBudget(), counting.Fn());
    std::vector<WinVerdict> reported;
    watch.onVerdict = [&](WinVerdict v) { reported.push_back(v); };
    const solver::Position start = Deal(135, 1);
    watch.Watch(start);
    ASSERT_TRUE(queue.DrainUntil([&] { return watch.Current() == WinVerdict::kWinnable; }));
    // The quick solve for the verdict, then the one that shortens its line.
    ASSERT_TRUE(queue.DrainUntil([&] { return watch.ShortLineKnown(start); }));
    ASSERT_EQ(*counting.calls, 2);
    ASSERT_EQ(*counting.shortening, 1);

    std::vector<solver::Position> line{start};
    solver::Position p = start;
    for (int step = 0; step < 40; ++step) {
        const std::optional<std::string> move = watch.NextWinningMove(p);
        ASSERT_TRUE(move) << step;
        ASSERT_TRUE(solver::ApplyMove(p, *move)) << *move;
        reported.clear();
        watch.Watch(p);
        ASSERT_EQ(reported, std::vector<WinVerdict>{WinVerdict::kWinnable}) << step;
        line.push_back(p);
    }
    for (auto it = line.rbegin(); it != line.rend(); ++it) watch.Watch(*it);
    for (const solver::Position& q : line) watch.Watch(q);
    queue.Drain();
    EXPECT_EQ(*counting.calls, 2);
    EXPECT_FALSE(watch.Busy());
    EXPECT_EQ(watch.Current(), WinVerdict::kWinnable);
}

// The verdict comes from the quick solve and is shown while the shortening solve still runs;
// the short line replaces the long one when it is in, without a second report. The next
// position cancels a slow shortening like any solve, and a position whose line is still the long
// one gets its own shortening when it is shown.
TEST(WinWatch, TheVerdictIsShownBeforeTheSlowShorteningEnds) {
    const solver::Position start = Deal(135, 1);
    const solver::SolveResult quick =
        solver::Solve(start, WinWatch::VerdictBudget(WinWatch::DefaultBudget()));
    ASSERT_EQ(quick.outcome, solver::Outcome::kSolved);
    // A shortening solve waits for the test's word (or a cancel), then runs as usual.
    struct Gate {
        std::atomic<bool> open{false};
        std::atomic<int> waiting{0}, cancelled{0};
    };
    auto gate = std::make_shared<Gate>();
    auto solve = [gate](const solver::Position& p, const solver::Budget& b) {
        if (!b.shorten) return solver::Solve(p, b);
        ++gate->waiting;
        while (!gate->open && !(b.cancel && b.cancel->load()))
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        --gate->waiting;
        if (!gate->open) {
            ++gate->cancelled;
            solver::SolveResult r;
            r.reason = solver::UndecidedReason::kCancelled;
            return r;
        }
        return solver::Solve(p, b);
    };
    PostQueue queue;
    WinWatch watch(queue.Poster(), WinWatch::DefaultBudget(), solve);
    std::vector<WinVerdict> reported;
    watch.onVerdict = [&](WinVerdict v) { reported.push_back(v); };

    watch.Watch(start);
    ASSERT_TRUE(queue.DrainUntil([&] { return reported.size() == 2; }));
    EXPECT_EQ(reported.back(), WinVerdict::kWinnable);
    ASSERT_TRUE(queue.DrainUntil([&] { return gate->waiting == 1; }))
        << "the shortening solve follows the verdict";
    EXPECT_TRUE(watch.Busy());
    EXPECT_FALSE(watch.ShortLineKnown(start));
    // Meanwhile the hint has the quick solve's line.
    EXPECT_EQ(LineFrom(watch, start), quick.moves);

    // The next position (the long line's first move played) cancels the waiting shortening; its
    // verdict is known at once, and its own shortening starts.
    solver::Position next = start;
    ASSERT_TRUE(solver::ApplyMove(next, quick.moves.front()));
    watch.Watch(next);
    EXPECT_EQ(reported.back(), WinVerdict::kWinnable);
    ASSERT_TRUE(queue.DrainUntil([&] { return gate->cancelled == 1 && gate->waiting == 1; }));
    EXPECT_FALSE(watch.ShortLineKnown(start));
    EXPECT_EQ(watch.VerdictOf(start), WinVerdict::kWinnable) << "a cancelled shortening keeps it";

    // Let through, the short line replaces the long one, with no new report.
    gate->open = true;
    ASSERT_TRUE(queue.DrainUntil([&] { return watch.ShortLineKnown(next); }));
    ASSERT_TRUE(queue.DrainUntil([&] { return !watch.Busy(); }));
    queue.Drain();
    EXPECT_EQ(reported, (std::vector<WinVerdict>{WinVerdict::kUnknown, WinVerdict::kWinnable,
                                                 WinVerdict::kWinnable}));
    EXPECT_EQ(watch.verdictSeconds.size(), 1u);
    EXPECT_EQ(watch.shortLineSeconds.size(), 1u);
    const std::vector<std::string> shortLine = LineFrom(watch, next);
    solver::Position end = next;
    for (const std::string& m : shortLine) ASSERT_TRUE(solver::ApplyMove(end, m)) << m;
    EXPECT_TRUE(solver::IsWon(end));
    EXPECT_LT(shortLine.size() + 1, quick.moves.size());
}

// A new position during a long solve cancels it through the budget's flag: the cancelled
// position stays unknown (it is neither cached nor reported) and the new one is answered.
TEST(WinWatch, ANewPositionCancelsTheRunningSolve) {
    const solver::Position slow = Deal(7, 1);
    const solver::Position quick = WithRestInStock("t0: #AC #3H 2C; t1: #AS #3D 2S");
    // However the cancelled search names its stop, it is no verdict.
    for (solver::UndecidedReason reason :
         {solver::UndecidedReason::kCancelled, solver::UndecidedReason::kTime}) {
        SCOPED_TRACE(solver::UndecidedReasonName(reason));
        auto started = std::make_shared<std::atomic<bool>>(false);
        auto cancelled = std::make_shared<std::atomic<int>>(0);
        // The slow position's solve runs until it is cancelled, as a long search would.
        auto solve = [slow, started, cancelled, reason](const solver::Position& p,
                                                        const solver::Budget& b) {
            if (p.stacks != slow.stacks) return solver::Solve(p, b);
            *started = true;
            while (!b.cancel || !b.cancel->load())
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            ++*cancelled;
            solver::SolveResult r;
            r.outcome = solver::Outcome::kUndecided;
            r.reason = reason;
            return r;
        };
        PostQueue queue;
        WinWatch watch(queue.Poster(), WinWatch::DefaultBudget(), solve);
        std::vector<WinVerdict> reported;
        watch.onVerdict = [&](WinVerdict v) { reported.push_back(v); };
        watch.Watch(slow);
        ASSERT_TRUE(queue.DrainUntil([&] { return started->load(); }));
        watch.Watch(quick);
        ASSERT_TRUE(queue.DrainUntil([&] { return reported.size() == 3; }));
        EXPECT_EQ(*cancelled, 1);
        EXPECT_EQ(reported, (std::vector<WinVerdict>{WinVerdict::kUnknown, WinVerdict::kUnknown,
                                                     WinVerdict::kLost}));
        EXPECT_EQ(watch.VerdictOf(slow), WinVerdict::kUnknown);
        // Back on the slow position (an undo), it is solved anew and cancelled again by the
        // watch going away, which must not hang.
        started->store(false);
        watch.Watch(slow);
        ASSERT_TRUE(queue.DrainUntil([&] { return started->load(); }));
    }
}

// Positions asked for in the background are solved when nothing newer waits, and their
// verdicts are cached without being reported as the position shown.
TEST(WinWatch, BackgroundPositionsAreSolvedAndCached) {
    PostQueue queue;
    WinWatch watch(queue.Poster());
    std::vector<WinVerdict> reported;
    watch.onVerdict = [&](WinVerdict v) { reported.push_back(v); };
    const solver::Position lost = WithRestInStock("t0: #AC #3H 2C; t1: #AS #3D 2S");
    const solver::Position winnable = Deal(135, 1);
    watch.Watch(lost);
    watch.Background({winnable, Deal(135, 3)});
    ASSERT_TRUE(queue.DrainUntil([&] { return !watch.Busy(); }));
    queue.Drain();
    EXPECT_EQ(watch.VerdictOf(winnable), WinVerdict::kWinnable);
    EXPECT_EQ(watch.VerdictOf(Deal(135, 3)), WinVerdict::kLost);
    EXPECT_EQ(reported, (std::vector<WinVerdict>{WinVerdict::kUnknown, WinVerdict::kLost}));
    // Stopped, nothing more is reported.
    watch.Stop();
    watch.Background({Deal(136, 1)});
    ASSERT_TRUE(queue.DrainUntil([&] { return !watch.Busy(); }));
    queue.Drain();
    EXPECT_EQ(reported.size(), 2u);
}

TEST(WinWatch, TheHashTellsPositionsApart) {
    const solver::Position a = Deal(135, 1);
    solver::Position drawThree = a;
    drawThree.draw = 3;
    solver::Position flipped = a;
    flipped.stacks[6][0].up = true;
    solver::Position moved = a;
    ASSERT_TRUE(solver::ApplyMove(moved, "M:14"));
    const std::set<std::uint64_t> hashes{PositionHash(a), PositionHash(drawThree),
                                         PositionHash(flipped), PositionHash(moved)};
    EXPECT_EQ(hashes.size(), 4u);
    EXPECT_EQ(PositionHash(a), PositionHash(Deal(135, 1)));
}
