/*
 * Turns styled text into a cached texture. Render looks the style and text up in the cache; on a
 * miss it gets a sized font, has BreakLines split the text at newlines and then into units that
 * fit the width, and copies the rendered lines into one transparent block. RenderFitted repeats
 * this at falling sizes until Fits accepts the block. Render stamps cache entries with the frame
 * counter, which each EndFrame call advances before it now and then drops stale entries.
 */
#include "engine/text_render.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

#include "engine/png.h"

namespace engine {

namespace {

// Length in bytes of the UTF-8 sequence starting with byte c (1 for a stray byte).
size_t SequenceLength(unsigned char c) {
    if (c < 0x80) return 1;
    if ((c >> 5) == 0x6) return 2;
    if ((c >> 4) == 0xE) return 3;
    if ((c >> 3) == 0x1E) return 4;
    return 1;
}

// Expects len from SequenceLength, cut to the bytes left, and joins the payload bits: E4 B8 AD
// gives 4 << 12 | 0x38 << 6 | 0x2D = 0x4E2D.
char32_t Decode(std::string_view s, size_t at, size_t len) {
    auto b = [&](size_t i) { return static_cast<unsigned char>(s[at + i]); };
    switch (len) {
        case 2: return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
        case 3: return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
        case 4:
            return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) |
                   (b(3) & 0x3F);
        default: return b(0);
    }
}

// Scripts written without spaces: a line may break before or after any of their characters.
// Korean is not one of them: its words are spaced, and a break inside one splits the word.
bool BreaksAnywhere(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF);
}

// An empty string or a failed measurement counts as 0 wide, so it never forces a line break.
int Width(TTF_Font* font, const std::string& s) {
    int w = 0, h = 0;
    if (s.empty() || TTF_SizeUTF8(font, s.c_str(), &w, &h) != 0) return 0;
    return w;
}

std::string TrimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Pieces a line may end after: a word with its trailing spaces, or one CJK character.
std::vector<std::string> Units(std::string_view text) {
    // Joined together, the units give the text back unchanged. "ab  cd" becomes "ab  " and "cd";
    // leading spaces form a unit of their own.
    std::vector<std::string> units;
    std::string current;
    bool inSpaces = false;
    for (size_t i = 0; i < text.size();) {
        // The clamp keeps a sequence cut off by the end of the text from being read past it.
        size_t len = std::min(SequenceLength(static_cast<unsigned char>(text[i])), text.size() - i);
        char32_t c = Decode(text, i, len);
        std::string_view glyph = text.substr(i, len);
        i += len;
        if (c == ' ') {
            current += glyph;
            inSpaces = true;
        } else if (BreaksAnywhere(c)) {
            if (!current.empty()) units.push_back(std::move(current));
            current = std::string(glyph);
            inSpaces = true;  // whatever follows starts a new unit (spaces join this one)
        } else {
            if (inSpaces && !current.empty()) units.push_back(std::move(current));
            // The push above moved from current, which leaves its content unspecified, so it is
            // cleared before reuse.
            if (inSpaces) current.clear();
            current += glyph;
            inSpaces = false;
        }
    }
    if (!current.empty()) units.push_back(std::move(current));
    return units;
}

void BreakParagraph(TTF_Font* font, std::string_view text, int maxWidth,
                    std::vector<std::string>& lines) {
    if (maxWidth <= 0) {
        lines.emplace_back(text);
        return;
    }
    std::string line;
    for (std::string unit : Units(text)) {
        // The joined string is measured without its trailing spaces, so spaces at a break may hang
        // past the limit. An empty line takes its unit at whatever width, and the loop below cuts
        // it.
        if (line.empty() || Width(font, TrimRight(line + unit)) <= maxWidth) {
            line += unit;
        } else {
            lines.push_back(TrimRight(line));
            line = unit;
        }
        // A single word wider than the line is cut between characters.
        while (Width(font, TrimRight(line)) > maxWidth) {
            std::string head;
            size_t i = 0;
            while (i < line.size()) {
                size_t len =
                    std::min(SequenceLength(static_cast<unsigned char>(line[i])), line.size() - i);
                // The head takes at least one character, even one wider than maxWidth, so that
                // each pass moves forward.
                if (!head.empty() && Width(font, head + line.substr(i, len)) > maxWidth) break;
                head += line.substr(i, len);
                i += len;
            }
            // The head took the whole line, as with a single character that is too wide. It stays
            // the current line; pushing it here would leave an empty line behind.
            if (i >= line.size()) break;
            lines.push_back(head);
            line = line.substr(i);
        }
    }
    // This runs for an empty paragraph too, so a blank line in the text keeps its place.
    lines.push_back(TrimRight(line));
}

}  // namespace

std::vector<std::string> TextRenderer::BreakLines(TTF_Font* font, std::string_view text,
                                                  int maxWidth) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        size_t nl = text.find('\n', start);
        std::string_view paragraph =
            text.substr(start, nl == std::string_view::npos ? nl : nl - start);
        // With "\r\n" line ends the '\r' would otherwise be measured and drawn as part of the
        // line.
        if (!paragraph.empty() && paragraph.back() == '\r') paragraph.remove_suffix(1);
        BreakParagraph(font, paragraph, maxWidth, lines);
        // The last paragraph is added before leaving, so the result holds at least one line: "a\n"
        // gives "a" and "". Render relies on this when it takes lines.size() - 1.
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return lines;
}

// At size 20 the height slack is 7 pixels, so a 100 x 24 box takes a block of up to about 102 x
// 31.
bool TextRenderer::Fits(int width, int height, float boxWidth, float boxHeight, int pixelSize) {
    constexpr float kWidthSlack = 2.0f;
    constexpr float kHeightSlack = 0.35f;
    return static_cast<float>(width) <= boxWidth + kWidthSlack &&
           static_cast<float>(height) <= boxHeight + kHeightSlack * static_cast<float>(pixelSize);
}

std::shared_ptr<Texture> TextRenderer::RenderFitted(TextStyle style, std::string_view text,
                                                    float boxWidth, float boxHeight,
                                                    int minPixelSize, int* pixelSize) {
    // A minimum above the starting size is lowered to it, so the text is then tried at that one
    // size.
    minPixelSize = std::max(1, std::min(minPixelSize, style.pixelSize));
    // From 28 with a minimum of 20 the sizes are 28, 25, 22, 20. Integer division rounds down, so
    // the size shrinks every turn until the minimum ends the loop.
    while (true) {
        auto block = Render(style, text);
        if (pixelSize) *pixelSize = style.pixelSize;
        if (!block || style.pixelSize <= minPixelSize ||
            Fits(block->width, block->height, boxWidth, boxHeight, style.pixelSize))
            return block;
        // A tenth smaller each step: a handful of steps from the size down to its minimum.
        style.pixelSize = std::max(minPixelSize, style.pixelSize * 9 / 10);
    }
}

std::shared_ptr<Texture> TextRenderer::Render(const TextStyle& style, std::string_view text) {
    if (text.empty()) return nullptr;
    Key key = std::tuple_cat(style.Key(), std::make_tuple(std::string(text)));
    auto it = cache_.find(key);
    if (it != cache_.end()) {
        it->second.lastUsed = frame_;
        return it->second.texture;
    }

    TTF_Font* font = fonts_.Sized(style.family, style.language, style.pixelSize, style.bold);
    // Nothing is cached here, so a later call asks for the font again.
    if (font == nullptr) return nullptr;

    auto lines = BreakLines(font, text, style.wrap ? style.maxWidth : 0);
    const int lineSkip = TTF_FontLineSkip(font);
    const int step = std::max(1, static_cast<int>(std::lround(lineSkip * style.lineSpacing)));
    // Only the lines after the first add a step: 3 lines with a font height of 34 and a step of 30
    // give 94.
    const int height = TTF_FontHeight(font) + step * static_cast<int>(lines.size() - 1);

    std::vector<SDL_Surface*> rendered;
    int width = 0;
    for (const auto& line : lines) {
        // Empty lines get a null entry, which keeps each index equal to the line's row in the
        // block.
        SDL_Surface* s = line.empty() ? nullptr
                                      : TTF_RenderUTF8_Blended(font, line.c_str(),
                                                               SDL_Color{255, 255, 255, 255});
        rendered.push_back(s);
        if (s) width = std::max(width, s->w);
    }
    std::shared_ptr<Texture> texture;
    if (width > 0 && height > 0) {
        SDL_Surface* block =
            SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
        if (block) {
            // Uncovered pixels are white with zero alpha, so filtering at glyph edges does not mix
            // in a dark colour.
            SDL_FillRect(block, nullptr, SDL_MapRGBA(block->format, 255, 255, 255, 0));
            for (size_t i = 0; i < rendered.size(); ++i) {
                SDL_Surface* s = rendered[i];
                if (!s) continue;
                SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
                // In a block 200 wide, a line of 120 with alignX 0.5 starts at x = 40.
                SDL_Rect dst{static_cast<int>(std::lround((width - s->w) * style.alignX)),
                             static_cast<int>(i) * step, s->w, s->h};
                SDL_BlitSurface(s, nullptr, block, &dst);
            }
            texture = TextureFromSurface(block);
        }
    }
    for (SDL_Surface* s : rendered)
        if (s) SDL_FreeSurface(s);
    // A null texture is stored as well, so text that renders to nothing is not laid out again
    // until its entry is dropped.
    cache_[key] = Entry{texture, frame_};
    return texture;
}

void TextRenderer::EndFrame(int keepFrames) {
    ++frame_;
    // The cache is swept on every 30th call only. With keepFrames at 120, an entry last used at
    // frame 10 goes at frame 150.
    if (frame_ % 30 != 0) return;
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (frame_ - it->second.lastUsed > static_cast<uint64_t>(keepFrames)) it = cache_.erase(it);
        else ++it;
    }
}

}  // namespace engine
