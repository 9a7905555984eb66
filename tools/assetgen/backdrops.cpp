/*
 * Paints table backdrops in code, each from a fixed seed, and scales them down to thumbnails.
 * Recipes ties an id to a painter; BackdropIds lists the ids from that table and RenderBackdrop
 * runs the matching entry. Most painters compute a colour for each pixel through ForEachPixel,
 * taking slow noise from a CoarseField and darkening the rim with Vignette. Cairo shapes such as
 * stars or fans go on afterwards, since the pixel pass overwrites the whole surface. Dunes is
 * drawn with cairo shapes alone.
 */
#include "backdrops.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace assetgen {
namespace {

// Makes an opaque 0xAARRGGBB pixel. With alpha at 255 the premultiplied colour equals the plain
// one, so no further scaling is needed. Channels are clamped first, since the brightness factors
// can push them past 1: 1.2 gives 255, and 0.5 gives 128.
uint32_t Pack(double r, double g, double b) {
    auto c = [](double v) {
        return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
    };
    return 0xFF000000u | (c(r) << 16) | (c(g) << 8) | c(b);
}

// Low-frequency noise sampled on a coarse grid and interpolated, so large textures stay cheap.
class CoarseField {
public:
    // Two extra columns and rows let At read the next grid point without a bounds check. Width
    // 1440 with step 8 gives 182 columns, and x = 1439 reads columns 179 and 180. fn receives
    // pixel coordinates, not grid indices.
    CoarseField(int width, int height, int step, const std::function<double(double, double)>& fn)
        : step_(step), cols_(width / step + 2), rows_(height / step + 2), v_(cols_ * rows_) {
        for (int j = 0; j < rows_; ++j)
            for (int i = 0; i < cols_; ++i) v_[j * cols_ + i] = fn(i * step, j * step);
    }
    // Blends the four surrounding grid points, first along x and then along y. With step 8, x = 12
    // lies halfway between columns 1 and 2. Valid for pixels inside the width and height given to
    // the constructor.
    double At(int x, int y) const {
        int i = x / step_, j = y / step_;
        double fx = double(x % step_) / step_, fy = double(y % step_) / step_;
        double a = v_[j * cols_ + i], b = v_[j * cols_ + i + 1];
        double c = v_[(j + 1) * cols_ + i], d = v_[(j + 1) * cols_ + i + 1];
        double top = a + (b - a) * fx, bottom = c + (d - c) * fx;
        return top + (bottom - top) * fy;
    }

private:
    // The order matters: members are initialised as declared, and the size of v_ is computed from
    // cols_ and rows_.
    int step_, cols_, rows_;
    std::vector<double> v_;
};

// Sets each pixel to the packed colour fn(x, y) returns. Cairo must be flushed before its memory
// is touched and told afterwards that it changed, or later drawing could work from stale contents.
// The stride is in bytes, so it is added before the cast to 32-bit pixels.
template <typename Fn>
void ForEachPixel(const Surface& s, Fn fn) {
    cairo_surface_flush(s.get());
    unsigned char* data = cairo_image_surface_get_data(s.get());
    int w = cairo_image_surface_get_width(s.get()), h = cairo_image_surface_get_height(s.get());
    int stride = cairo_image_surface_get_stride(s.get());
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x) row[x] = fn(x, y);
    }
    cairo_surface_mark_dirty(s.get());
}

// Brightness factor: 1 in the middle, falling towards the rim. The middle of the left edge gets
// about 0.70. In a corner d would be 1.16, is capped at 1 and gives 0.62, the darkest value.
double Vignette(int x, int y, int w, int h) {
    double dx = (x - w / 2.0) / (w / 2.0), dy = (y - h / 2.0) / (h / 2.0);
    double d = std::sqrt(dx * dx * 0.8 + dy * dy * 0.55);
    return 1.0 - 0.38 * std::pow(std::min(1.0, d), 2.2);
}

// Felt: a base colour with fine fibres, soft clouding and a vignette lit from the middle.
Surface Felt(int w, int h, const Rgba& base, uint32_t seed) {
    Surface s = NewSurface(w, h);
    // Noise distances are tied to a width of 1440, so a smaller picture shows the same clouds,
    // only smaller. The fibres below stay tied to single pixels.
    const double scale = w / 1440.0;
    CoarseField cloud(w, h, 8, [&](double x, double y) {
        return Fbm(x / (220 * scale), y / (220 * scale), seed, 4) - 0.5;
    });
    ForEachPixel(s, [&](int x, int y) {
        double fibre = HashUnit(x, y, seed) - 0.5;
        // Dividing x by 3 gives three neighbouring pixels the same value, which makes short
        // horizontal threads.
        double streak = HashUnit(x / 3, y, seed + 7) - 0.5;
        double k =
            Vignette(x, y, w, h) * (1 + 0.16 * cloud.At(x, y) + 0.05 * fibre + 0.03 * streak);
        return Pack(base.r * k, base.g * k, base.b * k);
    });
    return s;
}

Surface Wood(int w, int h, uint32_t seed) {
    Surface s = NewSurface(w, h);
    // At least 1, because x is divided by it below and a width under 6 would give 0.
    const int plank = std::max(1, w / 6);
    const Rgba dark = Hex(0x4A2A16), light = Hex(0x8A5530);
    // The noise changes much more slowly down the picture than across it, which draws the grain
    // out along the planks.
    CoarseField warp(w, h, 4,
                     [&](double x, double y) { return Fbm(x / 90.0, y / 700.0, seed, 3); });
    ForEachPixel(s, [&](int x, int y) {
        int p = x / plank;
        // Hashing the plank number alone gives all pixels of a plank the same tone and ring
        // offset, so neighbouring planks look like separate boards.
        double tone = 0.85 + 0.3 * HashUnit(p, 0, seed + 3);
        double offset = HashUnit(p, 1, seed + 3) * 1000;
        double ring = 0.5 + 0.5 * std::sin((x + 60 * warp.At(x, y)) * 0.09 + offset);
        // The cube narrows the light rings: a middle value of 0.5 drops to 0.125 while 1 stays 1.
        ring = std::pow(ring, 3);
        double grain = HashUnit(x, y / 6, seed) - 0.5;
        double t =
            std::clamp(0.45 + 0.35 * ring + 0.1 * grain + 0.15 * (warp.At(x, y) - 0.5), 0.0, 1.0);
        Rgba c = Mix(dark, light, t);
        double k = tone * Vignette(x, y, w, h);
        int edge = x % plank;
        // At 1440 wide a plank has 240 pixels. Columns 0 to 2 and 238 to 239 are darkened, so a
        // gap is five pixels wide.
        if (edge < 3 || edge > plank - 3) k *= 0.55;  // the gap between planks
        // Plank ends, staggered from plank to plank.
        int joint = static_cast<int>(HashUnit(p, 2, seed) * h * 0.6 + h * 0.2);
        if (std::abs(y - joint) < 2) k *= 0.6;
        return Pack(c.r * k, c.g * k, c.b * k);
    });
    return s;
}

Surface Night(int w, int h, uint32_t seed) {
    Surface s = NewSurface(w, h);
    CoarseField nebula(w, h, 8,
                       [&](double x, double y) { return Fbm(x / 400.0, y / 400.0, seed, 5); });
    ForEachPixel(s, [&](int x, int y) {
        double t = double(y) / h;
        Rgba c = Mix(Hex(0x070B24), Hex(0x1B2C5E), t);
        // A faint band of the galaxy across the sky.
        double band = std::exp(-std::pow((x - w * 0.2 - y * 0.35) / (w * 0.25), 2));
        double n = nebula.At(x, y);
        // Noise below 0.35 adds nothing, which leaves holes in the band, and the cap of 0.4 keeps
        // the sky colour dominant.
        c = Mix(c, Hex(0x5A4A8E), std::clamp(band * (n - 0.35) * 0.9, 0.0, 0.4));
        double k = Vignette(x, y, w, h);
        return Pack(c.r * k, c.g * k, c.b * k);
    });
    Canvas cr(s);
    Rng rng(seed);
    for (int i = 0; i < 900; ++i) {
        // The sixth power keeps most stars small: a draw of 0.5 gives a radius of 0.75, while 0.9
        // gives 2.4 and so a glow. The order of the draws is part of the picture; an added or
        // moved draw changes every star after it.
        double x = rng.Range(0, w), y = rng.Range(0, h), r = std::pow(rng.Uniform(), 6) * 3.2 + 0.7;
        double a = rng.Range(0.35, 1.0);
        if (r > 2.2) {
            cairo_pattern_t* glow = cairo_pattern_create_radial(x, y, 0, x, y, r * 5);
            cairo_pattern_add_color_stop_rgba(glow, 0, 0.8, 0.85, 1, 0.35 * a);
            cairo_pattern_add_color_stop_rgba(glow, 1, 0.8, 0.85, 1, 0);
            cairo_set_source(cr, glow);
            cairo_arc(cr, x, y, r * 5, 0, 2 * M_PI);
            cairo_fill(cr);
            cairo_pattern_destroy(glow);
        }
        cairo_arc(cr, x, y, r, 0, 2 * M_PI);
        cairo_set_source_rgba(cr, 1, 0.97, 0.9, a);
        cairo_fill(cr);
    }
    return s;
}

Surface Dunes(int w, int h, uint32_t seed) {
    Surface s = NewSurface(w, h);
    Canvas cr(s);
    // The gradient ends at 55% of the height, and cairo extends its last colour below that. The
    // dunes start around 50% and cover the lower part.
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h * 0.55);
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.16, 0.1, 0.3);
    cairo_pattern_add_color_stop_rgb(sky, 0.55, 0.72, 0.33, 0.38);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.97, 0.66, 0.4);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    cairo_pattern_destroy(sky);
    const double sunY = h * 0.47;
    cairo_pattern_t* sun = cairo_pattern_create_radial(w / 2.0, sunY, 0, w / 2.0, sunY, w * 0.5);
    cairo_pattern_add_color_stop_rgba(sun, 0, 1, 0.93, 0.7, 0.95);
    cairo_pattern_add_color_stop_rgba(sun, 0.18, 1, 0.85, 0.55, 0.7);
    cairo_pattern_add_color_stop_rgba(sun, 1, 1, 0.7, 0.4, 0);
    cairo_set_source(cr, sun);
    cairo_paint(cr);
    cairo_pattern_destroy(sun);
    const Rgba layers[] = {Hex(0xC9784A), Hex(0xA85A3A), Hex(0x84412F), Hex(0x5E2D26),
                           Hex(0x3E1E1E)};
    Rng rng(seed);
    // Painted from back to front: each layer sits a tenth of the height lower and covers the foot
    // of the one behind it.
    for (int i = 0; i < 5; ++i) {
        double base = h * (0.5 + i * 0.1);
        double a1 = rng.Range(30, 70) * (w / 1440.0), f1 = rng.Range(1.0, 2.2),
               p1 = rng.Range(0, 6.28);
        double a2 = rng.Range(10, 30) * (w / 1440.0), f2 = rng.Range(3, 5), p2 = rng.Range(0, 6.28);
        cairo_move_to(cr, 0, h);
        for (int x = 0; x <= w; x += 8) {
            double t = double(x) / w;
            cairo_line_to(
                cr, x,
                base - a1 * std::sin(t * f1 * M_PI + p1) - a2 * std::sin(t * f2 * M_PI + p2));
        }
        cairo_line_to(cr, w, h);
        cairo_close_path(cr);
        FillVertical(cr, base - 80, h, layers[i], Darker(layers[i], 0.25));
        // The next dune has to start from an empty path, or the old outline would be filled again
        // with it.
        cairo_new_path(cr);
    }
    return s;
}

// Dark marble: clouded stone crossed by pale, wandering veins.
Surface Marble(int w, int h, uint32_t seed) {
    Surface s = NewSurface(w, h);
    const double scale = w / 1440.0;
    CoarseField turb(w, h, 3, [&](double x, double y) {
        return Fbm(x / (420 * scale), y / (420 * scale), seed, 6);
    });
    CoarseField cloud(w, h, 8, [&](double x, double y) {
        return Fbm(x / (160 * scale), y / (160 * scale), seed + 50, 4);
    });
    const Rgba stone = Hex(0x2A3038), vein = Hex(0xA7B0BA);
    ForEachPixel(s, [&](int x, int y) {
        double t = turb.At(x, y);
        // The noise shifts the phase of the sine, so lines that would run straight wander instead.
        // Dividing by scale keeps the pattern the same at other widths.
        double v1 = std::sin((x * 0.0016 + y * 0.0034) / scale + 4.0 * t);
        double v2 = std::sin((x * 0.0051 - y * 0.0012) / scale + 6.0 * t + 1.3);
        // A vein lies where the sine crosses zero, and the high powers keep it thin: |v1| = 0.05
        // still gives 0.29, but 0.2 only 0.03. Both together can reach 0.9, hence the cap below.
        double line =
            0.6 * std::pow(1.0 - std::fabs(v1), 14.0) + 0.3 * std::pow(1.0 - std::fabs(v2), 24.0);
        Rgba c = Mix(stone, Hex(0x3A424C), cloud.At(x, y));
        c = Mix(c, vein, std::min(0.7, line));
        double k = Vignette(x, y, w, h) * (1 + 0.02 * (HashUnit(x, y, seed) - 0.5));
        return Pack(c.r * k, c.g * k, c.b * k);
    });
    return s;
}

// Teal felt with a faint gold fan pattern pressed into it.
Surface DecoFelt(int w, int h, uint32_t seed) {
    Surface s = Felt(w, h, Hex(0x13707A), seed);
    Canvas cr(s);
    const double r = 90.0 * w / 1440.0;
    for (int row = 0; row * r < h + 2 * r; ++row) {
        for (int col = -1; col * 2 * r < w + 2 * r; ++col) {
            double cx = col * 2 * r + (row % 2 ? r : 0), cy = row * r;
            // Three arcs per fan, at 1.0, 0.7 and 0.4 of the radius. At 1440 wide these are 90, 63
            // and 36 pixels.
            for (double k = 1.0; k > 0.3; k -= 0.3) {
                // Without a new sub-path cairo would join each arc to the end of the previous one
                // with a straight line.
                cairo_new_sub_path(cr);
                cairo_arc(cr, cx, cy, r * k, 0, M_PI);
            }
        }
    }
    SetColor(cr, Hex(0xE8C46A, 0.07));
    cairo_set_line_width(cr, 3.0 * w / 1440.0);
    // One stroke for the whole pattern: crossing arcs are painted once, whereas separate strokes
    // would add up their faint alpha at the crossings.
    cairo_stroke(cr);
    return s;
}

// Velvet: felt with soft diagonal sheen where the pile catches the light.
Surface Velvet(int w, int h, uint32_t seed) {
    Surface s = Felt(w, h, Hex(0x55287A), seed);
    Canvas cr(s);
    cairo_pattern_t* sheen = cairo_pattern_create_linear(0, 0, w, h);
    for (int i = 0; i <= 6; ++i) {
        // The odd stops, 1, 3 and 5, carry the light, which gives three soft bands from the top
        // left to the bottom right.
        double a = (i % 2) ? 0.09 : 0.0;
        cairo_pattern_add_color_stop_rgba(sheen, i / 6.0, 1, 0.9, 1, a);
    }
    cairo_set_source(cr, sheen);
    cairo_paint(cr);
    cairo_pattern_destroy(sheen);
    return s;
}

using Recipe = std::function<Surface(int, int)>;

// The single table of backdrops. Its order is the order of BackdropIds, so moving an entry moves
// it in that list too. The last argument of each painter is its seed, and changing it redraws the
// picture.
const std::vector<std::pair<std::string, Recipe>>& Recipes() {
    static const std::vector<std::pair<std::string, Recipe>> recipes{
        {"felt_green", [](int w, int h) { return Felt(w, h, Hex(0x237A42), 1); }},
        {"felt_blue", [](int w, int h) { return Felt(w, h, Hex(0x1F5592), 2); }},
        {"felt_red", [](int w, int h) { return Felt(w, h, Hex(0x941E2E), 3); }},
        {"wood_walnut", [](int w, int h) { return Wood(w, h, 4); }},
        {"night_sky", [](int w, int h) { return Night(w, h, 5); }},
        {"deco_teal", [](int w, int h) { return DecoFelt(w, h, 6); }},
        {"velvet_purple", [](int w, int h) { return Velvet(w, h, 7); }},
        {"sunset_dunes", [](int w, int h) { return Dunes(w, h, 8); }},
        {"marble_slate", [](int w, int h) { return Marble(w, h, 9); }},
    };
    return recipes;
}

}  // namespace

const std::vector<std::string>& BackdropIds() {
    static const std::vector<std::string> ids = [] {
        std::vector<std::string> out;
        for (const auto& [id, recipe] : Recipes()) out.push_back(id);
        return out;
    }();
    return ids;
}

Surface RenderBackdrop(const std::string& id, int width, int height) {
    for (const auto& [name, recipe] : Recipes())
        if (name == id) return recipe(width, height);
    // An unknown id gives a null surface, which the caller has to check before drawing with it.
    return nullptr;
}

Surface Thumbnail(const Surface& full, int width, int height) {
    Surface thumb = NewSurface(width, height);
    Canvas cr(thumb);
    double sx = double(width) / cairo_image_surface_get_width(full.get());
    double sy = double(height) / cairo_image_surface_get_height(full.get());
    // The scale is set before the source, so the source is laid out in full-size pixels. 1440x2560
    // to 180x320 is 0.125 both ways; a different shape would be stretched.
    cairo_scale(cr, sx, sy);
    cairo_set_source_surface(cr, full.get(), 0, 0);
    // The filter belongs to the current source pattern, so it can only be set once the source is
    // in place.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    return thumb;
}

}  // namespace assetgen
