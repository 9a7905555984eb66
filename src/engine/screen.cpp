/*
 * Derives the orientation from the window's size on every call, with the last request choosing
 * only between the two orientations of that shape. A request for the other shape swaps width and
 * height, through the backend's handler or through SetSize.
 */
#include "engine/screen.h"

namespace engine {

ScreenOrientation Screen::orientation() const {
    if (height_ >= width_)
        return requested_ == ScreenOrientation::PortraitUpsideDown
                   ? ScreenOrientation::PortraitUpsideDown
                   : ScreenOrientation::Portrait;
    return requested_ == ScreenOrientation::LandscapeRight ? ScreenOrientation::LandscapeRight
                                                           : ScreenOrientation::LandscapeLeft;
}

// orientation() answers only values 1 to 4, which both enums share, so AutoRotation (5) cannot
// turn into FaceUp.
DeviceOrientation Screen::deviceOrientation() const {
    return static_cast<DeviceOrientation>(static_cast<int>(orientation()));
}

void Screen::SetTitle(const std::string& title) {
    title_ = title;
    if (titleHandler) titleHandler(title_);
}

void Screen::RequestOrientation(ScreenOrientation o) {
    bool portrait = o == ScreenOrientation::Portrait || o == ScreenOrientation::PortraitUpsideDown;
    bool landscape =
        o == ScreenOrientation::LandscapeLeft || o == ScreenOrientation::LandscapeRight;
    if (!portrait && !landscape) return;  // unknown or auto-rotation: the window keeps its shape
    requested_ = o;
    bool isPortrait = height_ >= width_;
    // At 720x1280, PortraitUpsideDown stops here, while LandscapeLeft goes on to ask for 1280x720.
    if (portrait == isPortrait) return;
    if (resizeHandler) resizeHandler(height_, width_);
    else SetSize(height_, width_);
}

void Screen::SetSize(int width, int height) {
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    onSizeChanged.Invoke(width, height);
}

}  // namespace engine
