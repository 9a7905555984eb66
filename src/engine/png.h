#pragma once
// Picture files: decoding PNG/JPEG into textures and writing pixels out as PNG.
//
// Every texture made here holds its pixels as 32-bit RGBA (SDL_PIXELFORMAT_RGBA32: bytes R, G,
// B, A in memory), whatever the file's own format, so drawing and tests read one layout.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/sprite.h"

struct SDL_Surface;

namespace engine {

// The largest picture decoded: a file claiming more is refused before any pixel memory is taken
// (a few bytes can claim billions of pixels). 8192 pixels on a side, 32 M pixels (128 MB of
// RGBA) in all; the game's largest pictures are backdrops of about two million pixels.
constexpr int64_t kMaxPictureSide = 8192;
constexpr int64_t kMaxPicturePixels = 8192 * 4096;

struct PictureSize {
    int64_t width = 0;
    int64_t height = 0;
};
// The size a PNG (its IHDR) or JPEG (its frame header) states, read without decoding anything;
// nullopt when the bytes are neither or end before the size.
std::optional<PictureSize> PictureHeaderSize(std::string_view bytes);

// Shares ownership of a surface: SDL_FreeSurface runs when the last holder lets go.
std::shared_ptr<SDL_Surface> ShareSurface(SDL_Surface* surface);

// Only PNG and JPEG pictures within the limits above are decoded.
// nullptr (and a logged warning) when the file is missing, not a picture or too large.
std::shared_ptr<Texture> LoadTextureFile(const std::filesystem::path& file);
// A picture held in memory, e.g. a downloaded body. nullptr (logged) when it is not a picture or
// too large.
std::shared_ptr<Texture> DecodeTexture(std::string_view bytes);
// Wraps a surface (converted to RGBA32) as a texture.
std::shared_ptr<Texture> TextureFromSurface(SDL_Surface* surface);
// Halves the texture's pixels (each new pixel the alpha-weighted mean of four) as long as they
// keep at least `scale` of its width and height, with a little leeway: a picture drawn smaller
// than it was made keeps only the pixels it shows. Its width and height, in which sprite
// rectangles are measured, stay as they are, so every sprite keeps its place and size. Answers
// how many times it halved.
int ReducePixels(Texture& texture, double scale);
// The halvings ReducePixels makes of a width x height picture keeping `scale` of it, worked out
// on the sizes alone (no pixels needed): two scales that give the same number need the same
// pixels.
int HalvingsFor(int width, int height, double scale);
// Fits the texture's pixels to exactly width x height: halved while the halves still cover that
// size, then scaled (linear filtering) the rest of the way. Pixels that are fewer than asked on
// either side are kept as they are. Its width and height stay, as with ReducePixels.
void FitPixels(Texture& texture, int width, int height);
// Pixels packed as runs: each run a word (its length, with the top bit set when its pixels
// follow one by one) then its one pixel, or its pixels. Flat colours and clear space, as in the
// interface's pictures, take a fifth of their size or less; no picture takes much more.
struct PackedPixels {
    int width = 0, height = 0;  // of the pixels (not of the texture in units)
    std::vector<uint32_t> words;
    size_t Bytes() const { return words.size() * sizeof(uint32_t); }
};
// Packs `height` rows of `width` RGBA32 pixels, each row `pitch` bytes after the one before.
std::shared_ptr<const PackedPixels> PackPixels(const void* pixels, int width, int height,
                                               int pitch);
// The RGBA32 surface holding exactly the pixels packed; nullptr when they do not add up.
SDL_Surface* UnpackPixels(const PackedPixels& packed);
// Gives a texture kept packed its pixels again (true when it has pixels after).
bool Unpack(Texture& texture);
// The whole texture as one sprite.
std::shared_ptr<Sprite> WholeSprite(std::shared_ptr<Texture> texture, std::string name);

// Writes a surface as PNG, creating the parent folder. False (and logged) on failure.
bool SavePng(SDL_Surface* surface, const std::filesystem::path& file);

}  // namespace engine
