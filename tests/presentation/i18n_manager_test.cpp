/*
 * Checks how the game picks, stores and applies its language. The fixture writes small English,
 * French and German tables to a temporary folder, injects a device language and launches a
 * headless engine. Tests then alter the device language, the stored choice or the tables, and
 * launch again or switch language on the running manager. Engine and manager are made anew at a
 * launch, so only the preference store carries the choice over. The tests without the fixture feed
 * patterns, locale names and environment variables straight to static functions.
 */
#include "presentation/i18n_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "engine/components.h"
#include "engine/headless.h"
#include "engine/preferences.h"
#include "engine/resources.h"
#include "foundation/kx_log.h"
#include "foundation/kx_player_prefs.h"
#include "foundation/prefs_key.h"

namespace {

namespace fs = std::filesystem;

void WriteText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A run of the game: a fresh engine over one preference store that outlives it, so a test can
// start the game twice on the same stored data.
class I18NManagerTest : public ::testing::Test {
protected:
    // The tables differ on purpose. French swaps the two placeholders, so filling them in order of
    // appearance would show up, and German has no "daily.progress", so a lookup there has to fall
    // back. SetUp ends with a launch on a French device, so a test body starts with French current
    // and already stored.
    void SetUp() override {
        WriteText(root_ / "Localization/English.json",
                  R"({"menu.hint": "Hint", "daily.progress": "{0} of {1} days solved"})");
        WriteText(root_ / "Localization/French.json",
                  R"({"menu.hint": "Indice", "daily.progress": "{1} jours, {0} résolus"})");
        WriteText(root_ / "Localization/German.json", R"({"menu.hint": "Tipp"})");
        resources_ = std::make_unique<engine::Resources>(std::vector<fs::path>{root_.path()});
        device_ = "French";
        // The source reads device_ through this at call time, so a test only has to assign device_
        // before StartRun(). It also means the source must not outlive the fixture.
        I18NManager::SetDeviceLanguageSource([this] { return device_; });
        StartRun();
    }
    void TearDown() override {
        // The engine goes first, then the source that captured this fixture; left in place, the
        // source would refer to a destroyed object in the next test.
        headless_.reset();
        I18NManager::SetDeviceLanguageSource(nullptr);
    }

    // A new launch: the manager is created and chooses its language.
    I18NManager* StartRun() {
        // Without this reset the assignment below would build the new engine while the old one
        // still exists, since the old one is released only after the new one is constructed.
        headless_.reset();
        headless_ = std::make_unique<engine::HeadlessEngine>();
        (*headless_)->preferences = &prefs_;
        (*headless_)->resources = resources_.get();
        // InitLanguage() makes the choice; a test that calls Create() again within the same run
        // gets the language chosen here without initialising again.
        I18NManager* manager = I18NManager::Create();
        manager->InitLanguage();
        return manager;
    }
    std::string Stored() { return prefs_.GetString(PrefsKey::Setting_Language); }

    kxtest::TempDir root_{"kx_i18n"};
    std::unique_ptr<engine::Resources> resources_;
    engine::Preferences prefs_;
    // Declared after resources_ and prefs_, whose raw pointers it is given, so it is destroyed
    // before them.
    std::unique_ptr<engine::HeadlessEngine> headless_;
    std::string device_;
};

TEST_F(I18NManagerTest, FirstStartOnAnUnsupportedDeviceLanguageStoresEnglishForGood) {
    device_ = "Italian";
    // SetUp has already stored French. Without deleting the key this launch would count as a
    // returning player and the device language would not be consulted.
    prefs_.DeleteKey(PrefsKey::Setting_Language);
    I18NManager* manager = StartRun();
    EXPECT_EQ(manager->GetLanguage(), "English");
    EXPECT_EQ(Stored(), "English");
    EXPECT_EQ(manager->Localize("menu.hint"), "Hint");

    // German is supported, so an answer of English here can only come from the value stored by the
    // previous launch.
    device_ = "German";
    manager = StartRun();
    EXPECT_EQ(manager->GetLanguage(), "English");
}

// A stored name is used only if it matches a supported one exactly; otherwise the device language
// decides, and English stands in when that is not supported either. "english" on an "Unknown"
// device takes all these steps and ends as "English".
TEST_F(I18NManagerTest, StoredChoiceWinsOverTheDeviceAndBadChoicesAreChosenAgain) {
    struct Case {
        std::string stored;
        std::string device;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"German", "French", "German"},
        {"", "French", "French"},
        {"Klingon", "French", "French"},    // an unknown stored name does not stick
        {"english", "Unknown", "English"},  // names are exact
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored + " / " + c.device);
        prefs_.SetString(PrefsKey::Setting_Language, c.stored);
        device_ = c.device;
        I18NManager* manager = StartRun();
        EXPECT_EQ(manager->GetLanguage(), c.expected);
        // The corrected choice is written back: after the "Klingon" case the store holds "French",
        // so the next launch finds a valid name.
        EXPECT_EQ(Stored(), c.expected);
    }
}

// Placeholder numbers index the values, whatever their order in the pattern. With values 3 and 31,
// the French "{1} jours, {0} résolus" puts 31 first, while the English pattern puts 3 first.
TEST_F(I18NManagerTest, LocalizeFillsTheTranslatedPattern) {
    I18NManager* manager = I18NManager::Create();
    EXPECT_EQ(manager->GetLanguage(), "French");
    EXPECT_EQ(manager->Localize("daily.progress", {"3", "31"}), "31 jours, 3 résolus");
    manager->SetLanguage("English");
    EXPECT_EQ(manager->Localize("daily.progress", {"3", "31"}), "3 of 31 days solved");
}

// The language picker names each language as its speakers write it at the head of a menu item:
// capitalised where the script has capitals, and in full ("Bahasa Indonesia", not a bare country
// name).
TEST_F(I18NManagerTest, EveryLanguageIsNamedAsItsSpeakersWriteIt) {
    const std::vector<std::pair<std::string, std::string>> names = {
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
    // Must stop the test on a mismatch, because the loop below indexes both lists with the same i.
    // Comparing entry by entry also fixes the order of the languages, so adding one means adding
    // it here at the same position.
    ASSERT_EQ(I18NManager::suportLanguages.size(), names.size());
    I18NManager* manager = I18NManager::Create();
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].first);
        EXPECT_EQ(I18NManager::suportLanguages[i], names[i].first);
        EXPECT_EQ(manager->GetSuportLanguageDesc(names[i].first), names[i].second);
    }
}

TEST(I18NFormatPattern, Placeholders) {
    struct Case {
        const char* pattern;
        std::vector<std::string> values;
        const char* expected;
    };
    // Doubled braces are escapes for a single one, so "{{0}}" gives the text "{0}" and is not
    // filled. Anything that is not a usable placeholder is copied unchanged: an index past the
    // values ("{2}" with one value), a name in braces, or a brace that is never closed.
    const std::vector<Case> cases = {
        {"{0} and {1}", {"a", "b"}, "a and b"}, {"{1}{0}{1}", {"a", "b"}, "bab"},
        {"{{0}} is {0}", {"x"}, "{0} is x"},    {"{2} stays", {"a"}, "{2} stays"},
        {"{name} {0}", {"a"}, "{name} a"},      {"open {0", {"a"}, "open {0"},
        {"}} and {{", {}, "} and {"},           {"no placeholders", {"a"}, "no placeholders"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(I18NManager::FormatPattern(c.pattern, c.values), c.expected);
    }
}

// A key found nowhere comes back as its own text, so the gap is visible on screen. The second
// lookup must give the same answer without a second log line.
TEST_F(I18NManagerTest, MissingKeyAnswersItselfAndIsLoggedOnce) {
    KXLogCapture log;
    I18NManager* manager = I18NManager::Create();
    EXPECT_EQ(manager->Localize("menu.nothing"), "menu.nothing");
    EXPECT_EQ(manager->Localize("menu.nothing"), "menu.nothing");
    int lines = 0;
    for (const KXLog::Line& line : log.Lines())
        if (line.text.find("menu.nothing") != std::string::npos) {
            // Only lines that name the key are counted, so unrelated log output cannot disturb the
            // result.
            ++lines;
            EXPECT_EQ(line.level, KXLog::Level::Debug);
        }
    EXPECT_EQ(lines, 1);
}

// Three requests, one notification: French is already current, German is a real change, and
// "Elvish" is refused without touching the current or the stored language.
TEST_F(I18NManagerTest, LanguageChangeIsNotifiedOnlyForARealChange) {
    I18NManager* manager = I18NManager::Create();
    std::vector<std::string> heard;
    manager->HandleLocalizationChanged(
        [&](const std::string& language) { heard.push_back(language); });
    manager->SetLanguage("French");  // already current
    manager->SetLanguage("German");
    manager->SetLanguage("Elvish");  // refused
    EXPECT_EQ(heard, std::vector<std::string>{"German"});
    EXPECT_EQ(manager->GetLanguage(), "German");
    EXPECT_EQ(Stored(), "German");
    EXPECT_EQ(manager->Localize("menu.hint"), "Tipp");
}

// The fallback to English works for a whole table, not for a single key. An unreadable or absent
// table is replaced by English, while a table that loads is used as it is, gaps included.
TEST_F(I18NManagerTest, DamagedOrMissingTablesReadEnglish) {
    WriteText(root_ / "Localization/French.json", "{\"menu.hint\": ");  // cut short
    WriteText(root_ / "Localization/German.json",
              R"({"menu.hint": 7, "daily.progress": "{0}/{1}"})");
    KXLogCapture log;
    prefs_.SetString(PrefsKey::Setting_Language, "French");
    I18NManager* manager = StartRun();
    // The language stays French although its texts now come from English; a damaged file does not
    // change the player's choice.
    EXPECT_EQ(manager->GetLanguage(), "French");
    EXPECT_EQ(manager->Localize("menu.hint"), "Hint");
    EXPECT_TRUE(log.Contains(KXLog::Level::Warning, "French"));

    manager->SetLanguage("German");  // a non-text entry is skipped, the rest is used
    // English does have this key, but the German table loaded, so the missing entry answers with
    // the key itself.
    EXPECT_EQ(manager->Localize("menu.hint"), "menu.hint");
    EXPECT_EQ(manager->Localize("daily.progress", {"1", "2"}), "1/2");

    manager->SetLanguage("Korean");  // no table at all
    EXPECT_EQ(manager->Localize("menu.hint"), "Hint");
}

TEST(I18NDeviceLanguage, LocaleNamesMapToPlatformLanguages) {
    struct Case {
        const char* locale;
        const char* language;
    };
    // The part after "." or "@" is ignored and letter case does not matter. Chinese is split by
    // region (CN and SG simplified, TW and HK traditional), but a script tag outranks the region,
    // so "zh-Hans-HK" is simplified. Italian is named here although the game does not support it;
    // turning it into English is left to the choice at launch.
    const std::vector<Case> cases = {
        {"fr_FR.UTF-8", "French"},
        {"en_US", "English"},
        {"de_DE@euro", "German"},
        {"pt_BR.UTF-8", "Portuguese"},
        {"pt_PT", "Portuguese"},
        {"ru_RU.KOI8-R", "Russian"},
        {"es_MX", "Spanish"},
        {"ja_JP.eucJP", "Japanese"},
        {"zh_CN.UTF-8", "ChineseSimplified"},
        {"zh_SG", "ChineseSimplified"},
        {"zh", "ChineseSimplified"},
        {"zh_TW.Big5", "ChineseTraditional"},
        {"zh_HK", "ChineseTraditional"},
        {"zh-Hant", "ChineseTraditional"},
        {"zh-Hans-HK", "ChineseSimplified"},
        {"ko_KR", "Korean"},
        {"id_ID", "Indonesian"},
        {"in", "Indonesian"},
        {"fil_PH", "Filipino"},
        {"tl", "Filipino"},
        {"ms_MY.UTF-8", "Malay"},
        {"it_IT", "Italian"},
        {"xx_YY", "Unknown"},
        {"", "Unknown"},
        {"FR_fr", "French"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(I18NManager::LanguageFromLocale(c.locale), c.language) << c.locale;
}

TEST(I18NDeviceLanguage, LocaleEnvironmentPrecedence) {
    const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::optional<std::string>> saved;
    for (const char* name : names) {
        const char* v = std::getenv(name);
        // The value is copied because a later setenv may invalidate the pointer from getenv.
        // nullopt records a variable that was not set, which the restore loop must tell apart from
        // one set to an empty value.
        saved.push_back(v ? std::optional<std::string>(v) : std::nullopt);
    }
    // With no injected source, DeviceLanguage() reads the process environment.
    I18NManager::SetDeviceLanguageSource(nullptr);
    struct Case {
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* expected;
    };
    // Earlier variables win: ja_JP in LC_ALL beats ko_KR in LC_MESSAGES, which in turn beats de_DE
    // in LANG. LANGUAGE may hold a list, and "pt_BR:en" is decided by its first entry.
    const std::vector<Case> cases = {
        {"", "", "", "de_DE.UTF-8", "German"},
        {"", "", "ko_KR", "de_DE.UTF-8", "Korean"},
        {"", "ja_JP", "ko_KR", "de_DE.UTF-8", "Japanese"},
        {"pt_BR:en", "ja_JP", "", "", "Portuguese"},
        {"", "C.UTF-8", "", "fr_FR", "French"},  // the neutral locale says nothing
        {"", "", "", "POSIX", "Unknown"},
        {"", "", "", "", "Unknown"},
    };
    for (const Case& c : cases) {
        const char* values[] = {c.language, c.lcAll, c.lcMessages, c.lang};
        // All four are overwritten for every case, so neither the machine's own settings nor the
        // previous case can leak in.
        for (int i = 0; i < 4; ++i) ::setenv(names[i], values[i], 1);
        // EXPECT lets the body go on after a failure; an ASSERT would return before the
        // environment is restored below.
        EXPECT_EQ(I18NManager::DeviceLanguage(), c.expected)
            << c.language << "|" << c.lcAll << "|" << c.lang;
    }
    for (int i = 0; i < 4; ++i) {
        if (saved[i]) ::setenv(names[i], saved[i]->c_str(), 1);
        else ::unsetenv(names[i]);
    }
}

}  // namespace

namespace {

// The key and values are set before the first frame, and one frame fills the texts. After that a
// language change reaches the bound texts at once, with no frame in between.
TEST_F(I18NManagerTest, BoundTextFollowsTheLanguageUntilItsNodeIsGone) {
    engine::Node* label = (*headless_)->CreateNode("Label");
    auto* text = label->AddComponent<engine::Text>();
    auto* bound = label->AddComponent<I18NText>();
    bound->key = "menu.hint";
    engine::Node* progress = (*headless_)->CreateNode("Progress");
    auto* progressText = progress->AddComponent<engine::Text>();
    auto* progressBound = progress->AddComponent<I18NText>();
    progressBound->key = "daily.progress";
    progressBound->values = {"2", "30"};
    headless_->Run(1);
    EXPECT_EQ(text->text, "Indice");
    EXPECT_EQ(text->language, "fr");
    EXPECT_EQ(progressText->text, "30 jours, 2 résolus");

    I18NManager::Create()->SetLanguage("English");
    EXPECT_EQ(text->text, "Hint");
    EXPECT_EQ(text->language, "en");
    EXPECT_EQ(progressText->text, "2 of 30 days solved");

    // The frame after Destroy() lets the node really go before the next language change.
    engine::Destroy(label);
    headless_->Run(1);
    // The freed label no longer listens (a stale listener would touch freed memory); the other
    // text still follows.
    I18NManager::Create()->SetLanguage("German");
    // The German table lacks this key, so the text turns into the key itself, which proves that
    // the surviving listener was still called.
    EXPECT_EQ(progressText->text, "daily.progress");
}

}  // namespace
