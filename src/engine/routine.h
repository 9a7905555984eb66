#pragma once
// Routines: timed behaviour written as C++20 coroutines.
//
//   engine::Routine FlashThenHide(Node* n) {
//       co_await engine::Wait(0.3);   // game seconds, scaled by Time::timeScale
//       n->SetActive(false);
//       co_await engine::NextFrame();
//       co_await OtherRoutine();      // runs nested; resumes here when it ends
//   }
//   engine.Routines().Start(FlashThenHide(n), n);   // or engine::StartRoutine(...)
//
// A routine runs at once up to its first co_await, then is resumed in the routines phase of a
// later frame. A routine owned by a node is destroyed with it (its frame freed, never resumed).

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

namespace engine {

class Node;
class Scheduler;
struct RoutineTask;

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    // What a suspended routine waits for.
    enum class WaitKind { None, Frame, GameTime, RealTime, Predicate, Child };

    struct promise_type {
        RoutineTask* task = nullptr;
        Handle parent;  // the routine that co_awaits this one
        WaitKind wait = WaitKind::None;
        double until = 0.0;       // GameTime / RealTime
        uint64_t afterFrame = 0;  // resume only in a frame later than this one
        std::function<bool()> predicate;
        bool quiet = false;  // a timed wait that never wakes the frame loop by itself
        bool failed = false;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(Handle h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&& o) noexcept;
    ~Routine();
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;

    bool valid() const { return static_cast<bool>(h_); }
    bool done() const { return !h_ || h_.done(); }

    // co_await on another routine: runs it nested inside the awaiting one.
    bool await_ready() const noexcept { return done(); }
    std::coroutine_handle<> await_suspend(Handle awaiting);
    void await_resume() const noexcept {}

private:
    friend class Scheduler;
    explicit Routine(Handle h) : h_(h) {}
    Handle release() {
        auto h = h_;
        h_ = {};
        return h;
    }
    Handle h_;
};

// Awaitables. Each must be awaited from inside a Routine that runs on a Scheduler.
struct WaitAwaiter {
    Routine::WaitKind kind;
    double seconds = 0.0;
    std::function<bool()> predicate;
    bool quiet = false;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};
// Resumes in the first frame whose game time is at least `seconds` later (never this frame).
WaitAwaiter Wait(double seconds);
// Like Wait, but the wait never wakes a sleeping frame loop: the routine resumes in the first
// frame run for another reason at or after that time. For polling what only changes together
// with an event (the window's size), which runs a frame anyway.
WaitAwaiter WaitQuietly(double seconds);
// Like Wait, in clock seconds that ignore timeScale.
WaitAwaiter WaitRealtime(double seconds);
// Resumes in the next frame.
WaitAwaiter NextFrame();
// Checked once per frame from the next frame on; resumes in the first frame it answers true.
WaitAwaiter WaitUntil(std::function<bool()> predicate);
WaitAwaiter WaitWhile(std::function<bool()> predicate);

struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

// One top-level routine and the innermost routine it is currently running.
struct RoutineTask {
    uint64_t id = 0;
    Scheduler* scheduler = nullptr;
    Node* owner = nullptr;
    Routine::Handle root;
    Routine::Handle leaf;
    bool running = false;
    bool stopRequested = false;
    bool finished = false;
};

class Scheduler {
public:
    Scheduler() = default;
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Runs the routine up to its first co_await. An empty handle when it finished at once.
    RoutineHandle Start(Routine routine, Node* owner = nullptr);
    // Safe from inside the routine itself: it is then freed at its next co_await.
    void Stop(RoutineHandle handle);
    void StopAll(Node* owner);
    void StopAll();
    // Stops every routine owned by one of these nodes (nodes about to be freed).
    void StopOwnedBy(const std::unordered_set<const Node*>& owners);
    bool IsRunning(RoutineHandle handle) const;
    size_t Count() const;

    // When a waiting routine is next due: every frame (a frame wait or a condition checked per
    // frame), or at the earliest game or clock time one of the timed waits ends (infinity when
    // none).
    struct Due {
        bool everyFrame = false;
        double gameTime;
        double realTime;
    };
    Due NextDue() const;

    // The frame being run; the engine sets it before any phase so that waits started during the
    // frame are measured from it.
    void SetFrame(uint64_t frame, double gameTime, double realTime);
    // The routines phase: resumes every routine whose wait is over (a copy of the list: routines
    // started meanwhile wait for the next frame).
    void Tick();

    uint64_t frame() const { return frame_; }
    double gameTime() const { return gameTime_; }
    double realTime() const { return realTime_; }

private:
    bool Ready(const Routine::promise_type& p) const;
    void Resume(RoutineTask& task);
    void Free(RoutineTask& task);
    void Sweep();

    std::vector<std::unique_ptr<RoutineTask>> tasks_;
    uint64_t nextId_ = 0;
    uint64_t frame_ = 0;
    double gameTime_ = 0.0;
    double realTime_ = 0.0;
    bool ticking_ = false;
};

// Shortcuts on the current engine's scheduler.
RoutineHandle StartRoutine(Routine routine, Node* owner = nullptr);
void StopRoutine(RoutineHandle handle);

}  // namespace engine
