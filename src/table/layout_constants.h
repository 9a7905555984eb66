#pragma once
// Fixed sizes of the card table, in reference pixels.

namespace tablelayout {

inline constexpr int RESOURCE_SCREEN_WIDTH = 720;    // design width of the portrait screen
inline constexpr int RESOURCE_SCREEN_HEIGHT = 1280;  // design height of the portrait screen
inline constexpr int CARD_WIDTH = 100;               // natural width of the card art
inline constexpr int CARD_HEIGHT = 128;              // natural height of the card art
inline constexpr int TOP_P_HEIGHT = 0;               // top margin of the table in portrait
inline constexpr int TOP_SCORE_HEIGHT = 60;          // score bar above the portrait table
inline constexpr int TOP_L_HEIGHT = 155;             // drop of the waste and stock in landscape
inline constexpr int MENU_LANDSCAPE_WIDTH = 0;       // room kept for a side menu in landscape
inline constexpr int LAYOUT_OFFSET = 15;             // general layout margin

}  // namespace tablelayout
