/*
 * Checks sprite, text and prefab loading through ResManager and ResourcesTools. The fixture writes
 * small atlases and a text file to a temporary folder and installs a Resources object over it in a
 * headless engine. A sprite request loads its whole atlas into a static cache shared by both
 * loaders, and later requests are answered from there. The tests prove this by comparing sprite
 * pointers and the count of files read before and after. Because the cache is static, it is
 * emptied around every test.
 */
#include "presentation/res_manager.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/temp_dir.h"
#include "engine/components.h"
#include "engine/headless.h"
#include "engine/node.h"
#include "engine/png.h"
#include "engine/resources.h"
#include "foundation/kx_log.h"
#include "presentation/resources_tools.h"

namespace {

namespace fs = std::filesystem;

void WriteText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Returns void because ASSERT_TRUE may only be used in a function that does; a failed assertion
// leaves this helper, not the calling test.
void WritePage(const fs::path& file, int w, int h) {
    fs::create_directories(file.parent_path());
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_TRUE(engine::SavePng(s, file));
    SDL_FreeSurface(s);
}

// Writes an atlas "dir/Name" with sprites of the given names, side by side on one page.
void WriteAtlas(const fs::path& root, const std::string& path,
                const std::vector<std::string>& names) {
    // "Texture/Card" becomes the manifest Texture/Card.json with its page Texture/Card_0.png
    // beside it. The page is 10 pixels wide per sprite, so three names make it 30x10 and the third
    // sprite starts at x = 20.
    fs::path manifest = root / (path + ".json");
    std::string page = fs::path(path).filename().string() + "_0.png";
    WritePage(manifest.parent_path() / page, 10 * static_cast<int>(names.size()), 10);
    std::string sprites;
    for (size_t i = 0; i < names.size(); ++i)
        sprites += (i ? "," : "") + std::string("{\"name\":\"") + names[i] +
                   "\",\"page\":0,\"x\":" + std::to_string(10 * i) + ",\"y\":0,\"w\":10,\"h\":10}";
    WriteText(manifest, "{\"pages\":[\"" + page + "\"],\"sprites\":[" + sprites + "]}");
}

class ResManagerTest : public ::testing::Test {
protected:
    // The order of names matters to the tests: club_1 comes first in its atlas and so must have
    // the rectangle (0, 0, 10, 10).
    void SetUp() override {
        WriteAtlas(root_.path(), "Texture/Card", {"club_1", "heart_12", "back_0"});
        WriteAtlas(root_.path(), "Texture/UI", {"btn_ok"});
        WriteAtlas(root_.path(), "Texture/bg_thumbnail", {"bg_3"});
        WriteText(root_ / "Text/default.json", "{\"k\": 1}");
        resources_ = std::make_unique<engine::Resources>(std::vector<fs::path>{root_.path()});
        headless_->resources = resources_.get();
        // The static cache may hold sprites of another test's folder, which would satisfy a
        // request without reading the files just written.
        ResManager::ResetForTests();
        ResourcesTools::ResetForTests();
    }
    void TearDown() override {
        // Cached sprites would otherwise live on in the static dictionary after the engine and the
        // temporary folder are gone.
        ResManager::ResetForTests();
        ResourcesTools::ResetForTests();
    }

    kxtest::TempDir root_{"kx_resm"};
    engine::HeadlessEngine headless_;
    std::unique_ptr<engine::Resources> resources_;
    // Captures from before SetUp on, so a test that checks several cases clears it between them.
    KXLogCapture log_;
};

TEST_F(ResManagerTest, AnAtlasIsLoadedOnceHoweverOftenItIsAsked) {
    auto first = ResManager::LoadCardSprite("club_1");
    ASSERT_NE(first, nullptr);
    // A snapshot taken after the first load; the 104 requests that follow must not move it.
    const auto readsAfterFirst = resources_->FilesRead();
    EXPECT_GT(readsAfterFirst, 0u);

    for (int i = 0; i < 52; ++i) {
        EXPECT_EQ(ResManager::LoadCardSprite("club_1"), first);
        EXPECT_NE(ResManager::LoadCardSprite("heart_12"), nullptr);
    }
    EXPECT_EQ(resources_->FilesRead(), readsAfterFirst);
    ASSERT_EQ(ResManager::atlasDict.count("Texture/Card"), 1u);
    // Asking for one card brought in all three sprites of the atlas, which is why heart_12 costs
    // no reading.
    EXPECT_EQ(ResManager::atlasDict["Texture/Card"].size(), 3u);
    EXPECT_EQ(first->rect, (engine::Rect{0, 0, 10, 10}));
}

TEST_F(ResManagerTest, EachCollectionHasItsOwnPath) {
    struct Case {
        std::shared_ptr<engine::Sprite> (*load)(std::string_view);
        const char* name;
        const char* collection;
    };
    // Function pointers let one loop check all three loaders; each must find its sprite and leave
    // an entry under its own collection path.
    const Case cases[] = {
        {&ResManager::LoadCardSprite, "back_0", "Texture/Card"},
        {&ResManager::LoadUISprite, "btn_ok", "Texture/UI"},
        {&ResManager::LoadBackdropSprite, "bg_3", "Texture/bg_thumbnail"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.collection);
        auto sprite = c.load(c.name);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->name, c.name);
        EXPECT_EQ(ResManager::atlasDict.count(c.collection), 1u);
    }
    // A name from another collection is not found in this one.
    EXPECT_EQ(ResManager::LoadUISprite("club_1"), nullptr);
}

// An unknown name gives nullptr and a warning with either loader, but the wording differs, so both
// texts are checked.
TEST_F(ResManagerTest, MissingPictureNameWarnsAndReturnsNothing) {
    EXPECT_EQ(ResManager::LoadCardSprite("joker"), nullptr);
    EXPECT_TRUE(log_.Contains(KXLog::Level::Warning, "图片名:joker; 在图集中找不到"));

    EXPECT_EQ(ResourcesTools::LoadAtlasSprite("Texture/Card", "joker"), nullptr);
    EXPECT_TRUE(log_.Contains(KXLog::Level::Warning, "joker not found !"));

    // A collection that does not exist at all: nothing, and the name warning.
    EXPECT_EQ(ResManager::LoadAtlasSprite("Texture/Nowhere", "x"), nullptr);
    EXPECT_TRUE(log_.Contains("图片名:x; 在图集中找不到"));
}

// Paths are given without an extension: "Text/default" reads Text/default.json. A missing file
// gives an empty optional and a warning.
TEST_F(ResManagerTest, ReadTextFileFromBothLoaders) {
    struct Case {
        std::optional<std::string> (*read)(std::string_view);
        const char* who;
    };
    for (const Case& c : {Case{&ResManager::ReadTextFile, "ResManager"},
                          Case{&ResourcesTools::ReadTextFile, "ResourcesTools"}}) {
        SCOPED_TRACE(c.who);
        // Otherwise the warning left by the first loader would satisfy the check made for the
        // second.
        log_.Clear();
        EXPECT_EQ(c.read("Text/default"), "{\"k\": 1}");
        EXPECT_EQ(log_.Count(KXLog::Level::Warning), 0);
        EXPECT_FALSE(c.read("Text/none"));
        EXPECT_TRUE(log_.Contains(KXLog::Level::Warning, "ReadTextFile not find Text/none"));
    }
}

TEST_F(ResManagerTest, CacheLookupNeverLoadsAndBothLoadersShareOneCache) {
    // Nothing is loaded yet, so both lookups must answer nullptr, and the read count of 0 shows
    // that they did not try to load.
    EXPECT_EQ(ResManager::FindSpriteFormCache("Texture/Card", "club_1"), nullptr);
    EXPECT_EQ(ResourcesTools::FindSpriteFormCache("Texture/Card", "club_1"), nullptr);
    EXPECT_EQ(resources_->FilesRead(), 0u);

    auto back = ResManager::LoadCardSprite("back_0");
    ASSERT_NE(back, nullptr);
    const auto reads = resources_->FilesRead();
    // Only back_0 was asked for, but its atlas was cached as a whole, so its neighbour is found
    // too.
    auto club = ResManager::FindSpriteFormCache("Texture/Card", "club_1");
    ASSERT_NE(club, nullptr);
    // The other loader finds the very same sprites without reading a file again.
    EXPECT_EQ(ResourcesTools::FindSpriteFormCache("Texture/Card", "club_1"), club);
    EXPECT_EQ(ResourcesTools::LoadAtlasSprite("Texture/Card", "back_0"), back);
    EXPECT_EQ(resources_->FilesRead(), reads);

    // And what it loads first is cached for ResManager.
    auto ok = ResourcesTools::LoadAtlasSprite("Texture/UI", "btn_ok");
    ASSERT_NE(ok, nullptr);
    const auto readsWithUi = resources_->FilesRead();
    EXPECT_GT(readsWithUi, reads);
    EXPECT_EQ(ResManager::LoadUISprite("btn_ok"), ok);
    EXPECT_EQ(resources_->FilesRead(), readsWithUi);
    // One entry for Card and one for UI, although two different loaders filled them.
    EXPECT_EQ(ResManager::atlasDict.size(), 2u);

    // Resetting one loader empties the dictionary seen through the other, since there is only one.
    ResourcesTools::ResetForTests();
    EXPECT_TRUE(ResManager::atlasDict.empty());
}

TEST_F(ResManagerTest, SpriteFormAtlasTakesTheFirstOfTheName) {
    auto a = std::make_shared<engine::Sprite>();
    a->name = "dup";
    auto b = std::make_shared<engine::Sprite>();
    b->name = "dup";
    // The null entry comes first on purpose: the search must step over it, then return a rather
    // than b, as the first match wins.
    SpriteList list = {nullptr, a, b};
    EXPECT_EQ(ResManager::SpriteFormAtlas(list, "dup"), a);
    EXPECT_EQ(ResourcesTools::SpriteFormAtlas(list, "dup"), a);
    EXPECT_EQ(ResManager::SpriteFormAtlas({}, "dup"), nullptr);
}

TEST_F(ResManagerTest, ViewsAndTextAssetsThroughLoad) {
    // A prefab is registered as a function that builds its node below a given parent;
    // Instantiate() runs it and hands back the new node, or nullptr for a path nobody registered.
    resources_->RegisterPrefab("Prefabs/UIDailyDayItem", [](engine::Node* parent) {
        return parent->AddChild("UIDailyDayItem");
    });
    auto prefab = ResManager::Load<engine::Prefab>("Prefabs/UIDailyDayItem");
    ASSERT_NE(prefab, nullptr);
    engine::Node* item = ResManager::Instantiate("Prefabs/UIDailyDayItem", headless_->Root());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->parent(), headless_->Root());
    EXPECT_EQ(ResManager::Instantiate("Prefabs/Missing", headless_->Root()), nullptr);

    auto text = ResManager::Load<engine::TextAsset>("Text/default");
    ASSERT_NE(text, nullptr);
    // The asset is named after the last part of its path.
    EXPECT_EQ(text->name, "default");
    EXPECT_EQ(ResManager::LoadAll("Texture/UI").size(), 1u);

    // A whole picture goes straight onto an image.
    engine::Image* image = headless_->CreateNode("Picture")->AddComponent<engine::Image>();
    // This asks for the page picture itself, not for a sprite in an atlas. The UI atlas holds one
    // sprite, so its page is 10x10.
    image->sprite = ResManager::Load<engine::Sprite>("Texture/UI_0");
    ASSERT_NE(image->sprite, nullptr);
    EXPECT_EQ(image->sprite->size(), (engine::Vec2{10, 10}));
    EXPECT_EQ(ResourcesTools::Load<engine::Sprite>("Texture/none"), nullptr);
}

TEST_F(ResManagerTest, WithoutResourcesNothingLoads) {
    // The engine stays alive but has no resources, so loaders must check the pointer; each call
    // gives its usual empty answer and the log names the cause.
    headless_->resources = nullptr;
    EXPECT_EQ(ResManager::LoadCardSprite("club_1"), nullptr);
    EXPECT_FALSE(ResManager::ReadTextFile("Text/default"));
    EXPECT_EQ(ResManager::Instantiate("Prefabs/X", headless_->Root()), nullptr);
    EXPECT_TRUE(log_.Contains(KXLog::Level::Warning, "no resources installed"));
}

}  // namespace

// A card atlas that is missing or damaged is reported once, clearly, and then costs neither
// file reads nor log lines however often the table asks for its pictures.
TEST_F(ResManagerTest, AnUnusableAtlasIsReportedOnceAndNotReadAgain) {
    // Three ways to fail: no manifest, a manifest that is not valid JSON, and a readable manifest
    // whose page file does not exist.
    const struct {
        const char* name;
        const char* manifest;  // nullptr: no atlas at all
    } cases[] = {
        {"missing", nullptr},
        {"not an atlas", "{\"pages\": 3"},
        {"a page that cannot be read", R"({"pages":["gone.png"],"sprites":[{"name":"a"}]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets the failure remembered from the previous case; without this the new manifest
        // would not be read.
        ResManager::ResetForTests();
        // SetUp wrote a good manifest, which has to go for the "missing" case. Where there is
        // nothing to remove, the call just returns false.
        std::filesystem::remove(root_ / "Texture/Card.json");
        if (c.manifest) WriteText(root_ / "Texture/Card.json", c.manifest);
        log_.Clear();
        // Nine requests, three for each name, must produce a single error line in total.
        for (int round = 0; round < 3; ++round)
            for (const char* sprite : {"club_1", "heart_12", "back_0"})
                EXPECT_EQ(ResManager::LoadCardSprite(sprite), nullptr);
        EXPECT_EQ(log_.Count(KXLog::Level::Error), 1);
        EXPECT_TRUE(log_.Contains(KXLog::Level::Error, "\"Texture/Card\" are missing or damaged"));
        const auto reads = resources_->FilesRead();
        const size_t lines = log_.Lines().size();
        // The limit lies below the nine requests made so far, so logging a line for each request
        // would break it.
        EXPECT_LE(lines, 8u) << "no flood: at most the first reading's lines and one per name";
        // Another 52 requests after the failure is known must add neither a file read nor a log
        // line.
        for (int i = 0; i < 52; ++i) EXPECT_EQ(ResManager::LoadCardSprite("club_1"), nullptr);
        EXPECT_EQ(resources_->FilesRead(), reads);
        EXPECT_EQ(log_.Lines().size(), lines);
    }
}
