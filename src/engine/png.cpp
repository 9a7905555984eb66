/*
 * Turns PNG and JPEG bytes into RGBA32 textures, shrinks or packs their pixels, and writes
 * surfaces back out as PNG. Files and in-memory data take one path: the size is read from the
 * header and checked against the limits, and only then does a decoder run and its surface become a
 * texture. A texture's width and height are fixed at that point, while its pixels may later be
 * replaced by smaller ones, so the two sizes can differ. Pixels can also be kept as runs of words,
 * which unpacking checks before the texture gets a surface again.
 */
#include "engine/png.h"

#include <SDL.h>
#include <SDL_image.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>

namespace engine {

namespace {

void InitImageCodecs() {
    // The flag is shared by loading and saving, so whichever comes first sets up the codecs, once,
    // even with several threads.
    static std::once_flag once;
    std::call_once(once, [] { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG); });
}

// Does no bounds check: the caller must know that `at + count` lies within `bytes`, and `count`
// may be at most 4. The bytes 0x01 0x02 give 0x0102, which is 258.
uint32_t BigEndian(std::string_view bytes, size_t at, int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    return value;
}

std::optional<PictureSize> PngSize(std::string_view bytes) {
    // Signature (8 bytes), then the IHDR chunk: length (4), type (4), width (4), height (4).
    constexpr std::string_view kSignature = "\x89PNG\r\n\x1a\n";
    // 24 bytes reach exactly to the end of the height, so the length test must come first: it
    // makes the reads at offsets 16 and 20 below valid.
    if (bytes.size() < 24 || bytes.substr(0, 8) != kSignature || bytes.substr(12, 4) != "IHDR")
        return std::nullopt;
    return PictureSize{BigEndian(bytes, 16, 4), BigEndian(bytes, 20, 4)};
}

std::optional<PictureSize> JpegSize(std::string_view bytes) {
    if (bytes.size() < 4 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
        static_cast<unsigned char>(bytes[1]) != 0xD8)
        return std::nullopt;
    // Segments follow as 0xFF, a marker byte and (for most markers) a two-byte length that
    // counts itself; the size is in the first frame header (SOF0 to SOF15 but for DHT 0xC4,
    // JPG 0xC8 and DAC 0xCC): length, precision (1), height (2), width (2).
    size_t at = 2;
    // Four bytes are the marker and its length field, so both can be read in the loop body without
    // further checks.
    while (at + 4 <= bytes.size()) {
        if (static_cast<unsigned char>(bytes[at]) != 0xFF) return std::nullopt;
        const auto marker = static_cast<unsigned char>(bytes[at + 1]);
        if (marker == 0xFF) {  // fill byte
            // Moves by one byte only, since the second 0xFF may itself be the start of the real
            // marker.
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // no length
            at += 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return std::nullopt;  // scan data before a frame
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // The height ends 9 bytes after the marker's start plus the width: 2 marker, 2 length,
            // 1 precision, 2 height, 2 width. Height is stored first, which is why the width is
            // read from the later offset.
            if (at + 9 > bytes.size()) return std::nullopt;
            return PictureSize{BigEndian(bytes, at + 7, 2), BigEndian(bytes, at + 5, 2)};
        }
        // The length counts its own two bytes but not the marker's. A segment at 2 with length 16
        // puts the next marker at 20. Even a length of 0 moves on by 2, so the loop ends.
        at += 2 + BigEndian(bytes, at + 2, 2);
    }
    return std::nullopt;
}

// Decodes `bytes` when their header states a size within the limits; `what` names them in the
// warnings.
std::shared_ptr<Texture> DecodeBounded(std::string_view bytes, const std::string& what) {
    InitImageCodecs();
    const std::optional<PictureSize> size = PictureHeaderSize(bytes);
    if (!size) {
        spdlog::warn("picture: cannot read {}: not a PNG or JPEG picture", what);
        return nullptr;
    }
    // The side limits are tested before the product, so a header claiming billions on each side
    // cannot overflow the multiplication. 8192x4096 is just allowed; 8192x8192 passes the side
    // test and fails on the total.
    if (size->width <= 0 || size->height <= 0 || size->width > kMaxPictureSide ||
        size->height > kMaxPictureSide || size->width * size->height > kMaxPicturePixels) {
        spdlog::warn(
            "picture: refused {}: it claims {}x{} pixels, more than the game uses (at most {} on "
            "a side and {} in all)",
            what, size->width, size->height, kMaxPictureSide, kMaxPicturePixels);
        return nullptr;
    }
    // The stream reads straight from the caller's bytes without copying them, so they must outlive
    // the decoding below.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (rw == nullptr) return nullptr;
    // The decoder of the format the header names, never SDL_image's guess: its guess would hand
    // bytes that begin like a JPEG but fail its check to another decoder (SVG, TGA, ...).
    SDL_Surface* surface = PngSize(bytes) ? IMG_LoadPNG_RW(rw) : IMG_LoadJPG_RW(rw);
    SDL_RWclose(rw);
    if (surface == nullptr) {
        spdlog::warn("picture: cannot read {}: {}", what, IMG_GetError());
        return nullptr;
    }
    return TextureFromSurface(surface);
}

}  // namespace

std::optional<PictureSize> PictureHeaderSize(std::string_view bytes) {
    if (auto png = PngSize(bytes)) return png;
    return JpegSize(bytes);
}

// The returned pointer becomes the owner, so the caller must not free the surface itself. Null
// gives an empty pointer.
std::shared_ptr<SDL_Surface> ShareSurface(SDL_Surface* surface) {
    if (surface == nullptr) return nullptr;
    return std::shared_ptr<SDL_Surface>(surface, [](SDL_Surface* s) { SDL_FreeSurface(s); });
}

namespace {
constexpr uint32_t kOneByOne = 0x80000000u;
}  // namespace

// Each row is cut into stretches of equal pixels. Stretches of three or more become a length and
// one pixel; shorter ones are gathered under a single flagged length. The row A A A A B C C
// becomes 4, A, 0x80000003, B, C, C.
std::shared_ptr<const PackedPixels> PackPixels(const void* pixels, int width, int height,
                                               int pitch) {
    auto packed = std::make_shared<PackedPixels>();
    packed->width = width;
    packed->height = height;
    std::vector<uint32_t>& out = packed->words;
    // Runs shorter than this go one by one: a run of two costs as much as two pixels.
    constexpr int kShortest = 3;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(pixels) +
                                                            static_cast<size_t>(y) * pitch);
        // Kept as an index because push_back may move the words. Both variables start afresh with
        // each row, so no run crosses a row's end, which UnpackPixels relies on.
        size_t loose = 0;  // where the open run of single pixels has its length word
        bool open = false;
        for (int x = 0; x < width;) {
            int n = 1;
            while (x + n < width && row[x + n] == row[x]) ++n;
            if (n >= kShortest) {
                out.push_back(static_cast<uint32_t>(n));
                out.push_back(row[x]);
                open = false;
            } else {
                if (!open) {
                    loose = out.size();
                    out.push_back(kOneByOne);
                    open = true;
                }
                for (int i = 0; i < n; ++i) out.push_back(row[x + i]);
                // Adds to the low bits only; the flag in the top bit stays, as a row's width is
                // below 2^31.
                out[loose] += static_cast<uint32_t>(n);
            }
            x += n;
        }
    }
    out.shrink_to_fit();
    return packed;
}

// The caller owns the surface returned. Rows are filled run by run, and the words must end exactly
// where the last row does.
SDL_Surface* UnpackPixels(const PackedPixels& packed) {
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormat(0, packed.width, packed.height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    const std::vector<uint32_t>& in = packed.words;
    size_t at = 0;
    bool whole = true;
    for (int y = 0; y < packed.height && whole; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) +
                                                static_cast<size_t>(y) * s->pitch);
        int x = 0;
        while (x < packed.width && whole) {
            if (at >= in.size()) {
                whole = false;
                break;
            }
            const uint32_t word = in[at++];
            const uint32_t n = word & ~kOneByOne;
            // Checked before anything is written: a length of 0 would not advance along the row,
            // one beyond the row's remainder would write past it, and a run with too few words
            // left would read past the end.
            if (n == 0 || n > static_cast<uint32_t>(packed.width - x) ||
                in.size() - at < ((word & kOneByOne) ? n : 1)) {
                whole = false;
                break;
            }
            if (word & kOneByOne) {
                std::copy_n(in.begin() + static_cast<std::ptrdiff_t>(at), n, row + x);
                at += n;
            } else {
                std::fill_n(row + x, n, in[at++]);
            }
            x += static_cast<int>(n);
        }
    }
    // Words left over are refused as well as words missing.
    if (!whole || at != in.size()) {
        SDL_FreeSurface(s);
        return nullptr;
    }
    return s;
}

bool Unpack(Texture& texture) {
    if (texture.pixels) return true;
    if (!texture.packed) return false;
    SDL_Surface* s = UnpackPixels(*texture.packed);
    if (!s) {
        spdlog::warn("picture: the packed pixels of a {}x{} texture do not add up", texture.width,
                     texture.height);
        return false;
    }
    // The packed form is dropped only once the surface is in place; when unpacking fails the
    // texture keeps it.
    texture.pixels = ShareSurface(s);
    texture.packed.reset();
    return true;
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
    // A conversion made a second surface, so the source is freed here; otherwise both names mean
    // the one the texture takes over. The caller must not use or free its surface after a
    // successful call.
    if (rgba != surface) SDL_FreeSurface(surface);
    auto texture = std::make_shared<Texture>();
    texture->width = rgba->w;
    texture->height = rgba->h;
    texture->pixels = ShareSurface(rgba);
    return texture;
}

namespace {

// One halving of an RGBA32 surface (an odd last row or column is dropped).
std::shared_ptr<SDL_Surface> Halve(const SDL_Surface& from) {
    // Integer division drops the odd edge: 5x3 becomes 2x1. A side of 1 cannot be halved and gives
    // nullptr, which ends the callers' loops.
    const int w = from.w / 2, h = from.h / 2;
    if (w < 1 || h < 1) return nullptr;
    auto to = ShareSurface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32));
    if (!to) return nullptr;
    for (int y = 0; y < h; ++y) {
        const auto* row0 = static_cast<const uint8_t*>(from.pixels) + 2 * y * from.pitch;
        const auto* row1 = row0 + from.pitch;
        auto* out = static_cast<uint8_t*>(to->pixels) + y * to->pitch;
        for (int x = 0; x < w; ++x) {
            // One new pixel covers two old ones across, 8 bytes, in each of two rows.
            const uint8_t* p[4] = {row0 + 8 * x, row0 + 8 * x + 4, row1 + 8 * x, row1 + 8 * x + 4};
            // Colours weighted by their alpha, so transparent neighbours do not darken edges.
            uint32_t a = 0, r = 0, g = 0, b = 0;
            for (const uint8_t* q : p) {
                a += q[3];
                r += q[0] * q[3];
                g += q[1] * q[3];
                b += q[2] * q[3];
            }
            uint8_t* o = out + 4 * x;
            // Four clear pixels have no colour to average, and the divisions below would be by
            // zero.
            if (a == 0) {
                o[0] = o[1] = o[2] = o[3] = 0;
                continue;
            }
            // Adding half the divisor rounds to nearest. One opaque red pixel among three clear
            // ones gives red 255 and alpha (255 + 2) / 4 = 64: full colour, a quarter of the
            // cover.
            o[0] = static_cast<uint8_t>((r + a / 2) / a);
            o[1] = static_cast<uint8_t>((g + a / 2) / a);
            o[2] = static_cast<uint8_t>((b + a / 2) / a);
            o[3] = static_cast<uint8_t>((a + 2) / 4);
        }
    }
    return to;
}

}  // namespace

namespace {
// A reduction that keeps 95 % of the pixels wanted is taken: the difference does not show.
constexpr double kLeeway = 0.95;
}  // namespace

int ReducePixels(Texture& texture, double scale) {
    int halvings = 0;
    while (texture.pixels && texture.pixels->format->format == SDL_PIXELFORMAT_RGBA32) {
        // Measured against the texture's fixed width, not the current pixels, so repeated calls do
        // not add up. At width 100 and scale 0.5 the first halving keeps 0.5, above 0.475, and the
        // next would keep 0.25, so it stops after one.
        const double keptW = texture.pixels->w / 2 / static_cast<double>(texture.width);
        const double keptH = texture.pixels->h / 2 / static_cast<double>(texture.height);
        if (std::min(keptW, keptH) < scale * kLeeway) break;
        auto half = Halve(*texture.pixels);
        if (!half) break;
        texture.pixels = std::move(half);
        ++halvings;
    }
    return halvings;
}

int HalvingsFor(int width, int height, double scale) {
    if (width <= 0 || height <= 0) return 0;
    int w = width, h = height, halvings = 0;
    // Must follow the same integer halving and leeway as ReducePixels, with the tests for 1
    // standing in for Halve's refusal. For 101x40 at scale 0.25 the limit is 0.2375: 50x20 and
    // 25x10 pass, 12x5 does not, giving 2.
    while (w / 2 >= 1 && h / 2 >= 1 &&
           std::min((w / 2) / double(width), (h / 2) / double(height)) >= scale * kLeeway) {
        w /= 2;
        h /= 2;
        ++halvings;
    }
    return halvings;
}

void FitPixels(Texture& texture, int width, int height) {
    if (!texture.pixels || texture.pixels->format->format != SDL_PIXELFORMAT_RGBA32 || width <= 0 ||
        height <= 0)
        return;
    // Halving first keeps the final stretch below a factor of two on at least one side. 1000x600
    // fitted to 300x200 is halved to 500x300, then stretched.
    while (texture.pixels->w / 2 >= width && texture.pixels->h / 2 >= height) {
        auto half = Halve(*texture.pixels);
        if (!half) break;
        texture.pixels = std::move(half);
    }
    // Taken after the loop, since each halving replaces the surface. It refers into
    // `texture.pixels`, so that is reassigned only at the very end.
    SDL_Surface& from = *texture.pixels;
    if (from.w < width || from.h < height || (from.w == width && from.h == height)) return;
    auto fitted =
        ShareSurface(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32));
    // On failure the texture keeps the pixels it has, including any halvings already made.
    if (!fitted || SDL_SoftStretchLinear(&from, nullptr, fitted.get(), nullptr) != 0) {
        spdlog::warn("picture: cannot scale {}x{} pixels to {}x{}: {}", from.w, from.h, width,
                     height, SDL_GetError());
        return;
    }
    texture.pixels = std::move(fitted);
}

std::shared_ptr<Texture> LoadTextureFile(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        spdlog::warn("picture: file not found: {}", file.string());
        return nullptr;
    }
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    // A file that could not be opened leaves the stream failed without reaching its end, and is
    // caught here.
    if (!in && !in.eof()) {
        spdlog::warn("picture: cannot read {}", file.string());
        return nullptr;
    }
    return DecodeBounded(bytes, file.string());
}

std::shared_ptr<Texture> DecodeTexture(std::string_view bytes) {
    if (bytes.empty()) return nullptr;
    // With no file name to give, warnings identify the data by its length.
    return DecodeBounded(bytes, std::to_string(bytes.size()) + " bytes");
}

std::shared_ptr<Sprite> WholeSprite(std::shared_ptr<Texture> texture, std::string name) {
    if (!texture) return nullptr;
    auto sprite = std::make_shared<Sprite>();
    sprite->name = std::move(name);
    // Uses the texture's own width and height, not those of its surface, so the sprite covers the
    // whole picture even after its pixels were reduced. The texture is moved from only afterwards.
    sprite->rect = {0, 0, static_cast<float>(texture->width), static_cast<float>(texture->height)};
    sprite->texture = std::move(texture);
    return sprite;
}

bool SavePng(SDL_Surface* surface, const std::filesystem::path& file) {
    InitImageCodecs();
    if (surface == nullptr) return false;
    std::error_code ec;
    // The error code keeps this from throwing; if the folder cannot be made, the write below fails
    // and reports it.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (IMG_SavePNG(surface, file.string().c_str()) != 0) {
        spdlog::error("picture: cannot write {}: {}", file.string(), IMG_GetError());
        return false;
    }
    return true;
}

}  // namespace engine
