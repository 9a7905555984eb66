#pragma once
// Durations of the daily challenge calendar and its reward overlays, in game seconds.

namespace ui::timing {

// The crown or medal overlay stays up this long after a daily win ...
inline constexpr float kDailyRewardOverlay = 3.0f;
// ... then the day's cell plays its crown clip, and the month is drawn again after this.
inline constexpr float kDailyCellCrown = 1.0f;

// "AM_DataGetCrown": the cell's crown drops in, then settles.
inline constexpr float kCrownCellDrop = 0.35f;
inline constexpr float kCrownCellSettle = 0.25f;

// The overlays' picture grows past full size, settles, then gently sways.
inline constexpr float kRewardGrow = 0.45f;
inline constexpr float kRewardSettle = 0.2f;
inline constexpr float kRewardSway = 0.6f;

// The medal tip box grows in and shrinks away.
inline constexpr float kMedalTipOpen = 0.2f;
inline constexpr float kMedalTipClose = 0.15f;

}  // namespace ui::timing
