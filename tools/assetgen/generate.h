// Runs every generator and writes the asset tree, or draws the contact sheet for review.
#pragma once

#include "atlas.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace assetgen {

struct AssetSet {
    Atlas card{"Card", {}};
    Atlas ui{"UI", {}};
    Atlas thumbnails{"bg_thumbnail", {}};
    std::vector<std::pair<std::string, Surface>> backdrops;  // id, full picture
};

// Draws every picture; sounds are synthesised when written.
AssetSet GenerateAll(int threads);

// Writes Texture/{Card,UI,bg_thumbnail}.json with their pages, Texture/CardLayout.json,
// bg/<id>.png and Sound/<name>.wav under outDir.
bool WriteAll(const AssetSet& set, const std::filesystem::path& outDir, int threads);

// Every sprite labelled with its name, the 52 cards composed in both face styles, a row of
// card backs and a row of backdrop thumbnails.
Surface ContactSheet(const AssetSet& set);

}  // namespace assetgen
