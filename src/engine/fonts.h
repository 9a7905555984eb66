#pragma once
// Fonts: fontconfig picks a font file for a family and/or a language, SDL2_ttf opens it at a
// pixel size. Opened fonts are cached by (file, face, size, bold) for the life of the Fonts.
//
// Without a family the face follows the language: Noto Sans for Latin and Cyrillic scripts,
// Noto Sans CJK for Japanese, Korean and Chinese. fontconfig always answers its nearest match,
// so a family that is not installed still gives a usable face.

#include <filesystem>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

typedef struct _TTF_Font TTF_Font;

namespace engine {

struct FontFace {
    std::filesystem::path file;
    int index = 0;  // face inside a collection (.ttc)
};

class Fonts {
public:
    Fonts();
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    // fontconfig's choice for a family ("" = the default face) and a language tag ("ja",
    // "zh-Hant", "" = none). nullopt when no font at all is installed.
    static std::optional<FontFace> Find(std::string_view family, std::string_view language,
                                        bool bold = false);
    // The family used when none is asked for.
    static std::string DefaultFamily(std::string_view language);

    // An open font of `pixelSize` pixels; nullptr (logged once per face) when none opens.
    TTF_Font* Get(std::string_view family, std::string_view language, int pixelSize,
                  bool bold = false);
    // The one open font of the face, set to `pixelSize` pixels: valid at that size until the
    // next call for the same face. Its first text at a new size costs a tenth of a font opened
    // afresh (which sets up the face's tables again), and draws the same pixels.
    TTF_Font* Sized(std::string_view family, std::string_view language, int pixelSize,
                    bool bold = false);

    bool ok() const { return ready_; }

private:
    bool ready_ = false;
    // (family, language, bold) -> face, so fontconfig is asked once per combination.
    using FaceKey = std::tuple<std::string, std::string, bool>;
    std::map<FaceKey, std::optional<FontFace>> faces_;
    // Faces asked of fontconfig on a worker thread as the fonts start (the default face,
    // regular and bold), taken into faces_ when first needed: fontconfig's first answers
    // take milliseconds that no frame waits for then.
    std::map<FaceKey, std::future<std::optional<FontFace>>> finding_;
    std::map<std::tuple<std::string, int, int>, TTF_Font*> open_;
    // The face found for (family, language, bold); nullptr when there is none.
    const FontFace* FaceOf(std::string_view family, std::string_view language, bool bold);
    struct Resizable {
        TTF_Font* font = nullptr;
        int pixelSize = 0;
    };
    std::map<std::pair<std::string, int>, Resizable> resizable_;
};

}  // namespace engine
