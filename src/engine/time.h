#pragma once
// Frame time. The engine reads a Clock once per frame; tests use ManualClock and advance it by
// hand, so every timed behaviour is deterministic.

#include <chrono>
#include <cstdint>

namespace engine {

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since an arbitrary start; never goes backwards.
    virtual double Seconds() const = 0;
};

class RealClock final : public Clock {
public:
    double Seconds() const override;

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

class ManualClock final : public Clock {
public:
    double Seconds() const override { return now_; }
    void Advance(double seconds) { now_ += seconds; }
    void Set(double seconds) { now_ = seconds; }

private:
    double now_ = 0.0;
};

// The engine's view of time for the frame being run.
struct Time {
    float deltaTime = 0.0f;          // game seconds since the last frame (scaled)
    float unscaledDeltaTime = 0.0f;  // clock seconds since the last frame
    double time = 0.0;               // game seconds since the engine started
    double unscaledTime = 0.0;       // clock seconds since the engine started
    uint64_t frameCount = 0;         // frames run so far, this one included
    float timeScale = 1.0f;
    int targetFrameRate = 60;
    // A longer gap between frames (a stall, a debugger) counts as this much.
    float maximumDeltaTime = 1.0f / 3.0f;
};

}  // namespace engine
