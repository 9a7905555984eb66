// Full-screen table backdrops ("bg/<id>.png") and their thumbnails ("Texture/bg_thumbnail").
#pragma once

#include "atlas.h"

#include <string>
#include <vector>

namespace assetgen {

// Portrait pictures big enough for a 1440 x 2560 screen; a landscape screen shows a centred,
// scaled crop, so every design keeps its interest near the middle.
constexpr int kBackdropWidth = 1440;
constexpr int kBackdropHeight = 2560;
constexpr int kThumbWidth = 180;
constexpr int kThumbHeight = 320;

// Backdrop ids in the catalogue's display order.
const std::vector<std::string>& BackdropIds();

// Draws one backdrop at the given size; an unknown id gives nothing.
Surface RenderBackdrop(const std::string& id, int width, int height);
Surface Thumbnail(const Surface& full, int width, int height);

}  // namespace assetgen
