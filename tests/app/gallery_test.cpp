// The screen gallery over the shipped assets: every screen in both orientations in each of the
// 13 languages, with nothing missing or out of its box; the faults it exists to catch, planted in
// a translation table; and the command line around it.

#include <SDL_image.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/gallery.h"
#include "app/game_scene.h"
#include "common/temp_dir.h"
#include "engine/headless.h"
#include "engine/preferences.h"
#include "engine/resources.h"
#include "engine/web.h"
#include "foundation/prefs_key.h"
#include "play/table_scene.h"
#include "presentation/i18n_manager.h"

namespace {

namespace fs = std::filesystem;

const fs::path kAssets = fs::path(KX_BINARY_DIR) / "assets";

// One gallery run in its own engine and data folder; `assetRoots` come before the build's
// assets (a root that has a file wins).
app::GalleryResult RunGalleryIn(const std::string& language, std::vector<fs::path> assetRoots = {},
                                const fs::path& pictures = {}) {
    const kxtest::TempDir data("kx-gallery-data");
    engine::Preferences prefs(data / "prefs.sqlite");
    prefs.SetString(PrefsKey::Setting_Language, language);
    assetRoots.push_back(kAssets);
    engine::Resources resources(assetRoots);
    engine::HeadlessEngine head(720, 1280);
    // As in the game: the ad configuration and the campaign files come through the web client.
    engine::WebClient web(&head.engine());
    head->preferences = &prefs;
    head->resources = &resources;
    head->web = &web;
    TableScene scene = app::BuildGameScene(head.engine(), data.path());
    app::GalleryResult result = app::RunGallery(head.engine(), scene, {pictures, language});
    return result;
}

TEST(Gallery, EveryScreenInEveryLanguageShowsAllItsPicturesTextsAndGlyphsInsideItsBoxes) {
    ASSERT_TRUE(fs::is_directory(kAssets)) << kAssets << " (build the assets)";
    // screen x language: what went wrong there.
    std::map<std::string, std::map<std::string, std::vector<std::string>>> table;
    size_t shots = 0;
    for (const std::string& language : I18NManager::suportLanguages) {
        const app::GalleryResult result = RunGalleryIn(language);
        EXPECT_EQ(result.failure, "") << language;
        if (shots == 0) shots = result.shots.size();
        EXPECT_EQ(result.shots.size(), shots) << language << " showed another set of screens";
        for (const app::GalleryProblem& p : result.problems)
            table[p.shot][language].push_back(p.kind + ": " + p.detail);
    }
    // Portrait and landscape of the table (also with the keyboard's frames), 15 dialogs, pickers and states (one with the keyboard focus), the guide's
    // 4 pages, 4 message boxes, the deal-by-number box (typing and refusing), a toast, rating,
    // more games, 4 gift pop-ups, the winnable mark's two looks, the win screen, and the ad
    // layer's interstitial, rewarded video, app-open ad and self-promotion interstitial.
    EXPECT_EQ(shots, 78u);
    std::ostringstream report;
    for (const auto& [shot, languages] : table)
        for (const auto& [language, problems] : languages)
            for (const std::string& p : problems)
                report << shot << " x " << language << ": " << p << "\n";
    EXPECT_TRUE(table.empty()) << report.str();
}

// A translation table with planted faults: a text that is not there, one far too long for any
// box, one in a script no face covers.
TEST(Gallery, ReportsAMissingTranslationAnOverflowingTextAndAGlyphNoFaceHas) {
    std::ifstream in(kAssets / "Localization" / "English.json");
    ASSERT_TRUE(in) << "no English table among the built assets";
    nlohmann::json english = nlohmann::json::parse(in);
    ASSERT_TRUE(english.contains("statistice.title") && english.contains("theme.title") &&
                english.contains("option.language"));
    english.erase("statistice.title");
    english["theme.title"] = std::string(40, 'W') + " " + std::string(40, 'W');
    english["option.language"] = "\xF3\xBF\xBF\xBD";  // U+FFFFD, a private-use character
    const kxtest::TempDir planted("kx-gallery-planted");
    fs::create_directories(planted / "Localization");
    std::ofstream(planted / "Localization" / "English.json") << english.dump();

    const app::GalleryResult result = RunGalleryIn("English", {planted.path()});
    EXPECT_EQ(result.failure, "");
    auto found = [&](const std::string& kind, const std::string& part) {
        for (const app::GalleryProblem& p : result.problems)
            if (p.kind == kind && p.detail.find(part) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(found("translation", "statistice.title"));
    EXPECT_TRUE(found("overflow", "WWWW"));
    EXPECT_TRUE(found("glyph", "U+FFFFD"));
}

TEST(Gallery, AScreenThatCannotBeShownStopsTheRunWithItsName) {
    const kxtest::TempDir data("kx-gallery-bare");
    engine::Preferences prefs(data / "prefs.sqlite");
    engine::HeadlessEngine head(720, 1280);
    head->preferences = &prefs;
    // Without resources no screen is registered.
    TableSceneOptions options;
    options.withLoadingScreen = false;
    TableScene scene = BuildTableScene(options);
    const app::GalleryResult result = app::RunGallery(head.engine(), scene, {});
    EXPECT_NE(result.failure.find("UIStartGameBox cannot be shown"), std::string::npos)
        << result.failure;
    EXPECT_EQ(app::WriteGallery(head.engine(), scene, {data / "pictures", "English"}), 1);
}

}  // namespace
