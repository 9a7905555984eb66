#pragma once
// Every duration of the view framework and the loading cover, in game seconds.

#include "engine/tween.h"

namespace ui::timing {

// A dialog slides in from the left edge of the table and out to the right edge.
inline constexpr float kDialogMove = 0.3f;
// The slide uses the tween engine's standard ease (a quadratic slow-down).
inline constexpr engine::Ease kDialogMoveEase = engine::Ease::OutQuad;

// A pop-up box plays its closing clip, then stays up this long before it is hidden.
inline constexpr float kPopUpCloseWait = 0.5f;

// Box clips: grow past full size, then settle; shrink after a small swell.
inline constexpr float kBoxOpenGrow = 0.18f;
inline constexpr float kBoxOpenSettle = 0.10f;
inline constexpr float kBoxCloseSwell = 0.08f;
inline constexpr float kBoxCloseShrink = 0.20f;
// The start box fades and rises into place instead of growing from nothing.
inline constexpr float kTipBoxOpen = 0.30f;
inline constexpr float kTipBoxClose = 0.25f;

// Loading cover: the logo appears this long after the cover starts ...
inline constexpr float kLogoDelay = 0.3f;
// ... and its clip runs this long (appear, then hold) before loading begins: 0.3 s in all, so
// the logo greets the player without holding up the table.
inline constexpr float kLogoAppear = 0.2f;
inline constexpr float kLogoHold = 0.1f;
// After "15%" the cover waits this long; after "100%" this long before it hides.
inline constexpr float kLoadingAfter15 = 0.1f;
inline constexpr float kLoadingAfter100 = 0.5f;
// Target frame rate set when the cover starts.
inline constexpr int kLoadingFrameRate = 60;

// Toggle switch knob travel.
inline constexpr float kToggleKnobMove = 0.15f;

}  // namespace ui::timing
