#pragma once
// The scripted session of `solitaire --demo N`: N games played through the real input path
// (presses, drags and stock taps at the cards' screen points) with the solver choosing the
// moves. The first is today's daily game; on the way it asks for one hint, undoes one move and
// plays it again, sends the app to the background and back, and uses one magic wand bought with
// a rewarded video of the ad network, watched to its end (the moves are then planned anew).
// Each won game is left through the game complete screen's button. The app quits when the last
// game is won, or with status 1 when a game cannot be finished or no video can be had.

#include "play/table_scene.h"

namespace app {

// Starts the session on `scene` (owned by the scene's node); `exitStatus` receives 0 or 1.
void StartDemo(const TableScene& scene, int games, int* exitStatus);

}  // namespace app
