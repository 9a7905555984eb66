/*
 * These tests run the font lookup, font cache and text renderer against the fonts installed on the
 * machine, so they need Noto Sans and a Noto CJK collection to be present. The lookup tests go
 * from a family and language to a face file and index. The font tests compare pointers to see
 * which requests share an open font, and compare pixels to see that resizing one font draws the
 * same as opening another. The layout tests measure text with the same fonts first and derive
 * their widths from that, so no pixel width is hard-coded.
 */
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/fonts.h"
#include "engine/text_render.h"

namespace {

using Lines = std::vector<std::string>;

class PlatformText : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so no open font carries over between tests.
    // Renderers declared inside a test body are destroyed before this member.
    engine::Fonts fonts_;
};

TEST_F(PlatformText, FontconfigPicksAFaceForEachScript) {
    struct Case {
        const char* language;
        const char* fileContains;
    };
    // The hyphen in "NotoSans-" matters: a name such as NotoSansCJK-Regular does not contain it,
    // so the Latin and Cyrillic rows cannot pass on a CJK file.
    const Case cases[] = {{"", "NotoSans-"}, {"ru", "NotoSans-"}, {"ja", "CJK"},
                          {"ko", "CJK"},     {"zh-Hant", "CJK"},  {"zh-Hans", "CJK"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        auto face = engine::Fonts::Find("", c.language);
        ASSERT_TRUE(face);
        EXPECT_NE(face->file.string().find(c.fileContains), std::string::npos) << face->file;
    }
    // Chinese, Japanese and Korean each get their own face of the collection.
    auto ja = engine::Fonts::Find("", "ja"), ko = engine::Fonts::Find("", "ko"),
         hant = engine::Fonts::Find("", "zh-Hant"), hans = engine::Fonts::Find("", "zh-Hans");
    // Stops the test here if a lookup failed, since the lines below dereference all four results.
    ASSERT_TRUE(ja && ko && hant && hans);
    EXPECT_NE(ja->index, ko->index);
    EXPECT_NE(hant->index, hans->index);
    // A family that is not installed still answers a usable face.
    auto fallback = engine::Fonts::Find("No Such Family 123", "");
    ASSERT_TRUE(fallback);
    EXPECT_NE(fonts_.Get("No Such Family 123", "", 20), nullptr);
}

TEST_F(PlatformText, OpenFontsAreSharedPerSize) {
    TTF_Font* a = fonts_.Get("", "", 24);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(fonts_.Get("", "", 24), a);
    EXPECT_NE(fonts_.Get("", "", 25), a);
    // Size 0 is answered with null rather than a font.
    EXPECT_EQ(fonts_.Get("", "", 0), nullptr);
}

// Same size and the same pixels, row by row.
bool SamePixels(SDL_Surface* a, SDL_Surface* b) {
    // A null surface counts as a mismatch, so two failed renders do not pass as equal.
    if (!a || !b || a->w != b->w || a->h != b->h || a->format->format != b->format->format)
        return false;
    // Only the visible bytes of a row are compared. The pitch can be larger than this, and the
    // padding after the last pixel has no defined content.
    const int rowBytes = a->w * a->format->BytesPerPixel;
    for (int y = 0; y < a->h; ++y)
        if (std::memcmp(static_cast<const char*>(a->pixels) + y * a->pitch,
                        static_cast<const char*>(b->pixels) + y * b->pitch, rowBytes) != 0)
            return false;
    return true;
}

TEST_F(PlatformText, OneResizedFontPerFaceDrawsWhatAFontOpenedAtEachSizeDraws) {
    struct Case {
        const char* language;
        bool bold;
        const char* text;
    };
    const Case cases[] = {{"", false, "Settings fi AV"},
                          {"", true, "00:42 Moves"},
                          {"ru", false, "Новая игра"},
                          {"ja", false, "新しいゲーム"}};
    // Sizes going up and down, and back to one used before.
    const int sizes[] = {17, 14, 23, 17, 54, 9, 14};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language + std::string(c.bold ? " bold" : ""));
        // Kept as the reference pointer: each later size must return this same font.
        TTF_Font* first = fonts_.Sized("", c.language, sizes[0], c.bold);
        ASSERT_NE(first, nullptr);
        for (int size : sizes) {
            SCOPED_TRACE(size);
            // This resizes the font that first also points to, so its metrics and rendering must
            // be read before the next pass asks for another size.
            TTF_Font* resized = fonts_.Sized("", c.language, size, c.bold);
            TTF_Font* opened = fonts_.Get("", c.language, size, c.bold);
            ASSERT_NE(opened, nullptr);
            EXPECT_EQ(resized, first) << "one font for the face";
            EXPECT_NE(resized, opened);
            EXPECT_EQ(TTF_FontHeight(resized), TTF_FontHeight(opened));
            EXPECT_EQ(TTF_FontLineSkip(resized), TTF_FontLineSkip(opened));
            const SDL_Color white{255, 255, 255, 255};
            SDL_Surface* a = TTF_RenderUTF8_Blended(resized, c.text, white);
            SDL_Surface* b = TTF_RenderUTF8_Blended(opened, c.text, white);
            EXPECT_TRUE(SamePixels(a, b));
            // Reached even when the comparison fails, because EXPECT does not leave the test.
            // SDL_FreeSurface accepts null.
            SDL_FreeSurface(a);
            SDL_FreeSurface(b);
        }
    }
    EXPECT_EQ(fonts_.Sized("", "", 0), nullptr);
}

TEST_F(PlatformText, LinesBreakAtSpacesBetweenCjkCharactersAndInsideLongWords) {
    TTF_Font* latin = fonts_.Get("", "", 20);
    TTF_Font* cjk = fonts_.Get("", "ja", 20);
    ASSERT_NE(latin, nullptr);
    ASSERT_NE(cjk, nullptr);
    int charWidth = 0, h = 0;
    // Measured from the font in use, so that three times this width holds three full-width
    // characters and "日本語日本" splits into three and two.
    TTF_SizeUTF8(cjk, "日", &charWidth, &h);
    int wordWidth = 0;
    TTF_SizeUTF8(latin, "Klondike", &wordWidth, &h);
    int koreanWordWidth = 0;
    TTF_SizeUTF8(cjk, "받으세요", &koreanWordWidth, &h);

    struct Case {
        const char* name;
        TTF_Font* font;
        std::string text;
        int width;
        // An empty list means the exact pieces depend on the font, so the loop checks their
        // properties instead. It differs from {""}, which expects one empty line.
        Lines want;
    };
    // A width of one word plus 5 pixels has room for that word but not for a second one beside it,
    // which forces the break at the space.
    const Case cases[] = {
        {"no limit keeps one line", latin, "New game today", 0, {"New game today"}},
        {"newlines always break", latin, "one\ntwo", 0, {"one", "two"}},
        {"words move down whole",
         latin,
         "Klondike Klondike",
         wordWidth + 5,
         {"Klondike", "Klondike"}},
        {"a word too long is cut", latin, "Klondike", wordWidth / 2, {}},
        {"cjk breaks between characters", cjk, "日本語日本", charWidth * 3, {"日本語", "日本"}},
        {"korean words move down whole",
         cjk,
         "더 받으세요",
         koreanWordWidth + 5,
         {"더", "받으세요"}},
        {"empty text is one empty line", latin, "", 100, {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Lines got = engine::TextRenderer::BreakLines(c.font, c.text, c.width);
        if (!c.want.empty()) {
            EXPECT_EQ(got, c.want);
        } else {
            // Cut into several pieces that together are the word, each within the width.
            EXPECT_GT(got.size(), 1u);
            std::string joined;
            for (const auto& line : got) {
                joined += line;
                int w = 0;
                TTF_SizeUTF8(c.font, line.c_str(), &w, &h);
                EXPECT_LE(w, c.width);
            }
            EXPECT_EQ(joined, c.text);
        }
    }
}

TEST_F(PlatformText, RenderedBlocksAreCachedAndGrowWithLines) {
    engine::TextRenderer text(fonts_);
    engine::TextStyle style;
    style.pixelSize = 20;
    auto one = text.Render(style, "Score 120");
    ASSERT_NE(one, nullptr);
    // The same pointer shows that the second call was served from the cache.
    EXPECT_EQ(text.Render(style, "Score 120"), one);
    EXPECT_EQ(text.CacheSize(), 1u);
    auto two = text.Render(style, "Score\n120");
    ASSERT_NE(two, nullptr);
    EXPECT_GT(two->height, one->height);
    // The broken text is as wide as its longest line, which is shorter than "Score 120" on one
    // line.
    EXPECT_LT(two->width, one->width);
    EXPECT_EQ(text.Render(style, ""), nullptr);

    // Unused strings are dropped after a while.
    for (int i = 0; i < 300; ++i) text.EndFrame();
    EXPECT_EQ(text.CacheSize(), 0u);
}

TEST_F(PlatformText, AFittedTextShrinksIntoItsBoxButNotBelowItsSmallestSize) {
    engine::TextRenderer text(fonts_);
    engine::TextStyle style;
    style.pixelSize = 40;
    // Without wrapping the label stays on one line despite its spaces, so shrinking is the only
    // way to fit the width.
    style.wrap = false;
    const std::string label = "Pinakamahusay ngayong araw";
    auto full = text.Render(style, label);
    ASSERT_NE(full, nullptr);
    // Width scales roughly with size, so 0.7 of the width at size 40 needs about size 28. A
    // minimum of 10 allows that; a minimum of 36 still needs about 0.9 of the full width and
    // cannot fit.
    const float box = static_cast<float>(full->width) * 0.7f;
    const float height = static_cast<float>(full->height);
    struct Case {
        const char* name;
        float width;
        int minSize;
        bool fits;
    };
    const Case cases[] = {
        {"room enough: drawn at its size", static_cast<float>(full->width), 10, true},
        {"too wide: drawn smaller", box, 10, true},
        {"too wide even at the smallest size", box, 36, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int drawn = 0;
        auto block = text.RenderFitted(style, label, c.width, height, c.minSize, &drawn);
        ASSERT_NE(block, nullptr);
        EXPECT_GE(drawn, c.minSize);
        EXPECT_LE(drawn, style.pixelSize);
        // The fit is judged at the size actually drawn, which RenderFitted reports through its
        // last argument.
        EXPECT_EQ(engine::TextRenderer::Fits(block->width, block->height, c.width, height, drawn),
                  c.fits);
        if (c.width >= static_cast<float>(full->width)) {
            EXPECT_EQ(drawn, style.pixelSize);
        }
        // When nothing fits, the text is still drawn, at the smallest size allowed, and overflows
        // the box.
        if (!c.fits) {
            EXPECT_EQ(drawn, c.minSize);
        }
    }
}

}  // namespace
