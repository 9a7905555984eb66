#pragma once
// Text drawing: lays a UTF-8 string out in lines (breaking at spaces, and between CJK
// characters, which have none) and renders it white on transparent through SDL2_ttf. The
// renderer tints the result with the text's colour. Rendered strings are cached and dropped
// once unused for a while.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/fonts.h"
#include "engine/sprite.h"

namespace engine {

struct TextStyle {
    std::string family;    // "" = the language's default face
    std::string language;  // "" = Latin
    int pixelSize = 28;
    bool bold = false;
    bool wrap = true;
    int maxWidth = 0;  // pixels a line may take when wrapping; 0 = no limit
    float lineSpacing = 1.0f;
    float alignX = 0.5f;  // 0 left, 0.5 centre, 1 right: lines inside the block

    auto Key() const {
        return std::make_tuple(family, language, pixelSize, bold, wrap, maxWidth, lineSpacing,
                               alignX);
    }
};

class TextRenderer {
public:
    explicit TextRenderer(Fonts& fonts) : fonts_(fonts) {}

    // The laid-out block as an RGBA texture (white, alpha = coverage); nullptr for an empty
    // text or when no font opens.
    std::shared_ptr<Texture> Render(const TextStyle& style, std::string_view text);

    // The block drawn at the largest size from style.pixelSize down to minPixelSize that fits a
    // box of boxWidth x boxHeight pixels (the smallest when none does); the size drawn goes to
    // *pixelSize when given.
    std::shared_ptr<Texture> RenderFitted(TextStyle style, std::string_view text, float boxWidth,
                                          float boxHeight, int minPixelSize,
                                          int* pixelSize = nullptr);
    // Whether a block of width x height pixels fits such a box at pixelSize: a line may stand
    // out of its box by a part of the size (the font's ascent and descent).
    static bool Fits(int width, int height, float boxWidth, float boxHeight, int pixelSize);

    // Splits text into lines no wider than maxWidth pixels (0 = only at '\n').
    static std::vector<std::string> BreakLines(TTF_Font* font, std::string_view text, int maxWidth);

    // Drops cached strings not used during the last `keepFrames` calls.
    void EndFrame(int keepFrames = 120);
    size_t CacheSize() const { return cache_.size(); }

private:
    struct Entry {
        std::shared_ptr<Texture> texture;
        uint64_t lastUsed = 0;
    };
    using Key =
        std::tuple<std::string, std::string, int, bool, bool, int, float, float, std::string>;

    Fonts& fonts_;
    std::map<Key, Entry> cache_;
    uint64_t frame_ = 0;
};

}  // namespace engine
