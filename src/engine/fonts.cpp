#include "engine/fonts.h"

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <initializer_list>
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
    for (bool bold : {false, true})
        finding_.emplace(FaceKey{"", "", bold},
                         std::async(std::launch::async, [bold] { return Find("", "", bold); }));
}

Fonts::~Fonts() {
    for (auto& [key, font] : open_)
        if (font) TTF_CloseFont(font);
    for (auto& [key, r] : resizable_)
        if (r.font) TTF_CloseFont(r.font);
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

const FontFace* Fonts::FaceOf(std::string_view family, std::string_view language, bool bold) {
    std::string lang = IsCjk(language) ? Lower(language) : std::string();
    auto faceKey = std::make_tuple(std::string(family), lang, bold);
    auto faceIt = faces_.find(faceKey);
    if (faceIt == faces_.end()) {
        auto found = finding_.find(faceKey);
        auto face = found != finding_.end() ? found->second.get() : Find(family, lang, bold);
        if (found != finding_.end()) finding_.erase(found);
        if (!face) spdlog::error("fonts: no font found for \"{}\" ({})", family, lang);
        faceIt = faces_.emplace(faceKey, face).first;
    }
    return faceIt->second ? &*faceIt->second : nullptr;
}

TTF_Font* Fonts::Get(std::string_view family, std::string_view language, int pixelSize, bool bold) {
    if (!ready_ || pixelSize <= 0) return nullptr;
    const FontFace* found = FaceOf(family, language, bold);
    if (!found) return nullptr;
    const FontFace& face = *found;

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

TTF_Font* Fonts::Sized(std::string_view family, std::string_view language, int pixelSize,
                       bool bold) {
    if (!ready_ || pixelSize <= 0) return nullptr;
    const FontFace* face = FaceOf(family, language, bold);
    if (!face) return nullptr;
    auto [it, added] = resizable_.try_emplace({face->file.string(), face->index});
    Resizable& r = it->second;
    if (added) {
        r.font = TTF_OpenFontIndex(face->file.string().c_str(), pixelSize, face->index);
        if (r.font == nullptr) {
            spdlog::error("fonts: cannot open {}: {}", face->file.string(), TTF_GetError());
            return nullptr;
        }
        TTF_SetFontHinting(r.font, TTF_HINTING_LIGHT);
        r.pixelSize = pixelSize;
    }
    if (!r.font) return nullptr;
    if (r.pixelSize != pixelSize) {
        if (TTF_SetFontSize(r.font, pixelSize) != 0) {
            spdlog::error("fonts: cannot set {} to {} pixels: {}", face->file.string(), pixelSize,
                          TTF_GetError());
            r.pixelSize = 0;  // its size is not known now: set again on the next call
            return nullptr;
        }
        r.pixelSize = pixelSize;
    }
    return r.font;
}

}  // namespace engine
