// The more-games icons take their store pages from the assets' catalogue file; any id that is not
// a package name or a store number is refused, and a damaged file leaves every icon without one.

#include "app/more_games.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/temp_dir.h"
#include "ui/ui_more_game.h"

namespace {

namespace fs = std::filesystem;

struct CatalogueCase {
    const char* name;
    const char* file;       // nullptr: no file at all
    int filled;             // icons given a store page
    const char* spiderUrl;  // the spider icon's Android store page ("" for none)
};

class MoreGamesCatalogueTest : public ::testing::TestWithParam<CatalogueCase> {};

std::string AndroidPage(const std::string& key) {
    for (const UIMoreGame::Entry& entry : UIMoreGame::catalogue) {
        if (entry.key != key) continue;
        UIMoreGameIcon icon;
        icon.androidId = entry.androidId;
        icon.iOSAppId = entry.iOSAppId;
        return icon.StoreUrl(UIStorePlatform::Android);
    }
    return "missing key";
}

TEST_P(MoreGamesCatalogueTest, FillsOnlyUsableStoreIds) {
    const CatalogueCase& c = GetParam();
    kxtest::TempDir dir;
    // A previous load's ids must not survive a file that gives none.
    for (UIMoreGame::Entry& entry : UIMoreGame::catalogue) entry.androidId = "org.stale.id";
    if (c.file) {
        fs::create_directories(dir.path() / "services");
        std::ofstream(dir.path() / "services/more_games.json") << c.file;
    }
    EXPECT_EQ(app::LoadMoreGamesCatalogue(dir.path()), c.filled);
    EXPECT_EQ(AndroidPage("spider"), c.spiderUrl);
}

const std::string kTooLarge = "{\"games\": [" + std::string(20000, ' ') + "]}";

INSTANTIATE_TEST_SUITE_P(
    Files, MoreGamesCatalogueTest,
    ::testing::Values(
        CatalogueCase{"Valid",
                      R"({"games": [{"key": "spider", "android": "org.kx.spider", "ios": "123"},
                                    {"key": "freecell", "ios": "456"}]})",
                      2, "https://play.google.com/store/apps/details?id=org.kx.spider"},
        CatalogueCase{"HostileIdsRefused",
                      R"({"games": [{"key": "spider", "android": "org.kx/../x", "ios": "12a"},
                                    {"key": "queen", "android": "x&y=z.a", "ios": 7},
                                    {"key": "freecell", "android": ".org.kx"}]})",
                      0, ""},
        CatalogueCase{"OnePartIsNoPackage",
                      R"({"games": [{"key": "spider", "android": "spider"}]})", 0, ""},
        CatalogueCase{"UnknownKeyIgnored", R"({"games": [{"key": "poker", "android": "a.b"}]})", 0,
                      ""},
        CatalogueCase{"NotJson", "{\"games\": [", 0, ""},
        CatalogueCase{"NoList", R"({"games": {"key": "spider"}})", 0, ""},
        CatalogueCase{"TooLarge", kTooLarge.c_str(), 0, ""},
        CatalogueCase{"Missing", nullptr, 0, ""}),
    [](const ::testing::TestParamInfo<CatalogueCase>& info) { return info.param.name; });

TEST(MoreGamesCatalogue, ShippedFileGivesEveryIconAStorePage) {
    const int filled = app::LoadMoreGamesCatalogue(fs::path(KX_SOURCE_DIR) / "assets");
    EXPECT_EQ(filled, static_cast<int>(UIMoreGame::catalogue.size()));
    for (const UIMoreGame::Entry& entry : UIMoreGame::catalogue) {
        EXPECT_FALSE(entry.androidId.empty()) << entry.key;
        EXPECT_FALSE(entry.iOSAppId.empty()) << entry.key;
    }
}

}  // namespace
