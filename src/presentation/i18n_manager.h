#pragma once
// I18NManager: the game's texts in the player's language.
//
// It owns the translation tables (LocalizationTable), the list of the 13 supported languages
// with their display names, and the choice of language: InitLanguage (once, at start-up) reads
// the tables from "Localization" and takes the stored choice ("Setting_Language") if there is
// one, else the device's language when it is supported, else "English"; the result is stored at
// once, so a later change of the device language no longer matters. A stored name that is not a
// supported language is logged and treated as no choice.
//
// The device language comes from the locale environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG,
// first set wins), mapped to the platform's language names ("fr_FR.UTF-8" -> "French",
// "zh_TW" -> "ChineseTraditional"); tests and the app may replace that source.
//
// Created on first use (Instance()) and kept for the whole run.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/singleton.h"
#include "presentation/localization_table.h"

class I18NManager : public Singleton<I18NManager> {
public:
    static constexpr const char* kTableFolder = "Localization";
    static constexpr const char* kDefaultLanguage = "English";

    // The supported language names in display order, and their display names.
    static const std::vector<std::string> suportLanguages;
    static const std::map<std::string, std::string, std::less<>> suportLanguageDict;

    // Reads the tables and chooses the language.
    void InitLanguage();

    std::string Localize(std::string_view key) const;
    // The key's text as a pattern with {0}, {1}, ... replaced by the values ("{{" and "}}" are
    // literal braces). A placeholder without a value stays as written (logged).
    std::string Localize(std::string_view key, const std::vector<std::string>& values) const;

    // Makes the language current and stores it as the player's choice. An unsupported name is
    // refused with a warning.
    void SetLanguage(const std::string& language);
    std::string GetLanguage() const { return table_.CurrentLanguage(); }

    const std::vector<std::string>& GetSuportLanguages() const { return suportLanguages; }
    // Its display name; the name itself for an unknown language.
    std::string GetSuportLanguageDesc(std::string_view language) const;
    static bool IsSupported(std::string_view language);

    // Called with the new language name every time the language changes. Answers an id for
    // RemoveLocalizationChanged (0 for an empty callback).
    uint64_t HandleLocalizationChanged(std::function<void(const std::string&)> callback);
    void RemoveLocalizationChanged(uint64_t id);

    LocalizationTable& Table() { return table_; }

    // The device's language as a platform language name ("Unknown" when it cannot be told).
    static std::string DeviceLanguage();
    // Replaces the device language source; nullptr restores the locale environment.
    static void SetDeviceLanguageSource(std::function<std::string()> source);
    // Maps one locale text ("pt_BR.UTF-8", "zh-Hant", "fil") to a platform language name.
    static std::string LanguageFromLocale(std::string_view locale);

    // The language tag text rendering uses to pick a face ("ja", "zh-Hans", "zh-Hant", "ko",
    // "fr", ...); "en" for an unknown name.
    static std::string LanguageTag(std::string_view language);

    // Fills a {0}, {1}, ... pattern (the formatting behind Localize with values).
    static std::string FormatPattern(std::string_view pattern,
                                     const std::vector<std::string>& values);

private:
    LocalizationTable table_;
    bool tablesRead_ = false;
};

// Keeps the engine::Text on its node showing a key's text in the current language: set when the
// node starts and again on every language change, with the language's tag so that the text is
// drawn with a face that covers it. Changing `key` or `values` later takes effect on Refresh().
class I18NText : public engine::Component {
public:
    std::string key;
    std::vector<std::string> values;  // for a {0}, {1}, ... pattern

    void Refresh();

    void Start() override;
    void OnDestroy() override;

private:
    uint64_t listener_ = 0;
};
