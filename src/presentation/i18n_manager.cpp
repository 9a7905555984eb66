/*
 * Chooses the language, hands lookups to the translation table and keeps text components in step
 * with it. InitLanguage has to run before lookups can find translations, since it loads the
 * tables; it then settles on a language through SetLanguage, which also stores the choice. A
 * device locale is reduced to a language name and used only if that name is supported. Each
 * I18NText registers a listener when it starts, rereads its key whenever the listener is called,
 * and unregisters when destroyed.
 */
#include "presentation/i18n_manager.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "engine/components.h"
#include "engine/engine.h"
#include "engine/resources.h"
#include "foundation/kx_player_prefs.h"
#include "foundation/prefs_key.h"

// These names are also what the table loader is given. Each one needs an entry in
// suportLanguageDict, which decides what counts as supported, and one in LanguageTag, or its text
// is tagged "en".
const std::vector<std::string> I18NManager::suportLanguages = {
    "English",
    "French",
    "German",
    "Portuguese",
    "Russian",
    "Spanish",
    "Japanese",
    "ChineseSimplified",
    "ChineseTraditional",
    "Korean",
    "Indonesian",
    "Filipino",
    "Malay",
};

const std::map<std::string, std::string, std::less<>> I18NManager::suportLanguageDict = {
    {"English", "English"},
    {"French", "Français"},
    {"German", "Deutsch"},
    {"Portuguese", "Português"},
    {"Russian", "Русский"},
    {"Spanish", "Español"},
    {"Japanese", "日本語"},
    {"ChineseSimplified", "简体中文"},
    {"ChineseTraditional", "繁體中文"},
    {"Korean", "한국어"},
    {"Indonesian", "Bahasa Indonesia"},
    {"Filipino", "Filipino"},
    {"Malay", "Bahasa Melayu"},
};

namespace {

// Returns a reference so that the setter can replace the stored function. Being a function-local
// static, it is constructed on first use, whatever the order in which other globals are
// initialised.
std::function<std::string()>& DeviceSource() {
    static std::function<std::string()> source;
    return source;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// ISO 639 codes of languages the platform names; anything else is "Unknown".
const std::map<std::string, std::string, std::less<>> kLanguageCodes = {
    {"en", "English"},    {"fr", "French"},     {"de", "German"},    {"pt", "Portuguese"},
    {"ru", "Russian"},    {"es", "Spanish"},    {"ja", "Japanese"},  {"ko", "Korean"},
    {"id", "Indonesian"}, {"in", "Indonesian"}, {"fil", "Filipino"}, {"tl", "Filipino"},
    {"ms", "Malay"},      {"it", "Italian"},    {"nl", "Dutch"},     {"pl", "Polish"},
    {"tr", "Turkish"},    {"ar", "Arabic"},     {"th", "Thai"},      {"vi", "Vietnamese"},
    {"uk", "Ukrainian"},  {"sv", "Swedish"},    {"da", "Danish"},    {"fi", "Finnish"},
    {"nb", "Norwegian"},  {"nn", "Norwegian"},  {"no", "Norwegian"}, {"cs", "Czech"},
    {"el", "Greek"},      {"he", "Hebrew"},     {"hu", "Hungarian"}, {"ro", "Romanian"},
    {"bg", "Bulgarian"},  {"ca", "Catalan"},    {"sk", "Slovak"},    {"hi", "Hindi"},
};

}  // namespace

// Cuts off codeset and modifier, splits the rest at '_' or '-' in lower case and looks up the
// first part: "pt_BR.UTF-8" becomes "pt" and "br", which gives Portuguese. The result may be a
// language the game does not support, such as Italian, so callers have to check it.
std::string I18NManager::LanguageFromLocale(std::string_view locale) {
    // language[_territory][.codeset][@modifier], or the BCP 47 form with '-' and a script.
    locale = locale.substr(0, locale.find_first_of(".@"));
    std::vector<std::string> parts;
    size_t start = 0;
    // Running one step past the end flushes the last part, so an empty locale still yields one
    // empty part and ends as "Unknown".
    for (size_t i = 0; i <= locale.size(); ++i) {
        if (i == locale.size() || locale[i] == '_' || locale[i] == '-') {
            parts.push_back(Lower(locale.substr(start, i - start)));
            start = i + 1;
        }
    }
    if (parts.empty() || parts[0].empty()) return "Unknown";
    const std::string& code = parts[0];
    if (code == "zh") {
        // Chinese needs the later parts to tell the scripts apart. The first one recognised
        // decides, so in "zh-Hans-HK" the script wins over the region; plain "zh" counts as
        // simplified.
        for (size_t i = 1; i < parts.size(); ++i) {
            const std::string& p = parts[i];
            if (p == "hant" || p == "tw" || p == "hk" || p == "mo") return "ChineseTraditional";
            if (p == "hans" || p == "cn" || p == "sg") return "ChineseSimplified";
        }
        return "ChineseSimplified";
    }
    auto it = kLanguageCodes.find(code);
    return it == kLanguageCodes.end() ? "Unknown" : it->second;
}

void I18NManager::SetDeviceLanguageSource(std::function<std::string()> source) {
    DeviceSource() = std::move(source);
}

// An installed source replaces the environment entirely. Otherwise the first variable naming a
// real locale decides, even if its code is unknown and the answer is "Unknown"; later variables
// are not tried then.
std::string I18NManager::DeviceLanguage() {
    if (DeviceSource()) return DeviceSource()();
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') continue;
        std::string_view text(value);
        // LANGUAGE is a list of preferences; the first one speaks for the device.
        if (std::string_view(name) == "LANGUAGE") text = text.substr(0, text.find(':'));
        // "C" and "POSIX" name no language, so the search moves on to the next variable instead of
        // settling on "Unknown".
        if (text.empty() || text == "C" || text.starts_with("C.") || text == "POSIX") continue;
        return LanguageFromLocale(text);
    }
    return "Unknown";
}

bool I18NManager::IsSupported(std::string_view language) {
    return suportLanguageDict.find(language) != suportLanguageDict.end();
}

void I18NManager::InitLanguage() {
    // The tables are read once per run; a second call only chooses again.
    if (!tablesRead_) {
        // Set before loading, so a failed read is not tried again by a later call.
        tablesRead_ = true;
        engine::Resources* resources = engine::HasCurrent() ? engine::Current().resources : nullptr;
        if (resources == nullptr) {
            KXLog::Error("Localization: no resources to read the translation tables from");
        } else if (table_.Load(*resources, kTableFolder, suportLanguages) == 0) {
            KXLog::Error("Localization: no translation table found; keys are shown as they are");
        }
    }

    const std::string stored = KXPlayerPrefs::GetString(PrefsKey::Setting_Language, "");
    if (!stored.empty()) {
        if (IsSupported(stored)) {
            SetLanguage(stored);
            return;
        }
        KXLog::Warning("Localization: stored language '{}' is not supported; choosing again",
                       stored);
    }
    const std::string device = DeviceLanguage();
    // The device language can be "Unknown" or unsupported, and SetLanguage would refuse such a
    // name, so the default is substituted first.
    SetLanguage(IsSupported(device) ? device : kDefaultLanguage);
}

void I18NManager::SetLanguage(const std::string& language) {
    if (!IsSupported(language)) {
        KXLog::Warning("Localization: '{}' is not a supported language; kept {}", language,
                       GetLanguage());
        return;
    }
    table_.SetCurrentLanguage(language);
    KXPlayerPrefs::SaveString(PrefsKey::Setting_Language, language);
}

std::string I18NManager::GetSuportLanguageDesc(std::string_view language) const {
    auto it = suportLanguageDict.find(language);
    return it == suportLanguageDict.end() ? std::string(language) : it->second;
}

uint64_t I18NManager::HandleLocalizationChanged(std::function<void(const std::string&)> callback) {
    // The id 0 is reserved for "no listener"; I18NText relies on this to know whether it has
    // anything to remove.
    if (!callback) return 0;
    return table_.onLanguageChanged.AddListener(std::move(callback));
}

void I18NManager::RemoveLocalizationChanged(uint64_t id) {
    table_.onLanguageChanged.RemoveListener(id);
}

std::string I18NManager::LanguageTag(std::string_view language) {
    static const std::map<std::string, std::string, std::less<>> tags = {
        {"English", "en"},
        {"French", "fr"},
        {"German", "de"},
        {"Portuguese", "pt"},
        {"Russian", "ru"},
        {"Spanish", "es"},
        {"Japanese", "ja"},
        {"ChineseSimplified", "zh-Hans"},
        {"ChineseTraditional", "zh-Hant"},
        {"Korean", "ko"},
        {"Indonesian", "id"},
        {"Filipino", "fil"},
        {"Malay", "ms"},
    };
    auto it = tags.find(language);
    return it == tags.end() ? "en" : it->second;
}

// Registering only covers later changes, so the text is also filled in once here.
void I18NText::Start() {
    if (I18NManager* manager = I18NManager::Instance()) {
        listener_ = manager->HandleLocalizationChanged([this](const std::string&) { Refresh(); });
    }
    Refresh();
}

void I18NText::OnDestroy() {
    // The listener captures this component, so it must be removed before the component goes away.
    // Exists is asked first because Instance would create a manager just to unregister from it.
    if (listener_ != 0 && I18NManager::Exists())
        I18NManager::Instance()->RemoveLocalizationChanged(listener_);
    listener_ = 0;
}

// Without a manager, a text component or a key, the node's text and language tag stay as they are.
void I18NText::Refresh() {
    I18NManager* manager = I18NManager::Instance();
    engine::Text* text = node()->GetComponent<engine::Text>();
    if (manager == nullptr || text == nullptr || key.empty()) return;
    // Without values the text is shown unformatted, so doubled braces in it stay doubled.
    text->text = values.empty() ? manager->Localize(key) : manager->Localize(key, values);
    text->language = I18NManager::LanguageTag(manager->GetLanguage());
}

std::string I18NManager::Localize(std::string_view key) const { return table_.Get(key); }

std::string I18NManager::Localize(std::string_view key,
                                  const std::vector<std::string>& values) const {
    return FormatPattern(table_.Get(key), values);
}

// Scans once from left to right and does not rescan inserted values, so braces inside a value are
// kept. "{0} of {1}" with "3" and "10" gives "3 of 10".
std::string I18NManager::FormatPattern(std::string_view pattern,
                                       const std::vector<std::string>& values) {
    std::string out;
    out.reserve(pattern.size());
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // Doubled braces are tested before placeholders, so "{{0}}" comes out as "{0}", while
        // "{{{0}}}" with the value "x" gives "{x}".
        if ((c == '{' || c == '}') && i + 1 < pattern.size() && pattern[i + 1] == c) {
            out.push_back(c);
            ++i;
            continue;
        }
        if (c == '{') {
            const size_t close = pattern.find('}', i);
            const std::string_view inside = close == std::string_view::npos
                                                ? std::string_view()
                                                : pattern.substr(i + 1, close - i - 1);
            // At most five digits are accepted, which keeps std::stoi within the range of int.
            // Anything else, such as "{name}" or a brace that is not closed, is copied as ordinary
            // text.
            const bool digits = !inside.empty() && inside.size() < 6 &&
                                std::all_of(inside.begin(), inside.end(),
                                            [](char d) { return d >= '0' && d <= '9'; });
            if (digits) {
                const size_t index = static_cast<size_t>(std::stoi(std::string(inside)));
                if (index < values.size()) {
                    out += values[index];
                } else {
                    KXLog::Warning("Localization: no value for {{{}}} in \"{}\"", index, pattern);
                    out.append(pattern.substr(i, close - i + 1));
                }
                // Moves to the closing brace; the loop's own increment then steps past it.
                i = close;
                continue;
            }
        }
        out.push_back(c);
    }
    return out;
}
