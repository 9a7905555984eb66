#include "engine/png.h"

#include <SDL.h>
#include <SDL_image.h>
#include <spdlog/spdlog.h>

#include <mutex>
#include <system_error>

namespace engine {

namespace {

void InitImageCodecs() {
    static std::once_flag once;
    std::call_once(once, [] { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG); });
}

}  // namespace

std::shared_ptr<SDL_Surface> ShareSurface(SDL_Surface* surface) {
    if (surface == nullptr) return nullptr;
    return std::shared_ptr<SDL_Surface>(surface, [](SDL_Surface* s) { SDL_FreeSurface(s); });
}

std::shared_ptr<Texture> TextureFromSurface(SDL_Surface* surface) {
    if (surface == nullptr) return nullptr;
    SDL_Surface* rgba = surface->format->format == SDL_PIXELFORMAT_RGBA32
                            ? surface
                            : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    if (rgba == nullptr) {
        spdlog::warn("picture: cannot convert pixels: {}", SDL_GetError());
        return nullptr;
    }
    if (rgba != surface) SDL_FreeSurface(surface);
    auto texture = std::make_shared<Texture>();
    texture->width = rgba->w;
    texture->height = rgba->h;
    texture->pixels = ShareSurface(rgba);
    return texture;
}

std::shared_ptr<Texture> LoadTextureFile(const std::filesystem::path& file) {
    InitImageCodecs();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        spdlog::warn("picture: file not found: {}", file.string());
        return nullptr;
    }
    SDL_Surface* surface = IMG_Load(file.string().c_str());
    if (surface == nullptr) {
        spdlog::warn("picture: cannot read {}: {}", file.string(), IMG_GetError());
        return nullptr;
    }
    return TextureFromSurface(surface);
}

std::shared_ptr<Texture> DecodeTexture(std::string_view bytes) {
    InitImageCodecs();
    if (bytes.empty()) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (rw == nullptr) return nullptr;
    SDL_Surface* surface = IMG_Load_RW(rw, 1);
    if (surface == nullptr) {
        spdlog::warn("picture: cannot decode {} bytes: {}", bytes.size(), IMG_GetError());
        return nullptr;
    }
    return TextureFromSurface(surface);
}

std::shared_ptr<Sprite> WholeSprite(std::shared_ptr<Texture> texture, std::string name) {
    if (!texture) return nullptr;
    auto sprite = std::make_shared<Sprite>();
    sprite->name = std::move(name);
    sprite->rect = {0, 0, static_cast<float>(texture->width), static_cast<float>(texture->height)};
    sprite->texture = std::move(texture);
    return sprite;
}

bool SavePng(SDL_Surface* surface, const std::filesystem::path& file) {
    InitImageCodecs();
    if (surface == nullptr) return false;
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (IMG_SavePNG(surface, file.string().c_str()) != 0) {
        spdlog::error("picture: cannot write {}: {}", file.string(), IMG_GetError());
        return false;
    }
    return true;
}

}  // namespace engine
