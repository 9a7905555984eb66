#pragma once
// Building and laying out the live table: the steps the table controller runs at set-up and at
// every layout change (orientation, left-handed setting).

#include "engine/node.h"

class CardGame;

namespace tablesetup {

// Sizes the cards, places and styles the stacks, applies the spacings and directions of the
// layout (tableau columns fan downwards, every other stack keeps its cards on one spot), the
// spacing limits, and lays every stack out (the stacks of the game's board).
void SetupLayout(CardGame& game, bool isLandscape, bool loadCards);

}  // namespace tablesetup
