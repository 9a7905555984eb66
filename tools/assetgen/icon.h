// The program's icon: two fanned aces on a rounded felt tile, drawn as vectors so that one
// drawing serves every size of the desktop's icon theme and its scalable SVG.
#pragma once

#include "paint.h"

#include <filesystem>
#include <string>
#include <vector>

namespace assetgen {

// The pixel sizes installed into the hicolor icon theme.
const std::vector<int>& IconSizes();

// Draws the icon into the square [0, size] x [0, size].
void DrawAppIcon(cairo_t* cr, double size);

// Writes <dir>/hicolor/<n>x<n>/apps/<name>.png for every size of IconSizes() and
// <dir>/hicolor/scalable/apps/<name>.svg; false (with a message on stderr) when a file cannot
// be written.
bool WriteIconTheme(const std::filesystem::path& dir, const std::string& name);

}  // namespace assetgen
