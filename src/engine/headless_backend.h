#pragma once
// Offscreen drawing: SDL's software renderer on a surface of the screen's size, so frames can
// be drawn and saved without a window or a display (tests, screenshots). It follows the
// screen: when the window size changes, the next Render() uses a surface of the new size.

#include <memory>
#include <string>

#include <SDL.h>

#include "engine/fonts.h"
#include "engine/math.h"
#include "engine/renderer.h"

namespace engine {

class Engine;

class OffscreenRenderer {
public:
    OffscreenRenderer();
    ~OffscreenRenderer();
    OffscreenRenderer(const OffscreenRenderer&) = delete;
    OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

    // Draws the engine's current scene into the offscreen surface.
    void Render(Engine& engine);
    // The last frame as PNG; false (and logged) when nothing was drawn or the file failed.
    bool SaveFramePng(const std::string& file) const;
    // The colour of one pixel of the last frame, (0, 0) at the top left as in the PNG.
    Color PixelAt(int x, int y) const;
    int width() const { return surface_ ? surface_->w : 0; }
    int height() const { return surface_ ? surface_->h : 0; }

    Color& clearColor() { return clearColor_; }
    Fonts& fonts() { return fonts_; }
    Renderer* renderer() { return renderer_.get(); }

private:
    void Resize(int width, int height);

    Fonts fonts_;
    Color clearColor_ = Color::Black();
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
};

}  // namespace engine
