// Small drawing helpers on top of cairo shared by every generator: colours, owned surfaces,
// rounded shapes, suit outlines and fitted text.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>

namespace assetgen {

struct Rgba {
    double r = 0, g = 0, b = 0, a = 1;
};

// 0xRRGGBB with an alpha in 0..1.
Rgba Hex(uint32_t rgb, double alpha = 1.0);
Rgba Mix(const Rgba& a, const Rgba& b, double t);
Rgba Lighter(const Rgba& c, double amount);  // towards white
Rgba Darker(const Rgba& c, double amount);   // towards black

using Surface = std::shared_ptr<cairo_surface_t>;
// A transparent ARGB32 surface owned by a shared pointer.
Surface NewSurface(int width, int height);

// Owns a cairo context for one surface; antialiasing and font options are fixed so that every
// build draws the same pixels.
class Canvas {
public:
    explicit Canvas(const Surface& surface);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    cairo_t* cr() const { return cr_; }
    operator cairo_t*() const { return cr_; }

private:
    cairo_t* cr_;
};

void SetColor(cairo_t* cr, const Rgba& c);
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
// A five-pointed star centred at (cx, cy); inner is the inner radius as a fraction of outer.
void StarPath(cairo_t* cr, double cx, double cy, double outer, double inner = 0.45,
              double rotation = 0.0);
// Vertical linear gradient from top to bottom colour over [y0, y1].
void FillVertical(cairo_t* cr, double y0, double y1, const Rgba& top, const Rgba& bottom);

// Suit outline in the unit square (0..1 both ways, y down), ready to fill. suit: 1 clubs,
// 2 hearts, 3 spades, 4 diamonds.
void SuitPath(cairo_t* cr, int suit);
// Draws a suit glyph into the box with the given ink colour. `flat` drops the shading used by
// the classic face.
void DrawSuit(cairo_t* cr, int suit, double x, double y, double size, const Rgba& ink, bool flat);

enum class Align { Left, Center, Right };
struct FontSpec {
    const char* family = "DejaVu Sans";
    bool bold = true;
    bool condensed = false;
};
// Draws `text` so that its ink is `capHeight` tall (measured on "H"), squeezed horizontally if
// it would be wider than `w`, vertically centred in the box [x, y, w, h].
void DrawTextFit(cairo_t* cr, const std::string& text, const FontSpec& font, double x, double y,
                 double w, double h, double capHeight, const Rgba& color,
                 Align align = Align::Center);
// Plain label text with its baseline at (x, y), at the given pixel size.
void DrawLabel(cairo_t* cr, const std::string& text, double x, double y, double size,
               const Rgba& color, bool bold = false);
double LabelWidth(cairo_t* cr, const std::string& text, double size, bool bold = false);

// Deterministic pseudo random numbers (splitmix64), never seeded from the clock.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t Next();
    double Uniform();  // [0, 1)
    double Range(double lo, double hi) { return lo + (hi - lo) * Uniform(); }

private:
    uint64_t state_;
};

// Smooth value noise in [0, 1] with integer lattice hashing, for textures.
double ValueNoise(double x, double y, uint32_t seed);
double Fbm(double x, double y, uint32_t seed, int octaves);
double HashUnit(int x, int y, uint32_t seed);

}  // namespace assetgen
