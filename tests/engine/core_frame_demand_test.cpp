#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/components.h"
#include "engine/headless.h"

namespace engine {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct Handler : Component, IPointerDownHandler, IDragHandler {
    void OnPointerDown(PointerEventData&) override {}
    void OnDrag(PointerEventData&) override {}
};

// A scene with one started, hit-testable node and nothing that moves.
struct Scene {
    HeadlessEngine h;
    Node* node = nullptr;
    Scene() {
        Canvas* canvas = h->CreateCanvas("Canvas", {720, 1280}, 0);
        node = h->CreateNode("n", canvas->node());
        node->AddComponent<Image>();
        node->AddComponent<Handler>();
        h.Run(1);
    }
};

Routine FramesThenEnd(int frames) {
    for (int i = 0; i < frames; ++i) co_await NextFrame();
}

Routine WaitFor(double seconds, bool realtime) {
    if (realtime) co_await WaitRealtime(seconds);
    else co_await Wait(seconds);
}

TEST(FrameDemand, ASettledSceneAsksForNoFrame) {
    Scene s;
    s.h.Run(2);
    const Engine::FrameDemand demand = s.h->Demand();
    EXPECT_FALSE(demand.now);
    EXPECT_TRUE(std::isinf(demand.wakeIn));
}

// Each case starts something that needs every frame for at least `frames` frames (or until
// `finish` ends it); at most two frames after its end nothing is needed any more.
TEST(FrameDemand, WhatMovesAsksForEveryFrameUntilItEnds) {
    struct Case {
        std::string name;
        std::function<void(Scene&)> start;
        int frames;  // frames it surely still runs
        std::function<void(Scene&)> finish;
    };
    const Vec2 centre{360, 640};
    const std::vector<Case> cases = {
        {"tween",
         [](Scene& s) {
             MoveLocal(s.node, {10, 0, 0}, 0.5f);
         },
         29, nullptr},
        {"endless tween killed",
         [](Scene& s) {
             Scale(s.node, {2, 2}, 0.2f)->SetLoops(-1, LoopType::Yoyo);
         },
         30, [](Scene& s) { KillTweens(s.node); }},
        {"routine waiting frames", [](Scene& s) { s.h->Routines().Start(FramesThenEnd(20)); }, 20,
         nullptr},
        {"routine waiting on a condition",
         [](Scene& s) {
             s.h->Routines().Start([](Engine* e) -> Routine {
                 co_await WaitUntil([e] { return e->GetTime().frameCount > 30; });
             }(&s.h.engine()));
         },
         28, nullptr},
        {"press and drag",
         [centre](Scene& s) {
             s.h->GetInput().QueuePointerDown(centre);
             s.h->GetInput().QueuePointerMove(centre + Vec2{40, 0});
         },
         10,
         [centre](Scene& s) {
             s.h->GetInput().QueuePointerUp(centre + Vec2{40, 0});
         }},
        {"posted call", [](Scene& s) { s.h->Post([] {}); }, 1, nullptr},
        {"component still to start", [](Scene& s) { s.node->AddComponent<Handler>(); }, 1, nullptr},
        {"explicit request", [](Scene& s) { s.h->RequestFrame(); }, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.h.Run(2);
        c.start(s);
        for (int i = 0; i < c.frames; ++i) {
            ASSERT_TRUE(s.h->Demand().now) << "frame " << i;
            s.h.Run(1);
        }
        if (c.finish) c.finish(s);
        for (int i = 0; i < 2 && s.h->Demand().now; ++i) s.h.Run(1);
        const Engine::FrameDemand after = s.h->Demand();
        EXPECT_FALSE(after.now);
        EXPECT_TRUE(std::isinf(after.wakeIn));
    }
}

TEST(FrameDemand, ATimedWaitWakesTheLoopWhenItEnds) {
    struct Case {
        double seconds;
        bool realtime;
        float timeScale;
        double wakeIn;  // clock seconds from the frame the wait began in
    };
    const Case cases[] = {
        {2.0, false, 1.0f, 2.0},
        {2.0, false, 2.0f, 1.0},  // game time runs twice as fast
        {2.0, true, 2.0f, 2.0},   // clock time ignores the scale
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.seconds << (c.realtime ? " real" : " game") << " x" << c.timeScale);
        Scene s;
        s.h->SetTimeScale(c.timeScale);
        s.h->Routines().Start(WaitFor(c.seconds, c.realtime));
        Engine::FrameDemand demand = s.h->Demand();
        EXPECT_FALSE(demand.now);
        EXPECT_NEAR(demand.wakeIn, c.wakeIn, 1e-6);
        // The loop sleeps that long: the next frame counts the whole sleep and ends the wait.
        s.h.clock().Advance(demand.wakeIn);
        s.h->Step();
        EXPECT_NEAR(s.h->GetTime().unscaledDeltaTime, c.wakeIn, 1e-5);
        EXPECT_EQ(s.h->Routines().Count(), 0u);
        demand = s.h->Demand();
        EXPECT_FALSE(demand.now);
        EXPECT_TRUE(std::isinf(demand.wakeIn));
    }
}

// A one-second clock written the way the table's clock is: it counts the frame time down and
// asks to be woken for its next second.
struct SecondsClock : Component {
    bool running = true;
    float timer = 1.0f;
    int seconds = 0;
    void Update(float dt) override {
        if (!running) return;
        timer -= dt;
        while (timer <= 0) {
            ++seconds;
            timer += 1.0f;
        }
        Current().RequestFrameIn(timer);
    }
};

TEST(FrameDemand, ARunningClockAsksForOneFramePerSecondAndNoneOnceStopped) {
    Scene s;
    auto* clock = s.node->AddComponent<SecondsClock>();
    s.h.Run(2);
    // The loop as the window runs it: sleep until due, then one frame.
    int frames = 0;
    for (int i = 0; i < 50 && s.h.clock().Seconds() < 10.0; ++i) {
        const Engine::FrameDemand demand = s.h->Demand();
        ASSERT_FALSE(demand.now);
        ASSERT_LE(demand.wakeIn, 1.0 + 1e-6);
        s.h.clock().Advance(demand.wakeIn);
        s.h->Step();
        ++frames;
    }
    EXPECT_EQ(frames, 10);
    EXPECT_EQ(clock->seconds, 10);

    clock->running = false;
    s.h.Run(1);  // the request of the last ticking frame is spent
    EXPECT_TRUE(std::isinf(s.h->Demand().wakeIn));
}

TEST(FrameDemand, AStallWithoutASleepStillCountsAsOneShortFrame) {
    Scene s;
    s.node->AddComponent<SecondsClock>();
    s.h.Run(2);
    // The loop did not sleep (no Demand read): a long gap is a stall.
    s.h.clock().Advance(30.0);
    s.h->Step();
    EXPECT_NEAR(s.h->GetTime().unscaledDeltaTime, s.h->GetTime().maximumDeltaTime, 1e-6);
    // A sleep of nothing due never counts more than a stall either.
    s.node->GetComponent<SecondsClock>()->running = false;
    s.h.Run(1);
    ASSERT_TRUE(std::isinf(s.h->Demand().wakeIn));
    s.h.clock().Advance(30.0);
    s.h->Step();
    EXPECT_NEAR(s.h->GetTime().unscaledDeltaTime, s.h->GetTime().maximumDeltaTime, 1e-6);
}

Routine PollQuietly(int* polls) {
    for (;;) {
        ++*polls;
        co_await WaitQuietly(0.15);
    }
}

TEST(FrameDemand, AQuietPollNeverWakesTheLoopButRunsInFramesRunAnyway) {
    Scene s;
    int polls = 0;
    s.h->Routines().Start(PollQuietly(&polls));
    s.h.Run(2);
    EXPECT_FALSE(s.h->Demand().now);
    EXPECT_TRUE(std::isinf(s.h->Demand().wakeIn));
    // A frame run for another reason (an event) after the poll's time resumes it.
    const int before = polls;
    s.h.clock().Advance(5.0);
    s.h->Step();
    EXPECT_EQ(polls, before + 1);
}

TEST(FrameDemand, ANewScreenSizeRunsFramesForHalfASecond) {
    Scene s;
    s.h.Run(2);
    ASSERT_FALSE(s.h->Demand().now);
    s.h->GetScreen().SetSize(1280, 720);
    int frames = 0;
    while (s.h->Demand().now && frames < 100) {
        s.h.Run(1);
        ++frames;
    }
    EXPECT_GE(frames, 29);  // 0.5 s of 1/60 s frames
    EXPECT_LE(frames, 32);
}

TEST(FrameDemand, APostFromAnotherThreadCallsTheWakeHandler) {
    Scene s;
    int wakes = 0;
    s.h->SetPostedHandler([&wakes] { ++wakes; });
    std::thread([&] { s.h->Post([] {}); }).join();
    EXPECT_EQ(wakes, 1);
    EXPECT_TRUE(s.h->Demand().now);
    s.h->SetPostedHandler(nullptr);
    s.h->Post([] {});
    EXPECT_EQ(wakes, 1);
}

}  // namespace
}  // namespace engine
