#pragma once
// The table's layout choice and the small conversions between the window's screen orientation,
// the device orientation and that choice.

#include <cstdint>

#include "engine/screen.h"

// The layout of the table: portrait, landscape, or follow the window (a choice only: the
// current layout is never Auto).
enum class MyOrientation : int32_t { Portrait = 0, Landscape = 1, Auto = 2 };

namespace ScreenOrientationTools {

inline bool IsLandscape(engine::ScreenOrientation o) {
    return o == engine::ScreenOrientation::LandscapeLeft ||
           o == engine::ScreenOrientation::LandscapeRight;
}

// Landscape for either landscape orientation, otherwise portrait.
inline MyOrientation ScreenOrientationToMyOrientation(engine::ScreenOrientation o) {
    return IsLandscape(o) ? MyOrientation::Landscape : MyOrientation::Portrait;
}

// Both landscape or both not.
inline bool IsSameLayout(engine::ScreenOrientation a, engine::ScreenOrientation b) {
    return IsLandscape(a) == IsLandscape(b);
}

// The four orientations the two share keep their number; flat or unknown is Unknown.
inline engine::ScreenOrientation DeviceOrientationToScreenOrientation(engine::DeviceOrientation d) {
    const int v = static_cast<int>(d);
    return v >= 1 && v <= 4 ? static_cast<engine::ScreenOrientation>(v)
                            : engine::ScreenOrientation::Unknown;
}

}  // namespace ScreenOrientationTools
