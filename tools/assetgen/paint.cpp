/*
 * Provides the shared drawing layer on cairo: colour arithmetic, path builders, suit shapes,
 * fitted text, and repeatable random numbers and noise. A caller wraps a surface in a Canvas,
 * builds a path and then paints it with a colour or gradient. The path functions add to the
 * context's current path and paint nothing, while FillVertical paints and leaves the path in
 * place, so whoever draws next must stroke it or discard it. Cairo's save and restore do not cover
 * the path, which is why the explicit cairo_new_path calls matter.
 */
#include "paint.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

// The colour comes from the low 24 bits alone. Hex(0xFF8000) gives r = 255/255 = 1, g = 128/255,
// about 0.502, and b = 0.
Rgba Hex(uint32_t rgb, double alpha) {
    return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, alpha};
}

// t is not clamped: 0 gives a, 1 gives b, and values outside that range overshoot. Alpha is
// blended like the colours, so Lighter and Darker give both ends the same alpha to keep it
// unchanged.
Rgba Mix(const Rgba& a, const Rgba& b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

Rgba Lighter(const Rgba& c, double amount) { return Mix(c, {1, 1, 1, c.a}, amount); }
Rgba Darker(const Rgba& c, double amount) { return Mix(c, {0, 0, 0, c.a}, amount); }

Surface NewSurface(int width, int height) {
    return Surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height),
                   cairo_surface_destroy);
}

// cairo_create takes its own reference to the surface, so the context stays valid even if the
// caller drops its Surface first.
Canvas::Canvas(const Surface& surface) : cr_(cairo_create(surface.get())) {
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    // Without hinting, glyph shapes and advances scale smoothly with the font size, which
    // DrawTextFit relies on when it measures at one size and draws at another.
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr_, options);
    cairo_font_options_destroy(options);
}

Canvas::~Canvas() { cairo_destroy(cr_); }

void SetColor(cairo_t* cr, const Rgba& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // A radius above half the shorter side would make the corner arcs overlap, so it is capped: a
    // 10 by 4 box asked for r = 5 gets r = 2.
    r = std::min({r, w / 2, h / 2});
    // Starts a separate piece, so no line runs from the previous point to the first corner and
    // several boxes can share one fill.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void StarPath(cairo_t* cr, double cx, double cy, double outer, double inner, double rotation) {
    cairo_new_sub_path(cr);
    for (int i = 0; i < 10; ++i) {
        double radius = (i % 2 == 0) ? outer : outer * inner;
        // Ten corners lie 36 degrees apart, the first straight up; a positive rotation turns the
        // star clockwise because y points down.
        double angle = -M_PI / 2 + rotation + i * M_PI / 5;
        double px = cx + radius * std::cos(angle);
        double py = cy + radius * std::sin(angle);
        if (i == 0) {
            cairo_move_to(cr, px, py);
        } else {
            cairo_line_to(cr, px, py);
        }
    }
    cairo_close_path(cr);
}

void FillVertical(cairo_t* cr, double y0, double y1, const Rgba& top, const Rgba& bottom) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, top.a);
    cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, bottom.a);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
}

namespace {

// The right half mirrors the left about x = 0.5 (0.36 against 0.64, 0.03 against 0.97), so a
// changed control point needs its partner changed too.
void HeartPath(cairo_t* cr) {
    cairo_move_to(cr, 0.5, 0.94);
    cairo_curve_to(cr, 0.36, 0.78, 0.03, 0.58, 0.04, 0.33);
    cairo_curve_to(cr, 0.05, 0.13, 0.22, 0.05, 0.34, 0.07);
    cairo_curve_to(cr, 0.43, 0.09, 0.48, 0.15, 0.5, 0.23);
    cairo_curve_to(cr, 0.52, 0.15, 0.57, 0.09, 0.66, 0.07);
    cairo_curve_to(cr, 0.78, 0.05, 0.95, 0.13, 0.96, 0.33);
    cairo_curve_to(cr, 0.97, 0.58, 0.64, 0.78, 0.5, 0.94);
    cairo_close_path(cr);
}

void DiamondPath(cairo_t* cr) {
    cairo_move_to(cr, 0.5, 0.03);
    cairo_curve_to(cr, 0.6, 0.2, 0.72, 0.36, 0.88, 0.5);
    cairo_curve_to(cr, 0.72, 0.64, 0.6, 0.8, 0.5, 0.97);
    cairo_curve_to(cr, 0.4, 0.8, 0.28, 0.64, 0.12, 0.5);
    cairo_curve_to(cr, 0.28, 0.36, 0.4, 0.2, 0.5, 0.03);
    cairo_close_path(cr);
}

void StemPath(cairo_t* cr) {
    cairo_move_to(cr, 0.47, 0.62);
    cairo_curve_to(cr, 0.46, 0.8, 0.38, 0.9, 0.28, 0.96);
    cairo_line_to(cr, 0.72, 0.96);
    cairo_curve_to(cr, 0.62, 0.9, 0.54, 0.8, 0.53, 0.62);
    cairo_close_path(cr);
}

void SpadePath(cairo_t* cr) {
    cairo_move_to(cr, 0.5, 0.03);
    cairo_curve_to(cr, 0.62, 0.2, 0.96, 0.36, 0.95, 0.6);
    cairo_curve_to(cr, 0.94, 0.8, 0.66, 0.84, 0.53, 0.7);
    cairo_line_to(cr, 0.47, 0.7);
    cairo_curve_to(cr, 0.34, 0.84, 0.06, 0.8, 0.05, 0.6);
    cairo_curve_to(cr, 0.04, 0.36, 0.38, 0.2, 0.5, 0.03);
    cairo_close_path(cr);
    StemPath(cr);
}

void ClubPath(cairo_t* cr) {
    const double r = 0.205;
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0.5, 0.27, r, 0, 2 * M_PI);
    cairo_close_path(cr);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0.27, 0.58, r, 0, 2 * M_PI);
    cairo_close_path(cr);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0.73, 0.58, r, 0, 2 * M_PI);
    cairo_close_path(cr);
    // The heart of the club, reaching down over the top of the stem so no seam shows.
    cairo_move_to(cr, 0.5, 0.36);
    cairo_line_to(cr, 0.66, 0.67);
    cairo_line_to(cr, 0.34, 0.67);
    cairo_close_path(cr);
    StemPath(cr);
}

}  // namespace

// Any suit other than 1, 2 or 3 is drawn as a diamond, so 4 needs no case of its own.
void SuitPath(cairo_t* cr, int suit) {
    switch (suit) {
        case 1: ClubPath(cr); break;
        case 2: HeartPath(cr); break;
        case 3: SpadePath(cr); break;
        default: DiamondPath(cr); break;
    }
}

void DrawSuit(cairo_t* cr, int suit, double x, double y, double size, const Rgba& ink, bool flat) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, size, size);
    cairo_new_path(cr);
    SuitPath(cr, suit);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    if (flat) {
        SetColor(cr, ink);
        cairo_fill(cr);
    } else {
        // A thin darker rim (stroked first, so the overlapping lobes of the club show no seams)
        // and a soft highlight at the top give the classic face a printed, slightly raised look.
        SetColor(cr, Darker(ink, 0.35));
        // The width is in the scaled unit square: at size 100 the rim is 3.6 units wide, and the
        // fill that follows covers its inner half.
        cairo_set_line_width(cr, 0.036);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke_preserve(cr);
        FillVertical(cr, 0.0, 1.0, Lighter(ink, 0.22), Darker(ink, 0.12));
        cairo_new_path(cr);
    }
    cairo_restore(cr);
}

namespace {

void SelectFont(cairo_t* cr, const FontSpec& font) {
    std::string family = font.family;
    if (font.condensed) family += " Condensed";
    cairo_select_font_face(cr, family.c_str(), CAIRO_FONT_SLANT_NORMAL,
                           font.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
}

}  // namespace

void DrawTextFit(cairo_t* cr, const std::string& text, const FontSpec& font, double x, double y,
                 double w, double h, double capHeight, const Rgba& color, Align align) {
    cairo_save(cr);
    SelectFont(cr, font);
    cairo_set_font_size(cr, 100.0);
    cairo_text_extents_t cap;
    cairo_text_extents(cr, "H", &cap);
    // The font is measured at size 100 and scaled in proportion: if H is 73 tall there, a
    // capHeight of 36.5 gives size 50. The floor of 1 avoids dividing by zero when the face
    // reports no height for H.
    double size = 100.0 * capHeight / std::max(1.0, -cap.y_bearing);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text.c_str(), &ext);
    // Text 500 wide in a box 400 wide is squeezed to 0.8; text that already fits is left alone,
    // not stretched.
    double squeeze = ext.width > w ? w / ext.width : 1.0;
    double inkW = ext.width * squeeze;
    double left = x;
    if (align == Align::Center) left = x + (w - inkW) / 2;
    if (align == Align::Right) left = x + w - inkW;
    double inkTop = y + (h - ext.height) / 2;
    cairo_translate(cr, left, inkTop);
    cairo_scale(cr, squeeze, 1.0);
    // Puts the top left corner of the ink, rather than the baseline origin, on the translated
    // origin, so the squeeze works from the left ink edge.
    cairo_move_to(cr, -ext.x_bearing, -ext.y_bearing);
    cairo_text_path(cr, text.c_str());
    SetColor(cr, color);
    cairo_fill(cr);
    cairo_restore(cr);
}

void DrawLabel(cairo_t* cr, const std::string& text, double x, double y, double size,
               const Rgba& color, bool bold) {
    cairo_save(cr);
    SelectFont(cr, FontSpec{"DejaVu Sans", bold, false});
    cairo_set_font_size(cr, size);
    cairo_move_to(cr, x, y);
    cairo_text_path(cr, text.c_str());
    SetColor(cr, color);
    cairo_fill(cr);
    cairo_restore(cr);
}

double LabelWidth(cairo_t* cr, const std::string& text, double size, bool bold) {
    cairo_save(cr);
    SelectFont(cr, FontSpec{"DejaVu Sans", bold, false});
    cairo_set_font_size(cr, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text.c_str(), &ext);
    cairo_restore(cr);
    // The advance, not the ink width: it counts side bearings and trailing spaces, so it tells
    // where following text would begin.
    return ext.x_advance;
}

uint64_t Rng::Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The top 53 bits fill a double's precision exactly; the largest result is (2^53 - 1) / 2^53, just
// below 1.
double Rng::Uniform() { return (Next() >> 11) * (1.0 / 9007199254740992.0); }

double HashUnit(int x, int y, uint32_t seed) {
    uint32_t h = seed * 0x9E3779B1u;
    h ^= static_cast<uint32_t>(x) * 0x85EBCA6Bu;
    h = (h << 13) | (h >> 19);
    h ^= static_cast<uint32_t>(y) * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    // Dividing by 2^24 - 1 makes 1 itself reachable, unlike Uniform.
    return (h & 0xFFFFFF) / 16777215.0;
}

double ValueNoise(double x, double y, uint32_t seed) {
    // floor, not a plain cast, keeps the lattice even below zero: x = -0.25 gives cell -1 and fx =
    // 0.75, where a cast would give cell 0.
    int xi = static_cast<int>(std::floor(x));
    int yi = static_cast<int>(std::floor(y));
    double fx = x - xi, fy = y - yi;
    // The smoothstep curve is flat at both ends of a cell, so neighbouring cells join without a
    // crease; fx = 0.25 becomes 0.156.
    double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    double a = HashUnit(xi, yi, seed), b = HashUnit(xi + 1, yi, seed);
    double c = HashUnit(xi, yi + 1, seed), d = HashUnit(xi + 1, yi + 1, seed);
    double top = a + (b - a) * sx, bottom = c + (d - c) * sx;
    return top + (bottom - top) * sy;
}

// Sums octaves of halving weight and divides by their total, so the result stays in [0, 1]: three
// octaves weigh 0.5 + 0.25 + 0.125 = 0.875. At least one octave is needed, as zero would divide 0
// by 0.
double Fbm(double x, double y, uint32_t seed, int octaves) {
    double sum = 0, amp = 0.5, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amp * ValueNoise(x, y, seed + i * 101);
        norm += amp;
        // A factor slightly off 2 keeps the lattices of successive octaves from lining up and
        // showing a grid.
        x *= 2.03;
        y *= 2.03;
        amp *= 0.5;
    }
    return sum / norm;
}

}  // namespace assetgen
