/*
 * Draws the icon with size-relative coordinates, so that the same code fills small bitmaps and a
 * vector file. DrawAppIcon layers a felt tile, two tilted cards and a rim, and leaves the cards to
 * DrawTiltedCard, which sets up the position and rotation that DrawCardDirect relies on.
 * WriteIconTheme calls DrawAppIcon afresh for each bitmap size, then once more on an SVG surface,
 * and carries on after a failed file.
 */
#include "icon.h"

#include <cairo-svg.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <system_error>

#include "atlas.h"
#include "cards.h"

namespace assetgen {
namespace {

constexpr double kDegrees = std::numbers::pi / 180.0;

// One card of `height` pixels with its centre at (cx, cy), turned by `degrees`, with a soft
// shadow under it.
void DrawTiltedCard(cairo_t* cr, int rank, int suit, double cx, double cy, double height,
                    double degrees) {
    const double scale = height / kCardHeight;
    const double w = kCardWidth * scale, h = kCardHeight * scale;
    cairo_save(cr);
    // Cairo applies the latest transform to coordinates first, so the card is shifted to centre on
    // the origin, then turned, then moved to (cx, cy). Another order would turn it about its
    // corner. The shadow is drawn in the same turned space, so its offset tilts with the card.
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, degrees * kDegrees);
    cairo_translate(cr, -w / 2, -h / 2);
    SetColor(cr, Hex(0x000000, 0.28));
    RoundedRect(cr, w * 0.03, h * 0.035, w, h, w * 0.09);
    cairo_fill(cr);
    DrawCardDirect(cr, rank, suit, /*style=*/0, scale);
    cairo_restore(cr);
}

}  // namespace

const std::vector<int>& IconSizes() {
    static const std::vector<int> sizes{16, 22, 24, 32, 48, 64, 128, 256, 512};
    return sizes;
}

void DrawAppIcon(cairo_t* cr, double size) {
    const double inset = size * 0.04, tile = size - 2 * inset, radius = tile * 0.2;
    cairo_save(cr);
    RoundedRect(cr, inset, inset, tile, tile, radius);
    // Clipping with preserve keeps the rounded path current for FillVertical, while the clip
    // bounds the glow painted afterwards.
    cairo_clip_preserve(cr);
    FillVertical(cr, inset, inset + tile, Hex(0x2f8a57), Hex(0x17512f));
    // A lighter pool of felt behind the cards.
    cairo_pattern_t* glow = cairo_pattern_create_radial(size * 0.5, size * 0.42, 0, size * 0.5,
                                                        size * 0.42, size * 0.55);
    cairo_pattern_add_color_stop_rgba(glow, 0, 1, 1, 1, 0.16);
    cairo_pattern_add_color_stop_rgba(glow, 1, 1, 1, 1, 0);
    cairo_set_source(cr, glow);
    cairo_paint(cr);
    // The context holds its own reference to the pattern, so this releases only the local one.
    cairo_pattern_destroy(glow);
    cairo_restore(cr);

    cairo_save(cr);
    RoundedRect(cr, inset, inset, tile, tile, radius);
    cairo_clip(cr);
    const double cardHeight = size * 0.66;
    // Hearts behind, spades in front: red and black read as cards even at 16 pixels.
    DrawTiltedCard(cr, 1, 2, size * 0.39, size * 0.52, cardHeight, -13);
    DrawTiltedCard(cr, 1, 3, size * 0.61, size * 0.5, cardHeight, 11);
    cairo_restore(cr);

    // A thin rim so the tile keeps its edge on a dark panel.
    RoundedRect(cr, inset, inset, tile, tile, radius);
    SetColor(cr, Hex(0x0d3520, 0.9));
    // The clip is gone by now, so the outer half of the line shows too. Width is 4 at size 256,
    // but 16 / 64 would give 0.25, so small icons get a full pixel.
    cairo_set_line_width(cr, std::max(1.0, size / 64));
    cairo_stroke(cr);
}

bool WriteIconTheme(const std::filesystem::path& dir, const std::string& name) {
    bool ok = true;
    std::error_code ec;
    for (int n : IconSizes()) {
        const std::string folder = std::to_string(n) + "x" + std::to_string(n);
        const std::filesystem::path path = dir / "hicolor" / folder / "apps" / (name + ".png");
        std::filesystem::create_directories(path.parent_path(), ec);
        Surface surface = NewSurface(n, n);
        {
            // The inner scope ends the canvas before WritePng reads the surface.
            Canvas canvas(surface);
            DrawAppIcon(canvas, n);
        }
        ok &= WritePng(surface, path);
    }
    const std::filesystem::path svg = dir / "hicolor" / "scalable" / "apps" / (name + ".svg");
    std::filesystem::create_directories(svg.parent_path(), ec);
    constexpr double kSvgSize = 256;
    // On failure cairo returns an error surface rather than null, and later calls on it do
    // nothing, so one status check at the end covers creation, drawing and writing.
    cairo_surface_t* surface = cairo_svg_surface_create(svg.c_str(), kSvgSize, kSvgSize);
    cairo_t* cr = cairo_create(surface);
    DrawAppIcon(cr, kSvgSize);
    cairo_destroy(cr);
    // Finishing writes out the remaining SVG data, so the status has to be read after it and
    // before the surface is destroyed.
    cairo_surface_finish(surface);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "assetgen: cannot write %s: %s\n", svg.c_str(),
                     cairo_status_to_string(cairo_surface_status(surface)));
        ok = false;
    }
    cairo_surface_destroy(surface);
    return ok;
}

}  // namespace assetgen
