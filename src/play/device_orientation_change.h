#pragma once
// Watches the window (the desktop's device screen) on its own timer: a change of its size raises
// OnResolutionChange; a change of its orientation, still there 0.1 s later, raises
// OnOrientationChange unless the game is away. The interval grows by 0.1 s with every change
// seen, and goes back to 0.15 s when the device lies flat or reports nothing.

#include <functional>

#include "engine/node.h"
#include "engine/routine.h"
#include "engine/screen.h"
#include "engine/signal.h"

class DeviceOrientationChange : public engine::Component {
public:
    static constexpr float kStartDelay = 0.15f;
    static constexpr float kDelayStep = 0.1f;
    static constexpr float kConfirmDelay = 0.1f;

    // Raised with the new width and height.
    engine::Signal<float, float> OnResolutionChange;
    // Raised with the new device orientation.
    engine::Signal<engine::DeviceOrientation> OnOrientationChange;

    // Where the screen is read; the engine's screen when unset (tests give their own).
    std::function<engine::DeviceOrientation()> readDeviceOrientation;
    std::function<engine::Vec2()> readScreenSize;

    // The polling interval, shared like the last orientation reported.
    static float CheckDelay;
    static engine::DeviceOrientation orientation;

    engine::Vec2 resolution{0, 0};
    bool lockOrientation = false;
    bool isAlive = false;
    bool gameDisappear = false;

    void Start() override;
    void OnDestroy() override;
    // A paused game is away.
    void OnApplicationPause(bool paused) override;

    // While the game is away (minimised, covered), turns are not reported.
    void SetGameDisappear();
    void SetGameAppear();

    // One poll step, as the timer runs it.
    void Poll();

private:
    engine::DeviceOrientation ReadOrientation() const;
    engine::Vec2 ReadSize() const;
    engine::Routine PollRoutine();
    engine::Routine ConfirmRoutine();
    bool sizeRecorded_ = false;
};
