/*
 * Checks the card, UI and backdrop artwork by listing its sprite jobs, drawing some of them and
 * measuring the pixels. ByName indexes a job list by sprite name, Render draws one job from it,
 * and MeasureInk and Difference boil the pixels down to numbers that are held against thresholds.
 * Other tests look only at names, sizes and slicing borders and draw nothing. The backdrop tests
 * compare the catalogue file in the source tree with the generator's own list, then draw each
 * entry.
 */
#include "cards.h"
#include "backdrops.h"
#include "ui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace assetgen {
namespace {

// The map points into the given vector, so that vector must outlive it and must not grow
// meanwhile. A repeated name overwrites the earlier entry, which is why a map smaller than the
// list reveals duplicates.
std::map<std::string, const SpriteJob*> ByName(const std::vector<SpriteJob>& jobs) {
    std::map<std::string, const SpriteJob*> out;
    for (const SpriteJob& j : jobs) out[j.name] = &j;
    return out;
}

Sprite Render(const SpriteJob& job) { return RenderAll({job}, 1).front(); }

// Mean colour and coverage of a sprite's visible pixels.
struct Ink {
    // Colour channels and coverage run from 0 to 1, and all stay 0 for a sprite with no visible
    // pixels.
    double r = 0, g = 0, b = 0, coverage = 0;
    // Weights the stored channel values directly, without the linearising step that
    // RelativeLuminance takes.
    double Luma() const { return 0.2126 * r + 0.7152 * g + 0.0722 * b; }
};

Ink MeasureInk(const Sprite& s) {
    // Cairo may still hold pending drawing, so it has to be flushed before the pixels are read
    // directly.
    cairo_surface_flush(s.surface.get());
    const unsigned char* data = cairo_image_surface_get_data(s.surface.get());
    const int stride = cairo_image_surface_get_stride(s.surface.get());
    Ink ink;
    double weight = 0;
    for (int y = 0; y < s.Height(); ++y) {
        for (int x = 0; x < s.Width(); ++x) {
            uint32_t p = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
            // Worked example: 0x80400000 has alpha 128 (0.502) and stored red 64 (0.251), so its
            // real red is 0.251 / 0.502 = 0.5.
            double a = (p >> 24) / 255.0;
            // Faint edge pixels are left out of both the mean and the coverage. This also keeps
            // the divisions below away from a zero alpha.
            if (a < 0.5) continue;
            // Premultiplied: divide the alpha back out.
            ink.r += ((p >> 16) & 0xff) / 255.0 / a;
            ink.g += ((p >> 8) & 0xff) / 255.0 / a;
            ink.b += (p & 0xff) / 255.0 / a;
            weight += 1;
        }
    }
    if (weight > 0) {
        ink.r /= weight;
        ink.g /= weight;
        ink.b /= weight;
    }
    ink.coverage = weight / (s.Width() * s.Height());
    return ink;
}

// Fraction of pixels whose colour or coverage differs noticeably between two same-sized sprites.
double Difference(const Sprite& a, const Sprite& b) {
    // Width, height and stride are taken from a alone, so b must match it. Nothing is flushed
    // here; a caller that has just drawn on a surface does that first.
    const unsigned char* da = cairo_image_surface_get_data(a.surface.get());
    const unsigned char* db = cairo_image_surface_get_data(b.surface.get());
    const int stride = cairo_image_surface_get_stride(a.surface.get());
    int differing = 0;
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) {
            const unsigned char* pa = da + y * stride + x * 4;
            const unsigned char* pb = db + y * stride + x * 4;
            // Alpha is compared along with the colours: solid black and full transparency differ
            // in that byte alone. The break counts a pixel once, however many channels differ.
            for (int c = 0; c < 4; ++c) {
                if (std::abs(pa[c] - pb[c]) > 40) {
                    ++differing;
                    break;
                }
            }
        }
    }
    return differing / double(a.Width() * a.Height());
}

TEST(CardAtlas, HoldsEveryFaceSpriteTheCardObjectAsksFor) {
    const std::vector<SpriteJob> jobs = CardSpriteJobs();
    auto names = ByName(jobs);
    EXPECT_EQ(names.size(), jobs.size()) << "sprite names must be unique";
    const char* suits[] = {"Clubs", "Hearts", "Spades", "Diamonds"};
    const char* courts[] = {"Jack", "Queen", "King"};
    for (const char* tail : {"", "-s2"}) {
        for (const char* suit : suits) {
            EXPECT_TRUE(names.count(std::string("Card-Color-") + suit + tail)) << suit << tail;
            for (const char* court : courts)
                EXPECT_TRUE(names.count(std::string("Card-Texture-") + court + suit + tail))
                    << court << suit << tail;
        }
        for (int rank = 1; rank <= 13; ++rank) {
            char red[40], black[40];
            // Ranks are padded to two digits, so rank 1 of the second style is Card-Red-Num-01-s2.
            std::snprintf(red, sizeof red, "Card-Red-Num-%02d%s", rank, tail);
            std::snprintf(black, sizeof black, "Card-Black-Num-%02d%s", rank, tail);
            EXPECT_TRUE(names.count(red)) << red;
            EXPECT_TRUE(names.count(black)) << black;
        }
    }
    for (const char* name :
         {"Card-Face", "Card-Shadow", "Card-Style-01", "Card-Style-02", "Stack-Tableau",
          "Stack-Foundation", "Stack-Main", "Hint-Frame", "Magic-Wand", "Particle-Clubs",
          "Particle-Hearts", "Particle-Spades", "Particle-Diamonds"})
        EXPECT_TRUE(names.count(name)) << name;
}

TEST(CardAtlas, BacksAndWholeCardPicturesAreThreeTimesTheNaturalSize) {
    const std::vector<SpriteJob> jobs = CardSpriteJobs();
    int backs = 0;
    for (const SpriteJob& j : jobs) {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        bool wholeCard = j.name.rfind("Card-Back-BG-", 0) == 0 || j.name == "Card-Face" ||
                         j.name.rfind("Card-Style-", 0) == 0 || j.name.rfind("Stack-", 0) == 0;
        if (j.name.rfind("Card-Back-BG-", 0) == 0) {
            ++backs;
            // Equal length holds the numbering to two characters: Card-Back-BG-1 would be too
            // short.
            EXPECT_EQ(j.name.size(), std::string("Card-Back-BG-01").size()) << j.name;
        }
        if (wholeCard) {
            EXPECT_EQ(j.width, 300) << j.name;
            EXPECT_EQ(j.height, 384) << j.name;
        }
    }
    EXPECT_GE(backs, 6);
    auto names = ByName(jobs);
    EXPECT_TRUE(names.count("Card-Back-BG-01"));
    EXPECT_TRUE(names.count("Card-Back-BG-06"));
}

TEST(CardAtlas, FaceSlotsFitOnTheCardAndTheSpritesKeepTheirShape) {
    for (int style = 0; style < 2; ++style) {
        const FaceLayout& l = LayoutForStyle(style);
        for (const Box& b : {l.numeral, l.smallSuit, l.big}) {
            EXPECT_GE(b.x, 0);
            EXPECT_GE(b.y, 0);
            EXPECT_LE(b.x + b.w, kCardWidth);
            EXPECT_LE(b.y + b.h, kCardHeight);
        }
        // The small suit slot shows the same square sprite as the big one.
        EXPECT_DOUBLE_EQ(l.smallSuit.w, l.smallSuit.h);
        EXPECT_DOUBLE_EQ(l.big.w, l.big.h);
    }
    // If the first style's numeral were 20 high, the second's would have to be more than 28.
    EXPECT_GT(LayoutForStyle(1).numeral.h, LayoutForStyle(0).numeral.h * 1.4)
        << "the second style is the large-index one";
}

TEST(CardAtlas, RedAndBlackSuitsDifferInToneNotOnlyInHue) {
    const std::vector<SpriteJob> jobs = CardSpriteJobs();
    auto names = ByName(jobs);
    for (const char* tail : {"", "-s2"}) {
        std::map<std::string, Ink> inks;
        for (const char* suit : {"Clubs", "Hearts", "Spades", "Diamonds"})
            inks[suit] = MeasureInk(Render(*names.at(std::string("Card-Color-") + suit + tail)));
        for (const char* red : {"Hearts", "Diamonds"}) {
            for (const char* black : {"Clubs", "Spades"}) {
                SCOPED_TRACE(std::string(red) + " vs " + black + tail);
                // Hue alone is not enough: a mean red of 0.6 without green or blue has a luma of
                // only 0.128, so the black suit would have to stay below 0.028.
                EXPECT_GT(inks[red].Luma() - inks[black].Luma(), 0.1);
                EXPECT_GT(inks[red].r, 0.6);
                EXPECT_LT(inks[black].r, 0.25);
            }
        }
        for (auto& [suit, ink] : inks) EXPECT_GT(ink.coverage, 0.2) << suit << ": glyph too small";
    }
}

TEST(CardAtlas, CourtFiguresDifferByRankAndBySuit) {
    const std::vector<SpriteJob> jobs = CardSpriteJobs();
    auto names = ByName(jobs);
    // Looks names up with at, which throws on a missing one; the index operator would insert a
    // null pointer that is then dereferenced.
    auto court = [&](const std::string& name) { return Render(*names.at("Card-Texture-" + name)); };
    // The pairs change one thing at a time: the rank within a suit, the suit within a rank, and
    // lastly the style of the same card.
    const std::pair<const char*, const char*> pairs[] = {
        {"KingHearts", "QueenHearts"},       {"QueenHearts", "JackHearts"},
        {"KingHearts", "KingSpades"},        {"KingClubs", "KingDiamonds"},
        {"JackSpades-s2", "QueenSpades-s2"}, {"KingHearts", "KingHearts-s2"}};
    for (auto [a, b] : pairs) {
        Sprite sa = court(a), sb = court(b);
        if (sa.Width() != sb.Width()) {  // the styles differ in size: compare at one size
            Sprite scaled{b, NewSurface(sa.Width(), sa.Height()), {}};
            Canvas cr(scaled.surface);
            DrawSpriteInBox(cr, sb, 0, 0, sa.Width(), sa.Height());
            // Difference reads the bytes directly, so the scaled drawing has to be finished first.
            cairo_surface_flush(scaled.surface.get());
            sb = scaled;
        }
        // On a 100 by 100 sprite this asks for more than 800 clearly different pixels.
        EXPECT_GT(Difference(sa, sb), 0.08) << a << " looks like " << b;
    }
}

TEST(CardAtlas, CardLayoutJsonListsBothStyles) {
    std::string json = CardLayoutJson();
    EXPECT_NE(json.find("\"styles\""), std::string::npos);
    EXPECT_NE(json.find("\"smallSuit\""), std::string::npos);
}

TEST(UiAtlas, NamesAreUniqueAndSlicedSpritesHaveRoomInside) {
    const std::vector<SpriteJob> jobs = UiSpriteJobs();
    auto names = ByName(jobs);
    EXPECT_EQ(names.size(), jobs.size());
    for (const char* name :
         {"Icon-Start",     "Icon-Hint",    "Icon-Undo",         "Icon-Settings", "Icon-Theme",
          "Icon-MagicWand", "Icon-Shuffle", "Icon-AutoComplete", "Switch-On",     "Switch-Off",
          "Button-Close",   "Arrow-Prev",   "Arrow-Next",        "Star-Empty",    "Star-Selected",
          "Crown",          "Medal-Gold",   "Medal-Silver",      "Medal-Bronze",  "Calendar-Cell",
          "Panel",          "Button-Green"})
        EXPECT_TRUE(names.count(name)) << name;
    for (const SpriteJob& j : jobs) {
        if (!j.border) continue;
        // The border order is left, bottom, right, top. The strict comparisons below leave at
        // least one pixel between opposite borders: at width 40, borders of 20 and 19 pass, 20 and
        // 20 do not.
        auto [l, b, r, t] = *j.border;
        EXPECT_LT(l + r, j.width) << j.name;
        EXPECT_LT(b + t, j.height) << j.name;
    }
}

// WCAG relative luminance of an sRGB colour with channels in [0, 1].
double RelativeLuminance(double r, double g, double b) {
    // Undoes the sRGB encoding, with a straight line near black and a power curve above it; 0.5
    // becomes about 0.214.
    auto lin = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

// The grey (Cancel, Skip, No), green (OK, Yes, Play, New game) and blue (Replay, Language,
// Statistics) buttons carry white labels: every pixel of their faces, between the slicing
// borders where the label sits, is dark enough for a contrast of at least 4.5:1, and the face
// keeps its colour (the named channel well above the other two; grey has none well above).
TEST(UiAtlas, WhiteLabelsReadOnTheGreyGreenAndBlueButtons) {
    enum class Hue { Grey, Green, Blue };
    const struct {
        const char* name;
        Hue hue;
    } faces[] = {
        {"Button-Gray", Hue::Grey}, {"Button-Green", Hue::Green}, {"Button-Blue", Hue::Blue}};
    const std::vector<SpriteJob> jobs = UiSpriteJobs();
    const auto names = ByName(jobs);
    for (const auto& face : faces) {
        SCOPED_TRACE(face.name);
        ASSERT_TRUE(names.count(face.name));
        const SpriteJob& job = *names.at(face.name);
        // The border is dereferenced below to find the face, so a button without one ends the test
        // here.
        ASSERT_TRUE(job.border);
        const Sprite s = Render(job);
        cairo_surface_flush(s.surface.get());
        const unsigned char* data = cairo_image_surface_get_data(s.surface.get());
        const int stride = cairo_image_surface_get_stride(s.surface.get());
        const auto [l, b, r, t] = *job.border;
        // Starts above 21, the highest contrast possible (1.05 / 0.05), so the first pixel
        // replaces it.
        double worst = 100;
        double sum[3] = {0, 0, 0};
        // Rows count from the top of the picture, so the top border is skipped first and the
        // bottom one is cut off the end.
        for (int y = t; y < s.Height() - b; ++y) {
            for (int x = l; x < s.Width() - r; ++x) {
                const uint32_t p = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
                const double a = (p >> 24) / 255.0;
                // A see-through face would let the background change the contrast. The lowest
                // alpha byte that passes is 253.
                ASSERT_GT(a, 0.99) << "the face is opaque at " << x << "," << y;
                const double rgb[3] = {((p >> 16) & 0xff) / 255.0 / a,
                                       ((p >> 8) & 0xff) / 255.0 / a, (p & 0xff) / 255.0 / a};
                for (int c = 0; c < 3; ++c) sum[c] += rgb[c];
                const double lum = RelativeLuminance(rgb[0], rgb[1], rgb[2]);
                // White has luminance 1, hence 1.05 on top. A mid grey of 0.5 gives 1.05 / 0.264,
                // about 3.98, and fails; 0.46 gives about 4.59 and passes.
                worst = std::min(worst, 1.05 / (lum + 0.05));
            }
        }
        EXPECT_GE(worst, 4.5);
        // Sums serve as well as means here, because the channels are added over the same pixels
        // and only their ratios matter.
        const double red = sum[0], green = sum[1], blue = sum[2];
        switch (face.hue) {
            case Hue::Grey:
                EXPECT_LT(std::max({red, green, blue}), 1.3 * std::min({red, green, blue}));
                break;
            case Hue::Green: EXPECT_GT(green, 1.8 * std::max(red, blue)); break;
            case Hue::Blue: EXPECT_GT(blue, 1.5 * std::max(red, green)); break;
        }
    }
}

TEST(Backdrops, CatalogueListsExactlyTheGeneratedBackdropsInOrder) {
    std::ifstream in(std::string(KX_SOURCE_DIR) + "/assets/text/bg.csv");
    ASSERT_TRUE(in) << "assets/text/bg.csv is missing";
    std::string line;
    std::getline(in, line);
    // The match is exact, and getline keeps a carriage return, so on Linux a file with Windows
    // line endings fails here.
    EXPECT_EQ(line, "Id,Order");
    std::vector<std::pair<int, std::string>> rows;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        auto comma = line.find(',');
        ASSERT_NE(comma, std::string::npos) << line;
        // The order goes first in the pair as the sort key: a row "dunes,3" becomes {3, "dunes"}.
        // A value that does not start with a number makes stoi throw, which fails the test.
        rows.push_back({std::stoi(line.substr(comma + 1)), line.substr(0, comma)});
    }
    // Stable, so rows that share an order number keep their order in the file.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> ids;
    for (auto& [order, id] : rows) ids.push_back(id);
    // Comparing whole vectors catches a missing, extra, repeated or misplaced id alike.
    EXPECT_EQ(ids, BackdropIds());
    EXPECT_GE(ids.size(), 8u);
}

TEST(Backdrops, EveryRecipeDrawsAnOpaquePictureAndThumbnail) {
    for (const std::string& id : BackdropIds()) {
        SCOPED_TRACE(id);
        Surface full = RenderBackdrop(id, 90, 160);
        ASSERT_TRUE(full);
        Surface thumb = Thumbnail(full, 45, 80);
        cairo_surface_flush(thumb.get());
        const unsigned char* data = cairo_image_surface_get_data(thumb.get());
        const int stride = cairo_image_surface_get_stride(thumb.get());
        // Samples a grid of 12 rows by 9 columns instead of each pixel. Byte 3 of a pixel is its
        // alpha on a little-endian machine.
        for (int y = 0; y < 80; y += 7)
            for (int x = 0; x < 45; x += 5)
                ASSERT_EQ(data[y * stride + x * 4 + 3], 255) << x << "," << y;
    }
    // An unknown id gives an empty surface, which tests as false, so callers can check the result
    // before using it.
    EXPECT_FALSE(RenderBackdrop("no_such_backdrop", 10, 10));
}

}  // namespace
}  // namespace assetgen
