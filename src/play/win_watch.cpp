#include "play/win_watch.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "solver/rules.h"

std::uint64_t PositionHash(const solver::Position& position) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](std::uint64_t v) {
        h ^= v;
        h *= 1099511628211ull;
    };
    mix(static_cast<std::uint64_t>(position.draw));
    for (const std::vector<solver::PlacedCard>& stack : position.stacks) {
        for (const solver::PlacedCard& c : stack) mix(c.id + (c.up ? 64u : 0u));
        mix(255);
    }
    return h;
}

const char* WinVerdictName(WinVerdict verdict) {
    switch (verdict) {
        case WinVerdict::kWinnable: return "winnable";
        case WinVerdict::kLost: return "lost";
        case WinVerdict::kOpen: return "open";
        case WinVerdict::kUnknown: break;
    }
    return "unknown";
}

solver::Budget WinWatch::DefaultBudget() {
    solver::Budget b;
    b.maxSeconds = 5.0;
    b.maxStates = 1'500'000;
    return b;
}

solver::Budget WinWatch::VerdictBudget(solver::Budget budget) {
    budget.shorten = false;
    budget.shortenStates = 0;
    budget.recycleStates = 0;
    return budget;
}

WinWatch::WinWatch(Post post, solver::Budget budget, SolveFn solve)
    : post_(std::move(post)), budget_(budget), solve_(std::move(solve)) {
    budget_.cancel = &cancel_;
    verdictBudget_ = VerdictBudget(budget_);
    worker_ = std::thread([this] { Run(); });
}

WinWatch::~WinWatch() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
        cancel_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void WinWatch::Watch(const solver::Position& position) {
    const std::uint64_t hash = PositionHash(position);
    if (watching_ && hash == currentHash_) return;
    watching_ = true;
    currentHash_ = hash;
    watchedAt_ = std::chrono::steady_clock::now();
    const WinVerdict known = VerdictOf(hash);
    // A winning line known only from a quick solve is shortened now.
    const bool lineToShorten = known == WinVerdict::kWinnable && !ShortLineKnown(position);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        watchedHash_ = hash;
        // Whatever runs is about an older position now (or the same one, which may go on).
        if (running_ && runningHash_ != hash) cancel_ = true;
        next_.reset();
        if ((known == WinVerdict::kUnknown || lineToShorten) &&
            !(running_ && runningHash_ == hash && !cancel_))
            next_ = Job{position, hash, lineToShorten};
    }
    wake_.notify_all();
    reported_ = known != WinVerdict::kUnknown;
    Report(known);
}

void WinWatch::Stop() {
    watching_ = false;
    std::lock_guard<std::mutex> lock(mutex_);
    watchedHash_.reset();
    next_.reset();
    background_.clear();
    if (running_) cancel_ = true;
}

void WinWatch::Background(std::vector<solver::Position> positions) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        background_.clear();
        for (solver::Position& p : positions) {
            const std::uint64_t hash = PositionHash(p);
            if (VerdictOf(hash) != WinVerdict::kUnknown) continue;
            background_.push_back(Job{std::move(p), hash});
        }
    }
    wake_.notify_all();
}

WinVerdict WinWatch::VerdictOf(std::uint64_t hash) const {
    const auto it = cache_.find(hash);
    return it == cache_.end() ? WinVerdict::kUnknown : it->second.verdict;
}

std::optional<std::string> WinWatch::NextWinningMove(const solver::Position& position) const {
    const auto it = cache_.find(PositionHash(position));
    if (it == cache_.end() || it->second.verdict != WinVerdict::kWinnable || !it->second.line ||
        it->second.from >= it->second.line->size())
        return std::nullopt;
    return (*it->second.line)[it->second.from];
}

bool WinWatch::ShortLineKnown(const solver::Position& position) const {
    const auto it = cache_.find(PositionHash(position));
    return it != cache_.end() && it->second.verdict == WinVerdict::kWinnable &&
           it->second.shortLine;
}

WinVerdict WinWatch::Current() const {
    return watching_ ? VerdictOf(currentHash_) : WinVerdict::kUnknown;
}

bool WinWatch::Busy() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return running_ || next_ || !background_.empty() || undelivered_ > 0;
}

void WinWatch::Run() {
    // The worker gives way to the frame thread on a busy machine.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quit_ || next_ || !background_.empty(); });
        if (quit_) return;
        Job job;
        if (next_) {
            job = std::move(*next_);
            next_.reset();
        } else {
            job = std::move(background_.back());
            background_.pop_back();
        }
        running_ = true;
        runningHash_ = job.hash;
        cancel_ = false;
        lock.unlock();
        solver::SolveResult result = solve_(job.position, job.shorten ? budget_ : verdictBudget_);
        lock.lock();
        running_ = false;
        if (quit_) return;
        // Undecided under a cancel is no verdict, whatever reason the search gave for stopping.
        if (result.outcome == solver::Outcome::kUndecided &&
            (result.reason == solver::UndecidedReason::kCancelled || cancel_.load()))
            continue;
        // A win found by the quick solve of the position shown is shortened next, unless a newer
        // position waits. Its verdict is posted first, so the mark need not wait for that.
        if (!job.shorten && budget_.shorten && result.outcome == solver::Outcome::kSolved &&
            watchedHash_ == job.hash && !next_ && !cancel_)
            next_ = Job{job.position, job.hash, true};
        std::weak_ptr<bool> alive = alive_;
        ++undelivered_;  // under the lock, so that Busy never sees the result nowhere
        // Handed over outside the lock: the frame thread's posting may take its own.
        lock.unlock();
        post_([this, alive, job = std::move(job), result = std::move(result)] {
            if (alive.expired()) return;
            --undelivered_;
            OnResult(job, result);
        });
        lock.lock();
    }
}

void WinWatch::Store(std::uint64_t hash, Entry entry) {
    if (cache_.size() >= kMaxCached) cache_.clear();
    Entry& slot = cache_[hash];
    // A winnable verdict with its line is never replaced by a weaker one, nor a shortened line
    // by a long one.
    if (slot.verdict == WinVerdict::kWinnable &&
        (entry.verdict != WinVerdict::kWinnable || (slot.shortLine && !entry.shortLine)))
        return;
    slot = std::move(entry);
}

void WinWatch::OnResult(const Job& job, const solver::SolveResult& result) {
    switch (result.outcome) {
        case solver::Outcome::kSolved: {
            auto line = std::make_shared<const std::vector<std::string>>(result.moves);
            // With no shortening in the budget, the quick solve's line is as short as any.
            const bool shortLine = job.shorten || !budget_.shorten;
            solver::Position p = job.position;
            Store(job.hash, Entry{WinVerdict::kWinnable, line, 0, shortLine});
            for (size_t i = 0; i < line->size(); ++i) {
                if (!solver::ApplyMove(p, (*line)[i])) break;
                Store(PositionHash(p), Entry{WinVerdict::kWinnable, line, i + 1, shortLine});
            }
            break;
        }
        case solver::Outcome::kImpossible: Store(job.hash, Entry{WinVerdict::kLost, {}, 0}); break;
        case solver::Outcome::kUndecided: Store(job.hash, Entry{WinVerdict::kOpen, {}, 0}); break;
        case solver::Outcome::kInvalid: Store(job.hash, Entry{WinVerdict::kOpen, {}, 0}); break;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - watchedAt_).count();
    if (job.shorten && watching_ && job.hash == currentHash_ &&
        result.outcome == solver::Outcome::kSolved)
        shortLineSeconds.push_back(seconds);
    // The position shown may have become known through this result (its own, or a line
    // that passes through it).
    if (!watching_ || reported_ || VerdictOf(currentHash_) == WinVerdict::kUnknown) return;
    reported_ = true;
    verdictSeconds.push_back(seconds);
    Report(VerdictOf(currentHash_));
}

void WinWatch::Report(WinVerdict verdict) {
    if (onVerdict) onVerdict(verdict);
}
