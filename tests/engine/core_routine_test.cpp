/*
 * Runs small coroutines on a headless engine and checks when each step happens and when its frame
 * is freed. A test hands a routine to Start, moves the clock with Run(frames, dt), then reads what
 * the routine wrote through pointers into the test's locals: a log, a counter or a flag. Those
 * locals must therefore outlive the routine. The cases go from plain waits to nested routines,
 * then to ways a routine can end early: stop, exception, destroyed owner and engine teardown.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/headless.h"
#include "engine/routine.h"

namespace engine {
namespace {

// Counts the destruction of a routine's locals, to see that frames are really freed.
struct Alive {
    int* count;
    // Counts constructions; a copy would skip this but still be subtracted, so keep it a plain
    // local.
    explicit Alive(int* c) : count(c) { ++*count; }
    ~Alive() { --*count; }
};

Routine WaitThenMark(double seconds, std::vector<double>* marks, const Engine* e) {
    co_await Wait(seconds);
    marks->push_back(e->GetTime().time);
}

TEST(CoreRoutine, WaitResumesInFirstFrameAtOrAfterTheDelay) {
    struct Case {
        double wait;
        float dt;
        double expectedTime;
    };
    // With steps of 0.1 the frames fall at 0.1, 0.2 and 0.3, so a wait of 0.25 ends at 0.3. A wait
    // of zero still suspends the routine and ends in the first frame, at 0.1.
    for (Case c : {Case{0.3, 0.1f, 0.3}, Case{0.25, 0.1f, 0.3}, Case{0.0, 0.1f, 0.1},
                   Case{1.0, 0.5f, 1.0}}) {
        HeadlessEngine h;
        std::vector<double> marks;
        h->Routines().Start(WaitThenMark(c.wait, &marks, &h.engine()));
        h.Run(20, c.dt);
        ASSERT_EQ(marks.size(), 1u) << "wait " << c.wait;
        EXPECT_NEAR(marks[0], c.expectedTime, 1e-4) << "wait " << c.wait;
    }
}

TEST(CoreRoutine, WaitIsMeasuredInScaledGameTime) {
    HeadlessEngine h;
    h->SetTimeScale(0.5f);
    std::vector<double> marks;
    h->Routines().Start(WaitThenMark(0.5, &marks, &h.engine()));
    h.Run(9, 0.1f);  // 0.45 game seconds
    EXPECT_TRUE(marks.empty());
    h.Run(1, 0.1f);
    EXPECT_EQ(marks.size(), 1u);
}

Routine Steps(std::vector<std::string>* log, bool* flag) {
    log->push_back("start");
    co_await NextFrame();
    log->push_back("frame");
    // The lambda copies the pointer, not the bool, so it sees the test change the flag later.
    co_await WaitUntil([flag] { return *flag; });
    log->push_back("until");
}

TEST(CoreRoutine, RunsAtOnceToFirstAwaitThenOneStepPerFrame) {
    HeadlessEngine h;
    std::vector<std::string> log;
    bool flag = false;
    auto handle = h->Routines().Start(Steps(&log, &flag));
    EXPECT_EQ(log, (std::vector<std::string>{"start"}));
    h.Run(1);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "frame"}));
    h.Run(5);
    EXPECT_EQ(log.size(), 2u);
    EXPECT_TRUE(h->Routines().IsRunning(handle));
    flag = true;
    h.Run(1);
    EXPECT_EQ(log.back(), "until");
    EXPECT_FALSE(h->Routines().IsRunning(handle));
    EXPECT_EQ(h->Routines().Count(), 0u);
}

Routine Inner(std::vector<std::string>* log, int* alive) {
    Alive a(alive);
    log->push_back("inner begin");
    co_await Wait(0.2);
    log->push_back("inner end");
}

Routine Outer(std::vector<std::string>* log, int* alive) {
    Alive a(alive);
    log->push_back("outer begin");
    // Inner starts at once, in the same step, and Outer stays suspended until it ends.
    co_await Inner(log, alive);
    log->push_back("outer after inner");
    co_await Inner(log, alive);
    log->push_back("outer end");
}

TEST(CoreRoutine, NestedRoutineRunsInsideAndResumesTheAwaitingOne) {
    HeadlessEngine h;
    std::vector<std::string> log;
    int alive = 0;
    h->Routines().Start(Outer(&log, &alive));
    EXPECT_EQ(log, (std::vector<std::string>{"outer begin", "inner begin"}));
    EXPECT_EQ(alive, 2);
    // Two frames reach 0.2, and in that second frame the first Inner ends, Outer goes on and the
    // second Inner begins. Its wait counts from 0.2, so it ends at 0.4, two frames later.
    h.Run(2, 0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"outer begin", "inner begin", "inner end",
                                             "outer after inner", "inner begin"}));
    h.Run(2, 0.1f);
    EXPECT_EQ(log.back(), "outer end");
    EXPECT_EQ(alive, 0);
}

TEST(CoreRoutine, RoutineOfDestroyedOwnerIsFreedAndNeverResumed) {
    HeadlessEngine h;
    std::vector<std::string> log;
    int alive = 0;
    Node* owner = h->CreateNode("owner");
    h->Routines().Start(Outer(&log, &alive), owner);
    h->Routines().Start(Outer(&log, &alive));  // unowned: keeps running
    ASSERT_EQ(alive, 4);
    Destroy(owner);
    EXPECT_EQ(alive, 4);  // deferred to the end of the frame
    h.Run(1, 0.1f);
    EXPECT_EQ(alive, 2);
    log.clear();
    h.Run(10, 0.1f);
    EXPECT_EQ(std::count(log.begin(), log.end(), "outer end"), 1);
    EXPECT_EQ(alive, 0);
}

// Takes a pointer because the handle exists only once Start has returned; the first await gives
// the test time to store it.
Routine SelfStopping(RoutineHandle* self, int* after) {
    co_await NextFrame();
    StopRoutine(*self);
    ++*after;  // runs: a stop takes effect at the next await
    co_await NextFrame();
    ++*after;
}

TEST(CoreRoutine, StopFromInsideEndsAtTheNextAwait) {
    HeadlessEngine h;
    RoutineHandle self;
    int after = 0;
    self = h->Routines().Start(SelfStopping(&self, &after));
    h.Run(5);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(h->Routines().Count(), 0u);
}

Routine Throws(int* alive) {
    Alive a(alive);
    co_await NextFrame();
    // Thrown after an await, so it surfaces inside a frame of Run and not in Start.
    throw std::runtime_error("boom");
}

Routine AwaitsThrower(int* alive, bool* resumed) {
    co_await Throws(alive);
    *resumed = true;
}

TEST(CoreRoutine, ExceptionEndsTheWholeChainWithoutResumingTheParent) {
    HeadlessEngine h;
    int alive = 0;
    bool resumed = false;
    h->Routines().Start(AwaitsThrower(&alive, &resumed));
    h.Run(3);
    EXPECT_FALSE(resumed);
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(h->Routines().Count(), 0u);
}

TEST(CoreRoutine, StopAllOfOwnerAndEngineTeardownFreeFrames) {
    // Declared outside the block because the engine's teardown still destroys Alive objects that
    // write to this counter.
    int alive = 0;
    std::vector<std::string> log;
    {
        HeadlessEngine h;
        Node* a = h->CreateNode("a");
        h->Routines().Start(Outer(&log, &alive), a);
        h->Routines().Start(Outer(&log, &alive), a);
        h->Routines().Start(Outer(&log, &alive));
        // Six Alive objects exist here; stopping both routines of the node frees four of them at
        // once, with no frame in between.
        h->Routines().StopAll(a);
        EXPECT_EQ(alive, 2);
    }
    EXPECT_EQ(alive, 0);
}

Routine DestroysItsOwner(Node* owner, int* alive, int* steps) {
    Alive a(alive);
    ++*steps;
    Destroy(owner);
    co_await NextFrame();  // never resumed: the owner is gone by then
    ++*steps;
}

// Starts, while being destroyed, a routine owned by its own dying node.
struct RestartsOnDestroy : Component {
    int* alive = nullptr;
    int* steps = nullptr;
    // The routine calls Destroy on a node already being destroyed, so a repeated Destroy must do
    // no harm.
    void OnDestroy() override { StartRoutine(DestroysItsOwner(node(), alive, steps), node()); }
};

TEST(CoreRoutine, OwnersDestroyedFromInsideTheirRoutinesOrTheirOnDestroy) {
    HeadlessEngine h;
    int alive = 0, steps = 0;
    Node* a = h->CreateNode("a");
    h->Routines().Start(DestroysItsOwner(a, &alive, &steps), a);
    Node* b = h->CreateNode("b");
    auto* r = b->AddComponent<RestartsOnDestroy>();
    r->alive = &alive;
    r->steps = &steps;
    Destroy(b);
    h.Run(3);
    EXPECT_EQ(steps, 2);  // each routine ran up to its first await only
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(h->Routines().Count(), 0u);
    EXPECT_EQ(h->Root()->childCount(), 0u);
}

}  // namespace
}  // namespace engine
