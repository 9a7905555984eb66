/*
 * Draws the cards and table pieces with cairo and lists them as named sprite jobs. CardSpriteJobs
 * pairs a sprite name with a pixel size and a drawing callback, and CardLayoutJson exports the
 * boxes the pieces go into. ComposeCard joins finished sprites through the same name helpers and
 * LayoutForStyle, while DrawCardDirect draws the pieces straight onto a context at a given scale.
 * Court figures are painted back to front in a unit square that DrawCourtContent scales. Suits run
 * from 1 to 4 and ranks from 1 to 13, and names, boxes and sprite sizes depend on each other, so
 * change them together.
 */
#include "cards.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>

namespace assetgen {
namespace {

// The two inks are shared by the numerals, the suit glyphs and the court figures' chest badges, so
// the marks on one card agree in colour. The particle sprites use brighter inks of their own.
const Rgba kRedInk = Hex(0xC8192B);
const Rgba kBlackInk = Hex(0x16171D);
const Rgba kOutline = Hex(0x2A1E1A);
const Rgba kSkin = Hex(0xF2C9A2);
const Rgba kGold = Hex(0xE2B23A);

// Boxes are x, y, width and height in card units from the card's top left corner; a scale in
// pixels per unit is applied where they are used. The suit boxes must stay square, because suit
// and court sprites are rendered as squares and would be stretched by DrawSpriteInBox otherwise.
const FaceLayout kClassic{{3, 4, 30, 30}, {71, 5, 25, 25}, {10, 40, 80, 80}};
const FaceLayout kLarge{{2, 2, 56, 50}, {62, 6, 34, 34}, {19, 54, 62, 62}};

}  // namespace

// Style 1 is the large layout; any other value falls back to the classic one, so an unknown style
// still gives a usable card.
const FaceLayout& LayoutForStyle(int style) { return style == 1 ? kLarge : kClassic; }

// In card units like the face boxes, but starting at negative offsets: it spans -6 to 106 across
// and -5 to 135 down, so the shadow shows outside the card. The same box sizes the sprite, places
// it in ComposeCard and goes into the layout JSON.
Box ShadowBox() { return {-6, -5, 112, 140}; }

// The result becomes part of sprite names, so changing a word renames sprites. Anything outside 1
// to 3 counts as diamonds, including 0.
std::string SuitName(int suit) {
    switch (suit) {
        case 1: return "Clubs";
        case 2: return "Hearts";
        case 3: return "Spades";
        default: return "Diamonds";
    }
}

bool IsRed(int suit) { return suit == 2 || suit == 4; }
Rgba SuitInk(int suit) { return IsRed(suit) ? kRedInk : kBlackInk; }

// Rank 1 is the ace and 11 to 13 are letters; the others print as they are, so 10 is the one text
// with two characters.
std::string RankText(int rank) {
    switch (rank) {
        case 1: return "A";
        case 11: return "J";
        case 12: return "Q";
        case 13: return "K";
        default: return std::to_string(rank);
    }
}

namespace {
// Marks the large style's sprites with a suffix and leaves the other style's names bare:
// "Card-Color-Hearts" becomes "Card-Color-Hearts-s2" for style 1.
std::string Styled(std::string name, int style) { return style == 1 ? name + "-s2" : name; }
}  // namespace

std::string SuitSpriteName(int suit, int style) {
    return Styled("Card-Color-" + SuitName(suit), style);
}

// The rank is padded to two digits, so a red seven in style 1 is "Card-Red-Num-07-s2". Only the
// colour is in the name, not the suit, which lets hearts and diamonds share one set of numerals
// and clubs and spades the other.
std::string NumeralSpriteName(int rank, bool red, int style) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02d", rank);
    return Styled(std::string(red ? "Card-Red-Num-" : "Card-Black-Num-") + digits, style);
}

// Expects rank 11 to 13. Any other rank would be named a king, so callers test the rank first, as
// BigSpriteName does.
std::string CourtSpriteName(int rank, int suit, int style) {
    const char* who = rank == 11 ? "Jack" : rank == 12 ? "Queen" : "King";
    return Styled(std::string("Card-Texture-") + who + SuitName(suit), style);
}

// Number cards and aces show the plain suit sprite in the middle, the same one that ComposeCard
// shrinks into the corner, so just the court ranks need a picture of their own.
std::string BigSpriteName(int rank, int suit, int style) {
    return rank >= 11 ? CourtSpriteName(rank, suit, style) : SuitSpriteName(suit, style);
}

// Backs are numbered from 1 and take no style suffix, since both face styles share them.
std::string BackSpriteName(int index) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02d", index);
    return std::string("Card-Back-BG-") + digits;
}

namespace {

// ---- face pieces -------------------------------------------------------------------------

// The suit glyph fills most of its square sprite, leaving room for the outline and for the
// sprite to be shrunk into the small corner slot.
void DrawSuitContent(cairo_t* cr, int suit, int style, double size) {
    // The glyph takes 86% of the side and is centred, which leaves 7% on each edge: for a size of
    // 100 it is 86 wide and starts at 7.
    const double glyph = size * 0.86;
    DrawSuit(cr, suit, (size - glyph) / 2, (size - glyph) / 2, glyph, SuitInk(suit), style == 1);
}

// The font size follows the box height, so the numeral scales with the sprite or with a card drawn
// directly. At one pixel per unit the classic box, 30 high, asks for 22.2 and the large box, 50
// high, for 42.
void DrawNumeralContent(cairo_t* cr, int rank, bool red, int style, double w, double h) {
    const Rgba ink = red ? kRedInk : kBlackInk;
    if (style == 1) {
        DrawTextFit(cr, RankText(rank), FontSpec{"DejaVu Sans", true, true}, 0, 0, w, h, h * 0.84,
                    ink);
    } else {
        DrawTextFit(cr, RankText(rank), FontSpec{"DejaVu Serif", true, true}, 0, 0, w, h, h * 0.74,
                    ink);
    }
}

// ---- court figures -----------------------------------------------------------------------

struct CourtColors {
    // ColorsFor fills these by position and they share one type, so a changed order here would
    // swap colours without a compiler error.
    Rgba robe, trim, accent, hair, panel, gem;
};

CourtColors ColorsFor(int suit, int rank) {
    CourtColors c;
    switch (suit) {
        case 1:  // clubs: forest green and black
            c = {Hex(0x2F7A4A), kGold, Hex(0x1C1C1C), Hex(0x5B3A22), Hex(0xE6F2E8), Hex(0x1F8F4E)};
            break;
        case 2:  // hearts: crimson and gold
            c = {Hex(0xC62834), kGold, Hex(0x6E0F1C), Hex(0xC9953A), Hex(0xFBE6E6), Hex(0xD81B3C)};
            break;
        case 3:  // spades: navy and black
            c = {Hex(0x2A3F8E), Hex(0xD6B24C), Hex(0x15151C),
                 Hex(0x2B2420), Hex(0xE5E9F6), Hex(0x2F5BD8)};
            break;
        default:  // diamonds: amber and red
            c = {Hex(0xE0731F), kGold, Hex(0xA3161E), Hex(0x8E3E1A), Hex(0xFDEEDC), Hex(0xE0202E)};
            break;
    }
    // Must come after the switch, because it replaces the hair colour the suit chose. The same
    // colour paints the beard, and a darker shade of it the eyebrows.
    if (rank == 13) c.hair = Hex(0xE4E0D8);  // kings are grey-bearded
    return c;
}

// Strokes the current path and uses it up, since cairo_stroke clears the path. A caller that needs
// the shape again must copy it before. The width is in the units of the current transform, so
// inside a court figure it is a fraction of the picture's side.
void Outline(cairo_t* cr, double width) {
    SetColor(cr, kOutline);
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
}

// Fills the current path and then strokes its edge, leaving no path behind. Both branches have to
// keep the path alive after the fill, or Outline would have nothing to stroke.
void FillOutlined(cairo_t* cr, const Rgba& fill, double line, bool shade) {
    if (shade) {
        double x1, y1, x2, y2;
        // The shape's own top and bottom set the ends of the gradient, so small and large shapes
        // alike run from the light to the dark tone over their full height.
        cairo_fill_extents(cr, &x1, &y1, &x2, &y2);
        FillVertical(cr, y1, y2, Lighter(fill, 0.18), Darker(fill, 0.12));
    } else {
        SetColor(cr, fill);
        cairo_fill_preserve(cr);
    }
    Outline(cr, line);
}

// Adds a unit circle under a temporary transform. Cairo keeps the path points as transformed, so
// the ellipse survives the restore, while a later stroke uses the caller's transform and keeps an
// even line width. Both radii must be non-zero, as a zero scale puts the context into an error
// state.
void Ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    // Without a new sub-path the arc would be joined by a straight line to the last point of an
    // earlier shape. It does not clear the path, which is why callers start a new one first where
    // the ellipse stands alone.
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
}

// Coordinates are fractions of the picture's side, with y running down. The sword is drawn before
// the robe and the sleeve, and DrawCourtContent later puts the hand over the grip at (0.8, 0.7).
void DrawSword(cairo_t* cr, double line, bool detail) {
    // Blade, upright on the figure's left hand side of the picture (viewer's right).
    cairo_move_to(cr, 0.80, 0.10);
    cairo_line_to(cr, 0.825, 0.16);
    cairo_line_to(cr, 0.825, 0.64);
    cairo_line_to(cr, 0.775, 0.64);
    cairo_line_to(cr, 0.775, 0.16);
    cairo_close_path(cr);
    FillOutlined(cr, Hex(0xD9DDE3), line, detail);
    if (detail) {
        cairo_move_to(cr, 0.80, 0.17);
        cairo_line_to(cr, 0.80, 0.62);
        SetColor(cr, Hex(0x9AA1AB));
        cairo_set_line_width(cr, line * 0.8);
        cairo_stroke(cr);
    }
    // The guard starts at 0.635, a little above the blade's end at 0.64, and reaches 0.67, where
    // the grip begins, so it hides both joints.
    RoundedRect(cr, 0.72, 0.635, 0.16, 0.035, 0.015);
    FillOutlined(cr, kGold, line, detail);
    cairo_rectangle(cr, 0.787, 0.67, 0.026, 0.09);
    FillOutlined(cr, Hex(0x6B3E1F), line, false);
}

// Drawn after the robe, head and tiara so the stem lies in front of the queen; the hand painted
// afterwards at (0.22, 0.76) closes over it.
void DrawFlower(cairo_t* cr, const CourtColors& c, double line, bool detail) {
    cairo_move_to(cr, 0.22, 0.80);
    cairo_curve_to(cr, 0.2, 0.66, 0.25, 0.56, 0.23, 0.44);
    SetColor(cr, Hex(0x2F7D32));
    cairo_set_line_width(cr, line * 2.2);
    cairo_stroke(cr);
    // Leaf.
    cairo_move_to(cr, 0.225, 0.6);
    cairo_curve_to(cr, 0.16, 0.56, 0.13, 0.6, 0.12, 0.63);
    cairo_curve_to(cr, 0.16, 0.65, 0.2, 0.64, 0.225, 0.6);
    FillOutlined(cr, Hex(0x43A047), line, false);
    // Rose: five petals round a centre.
    const Rgba petal = c.gem;
    for (int i = 0; i < 5; ++i) {
        // Petals stand 72 degrees apart, beginning at the top because y runs down: the first is
        // centred at (0.23, 0.375). They sit 0.035 from the middle with a radius of 0.036, so they
        // overlap there and the centre disc drawn last covers the crossing outlines.
        double a = -M_PI / 2 + i * 2 * M_PI / 5;
        cairo_new_path(cr);
        Ellipse(cr, 0.23 + 0.035 * std::cos(a), 0.41 + 0.035 * std::sin(a), 0.036, 0.036);
        FillOutlined(cr, Lighter(petal, 0.15), line, false);
    }
    cairo_new_path(cr);
    Ellipse(cr, 0.23, 0.41, 0.026, 0.026);
    FillOutlined(cr, detail ? Darker(petal, 0.2) : petal, line, false);
}

// Drawn before the robe, which therefore hides the lower end of the shaft. The shaft, the spear
// point and the jack's hand share the centre line x = 0.205, so moving one means moving the
// others.
void DrawHalberd(cairo_t* cr, double line, bool detail) {
    cairo_rectangle(cr, 0.19, 0.2, 0.03, 0.62);
    FillOutlined(cr, Hex(0x7A4A24), line, false);
    // Spear point and axe blade.
    cairo_move_to(cr, 0.205, 0.07);
    cairo_line_to(cr, 0.235, 0.16);
    cairo_line_to(cr, 0.205, 0.22);
    cairo_line_to(cr, 0.175, 0.16);
    cairo_close_path(cr);
    FillOutlined(cr, Hex(0xD9DDE3), line, detail);
    cairo_move_to(cr, 0.22, 0.22);
    cairo_curve_to(cr, 0.29, 0.2, 0.31, 0.26, 0.3, 0.3);
    cairo_curve_to(cr, 0.27, 0.29, 0.24, 0.3, 0.22, 0.31);
    cairo_close_path(cr);
    FillOutlined(cr, Hex(0xC5CBD3), line, detail);
    if (detail) {
        RoundedRect(cr, 0.18, 0.23, 0.05, 0.025, 0.01);
        FillOutlined(cr, kGold, line * 0.7, false);
    }
}

// Paints the body in layers: cloth, weave and piping, front band, collar, and the suit badge on
// top. The order matters, since the band covers the middle of the weave and the collar covers the
// top of the band.
void DrawRobe(cairo_t* cr, int rank, int suit, const CourtColors& c, double line, bool detail) {
    // Shoulders and robe.
    cairo_move_to(cr, 0.1, 1.0);
    cairo_curve_to(cr, 0.1, 0.8, 0.18, 0.7, 0.36, 0.665);
    cairo_line_to(cr, 0.64, 0.665);
    cairo_curve_to(cr, 0.82, 0.7, 0.9, 0.8, 0.9, 1.0);
    cairo_close_path(cr);
    // FillOutlined uses up the path, so the outline is copied for the clip below. The copy is made
    // with or without detail and freed after the block in both cases; an early return in between
    // would leak it.
    cairo_path_t* robe = cairo_copy_path(cr);
    FillOutlined(cr, c.robe, line, detail);
    if (detail) {
        // Brocade: the suit woven into the cloth, a shade darker than the robe.
        cairo_save(cr);
        cairo_new_path(cr);
        // The copied points are in user units, so they fall back into place only while the
        // transform is the one they were copied under.
        cairo_append_path(cr, robe);
        cairo_clip(cr);
        const Rgba weave = Darker(c.robe, 0.18);
        for (int row = 0; row < 5; ++row) {
            for (int col = 0; col < 11; ++col) {
                // Odd rows shift by half the column step of 0.085, giving a brick pattern: row 1,
                // column 2 is centred at x = 0.08 + 0.17 + 0.0425 = 0.2925 and y = 0.755. Motifs
                // past the robe's edge are cut by the clip.
                double x = 0.08 + col * 0.085 + (row % 2 ? 0.0425 : 0), y = 0.68 + row * 0.075;
                DrawSuit(cr, suit, x - 0.02, y - 0.02, 0.04, weave, true);
            }
        }
        cairo_restore(cr);
        // Gold piping along the shoulders.
        cairo_move_to(cr, 0.125, 0.95);
        cairo_curve_to(cr, 0.13, 0.8, 0.2, 0.72, 0.36, 0.685);
        cairo_move_to(cr, 0.64, 0.685);
        cairo_curve_to(cr, 0.8, 0.72, 0.87, 0.8, 0.875, 0.95);
        SetColor(cr, c.trim);
        cairo_set_line_width(cr, line * 1.6);
        cairo_stroke(cr);
    }
    cairo_path_destroy(robe);
    // Front band.
    cairo_rectangle(cr, 0.455, 0.68, 0.09, 0.33);
    // The jack wears a dark band with trim-coloured buttons and the other ranks the reverse, so
    // the buttons below stand out either way. The band runs down to 1.01 and relies on the frame
    // clip to cut it off.
    FillOutlined(cr, rank == 11 ? c.accent : c.trim, line, detail);
    if (detail) {
        for (int i = 0; i < 3; ++i) {
            cairo_new_path(cr);
            Ellipse(cr, 0.5, 0.74 + i * 0.07, 0.014, 0.014);
            SetColor(cr, rank == 11 ? c.trim : c.accent);
            cairo_fill(cr);
        }
    }
    // Collar: ermine for the king, lace for the queen, a plain band for the jack.
    if (rank == 13) {
        cairo_move_to(cr, 0.2, 0.74);
        cairo_curve_to(cr, 0.3, 0.64, 0.7, 0.64, 0.8, 0.74);
        cairo_curve_to(cr, 0.7, 0.78, 0.3, 0.78, 0.2, 0.74);
        cairo_close_path(cr);
        FillOutlined(cr, Hex(0xFAF8F2), line, false);
        if (detail) {
            for (int i = 0; i < 6; ++i) {
                double x = 0.27 + i * 0.09;
                cairo_move_to(cr, x, 0.715);
                cairo_line_to(cr, x + 0.012, 0.745);
                cairo_line_to(cr, x - 0.012, 0.745);
                cairo_close_path(cr);
                SetColor(cr, Hex(0x1A1A1A));
                cairo_fill(cr);
            }
        }
    } else if (rank == 12) {
        // The count must stay above 1, because the spacing divides by one less. With 7 scallops
        // the ruffle runs from x = 0.3 to 0.7, and the middle one hangs 0.02 lower than the ends,
        // at y = 0.715.
        const int scallops = detail ? 7 : 5;
        for (int i = 0; i < scallops; ++i) {
            double x = 0.3 + i * 0.4 / (scallops - 1);
            cairo_new_path(cr);
            Ellipse(cr, x, 0.695 + 0.02 * std::sin(M_PI * i / (scallops - 1)), 0.04, 0.03);
            FillOutlined(cr, Hex(0xFFFFFF), line * 0.8, false);
        }
    } else {
        cairo_move_to(cr, 0.34, 0.67);
        cairo_line_to(cr, 0.66, 0.67);
        cairo_line_to(cr, 0.6, 0.72);
        cairo_line_to(cr, 0.5, 0.69);
        cairo_line_to(cr, 0.4, 0.72);
        cairo_close_path(cr);
        FillOutlined(cr, c.trim, line, false);
    }
    // The suit worn on the chest, on the side away from the arm: shape says the suit even
    // without colour.
    double cx = rank == 13 ? 0.31 : 0.69, cy = 0.85, r = 0.08;
    cairo_new_path(cr);
    Ellipse(cr, cx, cy, r, r);
    FillOutlined(cr, Hex(0xFFFFFF), line, false);
    // A square of 1.44 radii centred on the disc has its corners about 1.02 radii out, so the
    // glyph nearly fills the white disc without its box spilling far over the rim.
    DrawSuit(cr, suit, cx - r * 0.72, cy - r * 0.72, r * 1.44, SuitInk(suit), true);
}

// Works from back to front: the queen's long hair, neck, face, features, then whatever hair lies
// over the face. The queen's hair is split between the first and last step so that it passes both
// behind and in front of her face.
void DrawHead(cairo_t* cr, int rank, const CourtColors& c, double line, bool detail) {
    // Long hair behind the queen's head.
    if (rank == 12) {
        cairo_move_to(cr, 0.5, 0.25);
        cairo_curve_to(cr, 0.3, 0.25, 0.3, 0.45, 0.33, 0.6);
        cairo_curve_to(cr, 0.34, 0.66, 0.4, 0.68, 0.42, 0.64);
        cairo_line_to(cr, 0.58, 0.64);
        cairo_curve_to(cr, 0.6, 0.68, 0.66, 0.66, 0.67, 0.6);
        cairo_curve_to(cr, 0.7, 0.45, 0.7, 0.25, 0.5, 0.25);
        cairo_close_path(cr);
        FillOutlined(cr, c.hair, line, detail);
    }
    // Neck and face.
    cairo_rectangle(cr, 0.455, 0.55, 0.09, 0.12);
    FillOutlined(cr, Darker(kSkin, 0.06), line, false);
    cairo_new_path(cr);
    Ellipse(cr, 0.5, 0.445, 0.112, 0.135);
    FillOutlined(cr, kSkin, line, false);
    // Features.
    SetColor(cr, Hex(0x2B1D16));
    for (double ex : {0.458, 0.542}) {
        cairo_new_path(cr);
        // Without detail the eyes are a little taller, as there are no brows or nose to support
        // them. The colour set before the loop holds for both eyes, since filling clears the path
        // but not the source.
        Ellipse(cr, ex, 0.43, 0.012, detail ? 0.014 : 0.016);
        cairo_fill(cr);
    }
    if (detail) {
        cairo_set_line_width(cr, line * 0.9);
        for (double ex : {0.458, 0.542}) {
            cairo_move_to(cr, ex - 0.025, 0.402);
            cairo_curve_to(cr, ex - 0.01, 0.392, ex + 0.01, 0.392, ex + 0.025, 0.402);
            // The king's hair is pale, so his brows are darkened far more than the others' to
            // remain visible on the skin.
            SetColor(cr, Darker(c.hair, rank == 13 ? 0.45 : 0.2));
            cairo_stroke(cr);
        }
        cairo_move_to(cr, 0.5, 0.445);
        cairo_line_to(cr, 0.492, 0.485);
        cairo_line_to(cr, 0.506, 0.487);
        SetColor(cr, Darker(kSkin, 0.35));
        cairo_stroke(cr);
        for (double ex : {0.43, 0.57}) {
            cairo_new_path(cr);
            Ellipse(cr, ex, 0.475, 0.02, 0.013);
            SetColor(cr, Hex(0xE88F86, 0.45));
            cairo_fill(cr);
        }
    }
    // Mouth.
    cairo_move_to(cr, 0.47, 0.515);
    cairo_curve_to(cr, 0.485, 0.53, 0.515, 0.53, 0.53, 0.515);
    SetColor(cr, Hex(0xA8343A));
    cairo_set_line_width(cr, line * 1.3);
    cairo_stroke(cr);

    if (rank == 13) {
        // Beard and moustache.
        cairo_move_to(cr, 0.385, 0.45);
        // The beard comes after the mouth but does not hide it: its upper edge dips to y = 0.545
        // in the middle, while the lips reach down to about 0.526.
        cairo_curve_to(cr, 0.39, 0.6, 0.44, 0.66, 0.5, 0.67);
        cairo_curve_to(cr, 0.56, 0.66, 0.61, 0.6, 0.615, 0.45);
        cairo_curve_to(cr, 0.6, 0.5, 0.57, 0.54, 0.5, 0.545);
        cairo_curve_to(cr, 0.43, 0.54, 0.4, 0.5, 0.385, 0.45);
        cairo_close_path(cr);
        FillOutlined(cr, c.hair, line, false);
        cairo_move_to(cr, 0.5, 0.5);
        cairo_curve_to(cr, 0.46, 0.49, 0.43, 0.5, 0.42, 0.52);
        cairo_curve_to(cr, 0.45, 0.515, 0.48, 0.515, 0.5, 0.51);
        cairo_curve_to(cr, 0.52, 0.515, 0.55, 0.515, 0.58, 0.52);
        cairo_curve_to(cr, 0.57, 0.5, 0.54, 0.49, 0.5, 0.5);
        FillOutlined(cr, c.hair, line * 0.7, false);
        // Hair at the temples, sweeping back into the beard.
        for (int side = -1; side <= 1; side += 2) {
            // The side is -1 and then 1, the step of 2 skipping 0, so one set of offsets from the
            // centre line gives both halves: this start point is x = 0.41 and then 0.59.
            cairo_move_to(cr, 0.5 + side * 0.09, 0.35);
            cairo_curve_to(cr, 0.5 + side * 0.14, 0.37, 0.5 + side * 0.135, 0.45,
                           0.5 + side * 0.115, 0.49);
            cairo_curve_to(cr, 0.5 + side * 0.1, 0.45, 0.5 + side * 0.1, 0.41, 0.5 + side * 0.1,
                           0.38);
            cairo_close_path(cr);
            FillOutlined(cr, c.hair, line * 0.8, false);
        }
    } else if (rank == 11) {
        // Locks at the temples, reaching down past the ears.
        for (int side = -1; side <= 1; side += 2) {
            cairo_move_to(cr, 0.5 + side * 0.1, 0.34);
            cairo_curve_to(cr, 0.5 + side * 0.14, 0.38, 0.5 + side * 0.135, 0.46, 0.5 + side * 0.12,
                           0.5);
            cairo_curve_to(cr, 0.5 + side * 0.105, 0.47, 0.5 + side * 0.1, 0.43, 0.5 + side * 0.105,
                           0.4);
            cairo_close_path(cr);
            FillOutlined(cr, c.hair, line * 0.8, false);
        }
    } else {
        // Fringe.
        cairo_move_to(cr, 0.39, 0.41);
        // This branch takes any rank besides king and jack. The two curves meet at the same end
        // points, leaving a thin crescent of hair over the forehead.
        cairo_curve_to(cr, 0.4, 0.32, 0.6, 0.32, 0.61, 0.41);
        cairo_curve_to(cr, 0.56, 0.36, 0.44, 0.36, 0.39, 0.41);
        cairo_close_path(cr);
        FillOutlined(cr, c.hair, line * 0.8, false);
    }
}

// Must follow DrawHead, since the crown, tiara or cap sits over the top of the face and hair. It
// tests for king and queen, and any other rank gets the cap.
void DrawHeadwear(cairo_t* cr, int rank, const CourtColors& c, double line, bool detail) {
    if (rank == 13) {
        // A tall crown with five points, each tipped with a pearl.
        cairo_move_to(cr, 0.37, 0.345);
        cairo_line_to(cr, 0.35, 0.17);
        cairo_line_to(cr, 0.41, 0.26);
        cairo_line_to(cr, 0.445, 0.13);
        cairo_line_to(cr, 0.475, 0.25);
        cairo_line_to(cr, 0.5, 0.1);
        cairo_line_to(cr, 0.525, 0.25);
        cairo_line_to(cr, 0.555, 0.13);
        cairo_line_to(cr, 0.59, 0.26);
        cairo_line_to(cr, 0.65, 0.17);
        cairo_line_to(cr, 0.63, 0.345);
        cairo_close_path(cr);
        FillOutlined(cr, c.trim, line, detail);
        // The band spans y = 0.31 to 0.36 and so covers the crown's lower edge at 0.345; the
        // jewels below sit on its middle line, 0.335.
        RoundedRect(cr, 0.36, 0.31, 0.28, 0.05, 0.012);
        FillOutlined(cr, Darker(c.trim, 0.12), line, false);
        // These points repeat the crown's five tips and have to move with them. Only the first
        // spells out std::pair, because the list's type is deduced from it; with bare braces there
        // the loop would not compile.
        for (auto [x, y] :
             {std::pair{0.35, 0.17}, {0.445, 0.13}, {0.5, 0.1}, {0.555, 0.13}, {0.65, 0.17}}) {
            cairo_new_path(cr);
            Ellipse(cr, x, y, 0.016, 0.016);
            FillOutlined(cr, Hex(0xFFFFFF), line * 0.7, false);
        }
        for (double x : {0.42, 0.5, 0.58}) {
            cairo_new_path(cr);
            Ellipse(cr, x, 0.335, 0.018, 0.015);
            FillOutlined(cr, c.gem, line * 0.7, false);
        }
    } else if (rank == 12) {
        // A low tiara of three rounded arches with a single jewel.
        cairo_move_to(cr, 0.39, 0.33);
        cairo_curve_to(cr, 0.39, 0.25, 0.45, 0.25, 0.45, 0.29);
        cairo_curve_to(cr, 0.45, 0.2, 0.55, 0.2, 0.55, 0.29);
        cairo_curve_to(cr, 0.55, 0.25, 0.61, 0.25, 0.61, 0.33);
        cairo_curve_to(cr, 0.54, 0.31, 0.46, 0.31, 0.39, 0.33);
        cairo_close_path(cr);
        FillOutlined(cr, c.trim, line, detail);
        cairo_new_path(cr);
        Ellipse(cr, 0.5, 0.265, 0.022, 0.026);
        FillOutlined(cr, c.gem, line * 0.7, false);
        if (detail) {
            for (double x : {0.42, 0.58}) {
                cairo_new_path(cr);
                Ellipse(cr, x, 0.29, 0.011, 0.011);
                FillOutlined(cr, Hex(0xFFFFFF), line * 0.5, false);
            }
            // Earrings.
            for (double x : {0.385, 0.615}) {
                cairo_new_path(cr);
                Ellipse(cr, x, 0.5, 0.011, 0.011);
                FillOutlined(cr, kGold, line * 0.5, false);
            }
        }
    } else {
        // A soft cap tilted to one side, with a long feather.
        cairo_move_to(cr, 0.58, 0.3);
        cairo_curve_to(cr, 0.66, 0.2, 0.78, 0.12, 0.86, 0.1);
        cairo_curve_to(cr, 0.8, 0.17, 0.72, 0.24, 0.62, 0.32);
        cairo_close_path(cr);
        // The feather goes down before the cap, which then covers the quill end so that it seems
        // tucked in.
        FillOutlined(cr, Hex(0xFFFFFF), line, false);
        if (detail) {
            cairo_move_to(cr, 0.6, 0.31);
            cairo_curve_to(cr, 0.68, 0.22, 0.77, 0.15, 0.85, 0.11);
            SetColor(cr, Hex(0xB8B8B8));
            cairo_set_line_width(cr, line * 0.7);
            cairo_stroke(cr);
        }
        cairo_move_to(cr, 0.36, 0.36);
        cairo_curve_to(cr, 0.33, 0.24, 0.46, 0.19, 0.6, 0.22);
        cairo_curve_to(cr, 0.68, 0.24, 0.68, 0.31, 0.64, 0.36);
        cairo_curve_to(cr, 0.55, 0.33, 0.45, 0.33, 0.36, 0.36);
        cairo_close_path(cr);
        FillOutlined(cr, c.accent, line, detail);
        // The brim covers the lower edge of the cap, and its robe colour sets it apart from the
        // accent-coloured cloth.
        RoundedRect(cr, 0.365, 0.335, 0.27, 0.04, 0.012);
        FillOutlined(cr, c.robe, line, false);
    }
}

// A sleeve from the body up to the hand that holds the figure's attribute.
void DrawArm(cairo_t* cr, double x0, double y0, double x1, double y1, const Rgba& robe,
             double line) {
    const double width = 0.085;
    // The sleeve is a thick line stroked twice: first in the outline colour and wider by one line
    // on each side, then in cloth on top. With a line of 0.009 that is 0.103 under 0.085, which
    // leaves a rim of 0.009.
    for (int pass = 0; pass < 2; ++pass) {
        cairo_move_to(cr, x0, y0);
        // The first control point stays above or below the start and the second the end, so the
        // sleeve leaves the body upright and arrives upright at the hand with a bend between.
        cairo_curve_to(cr, x0, (y0 + y1) / 2, x1, (y0 + y1) / 2 + 0.04, x1, y1);
        SetColor(cr, pass == 0 ? kOutline : Darker(robe, 0.08));
        cairo_set_line_width(cr, pass == 0 ? width + 2 * line : width);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_stroke(cr);
    }
}

// Draws a jack, queen or king into a square of the given side, starting at the context's origin.
// Style 1 drops fine detail and uses heavier lines, 0.016 of the side instead of 0.009: for a side
// of 100 that is 1.6 against 0.9. Ranks outside 11 to 13 would get a body but no arm or attribute.
void DrawCourtContent(cairo_t* cr, int rank, int suit, int style, double size) {
    const bool detail = style != 1;
    const CourtColors c = ColorsFor(suit, rank);
    const double line = detail ? 0.009 : 0.016;
    cairo_save(cr);
    cairo_scale(cr, size, size);

    // The frame the figure stands in.
    RoundedRect(cr, 0.03, 0.03, 0.94, 0.94, detail ? 0.07 : 0.2);
    // Kept because the stroke below uses up the path, and the same outline is needed as the
    // figure's clip.
    cairo_path_t* frame = cairo_copy_path(cr);
    if (detail) {
        FillVertical(cr, 0.03, 0.97, Lighter(c.panel, 0.5), c.panel);
    } else {
        SetColor(cr, c.panel);
        cairo_fill_preserve(cr);
    }
    SetColor(cr, detail ? c.trim : c.robe);
    cairo_set_line_width(cr, detail ? 0.016 : 0.03);
    cairo_stroke(cr);
    if (detail) {
        RoundedRect(cr, 0.065, 0.065, 0.87, 0.87, 0.05);
        SetColor(cr, Mix(c.robe, c.panel, 0.45));
        cairo_set_line_width(cr, 0.006);
        cairo_stroke(cr);
    }

    // A second save just for the clip, so that it can be lifted on its own. The robe and the front
    // band run past the frame's lower edge at 0.97, and the clip cuts them there.
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_append_path(cr, frame);
    cairo_clip(cr);
    // The order gives the depth: sword and halberd lie behind the robe, the sleeve over it, the
    // flower over everything before it, and the hands last so that they seem to grip. Each sleeve
    // ends just below the place where its hand is drawn.
    if (rank == 13) DrawSword(cr, line, detail);
    if (rank == 11) DrawHalberd(cr, line, detail);
    DrawRobe(cr, rank, suit, c, line, detail);
    if (rank == 13) DrawArm(cr, 0.7, 0.93, 0.8, 0.73, c.robe, line);
    if (rank == 12) DrawArm(cr, 0.31, 0.95, 0.225, 0.79, c.robe, line);
    if (rank == 11) DrawArm(cr, 0.3, 0.93, 0.21, 0.75, c.robe, line);
    DrawHead(cr, rank, c, line, detail);
    DrawHeadwear(cr, rank, c, line, detail);
    if (rank == 12) DrawFlower(cr, c, line, detail);
    if (rank == 13) {
        // The hand on the sword's grip sits in front of the robe.
        cairo_new_path(cr);
        Ellipse(cr, 0.8, 0.7, 0.035, 0.03);
        FillOutlined(cr, kSkin, line, false);
    }
    if (rank == 11) {
        cairo_new_path(cr);
        Ellipse(cr, 0.205, 0.72, 0.032, 0.028);
        FillOutlined(cr, kSkin, line, false);
    }
    if (rank == 12) {
        cairo_new_path(cr);
        Ellipse(cr, 0.22, 0.76, 0.032, 0.028);
        FillOutlined(cr, kSkin, line, false);
    }
    cairo_restore(cr);
    cairo_path_destroy(frame);
    cairo_restore(cr);
}

// ---- whole-card pieces --------------------------------------------------------------------

constexpr double kCornerRadius = 7.0 * kCardScale;

// Line width and inset are fixed pixels meant for the full sprite size, which is why
// DrawCardDirect scales the context instead of passing a smaller size. The 2.5 wide line centred
// 1.5 in reaches 0.25 from the edge, so the border is not cut off.
void DrawFace(cairo_t* cr, double w, double h) {
    RoundedRect(cr, 1.5, 1.5, w - 3, h - 3, kCornerRadius - 1.5);
    FillVertical(cr, 0, h, Hex(0xFFFFFF), Hex(0xF4F2EC));
    SetColor(cr, Hex(0x9AA0A8));
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
}

void DrawShadow(cairo_t* cr, double w, double h) {
    // A soft shadow built from stacked translucent rounded rectangles, lit from above.
    const double pad = 6.0 * kCardScale;
    const int steps = 16;
    for (int i = 0; i < steps; ++i) {
        // Each layer is a little smaller than the one before, so the rim gets one layer and the
        // middle 16. At 0.035 each, that adds up to 1 - 0.965^16, about 43% black.
        double inset = pad * i / steps;
        // The top edge is lowered by 3 and the height shortened by as much, so the bottom stays
        // put and the shadow weighs more below the card. The corner radius shrinks with the inset,
        // which keeps the layers' corners concentric.
        RoundedRect(cr, inset, inset + 3, w - 2 * inset, h - 2 * inset - 3,
                    kCornerRadius + pad - inset);
        SetColor(cr, Hex(0x000000, 0.035));
        cairo_fill(cr);
    }
}

// Fills the given rectangle with one of the back designs; an index outside 1 to 7 gets the
// chevrons. The patterns run past the rectangle on purpose so that its edges are fully covered, so
// the caller must have set a clip, as DrawBack does.
void BackPattern(cairo_t* cr, int index, double x, double y, double w, double h) {
    const double cx = x + w / 2, cy = y + h / 2;
    // Strokes whatever path has been built and clears it, so a pattern adds its lines first and
    // calls this once.
    auto line = [&](const Rgba& c, double width) {
        SetColor(cr, c);
        cairo_set_line_width(cr, width);
        cairo_stroke(cr);
    };
    switch (index) {
        case 1: {  // navy lattice with a star medallion
            cairo_rectangle(cr, x, y, w, h);
            FillVertical(cr, y, y + h, Hex(0x27489E), Hex(0x172F6E));
            cairo_new_path(cr);
            // The lines run at 45 degrees, moving h sideways over the height h. Starting a full
            // height left of the rectangle and ending one right of it is what fills the lower
            // corners.
            for (double d = -h; d < w + h; d += 22) {
                cairo_move_to(cr, x + d, y);
                cairo_line_to(cr, x + d + h, y + h);
                cairo_move_to(cr, x + d, y);
                cairo_line_to(cr, x + d - h, y + h);
            }
            // The lattice is one path stroked once, so the translucent lines do not get brighter
            // where they cross.
            line(Hex(0x6F8FE0, 0.55), 2);
            cairo_new_path(cr);
            Ellipse(cr, cx, cy, 62, 76);
            SetColor(cr, Hex(0x172F6E));
            cairo_fill_preserve(cr);
            line(Hex(0xE9EEF9), 4);
            StarPath(cr, cx, cy, 44, 0.42);
            SetColor(cr, Hex(0xE9EEF9));
            cairo_fill(cr);
            break;
        }
        case 2: {  // crimson crosshatch with a gold frame
            cairo_rectangle(cr, x, y, w, h);
            SetColor(cr, Hex(0xA3172C));
            cairo_fill(cr);
            for (double d = -h; d < w + h; d += 12) {
                cairo_move_to(cr, x + d, y);
                cairo_line_to(cr, x + d + h, y + h);
                cairo_move_to(cr, x + d, y);
                cairo_line_to(cr, x + d - h, y + h);
            }
            line(Hex(0xD8566A, 0.6), 1.5);
            for (int i = 0; i < 2; ++i) {
                // Two nested frames, inset by 14 and 24; the width shrinks by twice the inset, to
                // w - 28 and w - 48, which keeps both centred.
                RoundedRect(cr, x + 14 + i * 10, y + 14 + i * 10, w - 28 - i * 20, h - 28 - i * 20,
                            10);
                line(Hex(0xF0C75A), i == 0 ? 4 : 2);
            }
            DrawSuit(cr, 2, cx - 34, cy - 34, 68, Hex(0xF0C75A), true);
            break;
        }
        case 3: {  // forest waves
            cairo_rectangle(cr, x, y, w, h);
            FillVertical(cr, y, y + h, Hex(0x2A7A4C), Hex(0x17502F));
            cairo_new_path(cr);
            // Starts above and ends below the rectangle, so waves with a swing of 6 leave no bare
            // strip at the top or bottom. The phase covers 4 pi over the width, which makes two
            // full waves.
            for (double yy = y - 10; yy < y + h + 20; yy += 16) {
                cairo_move_to(cr, x, yy);
                for (double xx = x; xx <= x + w + 4; xx += 4)
                    cairo_line_to(cr, xx, yy + 6 * std::sin((xx - x) / w * 4 * M_PI));
                line(Hex(0x8FD3A6, 0.45), 2.5);
            }
            cairo_new_path(cr);
            Ellipse(cr, cx, cy, 54, 54);
            SetColor(cr, Hex(0x17502F));
            cairo_fill_preserve(cr);
            line(Hex(0xE8F5EC), 4);
            DrawSuit(cr, 1, cx - 32, cy - 32, 64, Hex(0xE8F5EC), true);
            break;
        }
        case 4: {  // royal purple sunburst
            cairo_rectangle(cr, x, y, w, h);
            SetColor(cr, Hex(0x4A2A7C));
            cairo_fill(cr);
            for (int i = 0; i < 36; i += 2) {
                // The circle is cut into 36 slices of 10 degrees and every second one becomes a
                // ray: i = 2 spans 20 to 30 degrees. The reach of 400 must exceed the distance
                // from the centre to a corner, or the rays' ends would show.
                double a0 = i * M_PI / 18, a1 = (i + 1) * M_PI / 18;
                cairo_move_to(cr, cx, cy);
                cairo_line_to(cr, cx + 400 * std::cos(a0), cy + 400 * std::sin(a0));
                cairo_line_to(cr, cx + 400 * std::cos(a1), cy + 400 * std::sin(a1));
                cairo_close_path(cr);
            }
            SetColor(cr, Hex(0x6843A3));
            cairo_fill(cr);
            cairo_new_path(cr);
            Ellipse(cr, cx, cy, 48, 48);
            SetColor(cr, Hex(0x4A2A7C));
            cairo_fill_preserve(cr);
            line(Hex(0xF2CE62), 4);
            StarPath(cr, cx, cy, 34, 0.45);
            SetColor(cr, Hex(0xF2CE62));
            cairo_fill(cr);
            break;
        }
        case 5: {  // teal honeycomb
            cairo_rectangle(cr, x, y, w, h);
            FillVertical(cr, y, y + h, Hex(0x168087), Hex(0x0D5B60));
            cairo_new_path(cr);
            // For hexagons standing on a point, neighbours in a row are r times the square root of
            // 3 apart, about 27.7 here, and rows are 1.5 r apart, so 24.
            const double r = 16, dx = r * std::sqrt(3.0);
            for (int row = -1; row * r * 1.5 < h + r; ++row) {
                for (int col = -1; col * dx < w + dx; ++col) {
                    // Odd rows move by half a cell to interlock. Row -1 is shifted as well,
                    // because -1 % 2 is -1 in C++ and so not zero, which keeps the alternation
                    // going above the top edge.
                    double hx = x + col * dx + (row % 2 ? dx / 2 : 0), hy = y + row * r * 1.5;
                    for (int k = 0; k < 6; ++k) {
                        double a = M_PI / 6 + k * M_PI / 3;
                        double px = hx + r * std::cos(a), py = hy + r * std::sin(a);
                        if (k == 0) cairo_move_to(cr, px, py);
                        else cairo_line_to(cr, px, py);
                    }
                    cairo_close_path(cr);
                }
            }
            line(Hex(0x7FD6DA, 0.5), 2);
            RoundedRect(cr, cx - 50, cy - 50, 100, 100, 18);
            SetColor(cr, Hex(0x0D5B60));
            cairo_fill_preserve(cr);
            line(Hex(0xE6FAFB), 4);
            DrawSuit(cr, 4, cx - 34, cy - 34, 68, Hex(0xE6FAFB), true);
            break;
        }
        case 6: {  // black and gold scales
            cairo_rectangle(cr, x, y, w, h);
            SetColor(cr, Hex(0x1B1B20));
            cairo_fill(cr);
            const double r = 18;
            for (int row = 0; row * r < h + 2 * r; ++row) {
                for (int col = -1; col * 2 * r < w + 2 * r; ++col) {
                    // Rows are one radius apart and odd ones shift by one radius, so each scale
                    // hangs between two of the row above. The arc from 0 to pi is the lower half
                    // of the circle because y runs down.
                    double sx = x + col * 2 * r + (row % 2 ? r : 0), sy = y + row * r;
                    cairo_new_sub_path(cr);
                    cairo_arc(cr, sx, sy, r, 0, M_PI);
                }
            }
            line(Hex(0xC9A24A, 0.85), 2);
            cairo_new_path(cr);
            Ellipse(cr, cx, cy, 56, 56);
            SetColor(cr, Hex(0x1B1B20));
            cairo_fill_preserve(cr);
            line(Hex(0xC9A24A), 4);
            DrawSuit(cr, 3, cx - 32, cy - 32, 64, Hex(0xC9A24A), true);
            break;
        }
        case 7: {  // orange polka dots
            cairo_rectangle(cr, x, y, w, h);
            FillVertical(cr, y, y + h, Hex(0xEE7A33), Hex(0xD85A1E));
            cairo_new_path(cr);
            for (int row = 0; row * 24 < h + 24; ++row)
                for (int col = 0; col * 24 < w + 24; ++col) {
                    // Keeps the dots separate within one path; otherwise cairo would join each
                    // circle to the next, and the single fill below would include the slivers
                    // between them.
                    cairo_new_sub_path(cr);
                    cairo_arc(cr, x + col * 24 + (row % 2 ? 12 : 0), y + row * 24, 5.5, 0,
                              2 * M_PI);
                }
            SetColor(cr, Hex(0xFFD2A8, 0.75));
            cairo_fill(cr);
            RoundedRect(cr, x + 16, y + 16, w - 32, h - 32, 12);
            line(Hex(0xFFF3E6), 3);
            break;
        }
        default: {  // sky blue chevrons
            cairo_rectangle(cr, x, y, w, h);
            FillVertical(cr, y, y + h, Hex(0x4AA3E0), Hex(0x2C79BF));
            cairo_new_path(cr);
            for (double yy = y - 20; yy < y + h + 20; yy += 20) {
                // The points alternate 8 below and 8 above the line at x offsets 10, 30, 50 and so
                // on. The last may lie beyond the right edge, where the caller's clip cuts it.
                cairo_move_to(cr, x, yy);
                for (double xx = x; xx <= x + w; xx += 20)
                    cairo_line_to(cr, xx + 10, yy + (static_cast<int>((xx - x) / 20) % 2 ? -8 : 8));
            }
            line(Hex(0xFFFFFF, 0.35), 3);
            cairo_new_path(cr);
            Ellipse(cr, cx, cy, 50, 50);
            SetColor(cr, Hex(0x2C79BF));
            cairo_fill_preserve(cr);
            line(Hex(0xFFFFFF), 4);
            StarPath(cr, cx, cy, 34, 0.45);
            SetColor(cr, Hex(0xFFFFFF));
            cairo_fill(cr);
            break;
        }
    }
    // The path is not part of what cairo_restore brings back, so leftovers would still be there
    // for DrawBack's edge stroke.
    cairo_new_path(cr);
}

void DrawBack(cairo_t* cr, int index, double w, double h) {
    RoundedRect(cr, 1.5, 1.5, w - 3, h - 3, kCornerRadius - 1.5);
    SetColor(cr, Hex(0xFBFBF8));
    cairo_fill_preserve(cr);
    SetColor(cr, Hex(0x8E949C));
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    const double m = 12;
    cairo_save(cr);
    // Clips the pattern to a rounded panel 12 in from the edge, leaving the pale border. The clip
    // uses up the path, so the same shape is built again below and stroked after the restore,
    // where the full width of the line shows.
    RoundedRect(cr, m, m, w - 2 * m, h - 2 * m, kCornerRadius - m / 2);
    cairo_clip(cr);
    BackPattern(cr, index, m, m, w - 2 * m, h - 2 * m);
    cairo_restore(cr);
    RoundedRect(cr, m, m, w - 2 * m, h - 2 * m, kCornerRadius - m / 2);
    SetColor(cr, Hex(0x000000, 0.25));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
}

}  // namespace

// Draws a card without shadow at the origin, with scale in pixels per card unit. The numeral,
// suits and figure are drawn at their final size, without going through sprites. It uses the same
// boxes as ComposeCard, so a layout change reaches both.
void DrawCardDirect(cairo_t* cr, int rank, int suit, int style, double scale) {
    const FaceLayout& l = LayoutForStyle(style);
    cairo_save(cr);
    // DrawFace works in full sprite pixels, so the context is shrunk by the ratio of the two
    // scales; at half of kCardScale the border line also comes out half as wide. The scaling is
    // undone before the boxes are placed, as they use the given scale directly.
    cairo_scale(cr, scale / kCardScale, scale / kCardScale);
    DrawFace(cr, kCardWidth * kCardScale, kCardHeight * kCardScale);
    cairo_restore(cr);
    // Moves the origin to the box's corner while the piece is drawn, since the content functions
    // draw from (0, 0).
    auto at = [&](const Box& b, const std::function<void()>& fn) {
        cairo_save(cr);
        cairo_translate(cr, b.x * scale, b.y * scale);
        fn();
        cairo_restore(cr);
    };
    at(l.numeral, [&] {
        DrawNumeralContent(cr, rank, IsRed(suit), style, l.numeral.w * scale, l.numeral.h * scale);
    });
    at(l.smallSuit, [&] { DrawSuitContent(cr, suit, style, l.smallSuit.w * scale); });
    at(l.big, [&] {
        if (rank >= 11) DrawCourtContent(cr, rank, suit, style, l.big.w * scale);
        else DrawSuitContent(cr, suit, style, l.big.w * scale);
    });
}

namespace {

void DrawStyleThumbnail(cairo_t* cr, int style, double w, double h) {
    // Two overlapping cards of the style: an ace behind a king.
    const double scale = w / (kCardWidth * 1.35);
    cairo_save(cr);
    cairo_translate(cr, w * 0.03, h * 0.09);
    cairo_rotate(cr, -0.1);
    DrawCardDirect(cr, 1, 3, style, scale);
    cairo_restore(cr);
    cairo_save(cr);
    cairo_translate(cr, w - kCardWidth * scale - w * 0.03, h - kCardHeight * scale - h * 0.02);
    cairo_rotate(cr, 0.06);
    DrawCardDirect(cr, 13, 2, style, scale);
    cairo_restore(cr);
}

// ---- table pieces ---------------------------------------------------------------------------

void DrawPlaceholderBase(cairo_t* cr, double w, double h) {
    RoundedRect(cr, 4, 4, w - 8, h - 8, kCornerRadius);
    SetColor(cr, Hex(0x000000, 0.18));
    cairo_fill_preserve(cr);
    SetColor(cr, Hex(0xFFFFFF, 0.5));
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
}

void DrawRecycle(cairo_t* cr, double cx, double cy, double r, const Rgba& color) {
    // Drawn opaque into a group and laid down once, so arcs and heads do not double up where
    // they overlap.
    cairo_push_group(cr);
    cairo_set_line_width(cr, r * 0.22);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // The alpha is left out here and applied once when the finished group is painted. Using it
    // here would darken the overlaps the group is there to avoid.
    SetColor(cr, {color.r, color.g, color.b, 1.0});
    for (int k = 0; k < 2; ++k) {
        // Two arcs start half a turn apart, each sweeping pi - 0.75, about 137 degrees. The
        // remaining gap of 0.75 radians holds the arrow head, whose tip lies 0.378 r past the
        // arc's end, about halfway across.
        double a0 = -M_PI / 2 + 0.35 + k * M_PI, a1 = a0 + M_PI - 0.75;
        cairo_new_path(cr);
        cairo_arc(cr, cx, cy, r, a0, a1);
        cairo_stroke(cr);
        // Arrow head at the end of the arc, pointing along it.
        double ex = cx + r * std::cos(a1), ey = cy + r * std::sin(a1);
        // The direction of growing angle, which is clockwise on the screen because y runs down.
        // Reversing the arcs would need this sign turned as well.
        double tx = -std::sin(a1), ty = std::cos(a1);  // tangent
        double nx = std::cos(a1), ny = std::sin(a1);   // outward normal
        double s = r * 0.42;
        cairo_move_to(cr, ex + tx * s * 0.9, ey + ty * s * 0.9);
        cairo_line_to(cr, ex + nx * s * 0.6, ey + ny * s * 0.6);
        cairo_line_to(cr, ex - nx * s * 0.6, ey - ny * s * 0.6);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, color.a);
}

void DrawHintFrame(cairo_t* cr, double w, double h) {
    // A glowing gold outline; sliced so it stretches round any run of cards.
    for (int i = 6; i >= 1; --i) {
        // Rings grow outwards one pixel at a time from the main line at 8. Strokes 2 wide overlap
        // their neighbours, so the glow builds up towards the line. The widest, at i = 6, sits 2
        // in from the edge and so stays inside the sprite.
        RoundedRect(cr, 8 - i, 8 - i, w - 16 + 2 * i, h - 16 + 2 * i, 9 + i);
        SetColor(cr, Hex(0xFFD54A, 0.09));
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
    }
    RoundedRect(cr, 8, 8, w - 16, h - 16, 9);
    SetColor(cr, Hex(0xFFC928));
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    RoundedRect(cr, 9.5, 9.5, w - 19, h - 19, 8);
    SetColor(cr, Hex(0xFFF4C4, 0.9));
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
}

// A four-pointed star with hollow sides. Both control points of a curve coincide at 0.12 r from
// the centre lines and pull the side inwards: halfway between two tips it is only about 0.215 r
// out on each axis. It adds to the current path, so the path must be empty before the call.
void DrawSparkle(cairo_t* cr, double cx, double cy, double r, const Rgba& color) {
    cairo_move_to(cr, cx, cy - r);
    cairo_curve_to(cr, cx + r * 0.12, cy - r * 0.12, cx + r * 0.12, cy - r * 0.12, cx + r, cy);
    cairo_curve_to(cr, cx + r * 0.12, cy + r * 0.12, cx + r * 0.12, cy + r * 0.12, cx, cy + r);
    cairo_curve_to(cr, cx - r * 0.12, cy + r * 0.12, cx - r * 0.12, cy + r * 0.12, cx - r, cy);
    cairo_curve_to(cr, cx - r * 0.12, cy - r * 0.12, cx - r * 0.12, cy - r * 0.12, cx, cy - r);
    cairo_close_path(cr);
    SetColor(cr, color);
    cairo_fill(cr);
}

}  // namespace

void DrawMagicWandPicture(cairo_t* cr, double size) {
    // The wand points up and to the left, towards the card it works on.
    cairo_save(cr);
    cairo_scale(cr, size, size);
    cairo_save(cr);
    cairo_translate(cr, 0.3, 0.3);
    // After this turn the x axis runs along the wand, down and to the right, so the rod and its
    // two light ends are plain level rectangles. The restore that follows brings back the upright
    // unit square for the star and sparkles.
    cairo_rotate(cr, M_PI / 4);
    RoundedRect(cr, 0.06, -0.045, 0.78, 0.09, 0.04);
    SetColor(cr, Hex(0x1E1B24));
    cairo_fill_preserve(cr);
    SetColor(cr, Hex(0x000000));
    cairo_set_line_width(cr, 0.012);
    cairo_stroke(cr);
    RoundedRect(cr, 0.06, -0.045, 0.16, 0.09, 0.04);
    SetColor(cr, Hex(0xF5F2EA));
    cairo_fill(cr);
    RoundedRect(cr, 0.7, -0.045, 0.14, 0.09, 0.04);
    SetColor(cr, Hex(0xF5F2EA));
    cairo_fill(cr);
    cairo_restore(cr);
    // The glow fades to full transparency at 0.24, the same radius as the circle filled with it,
    // so no edge shows.
    cairo_pattern_t* glow = cairo_pattern_create_radial(0.26, 0.26, 0, 0.26, 0.26, 0.24);
    cairo_pattern_add_color_stop_rgba(glow, 0, 1, 0.92, 0.5, 0.9);
    cairo_pattern_add_color_stop_rgba(glow, 1, 1, 0.85, 0.3, 0);
    cairo_set_source(cr, glow);
    cairo_arc(cr, 0.26, 0.26, 0.24, 0, 2 * M_PI);
    cairo_fill(cr);
    // The context holds its own reference to the pattern while it is the source, so ours can be
    // released now.
    cairo_pattern_destroy(glow);
    StarPath(cr, 0.25, 0.25, 0.15, 0.45, 0.2);
    SetColor(cr, Hex(0xFFD23F));
    cairo_fill_preserve(cr);
    SetColor(cr, Hex(0xB07A00));
    cairo_set_line_width(cr, 0.014);
    cairo_stroke(cr);
    DrawSparkle(cr, 0.5, 0.1, 0.05, Hex(0xFFF3B0));
    DrawSparkle(cr, 0.09, 0.5, 0.04, Hex(0xFFF3B0));
    DrawSparkle(cr, 0.46, 0.42, 0.03, Hex(0xFFFFFF));
    cairo_restore(cr);
}

// Lists the sprites with their sizes; nothing is drawn until a job's callback runs. The callbacks
// capture by value because they outlive this function's locals, and capturing by reference would
// leave them dangling. Each style adds 4 suits, 26 numerals and 12 court pictures, 42 in all.
std::vector<SpriteJob> CardSpriteJobs() {
    std::vector<SpriteJob> jobs;
    const int W = kCardWidth * kCardScale, H = kCardHeight * kCardScale;
    for (int style = 0; style < 2; ++style) {
        const FaceLayout& l = LayoutForStyle(style);
        // Suit sprites are sized for the large middle box and only shrunk for the corner, so one
        // sprite serves both places. A fractional size would be cut to whole pixels.
        const int suitSize = static_cast<int>(l.big.w * kCardScale);
        for (int suit = 1; suit <= 4; ++suit) {
            jobs.push_back({SuitSpriteName(suit, style), suitSize, suitSize,
                            [=](cairo_t* cr) { DrawSuitContent(cr, suit, style, suitSize); }});
        }
        const int nw = static_cast<int>(l.numeral.w * kCardScale);
        const int nh = static_cast<int>(l.numeral.h * kCardScale);
        for (int red = 0; red < 2; ++red) {
            for (int rank = 1; rank <= 13; ++rank) {
                jobs.push_back({NumeralSpriteName(rank, red == 1, style), nw, nh, [=](cairo_t* cr) {
                                    DrawNumeralContent(cr, rank, red == 1, style, nw, nh);
                                }});
            }
        }
        for (int rank = 11; rank <= 13; ++rank) {
            for (int suit = 1; suit <= 4; ++suit) {
                jobs.push_back(
                    {CourtSpriteName(rank, suit, style), suitSize, suitSize,
                     [=](cairo_t* cr) { DrawCourtContent(cr, rank, suit, style, suitSize); }});
            }
        }
    }
    jobs.push_back({"Card-Face", W, H, [=](cairo_t* cr) { DrawFace(cr, W, H); }});
    const Box sb = ShadowBox();
    const int sw = static_cast<int>(sb.w * kCardScale), sh = static_cast<int>(sb.h * kCardScale);
    jobs.push_back({"Card-Shadow", sw, sh, [=](cairo_t* cr) { DrawShadow(cr, sw, sh); }});
    // Backs count from 1 to match BackPattern and the sprite names. Raising the count past 8
    // without adding a case there would repeat the default design under a new name.
    for (int i = 1; i <= kCardBackCount; ++i) {
        jobs.push_back({BackSpriteName(i), W, H, [=](cairo_t* cr) { DrawBack(cr, i, W, H); }});
    }
    for (int style = 0; style < 2; ++style) {
        // Styles count from 0 in the code but from 1 in these names, so style 0 is
        // "Card-Style-01".
        jobs.push_back({style == 0 ? "Card-Style-01" : "Card-Style-02", W, H,
                        [=](cairo_t* cr) { DrawStyleThumbnail(cr, style, W, H); }});
    }

    // The placeholders share one base and differ by their mark: a faint K here, an A for the
    // foundation and the recycling arrows for the main stack. The marks are translucent so that
    // the table shows through.
    jobs.push_back({"Stack-Tableau", W, H, [=](cairo_t* cr) {
                        DrawPlaceholderBase(cr, W, H);
                        DrawTextFit(cr, "K", FontSpec{"DejaVu Serif", true}, 0, 0, W, H, H * 0.3,
                                    Hex(0xFFFFFF, 0.28));
                    }});
    jobs.push_back({"Stack-Foundation", W, H, [=](cairo_t* cr) {
                        DrawPlaceholderBase(cr, W, H);
                        DrawTextFit(cr, "A", FontSpec{"DejaVu Serif", true}, 0, 0, W, H, H * 0.34,
                                    Hex(0xFFFFFF, 0.35));
                    }});
    jobs.push_back({"Stack-Main", W, H, [=](cairo_t* cr) {
                        DrawPlaceholderBase(cr, W, H);
                        DrawRecycle(cr, W / 2.0, H / 2.0, W * 0.26, Hex(0xFFFFFF, 0.65));
                    }});
    // The slice borders of 20 must contain the whole corner: the outline starts at 8 with a radius
    // of 9, so its curve ends at 17. That leaves a plain strip of 8 in the middle of the 48 to
    // stretch.
    jobs.push_back({"Hint-Frame", 48, 48, [](cairo_t* cr) { DrawHintFrame(cr, 48, 48); },
                    std::array<int, 4>{20, 20, 20, 20}});
    jobs.push_back({"Magic-Wand", 240, 240, [](cairo_t* cr) { DrawMagicWandPicture(cr, 240); }});
    for (int suit = 1; suit <= 4; ++suit) {
        jobs.push_back({"Particle-" + SuitName(suit), 96, 96, [=](cairo_t* cr) {
                            cairo_pattern_t* glow =
                                cairo_pattern_create_radial(48, 48, 0, 48, 48, 48);
                            cairo_pattern_add_color_stop_rgba(glow, 0, 1, 0.93, 0.6, 0.85);
                            cairo_pattern_add_color_stop_rgba(glow, 1, 1, 0.85, 0.4, 0);
                            cairo_set_source(cr, glow);
                            cairo_paint(cr);
                            cairo_pattern_destroy(glow);
                            Rgba ink = IsRed(suit) ? Hex(0xFF4D5E) : Hex(0x22232B);
                            cairo_save(cr);
                            // A suit of 52 with a margin of 22 on both sides makes up the 96 of
                            // the sprite.
                            cairo_translate(cr, 22, 22);
                            cairo_scale(cr, 52, 52);
                            SuitPath(cr, suit);
                            SetColor(cr, Hex(0xFFFFFF));
                            // In units of the scaled suit, so about 6.2 pixels. Half lies inside
                            // the shape and is covered by the ink fill, leaving a white rim of
                            // some 3 pixels. The stroke has to come first and keep the path for
                            // that fill.
                            cairo_set_line_width(cr, 0.12);
                            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
                            cairo_stroke_preserve(cr);
                            SetColor(cr, ink);
                            cairo_fill(cr);
                            cairo_restore(cr);
                        }});
    }
    // A smaller white sparkle on top of the yellow one gives the star a bright core.
    jobs.push_back({"Particle-Star", 64, 64, [](cairo_t* cr) {
                        DrawSparkle(cr, 32, 32, 30, Hex(0xFFF1A8));
                        DrawSparkle(cr, 32, 32, 14, Hex(0xFFFFFF));
                    }});
    return jobs;
}

// Writes the boxes in card units, so the reader applies its own scale. The ordered type keeps keys
// in the order they are added, which makes the text the same on each run.
std::string CardLayoutJson() {
    nlohmann::ordered_json root;
    root["card"] = {{"w", kCardWidth}, {"h", kCardHeight}};
    auto box = [](const Box& b) {
        return nlohmann::ordered_json{{"x", b.x}, {"y", b.y}, {"w", b.w}, {"h", b.h}};
    };
    root["shadow"] = box(ShadowBox());
    for (int style = 0; style < 2; ++style) {
        const FaceLayout& l = LayoutForStyle(style);
        // The first push turns the still empty value into an array, and the position in it is the
        // style number, so the loop has to run upwards from 0.
        root["styles"].push_back(
            {{"numeral", box(l.numeral)}, {"smallSuit", box(l.smallSuit)}, {"big", box(l.big)}});
    }
    return root.dump(1) + "\n";
}

// Stretches the whole sprite into the box, without keeping its proportions; the sprite's width and
// height must not be zero.
void DrawSpriteInBox(cairo_t* cr, const Sprite& sprite, double x, double y, double w, double h) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, w / sprite.Width(), h / sprite.Height());
    // Set after the translate and scale, because cairo fixes a source to the transform in force at
    // that moment. The filter belongs to this source and so has to follow it. The paint covers
    // just the box, as a surface source is transparent beyond its edges.
    cairo_set_source_surface(cr, sprite.surface.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
}

// Builds a card from finished sprites with its top left corner at (x, y), at scale pixels per card
// unit. The shadow reaches left of and above that point, so leave room for it.
void ComposeCard(cairo_t* cr, const SpriteLookup& lookup, int rank, int suit, int style, double x,
                 double y, double scale) {
    const FaceLayout& l = LayoutForStyle(style);
    auto put = [&](const std::string& name, const Box& b) {
        // A sprite the lookup does not have is skipped, and the rest of the card is still drawn.
        if (const Sprite* s = lookup(name))
            DrawSpriteInBox(cr, *s, x + b.x * scale, y + b.y * scale, b.w * scale, b.h * scale);
    };
    // Drawn from back to front: the face must cover the inner part of the shadow, and the marks
    // must come after the face.
    put("Card-Shadow", ShadowBox());
    put("Card-Face", {0, 0, kCardWidth, kCardHeight});
    put(NumeralSpriteName(rank, IsRed(suit), style), l.numeral);
    put(SuitSpriteName(suit, style), l.smallSuit);
    put(BigSpriteName(rank, suit, style), l.big);
}

}  // namespace assetgen
