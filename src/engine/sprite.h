#pragma once
// Pictures: a texture is a block of pixels; a sprite is a named rectangle of a texture.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/math.h"

struct SDL_Surface;

namespace engine {

// A texture's pixels packed into runs (PackPixels in engine/png.h).
struct PackedPixels;

struct Texture {
    int width = 0;
    int height = 0;
    std::shared_ptr<SDL_Surface> pixels;
    // Pixels not needed yet may be kept packed instead; drawing unpacks them.
    std::shared_ptr<const PackedPixels> packed;
    // The renderer's copy on the graphics card, created on first draw.
    mutable std::shared_ptr<void> gpu;
    uint64_t id = NextId();

    static uint64_t NextId();
};

struct Sprite {
    std::string name;
    std::shared_ptr<Texture> texture;
    // Pixels in the texture, origin at its top left.
    Rect rect;
    // Slicing borders in pixels: left, bottom, right, top.
    float border[4] = {0, 0, 0, 0};

    Vec2 size() const { return {rect.w, rect.h}; }
};

}  // namespace engine
