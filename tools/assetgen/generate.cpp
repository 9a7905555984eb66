/*
 * Turns the lists of drawing jobs into pictures held in memory, then either writes them to disk or
 * lays them out on one large sheet. GenerateAll fills an AssetSet, which WriteAll and ContactSheet
 * take as const and only read, so it has to run first. Drawing on the sheet runs from top to
 * bottom: the section helpers take the current y and return the y below what they drew. The
 * sheet's height is worked out before anything is drawn, so the height formulas and the drawing
 * steps have to change together.
 */
#include "generate.h"

#include "backdrops.h"
#include "campaign.h"
#include "cards.h"
#include "sounds.h"
#include "ui.h"
#include "wav.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>

namespace assetgen {

AssetSet GenerateAll(int threads) {
    AssetSet set;
    std::vector<SpriteJob> cardJobs = CardSpriteJobs();
    std::vector<SpriteJob> uiJobs = UiSpriteJobs();
    const auto& ids = BackdropIds();
    // Sized before the workers start: each index then writes only its own slot, so no lock is
    // needed and no reallocation can move a slot under another thread.
    set.backdrops.resize(ids.size());
    std::vector<Sprite> sprites(cardJobs.size() + uiJobs.size());

    // One pool for everything; the big backdrops go first so they do not finish last.
    const int backdropCount = static_cast<int>(ids.size());
    const int total = backdropCount + static_cast<int>(sprites.size());
    ParallelFor(total, threads, [&](int i) {
        if (i < backdropCount) {
            set.backdrops[i] = {ids[i], RenderBackdrop(ids[i], kBackdropWidth, kBackdropHeight)};
            return;
        }
        // Indexes past the backdrops run through the card jobs and then the UI jobs. With 3
        // backdrops and 100 card jobs, i = 3 gives k = 0, the first card job, and i = 103 gives k
        // = 100, which is uiJobs[0].
        int k = i - backdropCount;
        const SpriteJob& job =
            k < static_cast<int>(cardJobs.size()) ? cardJobs[k] : uiJobs[k - cardJobs.size()];
        // One job on one thread, because the surrounding ParallelFor already spreads the work.
        sprites[k] = RenderAll({job}, 1).front();
    });
    // Sprites sit in job order whatever order the workers finished in, so cutting at
    // cardJobs.size() separates the two atlases.
    set.card.sprites.assign(sprites.begin(), sprites.begin() + cardJobs.size());
    set.card.pixelsPerUnit = kCardPixelsPerUnit;
    set.ui.sprites.assign(sprites.begin() + cardJobs.size(), sprites.end());
    // Runs after the pool has returned, since it scales down the finished backdrops. A thumbnail
    // takes the backdrop's id as its sprite name.
    for (const auto& [id, full] : set.backdrops)
        set.thumbnails.sprites.push_back({id, Thumbnail(full, kThumbWidth, kThumbHeight), {}});
    return set;
}

namespace {

// The error code from creating the directory is not looked at: if the directory is missing, the
// stream fails to open and the check below reports it.
bool WriteText(const std::filesystem::path& path, const std::string& text) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) std::fprintf(stderr, "assetgen: cannot write %s\n", path.c_str());
    return static_cast<bool>(out);
}

}  // namespace

// Results are gathered with &=, which does not short-circuit, so one failed output leaves the
// others to be written and still makes the result false.
bool WriteAll(const AssetSet& set, const std::filesystem::path& outDir, int threads) {
    bool ok = true;
    const auto texture = outDir / "Texture";
    // "Texture/card" is how the settings look the card backs up; the alias manifest points at
    // the same pages so either spelling finds them on a case-sensitive file system.
    ok &= WriteAtlas(set.card, texture, threads, {"card"});
    ok &= WriteAtlas(set.ui, texture, threads);
    ok &= WriteAtlas(set.thumbnails, texture, threads);
    ok &= WriteText(texture / "CardLayout.json", CardLayoutJson());
    // Holds char and not bool because std::vector<bool> packs several flags into one byte, and
    // workers writing neighbouring flags would then race.
    std::vector<char> written(set.backdrops.size(), 0);
    ParallelFor(static_cast<int>(set.backdrops.size()), threads, [&](int i) {
        written[i] =
            WritePng(set.backdrops[i].second, outDir / "bg" / (set.backdrops[i].first + ".png"));
    });
    // True when no slot is still 0, which includes an empty backdrop list.
    ok &= std::find(written.begin(), written.end(), 0) == written.end();
    ok &= WriteSounds(outDir / "Sound", threads);
    ok &= WriteCampaign(outDir);
    return ok;
}

namespace {

constexpr double kCellW = 200, kCellH = 228, kMargin = 40, kSheetW = 2600;

struct SheetSection {
    std::string title;
    const std::vector<Sprite>* sprites;
};

// Must match the layout in DrawSpriteGrid: 60 for the title, whole rows of cells, 20 below. A row
// holds (2600 - 80) / 200 = 12 cells, so 13 sprites need 2 rows and 60 + 456 + 20 = 536 pixels.
// The cast to double keeps the division from dropping a part-filled row before ceil sees it.
double SectionHeight(size_t count) {
    const int perRow = static_cast<int>((kSheetW - 2 * kMargin) / kCellW);
    return 60 + std::ceil(double(count) / perRow) * kCellH + 20;
}

void DrawTitle(cairo_t* cr, const std::string& title, double y) {
    DrawLabel(cr, title, kMargin, y + 36, 30, Hex(0xFFFFFF), true);
}

double DrawSpriteGrid(cairo_t* cr, const std::string& title, const std::vector<Sprite>& sprites,
                      double y) {
    DrawTitle(cr, title, y);
    const int perRow = static_cast<int>((kSheetW - 2 * kMargin) / kCellW);
    for (size_t i = 0; i < sprites.size(); ++i) {
        const Sprite& s = sprites[i];
        // Both operators work on integers: i = 13 lands in column 1 of row 1, at x = 240 and y +
        // 288.
        double cx = kMargin + (i % perRow) * kCellW, cy = y + 60 + (i / perRow) * kCellH;
        RoundedRect(cr, cx + 4, cy + 4, kCellW - 8, kCellH - 8, 10);
        SetColor(cr, Hex(0x000000, 0.14));
        cairo_fill(cr);
        // Fits the picture into a 180-pixel square without distortion, enlarging at most twice. A
        // 300 x 384 sprite gets 180 / 384 and becomes about 141 x 180; a 40 x 40 one stops at 80 x
        // 80.
        double fit = std::min({180.0 / s.Width(), 180.0 / s.Height(), 2.0});
        double w = s.Width() * fit, h = s.Height() * fit;
        DrawSpriteInBox(cr, s, cx + (kCellW - w) / 2, cy + 10 + (180 - h) / 2, w, h);
        std::string label =
            s.name + "  " + std::to_string(s.Width()) + "x" + std::to_string(s.Height());
        DrawTextFit(cr, label, FontSpec{"DejaVu Sans", false}, cx + 8, cy + 194, kCellW - 16, 24,
                    10, Hex(0xFFFFFF));
    }
    return y + SectionHeight(sprites.size());
}

// Nine-slice drawing: corners keep their size (times `scale`), edges and centre stretch.
void DrawSliced(cairo_t* cr, const Sprite& s, double x, double y, double w, double h,
                double scale) {
    if (!s.border) {
        DrawSpriteInBox(cr, s, x, y, w, h);
        return;
    }
    // The border is stored as left, bottom, right, top, while the y arrays below run from the top
    // down, so t comes first there and b last.
    const double l = (*s.border)[0], b = (*s.border)[1], r = (*s.border)[2], t = (*s.border)[3];
    const double sw = s.Width(), sh = s.Height();
    // Four cut positions per axis bound three slices. For a sprite 100 wide with side borders of
    // 20, drawn 300 wide at scale 1.5, the source cuts are 0, 20, 80, 100 and the target cuts 0,
    // 30, 270, 300: the corners grow 1.5 times and the centre 4 times.
    const double srcX[] = {0, l, sw - r, sw}, srcY[] = {0, t, sh - b, sh};
    const double dstX[] = {x, x + l * scale, x + w - r * scale, x + w};
    const double dstY[] = {y, y + t * scale, y + h - b * scale, y + h};
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            double sx0 = srcX[i], sx1 = srcX[i + 1], sy0 = srcY[j], sy1 = srcY[j + 1];
            double dx0 = dstX[i], dx1 = dstX[i + 1], dy0 = dstY[j], dy1 = dstY[j + 1];
            // A border of 0 gives an empty slice, which would divide by zero in the scale below. A
            // target too small for its two corners loses the middle slice here.
            if (sx1 <= sx0 || sy1 <= sy0 || dx1 <= dx0 || dy1 <= dy0) continue;
            cairo_save(cr);
            cairo_rectangle(cr, dx0, dy0, dx1 - dx0, dy1 - dy0);
            // The clip confines the paint to this slice; without it the whole scaled sprite would
            // cover its neighbours.
            cairo_clip(cr);
            cairo_translate(cr, dx0, dy0);
            cairo_scale(cr, (dx1 - dx0) / (sx1 - sx0), (dy1 - dy0) / (sy1 - sy0));
            // Offsets are in sprite pixels because the scale is already set; they bring the
            // slice's own corner to the origin.
            cairo_set_source_surface(cr, s.surface.get(), -sx0, -sy0);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
            cairo_paint(cr);
            cairo_restore(cr);
        }
    }
}

// A corner of a table in play, to judge the pieces together at the size a player sees them.
double DrawTableSample(cairo_t* cr, const AssetSet& set, const SpriteLookup& lookup, double y) {
    // At this scale a card is 145 x 185.6 pixels and a panel 1191 wide, so both panels with their
    // gap end at x = 2482, inside the 2600-pixel sheet. The 5 * 32 in the height is the face-down
    // part of the deepest column. ContactSheet repeats this sum with 1.45 written out, so change
    // both together.
    const double scale = 1.45, cw = kCardWidth * scale, ch = kCardHeight * scale;
    const double gap = 22, width = 7 * cw + 8 * gap,
                 height = 60 + 50 + ch + 40 + 5 * 32 + 74 + ch + 100;
    DrawTitle(cr, "Table in play: face style 0 (left) and 1 (right)", y);
    for (int style = 0; style < 2; ++style) {
        const double x0 = kMargin + style * (width + 60);
        cairo_save(cr);
        cairo_rectangle(cr, x0, y + 60, width, height - 80);
        cairo_clip(cr);
        // Needs at least two backdrops in the set, one for each style.
        const Surface& felt = set.backdrops[style == 0 ? 0 : 1].second;
        cairo_translate(cr, x0, y + 60);
        // Negative offsets start the felt at the backdrop's pixel (100, 700), drawn unscaled.
        cairo_set_source_surface(cr, felt.get(), -100, -700);
        cairo_paint(cr);
        cairo_restore(cr);
        // A name that the lookup does not find leaves a gap in the picture instead of stopping the
        // sheet.
        auto put = [&](const std::string& name, double x, double yy) {
            if (const Sprite* s = lookup(name)) DrawSpriteInBox(cr, *s, x, yy, cw, ch);
        };
        // The shadow goes down first so that the back covers its middle. Its box is in natural
        // card units relative to the card, hence the scaling.
        auto back = [&](double x, double yy) {
            const Box sb = ShadowBox();
            if (const Sprite* s = lookup("Card-Shadow"))
                DrawSpriteInBox(cr, *s, x + sb.x * scale, yy + sb.y * scale, sb.w * scale,
                                sb.h * scale);
            put(BackSpriteName(style == 0 ? 1 : 2), x, yy);
        };
        const double top = y + 90;
        put("Stack-Main", x0 + gap, top);
        ComposeCard(cr, lookup, 9, 2, style, x0 + 2 * gap + cw, top, scale);
        put("Stack-Foundation", x0 + 4 * gap + 3 * cw, top);
        ComposeCard(cr, lookup, 1, 3, style, x0 + 5 * gap + 4 * cw, top, scale);
        put("Stack-Foundation", x0 + 6 * gap + 5 * cw, top);
        ComposeCard(cr, lookup, 2, 4, style, x0 + 7 * gap + 6 * cw, top, scale);
        // Rank and suit of the upper face-up card in each column. The card below it is one rank
        // lower in the next suit, wrapping from 4 to 1: king of clubs then queen of hearts, 10 of
        // diamonds then 9 of clubs. Neighbouring suit numbers differ in colour, so the pair is a
        // legal run as long as the rank here is at least 2.
        const int ranks[7][2] = {{13, 1}, {12, 2}, {11, 3}, {10, 4}, {7, 1}, {5, 2}, {3, 3}};
        for (int col = 0; col < 7; ++col) {
            double x = x0 + gap + col * (cw + gap), yy = top + ch + 40;
            if (col == 6) {
                put("Stack-Tableau", x, yy);
                continue;
            }
            // Column number equals the count of face-down cards, and yy ends at the first face-up
            // position.
            for (int k = 0; k < col; ++k, yy += 32) back(x, yy);
            ComposeCard(cr, lookup, ranks[col][0], ranks[col][1], style, x, yy, scale);
            yy += 74;
            ComposeCard(cr, lookup, ranks[col][0] - 1, ranks[col][1] % 4 + 1, style, x, yy, scale);
            if (col == 3) {
                // By now yy is the top of the lower face-up card, so the frame surrounds that one
                // with 10 pixels to spare on each side.
                if (const Sprite* frame = lookup("Hint-Frame"))
                    DrawSliced(cr, *frame, x - 10, yy - 10, cw + 20, ch + 20, scale);
            }
            if (col == 1) {
                if (const Sprite* wand = lookup("Magic-Wand"))
                    DrawSpriteInBox(cr, *wand, x + cw - 10, yy - 40, 80 * scale / 1.2,
                                    80 * scale / 1.2);
            }
        }
    }
    return y + height;
}
}  // namespace

Surface ContactSheet(const AssetSet& set) {
    // Points into set.card.sprites, so the map holds only while that vector stays unchanged. If
    // two sprites share a name, the later one wins.
    std::map<std::string, const Sprite*> byName;
    for (const Sprite& s : set.card.sprites) byName[s.name] = &s;
    auto lookup = [&](const std::string& name) -> const Sprite* {
        auto it = byName.find(name);
        return it == byName.end() ? nullptr : it->second;
    };
    std::vector<Sprite> backs;
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    for (const Sprite& s : set.card.sprites)
        if (s.name.rfind("Card-Back-BG-", 0) == 0) backs.push_back(s);

    const double cardScale = 1.7, cardW = kCardWidth * cardScale, cardH = kCardHeight * cardScale;
    const double cardsBlock = 60 + 4 * (cardH + 24) + 20;
    // Adds up the same steps by which y advances below, plus a margin at top and bottom. A new or
    // resized section needs its term here too, or the last rows fall off the sheet.
    const double height =
        2 * kMargin + SectionHeight(set.card.sprites.size()) +
        SectionHeight(set.ui.sprites.size()) + 2 * cardsBlock + (60 + cardH + 60) +
        (60 + kThumbHeight + 60) +
        (60 + 50 + 1.45 * kCardHeight + 40 + 5 * 32 + 74 + 1.45 * kCardHeight + 100);
    Surface sheet = NewSurface(static_cast<int>(kSheetW), static_cast<int>(height));
    Canvas cr(sheet);
    cairo_rectangle(cr, 0, 0, kSheetW, height);
    SetColor(cr, Hex(0x5E6B61));
    cairo_fill(cr);

    double y = kMargin;
    y = DrawSpriteGrid(cr, "Texture/Card", set.card.sprites, y);
    y = DrawSpriteGrid(cr, "Texture/UI", set.ui.sprites, y);
    for (int style = 0; style < 2; ++style) {
        DrawTitle(cr, style == 0 ? "Cards composed, face style 0" : "Cards composed, face style 1",
                  y);
        for (int suit = 1; suit <= 4; ++suit) {
            for (int rank = 1; rank <= 13; ++rank) {
                double x = kMargin + (rank - 1) * (cardW + 18),
                       cy = y + 70 + (suit - 1) * (cardH + 24);
                ComposeCard(cr, lookup, rank, suit, style, x, cy, cardScale);
            }
        }
        y += cardsBlock;
    }
    DrawTitle(cr, "Card backs", y);
    for (size_t i = 0; i < backs.size(); ++i)
        DrawSpriteInBox(cr, backs[i], kMargin + i * (cardW + 24), y + 60, cardW, cardH);
    y += 60 + cardH + 60;
    DrawTitle(cr, "Backdrop thumbnails", y);
    for (size_t i = 0; i < set.thumbnails.sprites.size(); ++i) {
        const Sprite& s = set.thumbnails.sprites[i];
        double x = kMargin + i * (kThumbWidth + 40);
        DrawSpriteInBox(cr, s, x, y + 60, kThumbWidth, kThumbHeight);
        DrawTextFit(cr, s.name, FontSpec{"DejaVu Sans", false}, x, y + 64 + kThumbHeight,
                    kThumbWidth, 24, 11, Hex(0xFFFFFF));
    }
    y += 60 + kThumbHeight + 60;
    // The returned y is dropped because nothing is drawn after this section.
    DrawTableSample(cr, set, lookup, y);
    return sheet;
}

}  // namespace assetgen
