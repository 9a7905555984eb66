// The interface atlas "Texture/UI": menu icons, switches, arrows, stars, crown, medals,
// badges, calendar cells and nine-sliced panels and buttons.
#pragma once

#include "atlas.h"

#include <vector>

namespace assetgen {

std::vector<SpriteJob> UiSpriteJobs();

}  // namespace assetgen
