// Sprites, the shelf packer that places them on atlas pages, and the writer of an atlas
// ("<dir>/<Name>.json" manifest plus "<Name>_<page>.png" pages).
#pragma once

#include "paint.h"

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace assetgen {

struct Sprite {
    std::string name;
    Surface surface;
    // Nine-slice insets in sprite pixels: left, bottom, right, top.
    std::optional<std::array<int, 4>> border;
    int Width() const;
    int Height() const;
};

// A sprite still to be drawn: the generators return lists of these, and RenderAll runs them on
// worker threads.
struct SpriteJob {
    std::string name;
    int width = 0;
    int height = 0;
    std::function<void(cairo_t*)> draw;
    std::optional<std::array<int, 4>> border;
};

// Draws every job; the result keeps the order of `jobs` whatever the thread count.
std::vector<Sprite> RenderAll(const std::vector<SpriteJob>& jobs, int threads);

// Runs fn(i) for i in [0, count) on up to `threads` threads.
void ParallelFor(int count, int threads, const std::function<void(int)>& fn);

struct Placement {
    int page = 0;
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

struct PackResult {
    std::vector<Placement> placements;  // same order as the input sizes
    std::vector<std::pair<int, int>> pageSizes;
};

constexpr int kMaxPageSize = 4096;
constexpr int kPadding = 2;

// Shelf packing, tallest first (ties by input order, so the result is deterministic). Each
// sprite keeps `padding` transparent pixels to its neighbours; pages never exceed maxPage.
// Returns nothing when one size does not fit on a page at all.
std::optional<PackResult> Pack(const std::vector<std::pair<int, int>>& sizes,
                               int maxPage = kMaxPageSize, int padding = kPadding);

struct Atlas {
    std::string name;  // "Card" for "Texture/Card"
    std::vector<Sprite> sprites;
    // Page pixels per reference unit where the sprites are drawn largest, written to the
    // manifest when set, so the game can keep only the pixels a smaller window shows.
    double pixelsPerUnit = 0.0;
};

// Packs and writes the atlas into dir; returns false (with a message on stderr) on failure.
bool WriteAtlas(const Atlas& atlas, const std::filesystem::path& dir, int threads,
                const std::vector<std::string>& aliases = {});

bool WritePng(const Surface& surface, const std::filesystem::path& path);

}  // namespace assetgen
