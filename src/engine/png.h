#pragma once
// Picture files: decoding PNG/JPEG into textures and writing pixels out as PNG.
//
// Every texture made here holds its pixels as 32-bit RGBA (SDL_PIXELFORMAT_RGBA32: bytes R, G,
// B, A in memory), whatever the file's own format, so drawing and tests read one layout.

#include <filesystem>
#include <memory>
#include <string_view>

#include "engine/sprite.h"

struct SDL_Surface;

namespace engine {

// Shares ownership of a surface: SDL_FreeSurface runs when the last holder lets go.
std::shared_ptr<SDL_Surface> ShareSurface(SDL_Surface* surface);

// nullptr (and a logged warning) when the file is missing or not a picture.
std::shared_ptr<Texture> LoadTextureFile(const std::filesystem::path& file);
// A picture held in memory, e.g. a downloaded body. nullptr when it is not a picture.
std::shared_ptr<Texture> DecodeTexture(std::string_view bytes);
// Wraps a surface (converted to RGBA32) as a texture.
std::shared_ptr<Texture> TextureFromSurface(SDL_Surface* surface);
// The whole texture as one sprite.
std::shared_ptr<Sprite> WholeSprite(std::shared_ptr<Texture> texture, std::string name);

// Writes a surface as PNG, creating the parent folder. False (and logged) on failure.
bool SavePng(SDL_Surface* surface, const std::filesystem::path& file);

}  // namespace engine
