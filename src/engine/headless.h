#pragma once
// An engine for tests and offscreen runs: a manual clock and a fixed screen size.

#include "engine/engine.h"
#include "engine/time.h"

namespace engine {

class HeadlessEngine {
public:
    explicit HeadlessEngine(int width = 720, int height = 1280, float dpi = 96.0f)
        : engine_(&clock_) {
        engine_.GetScreen().SetSize(width, height);
        engine_.GetScreen().SetDpi(dpi);
    }

    Engine& engine() { return engine_; }
    ManualClock& clock() { return clock_; }
    Engine* operator->() { return &engine_; }

    // Runs `frames` frames of dt seconds each.
    void Run(int frames, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < frames; ++i) engine_.Step(dt);
    }
    // Runs frames of dt until at least `seconds` of clock time have passed.
    void RunFor(double seconds, float dt = 1.0f / 60.0f) {
        double end = clock_.Seconds() + seconds - 1e-9;
        while (clock_.Seconds() < end) engine_.Step(dt);
    }

    // Queues a press and release at a screen point (dispatched by the next frame).
    void Tap(Vec2 point) {
        engine_.GetInput().QueuePointerDown(point);
        engine_.GetInput().QueuePointerUp(point);
    }

private:
    ManualClock clock_;  // declared first: the engine reads it until it is gone
    Engine engine_;
};

}  // namespace engine
