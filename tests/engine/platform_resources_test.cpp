/*
 * Exercises engine::Resources and the picture helpers behind it against real files written to a
 * temporary folder. The fixture's tests write pictures and manifests, build a Resources over that
 * folder, load by name without extension, then look at sprites, textures, read counters and log
 * lines. Settings such as displayScale, cutPagesBelow and the background poster are set between
 * construction and the load they should affect. The log is captured through a sink on spdlog's
 * default logger, which the whole process shares, so it is put in before a test and taken out
 * after it. Reducing and packing of pixels are also tested directly on surfaces in memory.
 */
#include "engine/resources.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/claiming_png.h"
#include "common/temp_dir.h"
#include "engine/node.h"
#include "engine/png.h"
#include "posted_calls.h"

namespace {

namespace fs = std::filesystem;

// A PNG of one colour.
void WritePng(const fs::path& file, int w, int h, Uint8 r, Uint8 g, Uint8 b) {
    // The folder is expected to be there already: SetUp makes Texture before a test writes into
    // it.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, r, g, b, 255));
    // ASSERT macros compile only in functions that return void, hence the return type. A failure
    // leaves this helper, and the calling test carries on with its next line.
    ASSERT_TRUE(engine::SavePng(s, file));
    SDL_FreeSurface(s);
}

// Creates the folders above the file, so nested roots such as first/Text need no preparation.
// Binary mode matters because forged PNG and JPEG bytes go through here too, and newline
// translation would damage them on some platforms. The temporary stream closes at the end of the
// statement, so the content is on disk before a loader opens it.
void WriteText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Gives each test a folder of its own and an empty log buffer. Tests that loop over cases call
// FreshLog themselves, so that a message from one case cannot satisfy the check of the next.
class PlatformResources : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root_ / "Texture");
        FreshLog();
    }
    void TearDown() override { DropLog(); }
    // Finds the sink by comparing shared pointers, so other sinks on the default logger stay. log_
    // keeps its buffer until it is assigned again.
    void DropLog() {
        auto& sinks = spdlog::default_logger()->sinks();
        sinks.erase(std::remove(sinks.begin(), sinks.end(), log_), sinks.end());
    }
    // The old sink has to leave the logger before log_ is overwritten; otherwise the logger would
    // keep it with no pointer left here to find it by. On the call from SetUp log_ is still null
    // and there is nothing to drop. The ring holds 64 lines, and beyond that the oldest are lost.
    void FreshLog() {
        if (log_) DropLog();
        log_ = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64);
        spdlog::default_logger()->sinks().push_back(log_);
    }
    // Matches part of a line, because the formatted text also carries the logger's prefix such as
    // time and level. The level itself is not checked.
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
    // The second sprite ends exactly at the page's edges (30 + 34 = 64 across, 4 + 28 = 32 down),
    // so a rectangle touching the border must count as inside.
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
    // Border values keep the order of the manifest's array: index 0 is 3 and index 3 is 6. A
    // sprite that states no border gets zeros, as the check on the first sprite shows.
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
    // There is no bg.json here, so the picture itself answers: one sprite covering it all, named
    // after the last part of the path.
    WritePng(root_ / "Texture/bg.png", 8, 6, 0, 255, 0);
    engine::Resources res({root_.path()});
    auto all = res.LoadAll("Texture/bg");
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->name, "bg");
    EXPECT_EQ(all[0]->size(), (engine::Vec2{8, 6}));

    // The same picture asked again while in use is not read again.
    auto reads = res.FilesRead();
    // The list from the first load still holds the texture, which is what "in use" means here.
    // Equal read counts show that the second request was met from that texture and not from the
    // disk.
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
    // In the "outside its page" case the sprite x reaches column 5 + 6 = 11 on a page 10 wide and
    // is dropped, while "ok" fills the page exactly and stays. One bad entry therefore costs only
    // itself, whereas a manifest that cannot be parsed yields no sprites at all.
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
    // One Resources serves all the cases although Texture/A.json is rewritten for each. The
    // differing results depend on the manifest being read again on each LoadAll.
    engine::Resources res({root_.path()});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Three cases expect the same message, so without an empty buffer the second and third
        // could pass on the line logged by the first.
        FreshLog();
        WriteText(root_ / "Texture/A.json", c.manifest);
        auto sprites = res.LoadAll("Texture/A");
        EXPECT_EQ(sprites.size(), c.sprites);
        EXPECT_TRUE(Logged(c.logged));
        for (const auto& s : sprites) EXPECT_EQ(s->name, "ok");
    }
}

// Absence is an ordinary answer here: an empty optional, a null pointer or an empty list,
// depending on the loader, and no exception. Callers have to check before use.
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
    // A failed Instantiate must leave the parent as it was, with no half-built child attached.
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

    // The second root lies inside the same temporary folder but is passed as a root in its own
    // right. Names are looked up relative to each root, in the order given here.
    engine::Resources res({root_ / "first", second});
    EXPECT_EQ(res.LoadText("Text/a"), "first txt");  // the first root wins
    EXPECT_EQ(res.LoadText("Text/b"), "b json");     // .json before .bytes
    EXPECT_EQ(res.LoadText("Text/c"), "no extension");
    auto asset = res.LoadTextAsset("Text/b");
    ASSERT_NE(asset, nullptr);
    // The asset's name is the last part of the path, without the folder and without the extension
    // that was found.
    EXPECT_EQ(asset->name, "b");
    // The caller supplies the extensions. Neither root has click.wav, so the search has to go on
    // to .ogg and to the second root before it answers.
    EXPECT_EQ(res.Resolve("Sound/click", {".wav", ".ogg"}), second / "Sound/click.ogg");
}

TEST_F(PlatformResources, PrefabsBuildUnderTheirParent) {
    engine::Resources res({root_.path()});
    // The builder attaches its node to the parent itself and returns it. Instantiate hands that
    // node back, so a builder that returned an unattached node would break the child count below.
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
    // Both children are called Item, and the path lookup settles on the one added first, which is
    // a.
    EXPECT_EQ(parent.Find("Item/Label"), a->Find("Label"));
}

}  // namespace

// ---- Picture size limits

// The start of a baseline JPEG claiming w x h pixels: SOI, an APP0 segment, then SOF0.
std::string ClaimingJpeg(uint16_t w, uint16_t h) {
    // The length is passed explicitly because the literal contains zero bytes, at which a plain C
    // string would end. The segment length 6 counts its own two bytes plus the four that follow.
    std::string out("\xFF\xD8\xFF\xE0\x00\x06JF\0\0", 10);
    // The frame header's length, 0x11 or 17, covers its own two bytes, one for the sample
    // precision, four for the size and the ten appended last.
    out += std::string("\xFF\xC0\x00\x11\x08", 5);
    // JPEG stores the height before the width, high byte first. A picture of 65535x300 gives 01 2C
    // for the height, then FF FF for the width.
    out += {static_cast<char>(h >> 8), static_cast<char>(h), static_cast<char>(w >> 8),
            static_cast<char>(w)};
    out += std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
    return out;
}

// A file that cannot be opened gives an empty string and no error, so a missing picture would show
// up only in the checks made on its bytes.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(PlatformResources, PictureHeadersGiveTheSizeWithoutDecoding) {
    // Sides of different length, here and in the JPEG below, so that a swapped width and height
    // would be noticed.
    WritePng(root_ / "real.png", 37, 5, 1, 2, 3);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 21, 13, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_EQ(IMG_SaveJPG(s, (root_ / "real.jpg").c_str(), 90), 0) << IMG_GetError();
    SDL_FreeSurface(s);

    // The widest PNG needs a size type that holds 4294967295 as a positive number; a signed 32-bit
    // field would turn it into -1. The cut files stop inside the size: the PNG at 22 bytes has
    // half of its height, and the JPEG at 18 bytes lacks the last byte of its width. Both must
    // give no size, not a partial one.
    const struct {
        const char* name;
        std::string bytes;
        std::optional<engine::PictureSize> size;
    } cases[] = {
        {"written PNG", ReadAll(root_ / "real.png"), engine::PictureSize{37, 5}},
        {"written JPEG", ReadAll(root_ / "real.jpg"), engine::PictureSize{21, 13}},
        {"forged PNG", kxtest::ClaimingPng(60000, 40000), engine::PictureSize{60000, 40000}},
        {"forged PNG, widest", kxtest::ClaimingPng(0xFFFFFFFFu, 1),
         engine::PictureSize{0xFFFFFFFFLL, 1}},
        {"forged JPEG", ClaimingJpeg(65535, 300), engine::PictureSize{65535, 300}},
        {"PNG cut in its header", kxtest::ClaimingPng(10, 10).substr(0, 22), std::nullopt},
        {"JPEG cut in its frame header", ClaimingJpeg(10, 10).substr(0, 18), std::nullopt},
        {"text", "not a picture at all", std::nullopt},
        {"nothing", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto size = engine::PictureHeaderSize(c.bytes);
        // Presence is compared with ASSERT because the lines below read both optionals. When both
        // are empty the case is finished.
        ASSERT_EQ(size.has_value(), c.size.has_value());
        if (!size) continue;
        EXPECT_EQ(size->width, c.size->width);
        EXPECT_EQ(size->height, c.size->height);
    }
}

TEST_F(PlatformResources, PicturesLargerThanTheGameUsesAreRefusedBeforeDecoding) {
    // Limits apply to each side and to the product of the two: 8192x8192 passes on its sides but
    // claims 67,108,864 pixels and is refused. A width of zero is refused as well. The two
    // accepted pictures, one of them at the longest side, show that the limit itself is still
    // allowed.
    const struct {
        const char* name;
        std::string bytes;
        const char* logged;  // nullptr: the picture decodes
    } cases[] = {
        {"small PNG", kxtest::ClaimingPng(4, 1), nullptr},
        {"longest side allowed", kxtest::ClaimingPng(engine::kMaxPictureSide, 1), nullptr},
        {"100 bytes claiming 60000x60000", kxtest::ClaimingPng(60000, 60000),
         "it claims 60000x60000 pixels"},
        {"one column too wide", kxtest::ClaimingPng(engine::kMaxPictureSide + 1, 1),
         "claims 8193x1"},
        {"one row too tall", kxtest::ClaimingPng(1, engine::kMaxPictureSide + 1), "claims 1x8193"},
        {"sides allowed, too many pixels", kxtest::ClaimingPng(8192, 8192), "claims 8192x8192"},
        {"no pixels", kxtest::ClaimingPng(0, 5), "claims 0x5"},
        {"huge JPEG", ClaimingJpeg(65535, 65535), "claims 65535x65535"},
    };
    // Shows that the length of the file says nothing about the memory its pixels would take, so
    // the refusal has to come from the size in the header.
    ASSERT_LT(kxtest::ClaimingPng(60000, 60000).size(), 120u);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshLog();
        const bool decodes = c.logged == nullptr;
        EXPECT_EQ(engine::DecodeTexture(c.bytes) != nullptr, decodes);
        // The same from a file, and through the resources (which then answer nothing).
        const std::string name = "Texture/claim" + std::to_string(n++);
        // The running number gives each case its own file name, so no case can be answered with
        // the picture of an earlier one. JPEG bytes get the .png extension too, as the content
        // decides and not the name.
        WriteText(root_ / (name + ".png"), c.bytes);
        EXPECT_EQ(engine::LoadTextureFile(root_ / (name + ".png")) != nullptr, decodes);
        engine::Resources res({root_.path()});
        auto sprite = res.LoadPicture(name);
        EXPECT_EQ(sprite != nullptr, decodes);
        if (decodes) {
            ASSERT_NE(sprite, nullptr);
            EXPECT_EQ(sprite->texture->width * sprite->texture->height,
                      engine::PictureHeaderSize(c.bytes)->width *
                          engine::PictureHeaderSize(c.bytes)->height);
        } else {
            int lines = 0;
            for (const auto& line : log_->last_formatted())
                if (line.find("refused") != std::string::npos &&
                    line.find(c.logged) != std::string::npos)
                    ++lines;
            // The three are DecodeTexture on the bytes, LoadTextureFile on the file and
            // LoadPicture through the resources. FreshLog at the top of the loop keeps lines from
            // other cases out of the count.
            EXPECT_EQ(lines, 3) << "each refusal logs the size it refused";
        }
    }
}

// Bytes that begin like a JPEG but hold another format are not handed to that format's decoder:
// the header picks the decoder, and only the decoder of that format reads the rest.
TEST_F(PlatformResources, OnlyTheDecoderOfTheFormatTheHeaderNamesRuns) {
    // SOI, then a frame header claiming 257x257 pixels, with no zero byte (SDL_image looks for
    // "<svg" in the text up to the first one), then an SVG document.
    const std::string bytes =
        "\xFF\xD8\xFF\xC0\x01\x01\x08\x01\x01\x01\x01\x03"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\">"
        "<rect width=\"4\" height=\"4\" fill=\"red\"/></svg>";
    // The header must be accepted first. If it gave no size, the null result at the end could come
    // from the header check and would prove nothing about the choice of decoder.
    ASSERT_TRUE(engine::PictureHeaderSize(bytes).has_value());
    // SDL_image's own guess takes it for an SVG picture...
    SDL_Surface* guessed =
        IMG_Load_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
    // Confirms that the bytes can be decoded by something, so the refusal below is due to the
    // chosen decoder and not to bytes that nothing can read.
    ASSERT_NE(guessed, nullptr) << IMG_GetError();
    SDL_FreeSurface(guessed);
    // ...which the game never does: the JPEG decoder finds no JPEG.
    EXPECT_EQ(engine::DecodeTexture(bytes), nullptr);
}

namespace {

// An RGBA32 surface whose pixel (x, y) has the colour colourAt(x, y).
std::shared_ptr<SDL_Surface> Pattern(int w, int h,
                                     const std::function<SDL_Color(int, int)>& colourAt) {
    // The surface is held by a shared pointer, which is the form a Texture's pixels field takes,
    // so the result can be assigned to it directly.
    auto s =
        engine::ShareSurface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const SDL_Color c = colourAt(x, y);
            // Rows are pitch bytes apart, which may be more than four times the width. RGBA32
            // means the bytes R, G, B, A in that order in memory on either byte order, so they can
            // be written one by one.
            auto* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + 4 * x;
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    return s;
}

// Works only for surfaces with four bytes per pixel in RGBA order, as Pattern makes them.
SDL_Color PixelOf(const SDL_Surface& s, int x, int y) {
    const auto* p = static_cast<const Uint8*>(s.pixels) + y * s.pitch + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

}  // namespace

TEST(ReducePixels, HalvesWhileTheWantedShareIsKeptAndLeavesTheSizeInUnits) {
    struct Case {
        double scale;
        int halvings;
        int pixelWidth;
    };
    // A halving is made only if the pixels left still cover nearly all of the wanted share. For
    // 0.6 the first halving would keep 0.5, only 83 % of it, so nothing happens. For 0.01 the
    // 64x32 surface goes down to 2x1 in five steps and stops there, because the height cannot be
    // halved again.
    const Case cases[] = {
        {1.0, 0, 64},  {0.6, 0, 64},  {0.5, 1, 32},
        {0.26, 2, 16},  // a quarter keeps 96 % of 0.26: within the leeway
        {0.27, 1, 32},  // 93 %: not
        {0.25, 2, 16}, {0.24, 2, 16}, {0.01, 5, 2},  // never below one pixel on a side
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        auto texture = engine::TextureFromSurface(
            SDL_CreateRGBSurfaceWithFormat(0, 64, 32, 32, SDL_PIXELFORMAT_RGBA32));
        ASSERT_TRUE(texture);
        EXPECT_EQ(engine::ReducePixels(*texture, c.scale), c.halvings);
        EXPECT_EQ(texture->pixels->w, c.pixelWidth);
        EXPECT_EQ(texture->width, 64);
        EXPECT_EQ(texture->height, 32);
        // The scale is a share of the texture's size in units, not of the pixels it holds now. At
        // 0.5 the surface is already 32 of 64 wide, so repeating the call must not halve it once
        // more.
        EXPECT_EQ(engine::ReducePixels(*texture, c.scale), 0) << "a second call changes nothing";
    }
}

TEST(ReducePixels, TransparentNeighboursDoNotDarkenAnEdge) {
    // Left column opaque red, right column transparent black: one halving gives red at half
    // alpha, not a dark red.
    engine::Texture texture;
    // The size in units is filled in by hand because the texture is built without
    // TextureFromSurface, and the wanted share is measured against it.
    texture.width = 2;
    texture.height = 2;
    texture.pixels = Pattern(2, 2, [](int x, int) {
        return x == 0 ? SDL_Color{200, 10, 10, 255} : SDL_Color{0, 0, 0, 0};
    });
    ASSERT_EQ(engine::ReducePixels(texture, 0.5), 1);
    const SDL_Color c = PixelOf(*texture.pixels, 0, 0);
    // Colours are weighted by their alpha: the two clear pixels count for nothing, so red stays at
    // 200. A plain average of the four would give 100.
    EXPECT_EQ(c.r, 200);
    EXPECT_EQ(c.g, 10);
    // Alpha is averaged evenly: (255 + 255 + 0 + 0) / 4 = 127.5, which may round either way, hence
    // the tolerance of one.
    EXPECT_NEAR(c.a, 128, 1);
}

TEST_F(PlatformResources, AnAtlasThatStatesItsDensityKeepsOnlyWhatTheDisplayShows) {
    WritePng(root_ / "Texture/D_0.png", 64, 64, 9, 9, 9);
    WriteText(root_ / "Texture/D.json",
              R"({"pages": ["D_0.png"], "pixelsPerUnit": 2,
                  "sprites": [{"name": "s", "page": 0, "x": 32, "y": 0, "w": 32, "h": 16}]})");
    WritePng(root_ / "Texture/N_0.png", 64, 64, 9, 9, 9);
    WriteText(root_ / "Texture/N.json",
              R"({"pages": ["N_0.png"],
                  "sprites": [{"name": "s", "page": 0, "x": 0, "y": 0, "w": 8, "h": 8}]})");
    struct Case {
        const char* atlas;
        double displayScale;
        int pagePixels;
    };
    // The share kept is displayScale divided by pixelsPerUnit. For atlas D at 0.5 that is 0.5 / 2
    // = 0.25, so 64 columns become 16; at 2.0 it is 1 and nothing is dropped. Without a display
    // scale or a density there is no share to work out, and the page stays whole.
    const Case cases[] = {
        {"Texture/D", 0.0, 64},  // no display given: full size
        {"Texture/D", 2.0, 64},  // one page pixel per screen pixel already
        {"Texture/D", 0.5, 16},  // a quarter is what shows
        {"Texture/N", 0.5, 64},  // no density stated: full size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.atlas << " at " << c.displayScale);
        engine::Resources res({root_.path()});
        res.displayScale = c.displayScale;
        auto sprites = res.LoadAll(c.atlas);
        ASSERT_EQ(sprites.size(), 1u);
        const engine::Sprite& s = *sprites[0];
        EXPECT_EQ(s.texture->pixels->w, c.pagePixels);
        EXPECT_EQ(s.texture->width, 64);  // rectangles stay in the manifest's pixels
        // D's sprite starts at column 32 of the manifest even when the page holds only 16 columns
        // of pixels. Code that reads pixels through rect has to scale by the ratio of pixels->w to
        // width.
        EXPECT_EQ(s.rect.x, std::string(c.atlas) == "Texture/D" ? 32.0f : 0.0f);
    }
}

TEST_F(PlatformResources, SpriteNamesComeFromTheManifestWithoutDecodingAPage) {
    WritePng(root_ / "Texture/A_0.png", 16, 16, 1, 2, 3);
    WriteText(root_ / "Texture/A.json",
              R"({"pages": ["A_0.png"],
                  "sprites": [{"name": "one", "page": 0, "x": 0, "y": 0, "w": 8, "h": 8},
                              {"name": "two", "page": 0, "x": 8, "y": 8, "w": 8, "h": 8}]})");
    WritePng(root_ / "Texture/Lone.png", 4, 4, 1, 2, 3);
    engine::Resources res({root_.path()});
    EXPECT_EQ(res.SpriteNames("Texture/A"), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(res.SpriteNames("Texture/Lone"), (std::vector<std::string>{"Lone"}));
    EXPECT_TRUE(res.SpriteNames("Texture/absent").empty());
    // The name of the lone picture comes from its path, and the absent atlas adds nothing to the
    // count.
    EXPECT_EQ(res.FilesRead(), 1u) << "the one manifest, no picture";
    std::vector<std::string> loaded;
    for (const auto& s : res.LoadAll("Texture/A")) loaded.push_back(s->name);
    // One read from before, the manifest a second time and one page. Asking for names does not
    // keep the manifest for the load that follows.
    EXPECT_EQ(res.FilesRead(), 3u) << "loading reads the manifest and decodes its page";
    EXPECT_EQ(loaded, (std::vector<std::string>{"one", "two"}));
}

namespace {

using kxtest::PostedCalls;

}  // namespace

TEST_F(PlatformResources, AtlasPagesDecodedInTheBackgroundArriveAsPostedCalls) {
    WritePng(root_ / "Texture/D_0.png", 64, 64, 9, 200, 30);
    WriteText(root_ / "Texture/D.json",
              R"({"pages": ["D_0.png"], "pixelsPerUnit": 2,
                  "sprites": [{"name": "s", "page": 0, "x": 32, "y": 0, "w": 32, "h": 16}]})");
    // A page whose header is sound but whose pixels are cut short.
    WriteText(root_ / "Texture/B_0.png", kxtest::ClaimingPng(200, 200));
    WriteText(root_ / "Texture/B.json",
              R"({"pages": ["B_0.png"],
                  "sprites": [{"name": "b", "page": 0, "x": 0, "y": 0, "w": 100, "h": 100}]})");
    WritePng(root_ / "Texture/N_0.png", 8, 8, 1, 2, 3);
    WriteText(root_ / "Texture/N.json",
              R"({"pages": ["N_0.png"],
                  "sprites": [{"name": "n", "page": 0, "x": 0, "y": 0, "w": 8, "h": 8}]})");

    // Declared before res so that it is destroyed after it; the poster handed to res comes from
    // this object.
    PostedCalls posted;
    engine::Resources res({root_.path()});
    // Set before loading, because the page is reduced as part of its decoding and the scale has to
    // be known when that work starts.
    res.displayScale = 0.5;
    res.DecodeInBackground(posted.Poster());
    auto sprites = res.LoadAll("Texture/D");
    auto broken = res.LoadAll("Texture/B");
    ASSERT_EQ(sprites.size(), 1u);
    // The broken page gives a sprite as well: its header states a usable size, and the damage is
    // found only when the pixels are decoded.
    ASSERT_EQ(broken.size(), 1u);
    const auto& texture = sprites[0]->texture;
    // At once: the size from the header, no pixels; the same page again is the same texture.
    EXPECT_EQ(texture->width, 64);
    EXPECT_EQ(texture->height, 64);
    EXPECT_EQ(texture->pixels, nullptr);
    EXPECT_EQ(res.LoadAll("Texture/D")[0]->texture, texture);
    // Three loads but two decodes: asking for Texture/D again while its pixels are still pending
    // joins the decode under way and starts no other.
    EXPECT_EQ(res.BackgroundDecodes(), 2u);

    // Both decodes post a call, the failed one included. Pixels reach a texture when these calls
    // are run here, which is why the checks above could rely on finding none.
    ASSERT_TRUE(posted.RunWhen(2));
    ASSERT_NE(texture->pixels, nullptr);
    EXPECT_EQ(texture->pixels->w, 16) << "reduced on the worker to what the display shows";
    Uint8 r = 0, g = 0, b = 0, a = 0;
    // The page has one colour, so the pixel picked does not matter. The value is read through the
    // surface's own format, which avoids assuming a byte order, and averaging equal pixels must
    // leave the colour unchanged.
    SDL_GetRGBA(static_cast<const Uint32*>(texture->pixels->pixels)[5], texture->pixels->format, &r,
                &g, &b, &a);
    EXPECT_EQ((std::array<int, 4>{r, g, b, a}), (std::array<int, 4>{9, 200, 30, 255}));
    // A failed decode leaves the sprite and its size in place with no pixels, so code that draws
    // or reads a texture has to allow for that.
    EXPECT_EQ(broken[0]->texture->pixels, nullptr);
    EXPECT_TRUE(Logged("B_0.png could not be decoded"));

    // Stopped: pages are decoded at once again.
    res.StopBackgroundDecoding();
    // Texture/N has not been loaded before, so it cannot be answered with a page already held.
    // With the count still at 2 below, its pixels must have been decoded within this call.
    auto now = res.LoadAll("Texture/N");
    ASSERT_EQ(now.size(), 1u);
    EXPECT_NE(now[0]->texture->pixels, nullptr);
    EXPECT_EQ(res.BackgroundDecodes(), 2u);
}

TEST_F(PlatformResources, ASparsePageIsCutIntoATexturePerSpriteWithItsPixels) {
    // A 32x16 page, left half red, right half blue; three sprites cover a quarter of it.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 32, 16, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 255, 0, 0, 255));
    const SDL_Rect right{16, 0, 16, 16};
    // SDL_FillRect overwrites without blending, so the right half holds exactly blue at alpha 128,
    // with no red mixed in.
    SDL_FillRect(s, &right, SDL_MapRGBA(s->format, 0, 0, 255, 128));
    ASSERT_TRUE(engine::SavePng(s, root_ / "Texture/S_0.png"));
    SDL_FreeSurface(s);
    WriteText(root_ / "Texture/S.json",
              R"({"pages": ["S_0.png"],
                  "sprites": [{"name": "red", "page": 0, "x": 2, "y": 3, "w": 4, "h": 5},
                              {"name": "edge", "page": 0, "x": 14, "y": 0, "w": 4, "h": 8,
                               "border": [1, 2, 1, 2]},
                              {"name": "blue", "page": 0, "x": 24, "y": 8, "w": 8, "h": 8}]})");
    WritePng(root_ / "Texture/F_0.png", 8, 8, 1, 2, 3);
    WriteText(root_ / "Texture/F.json",
              R"({"pages": ["F_0.png"],
                  "sprites": [{"name": "a", "page": 0, "x": 0, "y": 0, "w": 8, "h": 4},
                              {"name": "b", "page": 0, "x": 0, "y": 4, "w": 8, "h": 4}]})");
    engine::Resources res({root_.path()});
    // A page is cut when its sprites cover less than this share of it. On the 32x16 page they
    // cover 20 + 32 + 64 = 116 of 512 pixels, about 23 %, so it is cut; on page F they cover all
    // 64 of 64, so it is not.
    res.cutPagesBelow = 0.75;
    auto sprites = res.LoadAll("Texture/S");
    ASSERT_EQ(sprites.size(), 3u);
    // Coordinates count from the corner of the sprite's own texture, not from that of the page it
    // was cut from.
    auto pixel = [](const engine::Sprite& sprite, int x, int y) {
        const SDL_Surface& p = *sprite.texture->pixels;
        const auto* row = static_cast<const Uint8*>(p.pixels) + y * p.pitch + 4 * x;
        return std::array<int, 4>{row[0], row[1], row[2], row[3]};
    };
    struct Case {
        int sprite;
        int w, h;
        int x, y;
        std::array<int, 4> rgba;
    };
    // The sprite "edge" covers page columns 14 to 17 across the colour change at 16: its column 1
    // is page column 15 and red, its column 2 is page column 16 and blue. A cut shifted by one
    // column would fail here.
    const Case cases[] = {
        {0, 4, 5, 0, 0, {255, 0, 0, 255}}, {0, 4, 5, 3, 4, {255, 0, 0, 255}},
        {1, 4, 8, 1, 7, {255, 0, 0, 255}}, {1, 4, 8, 2, 0, {0, 0, 255, 128}},
        {2, 8, 8, 7, 7, {0, 0, 255, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << sprites[c.sprite]->name << " at " << c.x << "," << c.y);
        const engine::Sprite& sprite = *sprites[c.sprite];
        EXPECT_EQ(sprite.texture->width, c.w);
        EXPECT_EQ(sprite.texture->pixels->h, c.h);
        // A cut piece fills its own texture, so its rectangle moves to the origin. The border is
        // measured from the sprite's edges and stays as the manifest gave it.
        EXPECT_EQ(sprite.rect, (engine::Rect{0, 0, float(c.w), float(c.h)}));
        EXPECT_EQ(pixel(sprite, c.x, c.y), c.rgba);
    }
    EXPECT_NE(sprites[0]->texture, sprites[2]->texture);
    EXPECT_FLOAT_EQ(sprites[1]->border[1], 2);
    // A page its sprites fill stays one shared page.
    auto full = res.LoadAll("Texture/F");
    ASSERT_EQ(full.size(), 2u);
    EXPECT_EQ(full[0]->texture, full[1]->texture);
    // On a page that is left whole the rectangle keeps its place on the page, here starting at row
    // 4.
    EXPECT_EQ(full[1]->rect, (engine::Rect{0, 4, 8, 4}));
}

// Packing keeps every pixel: pictures of every kind come back byte for byte, flat ones take a
// small share of their size and none takes more than a word a row beyond it.
TEST(PackPixels, GivesBackEveryPixelAndTakesLittleForFlatPictures) {
    struct Case {
        const char* name;
        int w, h;
        std::function<Uint32(int, int)> pixel;
        double mostShare;  // of the pixels' bytes the packed form may take (2: no more than
                           // the word a row)
    };
    // Kinds of rows that pull a run-length form in different directions: long runs, no repeats at
    // all, runs of two, and runs of three broken by a single pixel. The width of 41 makes a row
    // end in the middle of that last pattern, and 1x1 is the smallest picture.
    const Case cases[] = {
        {"one colour", 40, 30, [](int, int) { return 0x80402010u; }, 0.06},
        {"clear with a bar", 40, 30, [](int, int y) { return y > 10 && y < 14 ? 0xff00ff00u : 0u; },
         0.05},
        {"rows of a gradient", 40, 30, [](int, int y) { return 0xff000000u | Uint32(y * 5); },
         0.05},
        {"noise", 40, 30, [](int x, int y) { return Uint32(x * 7919 + y * 104729) * 2654435761u; },
         2.0},
        {"pairs", 40, 30, [](int x, int) { return Uint32(x / 2); }, 2.0},
        {"a run then one", 41, 3, [](int x, int) { return x % 4 == 3 ? 7u : 9u; }, 2.0},
        {"one pixel", 1, 1, [](int, int) { return 0x12345678u; }, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows further apart than the picture is wide, as in a page a piece is cut from.
        const int pitch = c.w * 4 + 12;
        // The gaps between rows are filled with 0xee, so a packer that ignored the pitch and read
        // on into them would give back wrong pixels.
        std::vector<Uint8> page(size_t(pitch) * c.h, 0xee);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const Uint32 v = c.pixel(x, y);
                std::memcpy(page.data() + y * pitch + x * 4, &v, 4);
            }
        auto packed = engine::PackPixels(page.data(), c.w, c.h, pitch);
        ASSERT_NE(packed, nullptr);
        const size_t bytes = size_t(c.w) * c.h * 4;
        // A 40x30 picture has 4800 bytes, so a share of 0.05 allows 240, which is two 4-byte words
        // for each of the 30 rows.
        EXPECT_LE(packed->Bytes(), std::max(c.mostShare * bytes, 8.0));
        // The bound for the worst case: a row with nothing to gain may cost one extra word. For
        // the cases with a share of 2 this is the check that decides.
        EXPECT_LE(packed->Bytes(), bytes + 4u * c.h);
        SDL_Surface* back = engine::UnpackPixels(*packed);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->w, c.w);
        EXPECT_EQ(back->h, c.h);
        // Compared row by row because the two buffers have different pitches, and bytes beyond the
        // width are not part of the picture.
        for (int y = 0; y < c.h; ++y)
            EXPECT_EQ(std::memcmp(static_cast<Uint8*>(back->pixels) + y * back->pitch,
                                  page.data() + y * pitch, size_t(c.w) * 4),
                      0)
                << "row " << y;
        // UnpackPixels returns a plain surface that belongs to the caller.
        SDL_FreeSurface(back);
    }
    // Words that do not add up to the picture give no pixels.
    const std::vector<Uint32> five(12, 5u);
    auto flat = engine::PackPixels(five.data(), 4, 3, 16);
    // Three separate copies, each damaged in one way: the last row lacks a word, a word is left
    // over after the last row, and the first row claims 9 pixels where 4 fit. All must give null,
    // not a picture filled in part.
    engine::PackedPixels cut = *flat, longer = *flat, wide = *flat;
    cut.words.pop_back();
    longer.words.push_back(3);
    wide.words[0] = 9;  // a run past the end of its row
    for (const engine::PackedPixels* bad : {&cut, &longer, &wide})
        EXPECT_EQ(engine::UnpackPixels(*bad), nullptr);
}

// Pieces cut from a sparse page can stay packed until drawn: they hold no pixels, take less
// memory than their pixels, and unpack to the very pixels of pieces cut as they are.
TEST_F(PlatformResources, CutPiecesKeptPackedUnpackToThePiecesPixels) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 64, 32, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, 0);
    // Columns 0 to 19 get four shades of five columns each. Alpha changes at column 10, which is
    // also a shade boundary, so it adds no new breaks, and below full opacity it varies by row.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 20; ++x) {
            // Steps of five pixels, as the shades of a drawn picture.
            const Uint32 v = SDL_MapRGBA(s->format, Uint8(x / 5 * 40), Uint8(y * 8), 90,
                                         Uint8(x < 10 ? 255 : 100 + y));
            std::memcpy(static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4, &v, 4);
        }
    const SDL_Rect flat{40, 4, 12, 20};
    // The flat sprite's rectangle is two pixels larger than this block on each side, so its rows
    // go from clear to colour and back to clear.
    SDL_FillRect(s, &flat, SDL_MapRGBA(s->format, 10, 200, 30, 255));
    ASSERT_TRUE(engine::SavePng(s, root_ / "Texture/P_0.png"));
    SDL_FreeSurface(s);
    WriteText(root_ / "Texture/P.json",
              R"({"pages": ["P_0.png"],
                  "sprites": [{"name": "shaded", "page": 0, "x": 3, "y": 2, "w": 17, "h": 29},
                              {"name": "flat", "page": 0, "x": 38, "y": 2, "w": 16, "h": 24}]})");
    engine::Resources plain({root_.path()}), packing({root_.path()});
    // The sprites cover 17 * 29 + 16 * 24 = 877 of the page's 2048 pixels, about 43 %, so both
    // loaders cut the page. They differ only in packCutPieces, which makes the plain one the
    // reference.
    plain.cutPagesBelow = packing.cutPagesBelow = 0.75;
    packing.packCutPieces = true;
    auto want = plain.LoadAll("Texture/P");
    auto got = packing.LoadAll("Texture/P");
    ASSERT_EQ(want.size(), 2u);
    ASSERT_EQ(got.size(), 2u);
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(got[i]->name);
        engine::Texture& texture = *got[i]->texture;
        const SDL_Surface& pixels = *want[i]->texture->pixels;
        // A packed piece has a null pixels field and its data in packed. Code that looks at pixels
        // alone would take it for a texture that has not arrived yet.
        EXPECT_EQ(texture.pixels, nullptr);
        ASSERT_NE(texture.packed, nullptr);
        EXPECT_LT(texture.packed->Bytes(), size_t(pixels.w) * pixels.h * 4);
        EXPECT_EQ(texture.width, want[i]->texture->width);
        EXPECT_EQ(got[i]->rect, want[i]->rect);
        // Fills in texture.pixels in place, which is why the texture is taken by non-const
        // reference. The lines after it read the new surface, so a failure has to end the test
        // here.
        ASSERT_TRUE(engine::Unpack(texture));
        ASSERT_EQ(texture.pixels->w, pixels.w);
        ASSERT_EQ(texture.pixels->h, pixels.h);
        for (int y = 0; y < pixels.h; ++y)
            EXPECT_EQ(std::memcmp(static_cast<const Uint8*>(texture.pixels->pixels) +
                                      y * texture.pixels->pitch,
                                  static_cast<const Uint8*>(pixels.pixels) + y * pixels.pitch,
                                  size_t(pixels.w) * 4),
                      0)
                << "row " << y;
    }
}
