#pragma once
// The window stands for the device screen: its size, density, safe area and orientation.

#include <functional>
#include <string>

#include "engine/math.h"
#include "engine/signal.h"

namespace engine {

// Values shared by screen and device orientations are numbered alike.
enum class ScreenOrientation {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    AutoRotation = 5,
};
enum class DeviceOrientation {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    FaceUp = 5,
    FaceDown = 6,
};

class Screen {
public:
    int width() const { return width_; }
    int height() const { return height_; }
    Vec2 size() const { return {static_cast<float>(width_), static_cast<float>(height_)}; }
    float dpi() const { return dpi_; }
    // The whole window: a desktop window has no notch.
    Rect safeArea() const { return {0, 0, size().x, size().y}; }
    // Portrait when the window is at least as tall as wide, otherwise landscape left; a turn to
    // the other orientation of the same shape (upside down, landscape right) is remembered.
    ScreenOrientation orientation() const;
    // The window's shape again: a desktop has no sensor.
    DeviceOrientation deviceOrientation() const;

    // Asks for an orientation. Portrait or landscape of the other shape resizes the window
    // (through the backend's handler, or directly when there is none, as headless).
    void RequestOrientation(ScreenOrientation orientation);
    // Set by the backend: resize the window to (width, height).
    std::function<void(int width, int height)> resizeHandler;

    // The window's title: kept here (what headless runs show), and handed to the backend's
    // handler when there is one.
    void SetTitle(const std::string& title);
    const std::string& Title() const { return title_; }
    std::function<void(const std::string& title)> titleHandler;

    // ---- for the backend
    void SetSize(int width, int height);
    void SetDpi(float dpi) { dpi_ = dpi; }
    Signal<int, int> onSizeChanged;

private:
    std::string title_ = "Solitaire";
    int width_ = 720;
    int height_ = 1280;
    float dpi_ = 96.0f;
    ScreenOrientation requested_ = ScreenOrientation::Unknown;
};

}  // namespace engine
