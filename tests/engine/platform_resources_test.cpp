#include "engine/resources.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/temp_dir.h"
#include "engine/node.h"
#include "engine/png.h"

namespace {

namespace fs = std::filesystem;

// A PNG of one colour.
void WritePng(const fs::path& file, int w, int h, Uint8 r, Uint8 g, Uint8 b) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, r, g, b, 255));
    ASSERT_TRUE(engine::SavePng(s, file));
    SDL_FreeSurface(s);
}

void WriteText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

class PlatformResources : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root_ / "Texture");
        FreshLog();
    }
    void TearDown() override { DropLog(); }
    void DropLog() {
        auto& sinks = spdlog::default_logger()->sinks();
        sinks.erase(std::remove(sinks.begin(), sinks.end(), log_), sinks.end());
    }
    void FreshLog() {
        if (log_) DropLog();
        log_ = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64);
        spdlog::default_logger()->sinks().push_back(log_);
    }
    bool Logged(const std::string& text) const {
        for (const auto& line : log_->last_formatted())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    kxtest::TempDir root_{"kx_res"};
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> log_;
};

TEST_F(PlatformResources, AtlasManifestGivesEverySpriteOnItsPage) {
    WritePng(root_ / "Texture/Card_0.png", 64, 32, 255, 0, 0);
    WritePng(root_ / "Texture/Card_1.png", 16, 16, 0, 0, 255);
    WriteText(root_ / "Texture/Card.json", R"({
        "pages": ["Card_0.png", "Card_1.png"],
        "sprites": [
            {"name": "c1", "page": 0, "x": 0, "y": 0, "w": 30, "h": 32},
            {"name": "c2", "page": 0, "x": 30, "y": 4, "w": 34, "h": 28},
            {"name": "panel", "page": 1, "x": 2, "y": 2, "w": 12, "h": 12, "border": [3, 4, 5, 6]}
        ]})");

    engine::Resources res({root_.path()});
    auto sprites = res.LoadAll("Texture/Card");
    ASSERT_EQ(sprites.size(), 3u);
    EXPECT_EQ(sprites[0]->name, "c1");
    EXPECT_EQ(sprites[1]->rect, (engine::Rect{30, 4, 34, 28}));
    EXPECT_EQ(sprites[0]->texture, sprites[1]->texture);  // one page, shared
    EXPECT_EQ(sprites[0]->texture->width, 64);
    EXPECT_EQ(sprites[2]->texture->width, 16);
    EXPECT_FLOAT_EQ(sprites[2]->border[0], 3);
    EXPECT_FLOAT_EQ(sprites[2]->border[3], 6);
    EXPECT_FLOAT_EQ(sprites[0]->border[0], 0);
    // Pixels are RGBA bytes whatever the file held.
    auto* px = static_cast<Uint8*>(sprites[0]->texture->pixels->pixels);
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[2], 0);
    EXPECT_EQ(px[3], 255);
}

TEST_F(PlatformResources, PlainPictureIsAOneSpriteList) {
    WritePng(root_ / "Texture/bg.png", 8, 6, 0, 255, 0);
    engine::Resources res({root_.path()});
    auto all = res.LoadAll("Texture/bg");
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->name, "bg");
    EXPECT_EQ(all[0]->size(), (engine::Vec2{8, 6}));

    // The same picture asked again while in use is not read again.
    auto reads = res.FilesRead();
    auto again = res.LoadPicture("Texture/bg");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->texture, all[0]->texture);
    EXPECT_EQ(res.FilesRead(), reads);
}

TEST_F(PlatformResources, BrokenManifestsAreLoggedAndLoadNothingBad) {
    WritePng(root_ / "Texture/A_0.png", 10, 10, 1, 2, 3);
    struct Case {
        const char* name;
        const char* manifest;
        size_t sprites;
        const char* logged;
    };
    const Case cases[] = {
        {"garbage", "{not json", 0, "is not a valid atlas"},
        {"truncated", R"({"pages": ["A_0.png"], "sprites": [{"name": "x")", 0,
         "is not a valid atlas"},
        {"no sprite list", R"({"pages": ["A_0.png"]})", 0, "is not a valid atlas"},
        {"missing page file",
         R"({"pages": ["gone.png"], "sprites": [{"name": "x", "page": 0, "x": 0, "y": 0, "w": 1, "h": 1}]})",
         0, "has no readable page"},
        {"page index out of range",
         R"({"pages": ["A_0.png"], "sprites": [{"name": "x", "page": 3, "x": 0, "y": 0, "w": 1, "h": 1}]})",
         0, "has no readable page"},
        {"outside its page",
         R"({"pages": ["A_0.png"], "sprites": [{"name": "x", "page": 0, "x": 5, "y": 5, "w": 6, "h": 1}, {"name": "ok", "page": 0, "x": 0, "y": 0, "w": 10, "h": 10}]})",
         1, "lies outside its page"},
        {"entry without size",
         R"({"pages": ["A_0.png"], "sprites": [{"name": "x", "page": 0, "x": 0, "y": 0}]})", 0,
         "malformed"},
    };
    engine::Resources res({root_.path()});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshLog();
        WriteText(root_ / "Texture/A.json", c.manifest);
        auto sprites = res.LoadAll("Texture/A");
        EXPECT_EQ(sprites.size(), c.sprites);
        EXPECT_TRUE(Logged(c.logged));
        for (const auto& s : sprites) EXPECT_EQ(s->name, "ok");
    }
}

TEST_F(PlatformResources, MissingAssetsAnswerNothingAndWarn) {
    engine::Resources res({root_.path()});
    EXPECT_FALSE(res.LoadText("Text/absent"));
    EXPECT_TRUE(Logged("no text asset at \"Text/absent\""));
    EXPECT_FALSE(res.LoadBytes("Data/absent"));
    EXPECT_EQ(res.LoadPicture("Texture/absent"), nullptr);
    EXPECT_TRUE(res.LoadAll("Texture/absent").empty());
    EXPECT_FALSE(res.Resolve("Sound/absent", {".wav", ".ogg"}));
    engine::Node parent("parent");
    EXPECT_EQ(res.Instantiate("Prefabs/Absent", &parent), nullptr);
    EXPECT_TRUE(Logged("no view registered as \"Prefabs/Absent\""));
    EXPECT_EQ(parent.childCount(), 0u);
}

TEST_F(PlatformResources, TextExtensionsAndRootsInOrder) {
    fs::path second = root_ / "second";
    WriteText(root_ / "first/Text/a.txt", "first txt");
    WriteText(second / "Text/a.json", "second json");
    WriteText(second / "Text/b.json", "b json");
    WriteText(second / "Text/b.bytes", "b bytes");
    WriteText(second / "Text/c", "no extension");
    WriteText(second / "Sound/click.ogg", "ogg");

    engine::Resources res({root_ / "first", second});
    EXPECT_EQ(res.LoadText("Text/a"), "first txt");  // the first root wins
    EXPECT_EQ(res.LoadText("Text/b"), "b json");     // .json before .bytes
    EXPECT_EQ(res.LoadText("Text/c"), "no extension");
    auto asset = res.LoadTextAsset("Text/b");
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->name, "b");
    EXPECT_EQ(res.Resolve("Sound/click", {".wav", ".ogg"}), second / "Sound/click.ogg");
}

TEST_F(PlatformResources, PrefabsBuildUnderTheirParent) {
    engine::Resources res({root_.path()});
    res.RegisterPrefab("Prefabs/Item", [](engine::Node* parent) {
        engine::Node* item = parent->AddChild("Item");
        item->AddChild("Label");
        return item;
    });
    engine::Node parent("parent");
    EXPECT_TRUE(res.HasPrefab("Prefabs/Item"));
    engine::Node* a = res.Instantiate("Prefabs/Item", &parent);
    engine::Node* b = res.LoadPrefab("Prefabs/Item")->Instantiate(&parent);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(parent.childCount(), 2u);
    EXPECT_EQ(parent.Find("Item/Label"), a->Find("Label"));
}

}  // namespace
