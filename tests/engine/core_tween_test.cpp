/*
 * Checks the easing curves by value, then plays tweens on nodes of a headless engine and compares
 * the node's fields after a known number of frames. Each engine test builds a tween or a sequence,
 * chains its settings as it creates it, and steps time with Run(frames, dt), so the expected
 * values follow from elapsed time, duration and ease. Later tests cover loops, killing, destroyed
 * targets and unscaled time, with counters to show how often the callbacks fire.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/components.h"
#include "engine/headless.h"
#include "engine/tween.h"

namespace engine {
namespace {

TEST(CoreTween, EaseValues) {
    struct Case {
        Ease ease;
        float t;
        float expected;
    };
    // Values follow the usual formulas: OutCubic at 0.25 is 1 - 0.75^3 = 0.578125, and InOutCubic
    // at 0.25 is 4 * 0.25^3 = 0.0625.
    const Case cases[] = {
        {Ease::OutCubic, 0.25f, 0.578125f}, {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::OutCubic, 0.75f, 0.984375f}, {Ease::InCubic, 0.5f, 0.125f},
        {Ease::InOutCubic, 0.25f, 0.0625f}, {Ease::InOutCubic, 0.75f, 0.9375f},
        {Ease::OutQuad, 0.5f, 0.75f},       {Ease::InQuad, 0.5f, 0.25f},
        {Ease::InOutQuad, 0.25f, 0.125f},   {Ease::OutSine, 0.5f, std::sin(kPi / 4)},
        {Ease::InOutSine, 0.5f, 0.5f},      {Ease::Linear, 0.3f, 0.3f},
        {Ease::OutBounce, 0.5f, 0.765625f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 1e-5)
            << static_cast<int>(c.ease) << " at " << c.t;
    // Every ease starts at 0 and ends at 1; back and elastic overshoot in between.
    for (int e = 0; e <= static_cast<int>(Ease::OutSine); ++e) {
        // The loop casts integers, so it reaches the eases declared up to OutSine; one declared
        // after it would go unchecked.
        EXPECT_NEAR(Evaluate(static_cast<Ease>(e), 0.0f), 0.0f, 1e-5) << e;
        EXPECT_NEAR(Evaluate(static_cast<Ease>(e), 1.0f), 1.0f, 1e-5) << e;
    }
    EXPECT_GT(Evaluate(Ease::OutBack, 0.7f), 1.0f);
    EXPECT_LT(Evaluate(Ease::InBack, 0.2f), 0.0f);
}

TEST(CoreTween, OutCubicMoveFollowsTheFrameClock) {
    HeadlessEngine h;
    Node* n = h->CreateNode("card");
    n->anchoredPosition = {0, 0};
    int completions = 0;
    MoveAnchored(n, {100, -200}, 1.0f)->SetEase(Ease::OutCubic)->OnComplete([&] { ++completions; });
    // 100 times OutCubic at 0.25, 0.5, 0.75 and 1; y heads for -200, hence the factor -2 below.
    const float expected[] = {57.8125f, 87.5f, 98.4375f, 100.0f};
    for (float e : expected) {
        h.Run(1, 0.25f);
        EXPECT_NEAR(n->anchoredPosition.x, e, 1e-3);
        EXPECT_NEAR(n->anchoredPosition.y, -2 * e, 1e-3);
    }
    h.Run(10, 0.25f);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(h->Tweens().Count(), 0u);
}

TEST(CoreTween, DelayAndStartValueReadWhenTheDelayEnds) {
    HeadlessEngine h;
    Node* n = h->CreateNode("n");
    Rotate(n, 90.0f, 1.0f)->SetEase(Ease::Linear)->SetDelay(0.5f);
    h.Run(1, 0.25f);
    n->localRotation = 10.0f;  // changed during the delay: the tween starts from here
    h.Run(1, 0.25f);
    EXPECT_NEAR(n->localRotation, 10.0f, 1e-4);
    // Half of the second has passed, and the end is the absolute angle 90: 10 + (90 - 10) * 0.5 =
    // 50.
    h.Run(2, 0.25f);
    EXPECT_NEAR(n->localRotation, 10.0f + 80.0f * 0.5f, 1e-3);
}

TEST(CoreTween, TweenCreatedDuringAFrameStartsInTheNext) {
    HeadlessEngine h;
    Node* n = h->CreateNode("n");
    n->localScale = {1, 1};
    // The node is a parameter and not a capture: parameters are copied into the coroutine frame,
    // while captures stay in the temporary lambda object.
    h->Routines().Start([](Node* node) -> Routine {
        Scale(node, {2, 2}, 0.5f)->SetEase(Ease::Linear);
        // With no co_await in the body, this is what makes the lambda a coroutine.
        co_return;
    }(n));
    h.Run(1, 0.25f);  // created here, before any frame: first advanced by this frame
    EXPECT_NEAR(n->localScale.x, 1.5f, 1e-4);

    struct Starter : Component {
        Node* target = nullptr;
        bool done = false;
        void Update(float) override {
            if (!done) Scale(target, {0, 0}, 0.5f)->SetEase(Ease::Linear);
            done = true;
        }
    };
    Node* m = h->CreateNode("m");
    m->AddComponent<Starter>()->target = m;
    h.Run(1, 0.25f);  // created in Update: untouched this frame
    EXPECT_NEAR(m->localScale.x, 1.0f, 1e-4);
    h.Run(1, 0.25f);
    EXPECT_NEAR(m->localScale.x, 0.5f, 1e-4);
}

TEST(CoreTween, SequenceTotalDurationAndCallbacksOnce) {
    HeadlessEngine h;
    Node* n = h->CreateNode("n");
    int cb = 0, done = 0;
    auto seq = NewSequence();
    // Timeline: move from 0 to 0.3 with the scale beside it, gap to 0.5, callback at 0.5, rotation
    // from 0.6 to 1.0 after its delay, fade from 1.5 to 1.75. The inserted fade ends last and so
    // sets the duration.
    seq->Append(MoveAnchored(n, {100, 0}, 0.3f))
        ->Join(Scale(n, {2, 2}, 0.1f))
        ->AppendInterval(0.2f)
        ->AppendCallback([&] { ++cb; })
        ->Append(Rotate(n, 45, 0.4f)->SetDelay(0.1f))
        ->Insert(1.5f, Fade(n->AddComponent<Image>(), 0.0f, 0.25f))
        ->OnComplete([&] { ++done; });
    EXPECT_NEAR(seq->Duration(), 1.75f, 1e-5);
    h.Run(4, 0.1f);
    EXPECT_EQ(cb, 0);
    h.Run(1, 0.1f);  // t = 0.5: the callback's moment
    EXPECT_EQ(cb, 1);
    EXPECT_NEAR(n->anchoredPosition.x, 100.0f, 1e-3);
    EXPECT_NEAR(n->localScale.x, 2.0f, 1e-3);
    EXPECT_NEAR(n->localRotation, 0.0f, 1e-3);  // rotation waits for its own delay
    h.Run(12, 0.1f);                            // t = 1.7
    EXPECT_EQ(done, 0);
    EXPECT_NEAR(n->localRotation, 45.0f, 1e-3);
    h.Run(1, 0.1f);  // t = 1.8
    EXPECT_EQ(done, 1);
    EXPECT_EQ(cb, 1);
    EXPECT_NEAR(n->GetComponent<Image>()->color.a, 0.0f, 1e-4);
    h.Run(30, 0.1f);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(seq->IsActive());
}

TEST(CoreTween, EndlessRestartLoopKeepsGoingAndRestartsFromTheStart) {
    HeadlessEngine h;
    Node* n = h->CreateNode("n");
    int steps = 0, done = 0;
    auto t = To([n] { return n->z; }, [n](float v) { n->z = v; }, 10.0f, 1.0f, n);
    t->SetEase(Ease::Linear)->SetLoops(-1)->OnStepComplete([&] { ++steps; })->OnComplete([&] {
        ++done;
    });
    h.Run(1000, 0.1f);  // 100 seconds
    EXPECT_TRUE(t->IsPlaying());
    // Adding 0.1f a thousand times rounds, so the last loop boundary may fall on either side of
    // this frame.
    EXPECT_NEAR(steps, 100, 1);
    EXPECT_EQ(done, 0);
    h.Run(3, 0.1f);
    EXPECT_NEAR(n->z, 3.0f, 0.05f);
    // An endless tween never completes by playing; killing it with true still runs its OnComplete.
    t->Kill(true);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(t->IsActive());
}

TEST(CoreTween, LoopsYoyoEndBackAtTheStart) {
    HeadlessEngine h;
    Node* n = h->CreateNode("n");
    int done = 0;
    auto t = MoveAnchored(n, {10, 0}, 1.0f);
    t->SetEase(Ease::Linear)->SetLoops(2, LoopType::Yoyo)->OnComplete([&] { ++done; });
    EXPECT_NEAR(t->FullDuration(), 2.0f, 1e-6);
    // The second loop runs backwards, so at 1.5 s x is 10 * (1 - 0.5) = 5.
    h.Run(15, 0.1f);  // 1.5 s: half way back
    EXPECT_NEAR(n->anchoredPosition.x, 5.0f, 1e-3);
    h.Run(10, 0.1f);
    EXPECT_NEAR(n->anchoredPosition.x, 0.0f, 1e-4);
    EXPECT_EQ(done, 1);
}

TEST(CoreTween, SequenceRestartLoopsReplayCallbacksEachLoop) {
    HeadlessEngine h;
    Node* n = h->CreateNode("n");
    n->anchoredPosition = {0, 0};
    int cb = 0;
    auto seq = NewSequence();
    seq->Append(MoveAnchored(n, {10, 0}, 0.5f)->SetEase(Ease::Linear))
        ->Append(MoveAnchored(n, {10, 10}, 0.5f)->SetEase(Ease::Linear))
        ->AppendCallback([&] { ++cb; })
        ->SetLoops(3);
    // Loop 2 has put y back to 0, and x is 10 * 0.2 / 0.5 = 4. The callback sits at the very end
    // of a loop and must still fire once in each.
    h.Run(12, 0.1f);  // 1.2 s: loop 2 at 0.2
    EXPECT_EQ(cb, 1);
    EXPECT_NEAR(n->anchoredPosition.x, 4.0f, 1e-3);
    EXPECT_NEAR(n->anchoredPosition.y, 0.0f, 1e-3);
    h.Run(30, 0.1f);
    EXPECT_EQ(cb, 3);
    EXPECT_NEAR(n->anchoredPosition.y, 10.0f, 1e-3);
}

TEST(CoreTween, KillWithAndWithoutCompletion) {
    HeadlessEngine h;
    Node* n = h->CreateNode("n");
    int done = 0;
    auto a = MoveAnchored(n, {50, 0}, 1.0f);
    a->OnComplete([&] { ++done; });
    h.Run(1, 0.1f);
    a->Kill();
    float x = n->anchoredPosition.x;
    h.Run(20, 0.1f);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(n->anchoredPosition.x, x);

    auto b = MoveAnchored(n, {50, 0}, 1.0f);
    b->OnComplete([&] { ++done; });
    // No frame has run since b was made, yet completing it jumps straight to the end value. The
    // count is 1 because the tween killed earlier is no longer counted.
    EXPECT_EQ(KillTweens(n, true), 1);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(n->anchoredPosition.x, 50.0f);
    b->Kill(true);  // already dead: nothing more
    EXPECT_EQ(done, 1);
}

TEST(CoreTween, DestroyedNodeStopsItsTweensAndSequences) {
    HeadlessEngine h;
    Node* n = h->CreateNode("n");
    auto* img = n->AddComponent<Image>();
    int done = 0;
    // Bound to the component, not the node, so destroying the node has to reach tweens on its
    // components as well.
    Fade(img, 0.0f, 1.0f)->OnComplete([&] { ++done; });
    auto seq = NewSequence();
    seq->Append(Scale(n, {3, 3}, 1.0f))->OnComplete([&] { ++done; });
    h.Run(2, 0.1f);
    Destroy(n);
    h.Run(1, 0.1f);
    EXPECT_EQ(h->Tweens().Count(), 0u);
    h.Run(20, 0.1f);  // under ASan a write to the freed node would fail here
    EXPECT_EQ(done, 0);
    EXPECT_FALSE(seq->IsActive());
}

TEST(CoreTween, UnscaledTweenIgnoresTimeScale) {
    HeadlessEngine h;
    Node* a = h->CreateNode("a");
    Node* b = h->CreateNode("b");
    h->SetTimeScale(0.0f);
    MoveAnchored(a, {10, 0}, 1.0f)->SetEase(Ease::Linear);
    MoveAnchored(b, {10, 0}, 1.0f)->SetEase(Ease::Linear)->SetUnscaled();
    h.Run(5, 0.1f);
    // Exactly zero, since scaled time stands still; b gets 5 * 0.1 s and covers half of its 10
    // units.
    EXPECT_EQ(a->anchoredPosition.x, 0.0f);
    EXPECT_NEAR(b->anchoredPosition.x, 5.0f, 1e-3);
}

}  // namespace
}  // namespace engine
