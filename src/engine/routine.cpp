/*
 * Keeps a list of coroutine tasks and resumes each one when its wait is over. An awaitable records
 * its wait in the suspended coroutine's promise and makes that coroutine the task's leaf; Tick
 * tests the leaf and resumes it, and nested routines hand control to and from their parent without
 * passing through the scheduler. SetFrame must come before Tick, because waits are measured from
 * the frame and times it stores. Tasks are marked finished first and erased later by Sweep, so
 * pointers to them hold during a tick.
 */
#include "engine/routine.h"

#include <algorithm>
#include <limits>

#include <spdlog/spdlog.h>

#include "engine/engine.h"
#include "engine/node.h"

namespace engine {

namespace {
// Waits compare accumulated float frame times; allow for their rounding.
constexpr double kTimeSlack = 1e-6;
}  // namespace

// ---------------------------------------------------------------- Routine

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(Handle h) noexcept {
    promise_type& p = h.promise();
    RoutineTask* task = p.task;
    // A failed child doesn't resume its parent: the parent would carry on as if the child had
    // succeeded. The whole task is marked finished instead.
    if (p.parent && !p.failed) {
        Handle parent = p.parent;
        parent.promise().wait = WaitKind::None;
        if (task) task->leaf = parent;
        return parent;  // the awaiting routine continues at once
    }
    // The outermost routine ended, or a failure ends the whole chain.
    if (task) {
        task->finished = true;
        task->leaf = {};
    }
    // Control goes back to Resume, which sees the finished mark and destroys the frames; a
    // coroutine can't destroy its own frame here and still return from it.
    return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() {
    failed = true;
    try {
        // Rethrowing is how the current exception's type is recovered for the log; it doesn't
        // leave this function.
        throw;
    } catch (const std::exception& e) {
        spdlog::error("A routine stopped on an exception: {}", e.what());
    } catch (...) {
        spdlog::error("A routine stopped on an unknown exception");
    }
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (h_) h_.destroy();
        h_ = o.h_;
        o.h_ = {};
    }
    return *this;
}

Routine::~Routine() {
    if (h_) h_.destroy();
}

// The child joins the parent's task and becomes its leaf, so later waits are tested on the child.
// FinalAwaiter undoes this through child.parent.
std::coroutine_handle<> Routine::await_suspend(Handle awaiting) {
    promise_type& child = h_.promise();
    promise_type& parent = awaiting.promise();
    child.task = parent.task;
    child.parent = awaiting;
    parent.wait = WaitKind::Child;
    if (parent.task) parent.task->leaf = h_;
    return h_;  // start the nested routine now
}

// ---------------------------------------------------------------- awaitables

void WaitAwaiter::await_suspend(Routine::Handle h) {
    Routine::promise_type& p = h.promise();
    Scheduler* s = p.task ? p.task->scheduler : nullptr;
    p.wait = kind;
    // The current frame is stored even for timed waits, so Wait(0) begun in frame 5 ends in frame
    // 6 at the earliest. With game time 10.0, Wait(0.3) sets until to 10.3.
    p.afterFrame = s ? s->frame() : 0;
    if (kind == Routine::WaitKind::GameTime) p.until = (s ? s->gameTime() : 0.0) + seconds;
    if (kind == Routine::WaitKind::RealTime) p.until = (s ? s->realTime() : 0.0) + seconds;
    if (kind == Routine::WaitKind::Predicate) p.predicate = std::move(predicate);
    // Written on every wait, so a quiet wait doesn't leave the flag set for the next one.
    p.quiet = quiet;
    if (p.task) p.task->leaf = h;
}

WaitAwaiter Wait(double seconds) { return {Routine::WaitKind::GameTime, seconds, {}}; }
WaitAwaiter WaitQuietly(double seconds) { return {Routine::WaitKind::GameTime, seconds, {}, true}; }
WaitAwaiter WaitRealtime(double seconds) { return {Routine::WaitKind::RealTime, seconds, {}}; }
WaitAwaiter NextFrame() { return {Routine::WaitKind::Frame, 0.0, {}}; }
WaitAwaiter WaitUntil(std::function<bool()> predicate) {
    return {Routine::WaitKind::Predicate, 0.0, std::move(predicate)};
}
WaitAwaiter WaitWhile(std::function<bool()> predicate) {
    return {Routine::WaitKind::Predicate, 0.0, [p = std::move(predicate)] { return !p(); }};
}

// ---------------------------------------------------------------- Scheduler

Scheduler::~Scheduler() {
    // A task holds bare handles that don't destroy their frames, so each must be freed before the
    // list is cleared.
    for (auto& t : tasks_) Free(*t);
    tasks_.clear();
}

RoutineHandle Scheduler::Start(Routine routine, Node* owner) {
    if (!routine.valid() || routine.done()) return {};
    auto task = std::make_unique<RoutineTask>();
    RoutineTask* t = task.get();
    t->id = ++nextId_;
    t->scheduler = this;
    t->owner = owner;
    t->root = routine.release();
    t->leaf = t->root;
    t->root.promise().task = t;
    // Listed before its first run, so the routine's own code can already find and stop it.
    tasks_.push_back(std::move(task));
    Resume(*t);
    RoutineHandle handle{t->id};
    if (!ticking_) Sweep();
    // A routine that ended or was stopped during its first run gives an empty handle. The lookup
    // goes by id because Sweep may have deleted the task.
    return IsRunning(handle) ? handle : RoutineHandle{};
}

void Scheduler::Stop(RoutineHandle handle) {
    if (!handle) return;
    for (auto& t : tasks_)
        if (t->id == handle.id && !t->finished) {
            // The frame of a running routine is still executing and can't be destroyed; Resume
            // frees it once control returns.
            if (t->running) t->stopRequested = true;
            else Free(*t);
        }
    if (!ticking_) Sweep();
}

// A null owner matches the tasks started without one.
void Scheduler::StopAll(Node* owner) {
    for (auto& t : tasks_)
        if (!t->finished && t->owner == owner) {
            if (t->running) t->stopRequested = true;
            else Free(*t);
        }
    if (!ticking_) Sweep();
}

void Scheduler::StopAll() {
    for (auto& t : tasks_) {
        if (t->finished) continue;
        if (t->running) t->stopRequested = true;
        else Free(*t);
    }
    if (!ticking_) Sweep();
}

void Scheduler::StopOwnedBy(const std::unordered_set<const Node*>& owners) {
    if (owners.empty()) return;
    for (auto& t : tasks_) {
        if (t->finished || !t->owner || !owners.count(t->owner)) continue;
        if (t->running) t->stopRequested = true;
        else Free(*t);
    }
    if (!ticking_) Sweep();
}

bool Scheduler::IsRunning(RoutineHandle handle) const {
    for (auto& t : tasks_)
        if (t->id == handle.id) return !t->finished && !t->stopRequested;
    return false;
}

size_t Scheduler::Count() const {
    return static_cast<size_t>(std::count_if(tasks_.begin(), tasks_.end(), [](const auto& t) {
        return !t->finished && !t->stopRequested;
    }));
}

Scheduler::Due Scheduler::NextDue() const {
    constexpr double kNever = std::numeric_limits<double>::infinity();
    Due due{false, kNever, kNever};
    for (const auto& t : tasks_) {
        if (t->finished || t->stopRequested || !t->leaf) continue;
        const Routine::promise_type& p = t->leaf.promise();
        switch (p.wait) {
            case Routine::WaitKind::None:
            case Routine::WaitKind::Frame:
            case Routine::WaitKind::Predicate: due.everyFrame = true; break;
            case Routine::WaitKind::GameTime:
                // A quiet wait until 12.0 beside a plain one until 15.0 gives 15.0.
                if (!p.quiet) due.gameTime = std::min(due.gameTime, p.until);
                break;
            case Routine::WaitKind::RealTime: due.realTime = std::min(due.realTime, p.until); break;
            case Routine::WaitKind::Child: break;  // the leaf waits, never the parent
        }
    }
    return due;
}

void Scheduler::SetFrame(uint64_t frame, double gameTime, double realTime) {
    frame_ = frame;
    gameTime_ = gameTime;
    realTime_ = realTime;
}

bool Scheduler::Ready(const Routine::promise_type& p) const {
    if (p.afterFrame >= frame_) return false;  // a wait started this frame ends in a later one
    switch (p.wait) {
        case Routine::WaitKind::None:
        case Routine::WaitKind::Frame: return true;
        // With until at 10.3, a summed time of 10.2999995 counts as reached rather than costing
        // another frame.
        case Routine::WaitKind::GameTime: return gameTime_ + kTimeSlack >= p.until;
        case Routine::WaitKind::RealTime: return realTime_ + kTimeSlack >= p.until;
        case Routine::WaitKind::Predicate: return !p.predicate || p.predicate();
        case Routine::WaitKind::Child: return false;
    }
    return false;
}

void Scheduler::Tick() {
    ticking_ = true;
    // Resumed routines may start others, which can reallocate tasks_ and break iterators. The
    // tasks themselves stay in place, and no sweep runs while ticking_ is set.
    std::vector<RoutineTask*> snapshot;
    snapshot.reserve(tasks_.size());
    for (auto& t : tasks_) snapshot.push_back(t.get());
    for (RoutineTask* t : snapshot) {
        if (t->finished || t->stopRequested || !t->leaf) continue;
        // The owner is dereferenced here, so a node's tasks must be stopped before its memory is
        // released.
        if (t->owner && t->owner->IsDestroyed()) continue;  // freed at the end of this frame
        bool ready = false;
        try {
            ready = Ready(t->leaf.promise());
        } catch (const std::exception& e) {
            spdlog::error("A routine's wait condition threw and the routine stops: {}", e.what());
            Free(*t);
            continue;
        }
        if (ready) Resume(*t);
    }
    ticking_ = false;
    Sweep();
}

void Scheduler::Resume(RoutineTask& task) {
    if (task.finished || !task.leaf) return;
    Routine::Handle h = task.leaf;
    h.promise().wait = Routine::WaitKind::None;
    h.promise().predicate = nullptr;
    task.running = true;
    // This may run through several nested routines before returning, so the task's state is read
    // again afterwards instead of relying on h.
    h.resume();
    task.running = false;
    if (task.finished || task.stopRequested) Free(task);
}

void Scheduler::Free(RoutineTask& task) {
    // Destroying the outermost frame also destroys the nested routines it is awaiting.
    if (task.root) task.root.destroy();
    task.root = {};
    task.leaf = {};
    task.finished = true;
    task.running = false;
}

// The running test spares a task whose Resume is still on the call stack, as when a routine's
// first run starts another routine outside a tick.
void Scheduler::Sweep() {
    std::erase_if(tasks_,
                  [](const std::unique_ptr<RoutineTask>& t) { return t->finished && !t->running; });
}

RoutineHandle StartRoutine(Routine routine, Node* owner) {
    return Current().Routines().Start(std::move(routine), owner);
}

void StopRoutine(RoutineHandle handle) { Current().Routines().Stop(handle); }

}  // namespace engine
