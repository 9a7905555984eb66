/*
 * Polls the screen in a routine that Start launches and OnDestroy ends through isAlive. Each poll
 * compares the size with the last one seen and signals a difference at once, while a new
 * orientation goes to a second routine that reads it again after a short wait before signalling.
 * The interval and the last reported orientation are static, so all instances share them and Start
 * sets both afresh.
 */
#include "play/device_orientation_change.h"

#include "engine/engine.h"
#include "foundation/kx_log.h"

float DeviceOrientationChange::CheckDelay = DeviceOrientationChange::kStartDelay;
engine::DeviceOrientation DeviceOrientationChange::orientation = engine::DeviceOrientation::Unknown;

engine::DeviceOrientation DeviceOrientationChange::ReadOrientation() const {
    if (readDeviceOrientation) return readDeviceOrientation();
    return engine::Current().GetScreen().deviceOrientation();
}

engine::Vec2 DeviceOrientationChange::ReadSize() const {
    if (readScreenSize) return readScreenSize();
    return engine::Current().GetScreen().size();
}

void DeviceOrientationChange::Start() {
    isAlive = true;
    lockOrientation = false;
    CheckDelay = kStartDelay;
    orientation = ReadOrientation();
    engine::StartRoutine(PollRoutine(), node());
}

void DeviceOrientationChange::OnDestroy() { isAlive = false; }

void DeviceOrientationChange::OnApplicationPause(bool paused) {
    if (paused) SetGameDisappear();
    else SetGameAppear();
}

void DeviceOrientationChange::SetGameDisappear() {
    gameDisappear = true;
    KXLog::Info("[DeviceEvent] SetGameDisappear gameDisappear : {}", gameDisappear);
}

void DeviceOrientationChange::SetGameAppear() {
    gameDisappear = false;
    KXLog::Info("[DeviceEvent] SetGameAppear gameDisappear : {}", gameDisappear);
}

engine::Routine DeviceOrientationChange::PollRoutine() {
    while (isAlive) {
        Poll();
        // The size and the orientation change only with an event, and an event runs frames:
        // the poll never wakes a sleeping frame loop by itself.
        co_await engine::WaitQuietly(CheckDelay);
    }
}

void DeviceOrientationChange::Poll() {
    // The first poll only records the size, so the starting size raises no signal.
    if (!sizeRecorded_) {
        resolution = ReadSize();
        sizeRecorded_ = true;
    }
    // While locked, resolution keeps its old value, so a size that changed meanwhile is signalled
    // by the first poll after unlocking.
    if (lockOrientation) return;
    const engine::Vec2 size = ReadSize();
    if (size.x != resolution.x || size.y != resolution.y) {
        resolution = size;
        KXLog::Info("[DeviceEvent] resolution : {}x{}", size.x, size.y);
        OnResolutionChange.Invoke(size.x, size.y);
    }
    const engine::DeviceOrientation now = ReadOrientation();
    if (now == engine::DeviceOrientation::Unknown || now == engine::DeviceOrientation::FaceUp ||
        now == engine::DeviceOrientation::FaceDown) {
        CheckDelay = kStartDelay;
    } else if (now != orientation) {
        engine::StartRoutine(ConfirmRoutine(), node());
        // From 0.15 s the interval becomes 0.25 s, so the 0.1 s confirmation is normally over
        // before the next poll compares again.
        CheckDelay += kDelayStep;
    }
}

engine::Routine DeviceOrientationChange::ConfirmRoutine() {
    co_await engine::Wait(kConfirmDelay);
    const engine::DeviceOrientation now = ReadOrientation();
    // Leaving orientation unchanged while the game is away lets a later poll see the same turn
    // again and retry it.
    if (now == orientation || gameDisappear) co_return;
    orientation = now;
    KXLog::Info("[DeviceEvent] orientation : {}", static_cast<int>(now));
    OnOrientationChange.Invoke(now);
}
