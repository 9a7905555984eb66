/*
 * Draws an engine's scene into an SDL surface in memory and reads the result back. Render() checks
 * the surface against the screen size, has Resize() rebuild the surface and both renderers on a
 * mismatch, then draws. PixelAt() and SaveFramePng() read that same surface, so a Render() call
 * has to come first.
 */
#include "engine/headless_backend.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstring>

#include "engine/engine.h"
#include "engine/png.h"

namespace engine {

OffscreenRenderer::OffscreenRenderer() = default;

OffscreenRenderer::~OffscreenRenderer() {
    // The Renderer was built on sdl_, and sdl_ draws into surface_, so they go in reverse order of
    // creation.
    renderer_.reset();
    if (sdl_) SDL_DestroyRenderer(sdl_);
    if (surface_) SDL_FreeSurface(surface_);
}

void OffscreenRenderer::Resize(int width, int height) {
    renderer_.reset();
    if (sdl_) SDL_DestroyRenderer(sdl_);
    if (surface_) SDL_FreeSurface(surface_);
    sdl_ = nullptr;
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface_) {
        spdlog::error("offscreen: cannot make a {}x{} surface: {}", width, height, SDL_GetError());
        return;
    }
    sdl_ = SDL_CreateSoftwareRenderer(surface_);
    if (!sdl_) {
        spdlog::error("offscreen: no software renderer: {}", SDL_GetError());
        return;
    }
    renderer_ = std::make_unique<Renderer>(sdl_, fonts_);
    renderer_->outputFormat = surface_->format->format;
}

void OffscreenRenderer::Render(Engine& engine) {
    const Screen& screen = engine.GetScreen();
    // A screen of 0x720 still gets a 1x720 surface.
    int w = std::max(1, screen.width()), h = std::max(1, screen.height());
    if (!surface_ || surface_->w != w || surface_->h != h) Resize(w, h);
    if (!renderer_) return;
    renderer_->clearColor = clearColor_;
    renderer_->Draw(engine);
    // SDL may batch draw commands; the flush makes the pixels reach surface_ before they are read.
    SDL_RenderFlush(sdl_);
}

bool OffscreenRenderer::SaveFramePng(const std::string& file) const {
    if (!surface_) {
        spdlog::error("offscreen: no frame has been drawn; {} not written", file);
        return false;
    }
    return SavePng(surface_, file);
}

Color OffscreenRenderer::PixelAt(int x, int y) const {
    if (!surface_ || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return Color::Clear();
    // Rows are pitch bytes apart, which can be more than w * 4; pixel (3, 2) starts at 2 * pitch +
    // 12.
    const auto* row = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch;
    Uint32 value = 0;
    std::memcpy(&value, row + x * 4, 4);
    Uint8 r, g, b, a;
    SDL_GetRGBA(value, surface_->format, &r, &g, &b, &a);
    return Color::FromRGBA8(r, g, b, a);
}

}  // namespace engine
