#include "engine/fonts.h"

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace engine {

namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool IsCjk(std::string_view language) {
    std::string lang = Lower(language);
    return lang.rfind("ja", 0) == 0 || lang.rfind("ko", 0) == 0 || lang.rfind("zh", 0) == 0;
}

// fontconfig wants "zh-tw"-style tags; "zh-Hant" and "zh-Hans" name the script instead.
std::string FontconfigLanguage(std::string_view language) {
    std::string lang = Lower(language);
    std::replace(lang.begin(), lang.end(), '_', '-');
    if (lang == "zh-hant" || lang == "zh-tw" || lang == "zh-hk") return "zh-tw";
    if (lang == "zh-hans" || lang == "zh" || lang == "zh-cn") return "zh-cn";
    return lang;
}

}  // namespace

Fonts::Fonts() {
    // TTF_Init and TTF_Quit are counted, so several Fonts may live side by side.
    if (TTF_Init() != 0) {
        spdlog::error("fonts: SDL_ttf does not start: {}", TTF_GetError());
        return;
    }
    ready_ = true;
}

Fonts::~Fonts() {
    for (auto& [key, font] : open_)
        if (font) TTF_CloseFont(font);
    if (ready_) TTF_Quit();
}

std::string Fonts::DefaultFamily(std::string_view language) {
    if (!IsCjk(language)) return "Noto Sans";
    // Each CJK language has its own glyph forms for the shared characters.
    std::string lang = FontconfigLanguage(language);
    if (lang.rfind("ko", 0) == 0) return "Noto Sans CJK KR";
    if (lang == "zh-tw") return "Noto Sans CJK TC";
    if (lang.rfind("zh", 0) == 0) return "Noto Sans CJK SC";
    return "Noto Sans CJK JP";
}

std::optional<FontFace> Fonts::Find(std::string_view family, std::string_view language, bool bold) {
    static std::mutex mutex;  // fontconfig's configuration is process-wide
    std::lock_guard lock(mutex);
    if (!FcInit()) return std::nullopt;

    std::string name = family.empty() ? DefaultFamily(language) : std::string(family);
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    if (!language.empty()) {
        std::string lang = FontconfigLanguage(language);
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(lang.c_str()));
    }
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);

    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::optional<FontFace> face;
    if (match != nullptr) {
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            face = FontFace{reinterpret_cast<const char*>(file), index};
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return face;
}

TTF_Font* Fonts::Get(std::string_view family, std::string_view language, int pixelSize, bool bold) {
    if (!ready_ || pixelSize <= 0) return nullptr;
    std::string lang = IsCjk(language) ? Lower(language) : std::string();
    auto faceKey = std::make_tuple(std::string(family), lang, bold);
    auto faceIt = faces_.find(faceKey);
    if (faceIt == faces_.end()) {
        auto face = Find(family, lang, bold);
        if (!face) spdlog::error("fonts: no font found for \"{}\" ({})", family, lang);
        faceIt = faces_.emplace(faceKey, face).first;
    }
    if (!faceIt->second) return nullptr;
    const FontFace& face = *faceIt->second;

    auto openKey = std::make_tuple(face.file.string(), face.index, pixelSize);
    auto openIt = open_.find(openKey);
    if (openIt != open_.end()) return openIt->second;
    TTF_Font* font = TTF_OpenFontIndex(face.file.string().c_str(), pixelSize, face.index);
    if (font == nullptr)
        spdlog::error("fonts: cannot open {}: {}", face.file.string(), TTF_GetError());
    else TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    open_.emplace(openKey, font);
    return font;
}

}  // namespace engine
