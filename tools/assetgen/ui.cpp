/*
 * Builds the interface sprites: icons, rewards, badges, switches, medals, game icons, panels,
 * buttons and house ads. UiSpriteJobs paints nothing itself; it returns jobs holding a name, a
 * pixel size, a drawing function to be called later and, for stretchable pieces, a border. Because
 * the functions run later, they copy the values they need. The glyph functions work in a unit
 * square and rely on the caller to scale the context and set round caps and joins, while Disc,
 * Medal and the whole-picture functions work in pixels. Stroke and Fill use up the current path,
 * but FillVertical keeps it, which decides where a path must be cleared.
 */
#include "ui.h"

#include "cards.h"

#include <cmath>
#include <functional>

namespace assetgen {
namespace {

// Glyphs scale with this size, but several 128-pixel pictures below, such as the stars, the crown
// and the trophy, use fixed pixel positions that assume it.
constexpr int kIcon = 128;

using Glyph = std::function<void(cairo_t*, const Rgba&)>;

// White glyph on a soft drop shadow: reads on the dark menu bar and on any backdrop, and can be
// tinted by the image colour.
SpriteJob IconJob(const std::string& name, Glyph glyph) {
    // The glyph is captured by value because the job outlives this call.
    return {name, kIcon, kIcon, [glyph](cairo_t* cr) {
                cairo_scale(cr, kIcon, kIcon);
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
                // Three faint copies at 0.036, 0.024 and 0.012 below the glyph build a soft edge;
                // where all three overlap, the black adds up to 1 - 0.88^3, about 32 percent. Save
                // and restore keep the offsets from adding up. The glyph runs four times in all,
                // so it must leave no path behind.
                for (int i = 3; i >= 1; --i) {
                    cairo_save(cr);
                    cairo_translate(cr, 0, 0.012 * i);
                    glyph(cr, Hex(0x000000, 0.12));
                    cairo_restore(cr);
                }
                glyph(cr, Hex(0xFFFFFF));
            }};
}

// The width is in the context's current units: 0.1 inside an icon scaled by 128 is 12.8 pixels.
// The path is gone afterwards, so a shape that needs both a fill and an outline must be filled
// with a preserving call first.
void Stroke(cairo_t* cr, const Rgba& c, double width) {
    SetColor(cr, c);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

void Fill(cairo_t* cr, const Rgba& c) {
    SetColor(cr, c);
    cairo_fill(cr);
}

// (x, y) is the middle of the base and the tip lies `size` ahead along the angle. With angle 0 and
// size 0.13 at (0.8, 0.32), the tip is at (0.93, 0.32) and the base runs from y = 0.216 to 0.424.
// The triangle is added to the path and left for the caller to fill.
void ArrowHead(cairo_t* cr, double x, double y, double angle, double size) {
    double c = std::cos(angle), s = std::sin(angle);
    cairo_move_to(cr, x + c * size, y + s * size);
    cairo_line_to(cr, x - s * size * 0.8, y + c * size * 0.8);
    cairo_line_to(cr, x + s * size * 0.8, y - c * size * 0.8);
    cairo_close_path(cr);
}

void Gear(cairo_t* cr, const Rgba& c) {
    const int teeth = 8;
    cairo_new_path(cr);
    for (int i = 0; i < teeth * 4; ++i) {
        double a = i * 2 * M_PI / (teeth * 4) - M_PI / 2;
        // Four points make one tooth: two on the outer radius 0.4 and two on the inner 0.31. The
        // 32 points are 11.25 degrees apart, and the straight lines between the radii form the
        // sloping flanks.
        double r = (i % 4 == 0 || i % 4 == 1) ? 0.4 : 0.31;
        double px = 0.5 + r * std::cos(a), py = 0.5 + r * std::sin(a);
        if (i == 0) cairo_move_to(cr, px, py);
        else cairo_line_to(cr, px, py);
    }
    cairo_close_path(cr);
    cairo_new_sub_path(cr);
    // The hole runs against the direction of the outline, so under cairo's default winding rule
    // the two cancel and the middle stays open. Drawn with cairo_arc it would be filled in.
    cairo_arc_negative(cr, 0.5, 0.5, 0.13, 0, -2 * M_PI);
    cairo_close_path(cr);
    Fill(cr, c);
}

void Bulb(cairo_t* cr, const Rgba& c) {
    cairo_new_path(cr);
    // The arc goes from about 140 degrees over the top to about 400, leaving a gap at the bottom
    // that the lines to x = 0.61 and 0.39 close into a neck.
    cairo_arc(cr, 0.5, 0.4, 0.24, M_PI * 0.78, M_PI * 2.22);
    cairo_line_to(cr, 0.61, 0.7);
    cairo_line_to(cr, 0.39, 0.7);
    cairo_close_path(cr);
    Fill(cr, c);
    RoundedRect(cr, 0.38, 0.74, 0.24, 0.06, 0.02);
    RoundedRect(cr, 0.4, 0.83, 0.2, 0.06, 0.02);
    Fill(cr, c);
    // Rays.
    for (double a : {-M_PI / 2, -M_PI / 2 - 0.8, -M_PI / 2 + 0.8, M_PI, 0.0}) {
        // The rays start at 0.32 from the bulb's centre, clear of its 0.24 radius, and there are
        // none below, where the base sits. A move before each line keeps them separate within one
        // stroke.
        cairo_move_to(cr, 0.5 + 0.32 * std::cos(a), 0.4 + 0.32 * std::sin(a));
        cairo_line_to(cr, 0.5 + 0.42 * std::cos(a), 0.4 + 0.42 * std::sin(a));
    }
    Stroke(cr, c, 0.05);
}

void Undo(cairo_t* cr, const Rgba& c) {
    cairo_new_path(cr);
    cairo_arc(cr, 0.52, 0.56, 0.26, M_PI * 1.05, M_PI * 2.75);
    // Stroking here empties the path, so the fill further down paints the arrow head alone and
    // does not close the ring into a disc.
    Stroke(cr, c, 0.1);
    ArrowHead(cr, 0.26, 0.5, -M_PI / 2 - 0.2, 0.17);
    Fill(cr, c);
}

void Palette(cairo_t* cr, const Rgba& c) {
    cairo_new_path(cr);
    cairo_move_to(cr, 0.5, 0.12);
    cairo_curve_to(cr, 0.82, 0.12, 0.92, 0.38, 0.9, 0.52);
    cairo_curve_to(cr, 0.88, 0.66, 0.72, 0.62, 0.66, 0.7);
    cairo_curve_to(cr, 0.6, 0.8, 0.7, 0.88, 0.56, 0.9);
    cairo_curve_to(cr, 0.3, 0.92, 0.1, 0.72, 0.1, 0.5);
    cairo_curve_to(cr, 0.1, 0.28, 0.28, 0.12, 0.5, 0.12);
    cairo_close_path(cr);
    // The four paint wells run against the outline and so become holes, by the same winding rule
    // as in Gear. The new sub-path in the loop prevents a line from the last point to the next
    // circle.
    for (auto [x, y] : {std::pair{0.32, 0.36}, {0.5, 0.26}, {0.68, 0.36}, {0.28, 0.58}}) {
        cairo_new_sub_path(cr);
        cairo_arc_negative(cr, x, y, 0.065, 0, -2 * M_PI);
        cairo_close_path(cr);
    }
    Fill(cr, c);
}

void Shuffle(cairo_t* cr, const Rgba& c) {
    cairo_new_path(cr);
    cairo_move_to(cr, 0.12, 0.32);
    // The curves stop at x = 0.74; the round cap adds half the line width, 0.04, which ends them
    // at 0.78, just short of the arrow heads' base at 0.8.
    cairo_curve_to(cr, 0.45, 0.32, 0.45, 0.68, 0.74, 0.68);
    cairo_move_to(cr, 0.12, 0.68);
    cairo_curve_to(cr, 0.45, 0.68, 0.45, 0.32, 0.74, 0.32);
    Stroke(cr, c, 0.08);
    ArrowHead(cr, 0.8, 0.32, 0, 0.13);
    ArrowHead(cr, 0.8, 0.68, 0, 0.13);
    Fill(cr, c);
}

void Play(cairo_t* cr, const Rgba& c) {
    // A new deal: a card with a play mark.
    RoundedRect(cr, 0.22, 0.14, 0.56, 0.72, 0.08);
    // The card's outline has to be stroked before the triangle is added, or the fill would paint
    // the whole card.
    Stroke(cr, c, 0.07);
    cairo_move_to(cr, 0.42, 0.36);
    cairo_line_to(cr, 0.64, 0.5);
    cairo_line_to(cr, 0.42, 0.64);
    cairo_close_path(cr);
    Fill(cr, c);
}

void FastForward(cairo_t* cr, const Rgba& c) {
    // The triangles overlap between x = 0.46 and 0.5. Filling them as one path keeps the overlap
    // from turning darker in the translucent shadow copies.
    for (double x : {0.14, 0.46}) {
        cairo_move_to(cr, x, 0.26);
        cairo_line_to(cr, x + 0.36, 0.5);
        cairo_line_to(cr, x, 0.74);
        cairo_close_path(cr);
    }
    Fill(cr, c);
}

void Chevron(cairo_t* cr, const Rgba& c, bool next) {
    // The sign mirrors the shape about x = 0.5: next runs 0.4, 0.64, 0.4 and previous runs 0.6,
    // 0.36, 0.6.
    double d = next ? 1 : -1;
    cairo_move_to(cr, 0.5 - 0.1 * d, 0.25);
    cairo_line_to(cr, 0.5 + 0.14 * d, 0.5);
    cairo_line_to(cr, 0.5 - 0.1 * d, 0.75);
    Stroke(cr, c, 0.11);
}

void CrossMark(cairo_t* cr, const Rgba& c) {
    cairo_move_to(cr, 0.3, 0.3);
    cairo_line_to(cr, 0.7, 0.7);
    cairo_move_to(cr, 0.7, 0.3);
    cairo_line_to(cr, 0.3, 0.7);
    // Both bars go into one stroke, so their crossing is not painted twice when the colour is
    // translucent.
    Stroke(cr, c, 0.11);
}

// The mark is laid out in a square of side s whose top left corner is (x, y), so it works in
// pixels as well as in unit coordinates. The line width does not follow s and must be chosen to
// suit it.
void CheckMark(cairo_t* cr, double x, double y, double s, const Rgba& c, double width) {
    cairo_move_to(cr, x + 0.22 * s, y + 0.52 * s);
    cairo_line_to(cr, x + 0.42 * s, y + 0.72 * s);
    cairo_line_to(cr, x + 0.78 * s, y + 0.3 * s);
    Stroke(cr, c, width);
}

void Calendar(cairo_t* cr, const Rgba& c) {
    RoundedRect(cr, 0.16, 0.22, 0.68, 0.62, 0.08);
    Stroke(cr, c, 0.07);
    // The filled strip across the top makes the header; the two short strokes after it are the
    // binding rings.
    cairo_rectangle(cr, 0.16, 0.22, 0.68, 0.16);
    Fill(cr, c);
    for (double x : {0.34, 0.66}) {
        cairo_move_to(cr, x, 0.14);
        cairo_line_to(cr, x, 0.28);
    }
    Stroke(cr, c, 0.07);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col) {
            // Two rows of three day boxes start at x = 0.27, 0.44 and 0.61, so the last ends at
            // 0.71, inside the frame's right side at 0.84.
            cairo_rectangle(cr, 0.27 + col * 0.17, 0.47 + row * 0.16, 0.1, 0.09);
        }
    Fill(cr, c);
}

void Bars(cairo_t* cr, const Rgba& c) {
    // Bars grow upwards from a shared foot at y = 0.84, so the tallest, 0.66, begins at 0.18. A
    // step of 0.18 with a width of 0.13 leaves gaps of 0.05.
    const double heights[] = {0.3, 0.5, 0.4, 0.66};
    for (int i = 0; i < 4; ++i)
        RoundedRect(cr, 0.15 + i * 0.18, 0.84 - heights[i], 0.13, heights[i], 0.03);
    Fill(cr, c);
    // The base line is centred at 0.88 and 0.05 thick, so its top edge at 0.855 leaves a narrow
    // gap under the bars.
    cairo_move_to(cr, 0.1, 0.88);
    cairo_line_to(cr, 0.9, 0.88);
    Stroke(cr, c, 0.05);
}

void Gift(cairo_t* cr, const Rgba& c) {
    RoundedRect(cr, 0.18, 0.46, 0.64, 0.4, 0.05);
    RoundedRect(cr, 0.13, 0.33, 0.74, 0.14, 0.04);
    Fill(cr, c);
    // Ribbon and bow cut out of the box.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    // Clearing removes everything already on the surface here, including the shadow copies from
    // earlier passes, so the ribbon is transparent. This glyph therefore suits a sprite of its own
    // and would punch a hole in a background beneath it.
    cairo_rectangle(cr, 0.46, 0.33, 0.08, 0.53);
    cairo_rectangle(cr, 0.13, 0.46, 0.74, 0.025);
    cairo_fill(cr);
    // Normal painting must come back before the bow, since under the clear operator its stroke
    // would erase instead of draw.
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    // One loop of the bow on each side, mirrored by the sign; both ends of a loop rest at y =
    // 0.31, just above the lid.
    for (int side = -1; side <= 1; side += 2) {
        cairo_move_to(cr, 0.5, 0.31);
        cairo_curve_to(cr, 0.5 + side * 0.05, 0.12, 0.5 + side * 0.26, 0.14, 0.5 + side * 0.08,
                       0.31);
    }
    Stroke(cr, c, 0.06);
}

void Video(cairo_t* cr, const Rgba& c) {
    RoundedRect(cr, 0.1, 0.24, 0.8, 0.52, 0.1);
    // The frame is used up by this stroke, so the play triangle below is filled on its own.
    Stroke(cr, c, 0.07);
    cairo_move_to(cr, 0.42, 0.37);
    cairo_line_to(cr, 0.63, 0.5);
    cairo_line_to(cr, 0.42, 0.63);
    cairo_close_path(cr);
    Fill(cr, c);
}

void Lock(cairo_t* cr, const Rgba& c) {
    cairo_new_path(cr);
    // The shackle is a half circle over the top from (0.33, 0.42) to (0.67, 0.42). Its right leg
    // continues the arc, the left one starts anew, and both reach y = 0.48, slightly inside the
    // body that begins at 0.47.
    cairo_arc(cr, 0.5, 0.42, 0.17, M_PI, 2 * M_PI);
    cairo_line_to(cr, 0.67, 0.48);
    cairo_move_to(cr, 0.33, 0.48);
    cairo_line_to(cr, 0.33, 0.42);
    Stroke(cr, c, 0.08);
    RoundedRect(cr, 0.22, 0.47, 0.56, 0.4, 0.07);
    cairo_new_sub_path(cr);
    // The keyhole runs against the body's direction, so it stays open when the two are filled
    // together.
    cairo_arc_negative(cr, 0.5, 0.64, 0.055, 0, -2 * M_PI);
    cairo_close_path(cr);
    Fill(cr, c);
}

// A glossy disc, the base of round buttons and badges.
void Disc(cairo_t* cr, double cx, double cy, double r, const Rgba& base) {
    // Drops whatever path the caller left, which would otherwise be filled together with the disc.
    cairo_new_path(cr);
    // The darker copy sits 6 percent of the radius lower and shows as a rim beneath the face. A
    // disc therefore reaches down to cy + 1.06 r: 46 + 1.06 * 42 is about 90.5 in the 96-pixel
    // video badge.
    cairo_arc(cr, cx, cy + r * 0.06, r, 0, 2 * M_PI);
    Fill(cr, Darker(base, 0.35));
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    FillVertical(cr, cy - r, cy + r, Lighter(base, 0.25), base);
    // FillVertical kept the face's circle; without this the highlight stroke would also trace the
    // outer edge.
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, r * 0.92, 0, 2 * M_PI);
    SetColor(cr, Hex(0xFFFFFF, 0.35));
    cairo_set_line_width(cr, r * 0.06);
    cairo_stroke(cr);
}

// Pairs a drawing function with its size. Without a border the sprite is a plain picture; with
// one, the four values are the margins of a nine-sliced image.
SpriteJob Drawn(const std::string& name, int w, int h, std::function<void(cairo_t*)> fn,
                std::optional<std::array<int, 4>> border = std::nullopt) {
    return {name, w, h, std::move(fn), border};
}

// The outer points stick out by 4 percent of w on both sides, so callers must leave room: x = 18
// and w = 92 span about 14.3 to 113.7.
void CrownPath(cairo_t* cr, double x, double y, double w, double h) {
    cairo_move_to(cr, x, y + h);
    cairo_line_to(cr, x - w * 0.04, y + h * 0.2);
    cairo_line_to(cr, x + w * 0.28, y + h * 0.55);
    cairo_line_to(cr, x + w * 0.5, y);
    cairo_line_to(cr, x + w * 0.72, y + h * 0.55);
    cairo_line_to(cr, x + w * 1.04, y + h * 0.2);
    cairo_line_to(cr, x + w, y + h);
    cairo_close_path(cr);
}

// A golden crown of CrownPath's shape, outlined, with a red jewel on its middle point and a
// blue and a green one on its outer points.
void GoldCrown(cairo_t* cr, double x, double y, double w, double h) {
    CrownPath(cr, x, y, w, h);
    // The path survives the gradient, so the next line can outline the same crown without building
    // it again.
    FillVertical(cr, y, y + h, Hex(0xFFE06A), Hex(0xE09A12));
    Stroke(cr, Hex(0x9A6400), 4);
    const double side = y + h * 0.2;
    for (auto [jx, jy, c] : {std::tuple{x + w * 0.5, y, 0xE23B3Bu},
                             {x - w * 0.04, side, 0x2F7FD6u},
                             {x + w * 1.04, side, 0x2FA443u}}) {
        // The jewels have a fixed radius of 8 pixels whatever the crown's size, so the middle one
        // rises 8 pixels above y.
        cairo_arc(cr, jx, jy, 8, 0, 2 * M_PI);
        Fill(cr, Hex(c));
    }
}

void Medal(cairo_t* cr, const Rgba& metal, const std::string& label) {
    const double s = kIcon;
    // Ribbon.
    cairo_move_to(cr, s * 0.3, 0);
    cairo_line_to(cr, s * 0.46, 0);
    cairo_line_to(cr, s * 0.6, s * 0.5);
    cairo_line_to(cr, s * 0.44, s * 0.5);
    cairo_close_path(cr);
    Fill(cr, Hex(0x2F62C8));
    cairo_move_to(cr, s * 0.7, 0);
    cairo_line_to(cr, s * 0.54, 0);
    cairo_line_to(cr, s * 0.4, s * 0.5);
    cairo_line_to(cr, s * 0.56, s * 0.5);
    cairo_close_path(cr);
    Fill(cr, Hex(0xD8343F));
    // The disc is drawn after the ribbons and hides their lower ends: it begins at 0.36 s, while
    // they run down to 0.5 s.
    Disc(cr, s * 0.5, s * 0.66, s * 0.3, metal);
    StarPath(cr, s * 0.5, s * 0.66, s * 0.17, 0.45);
    Fill(cr, Lighter(metal, 0.45));
    // The label box is centred at 0.56 s + 0.1 s = 0.66 s, the same height as the disc and the
    // star, so the number sits in the middle of the star.
    DrawTextFit(cr, label, FontSpec{"DejaVu Sans", true}, s * 0.3, s * 0.56, s * 0.4, s * 0.2,
                s * 0.12, Darker(metal, 0.55));
}

// The green and blue faces of buttons and switches carry white labels: even their lightest
// tops are dark enough for a contrast of 4.5:1 or more with white.
const Rgba kGreenFaceTop = Hex(0x27853A);
// Switch-On and Button-Green share this pair of colours, so a change here alters both.
const Rgba kGreenFaceBottom = Hex(0x1C6B2C);
const Rgba kBlueFaceTop = Hex(0x2C74C4);
const Rgba kBlueFaceBottom = Hex(0x1F5CA6);

// A nine-sliced rounded panel or button with a darker lower lip.
SpriteJob Sliced(const std::string& name, const Rgba& top, const Rgba& bottom, const Rgba& lip,
                 double radius, int size = 64) {
    // The margin covers the rounded corner plus its 2-pixel inset, with some to spare. Radius 16
    // gives 22, which leaves 64 - 44 = 20 pixels of stretchable middle; twice the margin must stay
    // below the size.
    const int b = static_cast<int>(radius) + 6;
    return Drawn(
        name, size, size,
        [=](cairo_t* cr) {
            // The lip and the face are equally wide, but the lip ends at size - 2 and the face at
            // size - 6, so four pixels of lip show below.
            RoundedRect(cr, 2, 4, size - 4, size - 6, radius);
            Fill(cr, lip);
            RoundedRect(cr, 2, 2, size - 4, size - 8, radius);
            FillVertical(cr, 2, size - 6, top, bottom);
            cairo_new_path(cr);
            // Inset by 1.5 from the face on each side, with the radius reduced by the same amount
            // so the highlight stays parallel to the corners.
            RoundedRect(cr, 3.5, 3.5, size - 7, size - 11, radius - 1.5);
            SetColor(cr, Hex(0xFFFFFF, 0.3));
            cairo_set_line_width(cr, 1.5);
            cairo_stroke(cr);
        },
        std::array<int, 4>{b, b, b, b});
}

// The picture of a reward: golden rays behind a glossy disc of the reward's colour, with the
// reward's own drawing on top.
constexpr int kReward = 192;

// Twelve wedges stand 30 degrees apart, each 0.22 radians (about 12.6 degrees) wide. The radial
// gradient fades them from solid at the centre to nothing at the sprite's edge, so they end
// without a visible cut.
void RewardRays(cairo_t* cr) {
    const double c = kReward / 2.0;
    cairo_pattern_t* glow = cairo_pattern_create_radial(c, c, 0, c, c, c);
    cairo_pattern_add_color_stop_rgba(glow, 0, 1, 0.8, 0.2, 1);
    cairo_pattern_add_color_stop_rgba(glow, 0.55, 1, 0.8, 0.25, 0.75);
    cairo_pattern_add_color_stop_rgba(glow, 1, 1, 0.85, 0.35, 0);
    const int rays = 12;
    for (int i = 0; i < rays; ++i) {
        const double a = i * 2 * M_PI / rays;
        cairo_move_to(cr, c, c);
        // With the centre as current point, cairo_arc first draws a line out to the start of the
        // arc; closing the path then gives the wedge its second side.
        cairo_arc(cr, c, c, c, a - 0.11, a + 0.11);
        cairo_close_path(cr);
    }
    cairo_set_source(cr, glow);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
}

// The order matters: rays, then the disc over their centre, then the art. The disc's radius is
// 0.34 * 192, about 65 pixels, which leaves some 31 pixels of rays around it. The art runs last,
// so its own translation and scaling need no restore.
SpriteJob RewardJob(const std::string& name, const Rgba& disc, std::function<void(cairo_t*)> art) {
    return Drawn(name, kReward, kReward, [disc, art](cairo_t* cr) {
        RewardRays(cr);
        Disc(cr, kReward / 2.0, kReward / 2.0, kReward * 0.34, disc);
        art(cr);
    });
}

SpriteJob CalendarCell(const std::string& name, const Rgba& fill, const Rgba& edge, bool check) {
    return Drawn(name, 96, 96, [=](cairo_t* cr) {
        RoundedRect(cr, 4, 4, 88, 88, 16);
        SetColor(cr, fill);
        cairo_fill_preserve(cr);
        SetColor(cr, edge);
        // The outline is centred on the cell's edge, so its 4 pixels reach from 2 to 94 in the
        // 96-pixel sprite and are not clipped.
        cairo_set_line_width(cr, 4);
        cairo_stroke(cr);
        if (check) CheckMark(cr, 18, 18, 60, Hex(0xFFFFFF), 9);
    });
}

// The icons of the maker's other games in the "More games" panel: a rounded square of the
// game's colour with a picture of its table, drawn at twice the 150-unit button.
constexpr int kGameIcon = 300;

void GameIconGround(cairo_t* cr, const Rgba& top, const Rgba& bottom) {
    const double s = kGameIcon;
    // The dark base reaches y = s - 2 = 298 and the face stops at 292, so six pixels of base
    // remain as a lower edge.
    RoundedRect(cr, 4, 8, s - 8, s - 10, 58);
    Fill(cr, Darker(bottom, 0.35));
    RoundedRect(cr, 4, 4, s - 8, s - 12, 58);
    FillVertical(cr, 4, s - 8, top, bottom);
    // The face's path is still there after the gradient and must go before the inner highlight is
    // stroked.
    cairo_new_path(cr);
    RoundedRect(cr, 7, 7, s - 14, s - 18, 55);
    Stroke(cr, Hex(0xFFFFFF, 0.35), 3);
}

// A card with its soft shadow, turned by `angle` about its centre at (cx, cy).
void TiltedCard(cairo_t* cr, int rank, int suit, double cx, double cy, double angle, double scale) {
    cairo_save(cr);
    // Cairo applies these steps to the card in reverse: it is first shifted so its centre is at
    // the origin, then turned, then moved to (cx, cy). Another order would swing the card around
    // its corner.
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, angle);
    cairo_translate(cr, -kCardWidth * scale / 2, -kCardHeight * scale / 2);
    // The shadow extends 3 pixels to the sides and 8 below the card. It is drawn in the turned
    // space, so it leans with the card instead of falling straight down.
    RoundedRect(cr, -3, 4, kCardWidth * scale + 6, kCardHeight * scale + 4, 12 * scale);
    Fill(cr, Hex(0x000000, 0.28));
    DrawCardDirect(cr, rank, suit, 0, scale);
    cairo_restore(cr);
}

// Measures scale with `size` around (cx, cy), except that the thread begins at y = 0 of the
// current space; the caller should therefore have the origin at the icon's top edge.
void DrawSpider(cairo_t* cr, double cx, double cy, double size) {
    cairo_save(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    const Rgba ink = Hex(0x15171A);
    auto dot = [cr](double x, double y, double r, const Rgba& c) {
        cairo_new_path(cr);
        cairo_arc(cr, x, y, r, 0, 2 * M_PI);
        Fill(cr, c);
    };
    // The thread it hangs from.
    cairo_move_to(cr, cx, 0);
    cairo_line_to(cr, cx, cy - size * 0.3);
    Stroke(cr, Hex(0xFFFFFF, 0.85), size * 0.035);
    // Four legs a side, each bent at its knee.
    for (int side = -1; side <= 1; side += 2) {
        for (int i = 0; i < 4; ++i) {
            // The four angles are -0.675, -0.225, 0.225 and 0.675 radians. Their sines spread the
            // knees and feet from top to bottom, and `side` mirrors the set for the other half.
            const double a = (-0.75 + i * 0.5) * 0.9;
            const double kx = cx + side * size * (0.42 + 0.06 * std::cos(a)),
                         ky = cy + size * (std::sin(a) * 0.42 - 0.12);
            const double fx = cx + side * size * (0.62 - 0.04 * i),
                         fy = cy + size * (std::sin(a) * 0.55 + 0.18);
            cairo_move_to(cr, cx + side * size * 0.08, cy + size * (0.02 + 0.05 * (i - 1.5)));
            cairo_line_to(cr, kx, ky);
            cairo_line_to(cr, fx, fy);
        }
    }
    // The legs are stroked before the body so that the two dark discs cover where they start.
    Stroke(cr, ink, size * 0.06);
    dot(cx, cy + size * 0.16, size * 0.22, ink);
    dot(cx, cy - size * 0.12, size * 0.13, ink);
    // A red mark on its back and two eyes.
    cairo_move_to(cr, cx, cy + size * 0.05);
    // The mark is a diamond centred at cy + 0.16 size, the centre of the larger body disc, so both
    // must move together.
    cairo_line_to(cr, cx + size * 0.07, cy + size * 0.16);
    cairo_line_to(cr, cx, cy + size * 0.27);
    cairo_line_to(cr, cx - size * 0.07, cy + size * 0.16);
    cairo_close_path(cr);
    Fill(cr, Hex(0xE23B3B));
    for (int side = -1; side <= 1; side += 2)
        dot(cx + side * size * 0.05, cy - size * 0.15, size * 0.03, Hex(0xFFFFFF));
    cairo_restore(cr);
}

SpriteJob GameIcon(const std::string& name, std::function<void(cairo_t*)> art) {
    return Drawn(name, kGameIcon, kGameIcon, std::move(art));
}

}  // namespace

// Returns the jobs in a fixed order, identified by their sprite names. Adding a sprite means
// adding one entry here; the drawing code runs when the job's function is called.
std::vector<SpriteJob> UiSpriteJobs() {
    std::vector<SpriteJob> jobs;
    jobs.push_back(IconJob("Icon-Start", Play));
    jobs.push_back(IconJob("Icon-Hint", Bulb));
    jobs.push_back(IconJob("Icon-Undo", Undo));
    jobs.push_back(IconJob("Icon-Settings", Gear));
    jobs.push_back(IconJob("Icon-Theme", Palette));
    jobs.push_back(IconJob("Icon-Shuffle", Shuffle));
    jobs.push_back(IconJob("Icon-AutoComplete", FastForward));
    jobs.push_back(IconJob("Icon-Daily", Calendar));
    jobs.push_back(IconJob("Icon-Statistics", Bars));
    jobs.push_back(IconJob("Icon-Gift", Gift));
    jobs.push_back(IconJob("Icon-Video", Video));
    jobs.push_back(IconJob("Icon-Lock", Lock));
    // Uses Drawn and not IconJob because the wand is a picture with no ink colour to pass in, so
    // it gets no shadow passes here. The offset of 0.08 and the size of 0.84 leave equal margins.
    jobs.push_back(Drawn("Icon-MagicWand", kIcon, kIcon, [](cairo_t* cr) {
        cairo_translate(cr, kIcon * 0.08, kIcon * 0.08);
        DrawMagicWandPicture(cr, kIcon * 0.84);
    }));

    jobs.push_back(RewardJob("Reward-MagicWand", Hex(0x7A4FD0), [](cairo_t* cr) {
        cairo_translate(cr, kReward * 0.2, kReward * 0.2);
        DrawMagicWandPicture(cr, kReward * 0.6);
    }));
    // Reuses the menu glyph by mapping its unit square onto 56 percent of the sprite, with 22
    // percent on each side. Caps and joins have to be set here because IconJob, which normally
    // does it, is not involved.
    jobs.push_back(RewardJob("Reward-Shuffle", Hex(0x2F7FD6), [](cairo_t* cr) {
        cairo_translate(cr, kReward * 0.22, kReward * 0.22);
        cairo_scale(cr, kReward * 0.56, kReward * 0.56);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        Shuffle(cr, Hex(0xFFFFFF));
    }));
    jobs.push_back(Drawn("Badge-Video", 96, 96, [](cairo_t* cr) {
        Disc(cr, 48, 46, 42, Hex(0xE5322D));
        // Offset 18, 16 and scale 60 put the glyph's centre (0.5, 0.5) at (48, 46), the centre of
        // the disc.
        cairo_translate(cr, 18, 16);
        cairo_scale(cr, 60, 60);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        Video(cr, Hex(0xFFFFFF));
    }));

    jobs.push_back(Drawn("Logo", 480, 360, [](cairo_t* cr) {
        // Four aces fanned from one corner, for the loading screen.
        const double scale = 2.0;
        const int suits[] = {3, 2, 1, 4};
        for (int i = 0; i < 4; ++i) {
            cairo_save(cr);
            cairo_translate(cr, 240, 330);
            // The cards are turned by -0.48, -0.16, 0.16 and 0.48 radians about a shared pivot,
            // and each card's foot lies 20 pixels above it, which opens the fan. Later cards cover
            // earlier ones.
            cairo_rotate(cr, (i - 1.5) * 0.32);
            cairo_translate(cr, -kCardWidth * scale / 2, -kCardHeight * scale - 20);
            RoundedRect(cr, -4, 2, kCardWidth * scale + 8, kCardHeight * scale + 6, 18);
            SetColor(cr, Hex(0x000000, 0.25));
            cairo_fill(cr);
            DrawCardDirect(cr, 1, suits[i], 0, scale);
            cairo_restore(cr);
        }
    }));
    jobs.push_back(Drawn("Switch-On", 160, 88, [](cairo_t* cr) {
        RoundedRect(cr, 4, 8, 152, 72, 36);
        FillVertical(cr, 8, 80, kGreenFaceTop, kGreenFaceBottom);
        // DrawTextFit fills the whole current path, so a pill left over from the gradient would be
        // painted white along with the text.
        cairo_new_path(cr);
        DrawTextFit(cr, "I", FontSpec{"DejaVu Sans", true}, 22, 8, 40, 72, 30, Hex(0xFFFFFF));
        // The knob is at x = 116 here and at 160 - 116 = 44 in Switch-Off, mirrored about the
        // middle of the switch.
        Disc(cr, 116, 44, 30, Hex(0xF4F4F4));
    }));
    jobs.push_back(Drawn("Switch-Off", 160, 88, [](cairo_t* cr) {
        RoundedRect(cr, 4, 8, 152, 72, 36);
        FillVertical(cr, 8, 80, Hex(0x9AA0A8), Hex(0x767C85));
        // Without this the stroke for the ring would also outline the pill.
        cairo_new_path(cr);
        cairo_arc(cr, 118, 44, 13, 0, 2 * M_PI);
        Stroke(cr, Hex(0xFFFFFF), 5);
        Disc(cr, 44, 44, 30, Hex(0xF4F4F4));
    }));
    jobs.push_back(Drawn("Button-Close", kIcon, kIcon, [](cairo_t* cr) {
        // The disc is given in pixels and must be drawn before the context is scaled for the
        // unit-square cross.
        Disc(cr, 64, 62, 52, Hex(0xD9413A));
        cairo_scale(cr, kIcon, kIcon);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        CrossMark(cr, Hex(0xFFFFFF));
    }));
    for (bool next : {false, true}) {
        // `next` is captured by value, since the loop variable no longer exists when the function
        // runs.
        jobs.push_back(Drawn(next ? "Arrow-Next" : "Arrow-Prev", kIcon, kIcon, [next](cairo_t* cr) {
            Disc(cr, 64, 62, 50, Hex(0x2F7FD6));
            cairo_scale(cr, kIcon, kIcon);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            Chevron(cr, Hex(0xFFFFFF), next);
        }));
    }
    jobs.push_back(Drawn("Star-Empty", kIcon, kIcon, [](cairo_t* cr) {
        // The top point is 56 above the centre but the lower points are just 56 * cos 36, about
        // 45, below it. A centre at 68 therefore leaves similar margins: 12 pixels above and about
        // 15 below.
        StarPath(cr, 64, 68, 56, 0.46);
        SetColor(cr, Hex(0x000000, 0.25));
        cairo_fill_preserve(cr);
        Stroke(cr, Hex(0xC9CDD3), 6);
    }));
    jobs.push_back(Drawn("Star-Selected", kIcon, kIcon, [](cairo_t* cr) {
        // A dark star four pixels lower than the golden one shows as its lower edge.
        StarPath(cr, 64, 70, 56, 0.46);
        Fill(cr, Hex(0xB7790A));
        StarPath(cr, 64, 66, 56, 0.46);
        FillVertical(cr, 10, 120, Hex(0xFFE37A), Hex(0xF2A91B));
        cairo_new_path(cr);
        StarPath(cr, 64, 66, 40, 0.46);
        Stroke(cr, Hex(0xFFF6C8, 0.7), 3);
    }));
    jobs.push_back(Drawn("Crown", kIcon, kIcon, [](cairo_t* cr) {
        // The crown's foot is at 26 + 70 = 96 and the band starts at 92, so the band covers the
        // crown's bottom outline.
        GoldCrown(cr, 18, 26, 92, 70);
        // The band across its foot.
        RoundedRect(cr, 16, 92, 96, 16, 5);
        FillVertical(cr, 92, 108, Hex(0xF5C33A), Hex(0xC88400));
        Stroke(cr, Hex(0x9A6400), 4);
    }));
    jobs.push_back(GameIcon("Game-Queen", [](cairo_t* cr) {
        GameIconGround(cr, Hex(0x8A4AD6), Hex(0x4A1F8A));
        TiltedCard(cr, 12, 2, 150, 182, -0.06, 1.5);
        // The crown sits over the top of the queen's card.
        GoldCrown(cr, 96, 22, 108, 62);
    }));
    jobs.push_back(GameIcon("Game-Spider", [](cairo_t* cr) {
        GameIconGround(cr, Hex(0x4CC25C), Hex(0x1B6E2B));
        // Painted back to front: the king first, the ace over it, and the spider on top of both.
        TiltedCard(cr, 13, 3, 118, 168, -0.2, 1.25);
        TiltedCard(cr, 1, 3, 176, 176, 0.16, 1.25);
        DrawSpider(cr, 214, 214, 92);
    }));
    jobs.push_back(GameIcon("Game-FreeCell", [](cairo_t* cr) {
        GameIconGround(cr, Hex(0x5AA6F0), Hex(0x1F5FA8));
        // Four free cells along the top, one holding a card; a column of cards below.
        for (int i = 0; i < 4; ++i) {
            // The cells start at x = 34, 94, 154 and 214 and are 50 wide, ending at 264, so the
            // row is nearly centred in 300.
            const double x = 34 + i * 60;
            if (i == 1) {
                cairo_save(cr);
                cairo_translate(cr, x, 26);
                DrawCardDirect(cr, 1, 4, 0, 0.5);
                cairo_restore(cr);
                continue;
            }
            // The 3-pixel stroke adds 1.5 on every side, so a 47 by 61 frame covers 50 by 64 from
            // (x, 26), the point where the card in the second cell is placed.
            RoundedRect(cr, x + 1.5, 27.5, 47, 61, 7);
            SetColor(cr, Hex(0x000000, 0.18));
            cairo_fill_preserve(cr);
            Stroke(cr, Hex(0xFFFFFF, 0.8), 3);
        }
        const int ranks[] = {9, 8, 7};
        const int suits[] = {1, 2, 3};
        for (int i = 0; i < 3; ++i) {
            cairo_save(cr);
            // Steps of 32 pixels leave the top of each covered card visible, as in a real column;
            // 9, 8, 7 in clubs, hearts and spades also alternate in colour.
            cairo_translate(cr, 105, 106 + i * 32);
            RoundedRect(cr, -3, 4, kCardWidth * 0.9 + 6, kCardHeight * 0.9 + 4, 11);
            Fill(cr, Hex(0x000000, 0.25));
            DrawCardDirect(cr, ranks[i], suits[i], 0, 0.9);
            cairo_restore(cr);
        }
    }));
    jobs.push_back(
        Drawn("Medal-Gold", kIcon, kIcon, [](cairo_t* cr) { Medal(cr, Hex(0xF2BE2E), "1"); }));
    jobs.push_back(
        Drawn("Medal-Silver", kIcon, kIcon, [](cairo_t* cr) { Medal(cr, Hex(0xC3C9D1), "2"); }));
    jobs.push_back(
        Drawn("Medal-Bronze", kIcon, kIcon, [](cairo_t* cr) { Medal(cr, Hex(0xCD7F3E), "3"); }));
    jobs.push_back(Drawn("Badge-Red", 48, 48, [](cairo_t* cr) {
        cairo_arc(cr, 24, 24, 21, 0, 2 * M_PI);
        Fill(cr, Hex(0xFFFFFF));
        // The red disc is four pixels smaller in radius than the white one, which leaves a white
        // ring.
        cairo_arc(cr, 24, 24, 17, 0, 2 * M_PI);
        Fill(cr, Hex(0xE5322D));
    }));
    // The ground of the ad overlays' countdown: a dark disc the table shows through a little.
    jobs.push_back(Drawn("Disc", 96, 96, [](cairo_t* cr) {
        cairo_arc(cr, 48, 48, 46, 0, 2 * M_PI);
        Fill(cr, Hex(0x101418, 0.72));
        // The ring spans radius 42.5 to 45.5, so it stays within the 46-pixel disc.
        cairo_arc(cr, 48, 48, 44, 0, 2 * M_PI);
        Stroke(cr, Hex(0xFFFFFF, 0.5), 3);
    }));
    jobs.push_back(Drawn("Badge-Done", 96, 96, [](cairo_t* cr) {
        Disc(cr, 48, 46, 40, Hex(0x2FA443));
        // The mark's 60-pixel box at (18, 16) is centred on (48, 46), the centre of the disc.
        CheckMark(cr, 18, 16, 60, Hex(0xFFFFFF), 10);
    }));
    jobs.push_back(Drawn("Badge-Trophy", kIcon, kIcon, [](cairo_t* cr) {
        cairo_move_to(cr, 34, 18);
        cairo_line_to(cr, 94, 18);
        cairo_curve_to(cr, 94, 60, 82, 76, 64, 78);
        cairo_curve_to(cr, 46, 76, 34, 60, 34, 18);
        cairo_close_path(cr);
        FillVertical(cr, 18, 78, Hex(0xFFE06A), Hex(0xE09A12));
        // Outlines the cup using the path the gradient kept, which also leaves it empty for the
        // handles.
        Stroke(cr, Hex(0x9A6400), 4);
        for (int side = -1; side <= 1; side += 2) {
            cairo_new_path(cr);
            cairo_arc(cr, 64 + side * 34, 36, 13, 0, 2 * M_PI);
            Stroke(cr, Hex(0xE09A12), 6);
        }
        // The stem fills the space from the cup's lowest point at 78 to the foot at 94, and
        // overlaps neither by design of these numbers.
        cairo_rectangle(cr, 58, 78, 12, 16);
        Fill(cr, Hex(0xC88400));
        RoundedRect(cr, 38, 94, 52, 16, 4);
        FillVertical(cr, 94, 110, Hex(0xF5C33A), Hex(0xC88400));
        Stroke(cr, Hex(0x9A6400), 3);
        StarPath(cr, 64, 44, 14, 0.45);
        Fill(cr, Hex(0xFFF6C8));
    }));
    jobs.push_back(Drawn("Selected-Mark", 72, 72, [](cairo_t* cr) {
        Disc(cr, 36, 35, 30, Hex(0x2FA443));
        CheckMark(cr, 10, 8, 52, Hex(0xFFFFFF), 8);
    }));

    // The five day states share one shape and differ in colours; the done state alone carries the
    // tick. Locked uses the same colour for fill and edge, so its outline does not show.
    jobs.push_back(CalendarCell("Calendar-Cell", Hex(0xFFFFFF), Hex(0xD5DAE1), false));
    jobs.push_back(CalendarCell("Calendar-Cell-Today", Hex(0xFFF6D6), Hex(0xF2A91B), false));
    jobs.push_back(CalendarCell("Calendar-Cell-Selected", Hex(0x2F7FD6), Hex(0x1F5FA8), false));
    jobs.push_back(CalendarCell("Calendar-Cell-Done", Hex(0x2FA443), Hex(0x1F7F30), true));
    jobs.push_back(CalendarCell("Calendar-Cell-Locked", Hex(0xE3E6EA), Hex(0xE3E6EA), false));

    // Radius 18 gives margins of 24, so the panels are 72 pixels wide to keep a 24-pixel middle
    // for stretching.
    jobs.push_back(Sliced("Panel", Hex(0xFFFFFF), Hex(0xEEF1F5), Hex(0xB9C0C9), 18, 72));
    jobs.push_back(
        Sliced("Panel-Dark", Hex(0x2C3440, 0.96), Hex(0x1E242D, 0.96), Hex(0x0E1116), 18, 72));
    jobs.push_back(Sliced("Button-Green", kGreenFaceTop, kGreenFaceBottom, Hex(0x124D1F), 16));
    jobs.push_back(Sliced("Button-Blue", kBlueFaceTop, kBlueFaceBottom, Hex(0x153F75), 16));
    jobs.push_back(Sliced("Button-Orange", Hex(0xFFB347), Hex(0xF08A1C), Hex(0xB0600A), 16));
    // Dark enough that the white label stands out at 4.5:1 or more over the whole face.
    jobs.push_back(Sliced("Button-Gray", Hex(0x6B7380), Hex(0x565D67), Hex(0x3E434A), 16));
    jobs.push_back(Drawn(
        "Menu-Bar", 64, 64,
        [](cairo_t* cr) {
            cairo_rectangle(cr, 0, 0, 64, 64);
            FillVertical(cr, 0, 64, Hex(0x10141A, 0.72), Hex(0x10141A, 0.88));
            cairo_new_path(cr);
            // The light line is 2 pixels high and lies within the 8-pixel top margin, so it keeps
            // its thickness when the bar is stretched.
            cairo_rectangle(cr, 0, 0, 64, 2);
            Fill(cr, Hex(0xFFFFFF, 0.18));
        },
        std::array<int, 4>{8, 8, 8, 8}));
    jobs.push_back(Drawn(
        "Counter-Bubble", 56, 56,
        [](cairo_t* cr) {
            // The margins of 26 in a 56-pixel circle leave a 4-pixel middle, so widening the
            // bubble for a longer number gives a pill with round ends.
            cairo_arc(cr, 28, 28, 25, 0, 2 * M_PI);
            Fill(cr, Hex(0xFFFFFF));
            cairo_arc(cr, 28, 28, 21, 0, 2 * M_PI);
            Fill(cr, Hex(0xE5322D));
        },
        std::array<int, 4>{26, 26, 26, 26}));
    // The house ads the local ad network shows: a full-window card and a banner.
    jobs.push_back(Drawn("Ad-HouseCard", 480, 640, [](cairo_t* cr) {
        RoundedRect(cr, 0, 0, 480, 640, 36);
        FillVertical(cr, 0, 640, Hex(0x1B5FA8), Hex(0x3A1F72));
        cairo_new_path(cr);
        // A soft light behind the fanned aces.
        cairo_pattern_t* glow = cairo_pattern_create_radial(240, 250, 20, 240, 250, 230);
        cairo_pattern_add_color_stop_rgba(glow, 0, 1, 1, 1, 0.35);
        cairo_pattern_add_color_stop_rgba(glow, 1, 1, 1, 1, 0);
        cairo_set_source(cr, glow);
        // The circle has the gradient's outer radius, where the alpha reaches 0, so the glow has
        // no visible edge.
        cairo_arc(cr, 240, 250, 230, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_pattern_destroy(glow);
        const int suits[] = {3, 2, 1, 4};
        const double scale = 1.7;
        for (int i = 0; i < 4; ++i) {
            cairo_save(cr);
            cairo_translate(cr, 240, 380);
            cairo_rotate(cr, (i - 1.5) * 0.3);
            cairo_translate(cr, -kCardWidth * scale / 2, -kCardHeight * scale - 16);
            RoundedRect(cr, -4, 3, kCardWidth * scale + 8, kCardHeight * scale + 6, 14);
            SetColor(cr, Hex(0x000000, 0.3));
            cairo_fill(cr);
            DrawCardDirect(cr, 1, suits[i], 0, scale);
            cairo_restore(cr);
        }
        DrawTextFit(cr, "SOLITAIRE", FontSpec{"DejaVu Sans", true}, 30, 430, 420, 70, 52,
                    Hex(0xFFFFFF));
        for (int i = 0; i < 5; ++i) {
            // The stars stand at x = 160 to 320 in steps of 40, centred on 240, the middle of the
            // card.
            StarPath(cr, 160 + i * 40, 530, 16, 0.46);
            Fill(cr, Hex(0xF2C448));
        }
        // A radius of 26 is half the height of 52, so the button's ends are full half circles.
        RoundedRect(cr, 120, 566, 240, 52, 26);
        FillVertical(cr, 566, 618, Hex(0x5BD16A), Hex(0x2FA443));
        cairo_new_path(cr);
        cairo_move_to(cr, 228, 578);
        cairo_line_to(cr, 256, 592);
        cairo_line_to(cr, 228, 606);
        cairo_close_path(cr);
        Fill(cr, Hex(0xFFFFFF));
    }));
    jobs.push_back(Drawn("Ad-HouseBanner", 640, 100, [](cairo_t* cr) {
        RoundedRect(cr, 0, 0, 640, 100, 14);
        FillVertical(cr, 0, 100, Hex(0x1B5FA8), Hex(0x2A2A6E));
        cairo_new_path(cr);
        const double scale = 0.5;
        for (int i = 0; i < 2; ++i) {
            cairo_save(cr);
            cairo_translate(cr, 24 + i * 34, 12 + i * 4);
            // The turn is about the card's top left corner, because nothing shifts the card to its
            // centre first; the angles are -0.12 and 0.10 radians.
            cairo_rotate(cr, -0.12 + i * 0.22);
            DrawCardDirect(cr, 1, i == 0 ? 3 : 2, 0, scale);
            cairo_restore(cr);
        }
        // The text box runs from y = 14 to 86, so the title is centred at 50, level with the row
        // of stars.
        DrawTextFit(cr, "SOLITAIRE", FontSpec{"DejaVu Sans", true}, 130, 14, 300, 72, 40,
                    Hex(0xFFFFFF), Align::Left);
        for (int i = 0; i < 5; ++i) {
            StarPath(cr, 460 + i * 32, 50, 13, 0.46);
            Fill(cr, Hex(0xF2C448));
        }
    }));
    return jobs;
}

}  // namespace assetgen
