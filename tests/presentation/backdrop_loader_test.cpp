#include "presentation/backdrop_loader.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/claiming_png.h"
#include "common/frames.h"
#include "common/temp_dir.h"
#include "engine/components.h"
#include "engine/headless.h"
#include "engine/headless_backend.h"
#include "engine/png.h"
#include "engine/renderer.h"
#include "engine/resources.h"
#include "foundation/kx_log.h"

namespace {

namespace fs = std::filesystem;
using Picture = BackdropLoader::Picture;

void WritePicture(const fs::path& file, int w, int h) {
    fs::create_directories(file.parent_path());
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_TRUE(engine::SavePng(s, file));
    SDL_FreeSurface(s);
}

// One load's outcome: whether the callback ran, and with what.
struct Outcome {
    bool called = false;
    int order = 0;  // 1 for the first callback of the test, 2 for the next...
    Picture picture;
    BackdropLoader::Callback Callback() {
        return [this](Picture p) {
            static int answered = 0;
            called = true;
            order = ++answered;
            picture = std::move(p);
        };
    }
};

class BackdropLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 12; ++i)
            WritePicture(root_ / "assets/bg" / ("b" + std::to_string(i) + ".png"), 4 + i, 3);
        WritePicture(root_ / "assets/bg/with space.png", 5, 5);
        WritePicture(root_ / "data/bg/downloaded.png", 7, 2);
        fs::create_directories(root_ / "assets/bg");
        std::ofstream(root_ / "assets/bg/broken.png", std::ios::binary) << "not a picture at all";
        // About a hundred bytes claiming 60000x60000 pixels (14 GB of RGBA).
        std::ofstream(root_ / "assets/bg/huge.png", std::ios::binary)
            << kxtest::ClaimingPng(60000, 60000);
        resources_ = std::make_unique<engine::Resources>(std::vector<fs::path>{root_ / "assets"});
        headless_ = std::make_unique<engine::HeadlessEngine>();
        (*headless_)->resources = resources_.get();
        BackdropLoader::SetPersistentDataPath(root_ / "data");
        loader_ = BackdropLoader::Create();
        ASSERT_NE(loader_, nullptr);
    }
    void TearDown() override {
        headless_.reset();
        BackdropLoader::SetPersistentDataPath(".");
    }

    // Runs frames until every outcome has its callback (or a generous bound of real time).
    void RunUntil(const std::vector<Outcome*>& outcomes) {
        auto allDone = [&] {
            for (Outcome* o : outcomes)
                if (!o->called) return false;
            return true;
        };
        ASSERT_TRUE(kxtest::FramesUntil([&] { headless_->Run(1); }, allDone))
            << "a load never called back";
    }
    Picture Load(const std::string& id) {
        Outcome o;
        loader_->LoadBackdrop(id, o.Callback());
        RunUntil({&o});
        return o.picture;
    }

    kxtest::TempDir root_{"kx_bgload"};
    std::unique_ptr<engine::Resources> resources_;
    std::unique_ptr<engine::HeadlessEngine> headless_;
    BackdropLoader* loader_ = nullptr;
};

TEST_F(BackdropLoaderTest, LoadsAsynchronouslyThenAnswersFromTheCacheDuringTheCall) {
    Outcome first;
    loader_->LoadBackdrop("b3", first.Callback());
    EXPECT_FALSE(first.called);  // the file is read on the worker, the answer comes in a frame
    RunUntil({&first});
    ASSERT_NE(first.picture, nullptr);
    EXPECT_EQ(first.picture->size(), engine::Vec2(7, 3));
    EXPECT_TRUE(loader_->IsCached("bg/b3"));

    const uint64_t requests = loader_->RequestCount();
    Outcome again;
    loader_->LoadBackdrop("b3", again.Callback());
    EXPECT_TRUE(again.called);
    EXPECT_EQ(again.picture, first.picture);
    EXPECT_EQ(loader_->RequestCount(), requests);
}

TEST_F(BackdropLoaderTest, FailuresAnswerNothingAndCacheNothing) {
    for (const char* id : {"missing", "broken", "huge"}) {
        SCOPED_TRACE(id);
        KXLogCapture log;
        EXPECT_EQ(Load(id), nullptr);
        EXPECT_FALSE(loader_->IsCached(std::string("bg/") + id));
        EXPECT_TRUE(log.Contains(KXLog::Level::Debug, "failed"));
    }
    EXPECT_EQ(loader_->CacheCount(), 0u);

    // A path out of the picture folder is refused before any file is read, even when the file
    // there is a picture.
    WritePicture(root_ / "outside.png", 2, 2);
    // Nor is an entry naming an address: it is never handed to the web client, so no host is
    // ever looked up for it.
    for (const char* id : {"../../outside", "../bg/../../outside", "file://example.invalid/outside",
                           "x file://example.invalid/y", "file:outside",
                           "http://example.invalid/b1", "b1?file:///etc/passwd"}) {
        SCOPED_TRACE(id);
        const uint64_t before = loader_->RequestCount();
        Outcome refused;
        loader_->LoadBackdrop(id, refused.Callback());
        EXPECT_TRUE(refused.called);
        EXPECT_EQ(refused.picture, nullptr);
        EXPECT_EQ(loader_->RequestCount(), before);
    }

    Outcome empty;
    const uint64_t requests = loader_->RequestCount();
    loader_->LoadBgTexture("", BackdropLoader::kFromStreamingAssets, empty.Callback());
    EXPECT_TRUE(empty.called);
    EXPECT_EQ(empty.picture, nullptr);
    EXPECT_EQ(loader_->RequestCount(), requests);
}

TEST_F(BackdropLoaderTest, CacheKeepsNineDroppingTheOldest) {
    for (int i = 0; i < 10; ++i) ASSERT_NE(Load("b" + std::to_string(i)), nullptr) << i;
    EXPECT_EQ(loader_->CacheCount(), 9u);
    EXPECT_FALSE(loader_->IsCached("bg/b0"));
    for (int i = 1; i < 10; ++i) EXPECT_TRUE(loader_->IsCached("bg/b" + std::to_string(i))) << i;

    // A cached picture being asked for again does not refresh its place.
    Load("b1");
    Load("b10");
    EXPECT_EQ(loader_->CacheCount(), 9u);
    EXPECT_FALSE(loader_->IsCached("bg/b1"));
    EXPECT_TRUE(loader_->IsCached("bg/b10"));
}

TEST_F(BackdropLoaderTest, TwoLoadsOfOneUncachedPathBothReadTheFileAndTheFirstStays) {
    Outcome a, b;
    loader_->LoadBackdrop("b5", a.Callback());
    loader_->LoadBackdrop("b5", b.Callback());
    RunUntil({&a, &b});
    ASSERT_NE(a.picture, nullptr);
    ASSERT_NE(b.picture, nullptr);
    EXPECT_EQ(loader_->RequestCount(), 2u);
    EXPECT_EQ(loader_->CacheCount(), 1u);

    EXPECT_NE(a.picture, b.picture);  // two reads, two pictures
    // The first picture to arrive is the one kept; the later one does not replace it.
    const Picture& first = a.order < b.order ? a.picture : b.picture;
    Outcome c;
    loader_->LoadBackdrop("b5", c.Callback());
    ASSERT_TRUE(c.called);
    EXPECT_EQ(c.picture, first);
}

TEST_F(BackdropLoaderTest, SmallPicturesAreCachedWithoutABound) {
    std::vector<Outcome> outcomes(12);
    std::vector<Outcome*> waiting;
    for (int i = 0; i < 12; ++i) {
        loader_->LoadBgSmallTexture("bg/b" + std::to_string(i), outcomes[i].Callback());
        waiting.push_back(&outcomes[i]);
    }
    RunUntil(waiting);
    for (const Outcome& o : outcomes) EXPECT_NE(o.picture, nullptr);
    EXPECT_EQ(loader_->SmallCacheCount(), 12u);
    EXPECT_EQ(loader_->CacheCount(), 0u);  // the full-picture cache is separate
}

TEST_F(BackdropLoaderTest, DataFolderAndAddresses) {
    Outcome fromData;
    loader_->LoadBgTexture("bg/downloaded", BackdropLoader::kFromPersistent, fromData.Callback());
    RunUntil({&fromData});
    ASSERT_NE(fromData.picture, nullptr);
    EXPECT_EQ(fromData.picture->size(), engine::Vec2(7, 2));

    ASSERT_NE(Load("with space"), nullptr);

    EXPECT_EQ(BackdropLoader::UriForStreamingAssets("file:///x/y.png"), "file:///x/y.png");
    EXPECT_EQ(BackdropLoader::UriForPersistent("file:///x/y.png"), "file:///x/y.png");
    const std::string uri = BackdropLoader::UriForStreamingAssets("bg/with space");
    EXPECT_EQ(uri.rfind("file:///", 0), 0u) << uri;
    EXPECT_NE(uri.find("with%20space.png"), std::string::npos) << uri;
}

TEST_F(BackdropLoaderTest, LoadsInFlightWhenTheRunEndsAreDroppedSafely) {
    Outcome pending;
    loader_->LoadBackdrop("b7", pending.Callback());
    headless_.reset();  // the loader and its routine go with the engine
    EXPECT_FALSE(pending.called);
}

// A backdrop follows the window: it keeps the pixels that cover the window, and once a resize has
// settled, a picture in use is decoded again at the new cover size; a frame after the swap matches
// a fresh start at that size.
class BackdropFollowsTheWindow : public ::testing::Test {
protected:
    // A 256x256 backdrop whose every pixel differs from its neighbours, so that a picture at the
    // wrong scale shows.
    void SetUp() override {
        fs::create_directories(root_.path() / "assets/bg");
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 256, 256, 32, SDL_PIXELFORMAT_RGBA32);
        for (int y = 0; y < s->h; ++y)
            for (int x = 0; x < s->w; ++x) {
                const Uint32 v = SDL_MapRGBA(s->format, Uint8(x * 5 + y), Uint8(y * 9 + x / 3),
                                             Uint8((x ^ y) * 3), 255);
                std::memcpy(static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4, &v, 4);
            }
        ASSERT_TRUE(engine::SavePng(s, root_.path() / "assets/bg/felt.png"));
        SDL_FreeSurface(s);
    }
    void TearDown() override { headless_.reset(); }

    // A new run in a square window of `side` pixels, showing "bg/felt" over all of it once loaded.
    void StartAt(int side) {
        headless_.reset();
        resources_ =
            std::make_unique<engine::Resources>(std::vector<fs::path>{root_.path() / "assets"});
        headless_ = std::make_unique<engine::HeadlessEngine>(side, side);
        (*headless_)->resources = resources_.get();
        loader_ = BackdropLoader::Create();
        engine::Canvas* canvas = (*headless_)->CreateCanvas("Canvas", {100, 100}, 0.0f);
        engine::Node* node = (*headless_)->CreateNode("Backdrop", canvas->node());
        node->sizeDelta = {100, 100};
        image_ = node->AddComponent<engine::RawImage>();
        LoadFelt();
        ASSERT_NE(picture_, nullptr);
        image_->texture = picture_->texture;
    }
    // Asks for "bg/felt" and runs frames until it arrives in picture_.
    void LoadFelt() {
        bool called = false;
        loader_->LoadBackdrop("felt", [&](Picture p) {
            called = true;
            picture_ = std::move(p);
        });
        Pump([&] { return called; });
    }
    // Runs frames (and real time, for the file reads and decodes) until `done`, within a bound.
    void Pump(const std::function<bool()>& done) {
        ASSERT_TRUE(kxtest::FramesUntil([&] { headless_->Run(1); }, done)) << "gave up waiting";
    }
    // The window takes `side` for `seconds` of clock time; decodes started meanwhile finish.
    void Resize(int side, double seconds) {
        (*headless_)->GetScreen().SetSize(side, side);
        headless_->RunFor(seconds);
        Pump([&] { return loader_->RedecodesUnderWay() == 0; });
    }
    int PixelWidth() const { return picture_->texture->pixels ? picture_->texture->pixels->w : -1; }

    kxtest::TempDir root_{"kx_bgfollow"};
    std::unique_ptr<engine::Resources> resources_;
    std::unique_ptr<engine::HeadlessEngine> headless_;
    BackdropLoader* loader_ = nullptr;
    engine::RawImage* image_ = nullptr;
    Picture picture_;
};

TEST_F(BackdropFollowsTheWindow, APictureIsDecodedAgainOnceANewSizeHasSettled) {
    struct Step {
        int side;
        double seconds;  // clock time the window keeps that size
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        uint64_t redecodes;
        int pixels;  // width of the picture's pixels at the end (64 at the start)
    };
    const Case cases[] = {
        {"twice the size, settled", {{128, 0.5}}, 1, 128},
        {"twice the size, not yet settled", {{128, 0.25}}, 0, 64},
        {"twice the size, reverted within the settle time", {{128, 0.25}, {64, 1.0}}, 0, 64},
        {"slightly smaller", {{60, 1.0}}, 1, 60},
        {"less than half the size", {{30, 1.0}}, 1, 30},
        {"larger than the picture: all its pixels", {{300, 0.5}, {400, 0.5}}, 1, 256},
        {"larger in steps, each settling", {{90, 0.2}, {128, 0.5}, {256, 0.5}}, 2, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartAt(64);
        ASSERT_EQ(PixelWidth(), 64) << "a 256-pixel picture covering 64 pixels keeps 64";
        const uint64_t id = picture_->texture->id;
        const uint64_t requests = loader_->RequestCount();
        for (const Step& s : c.steps) Resize(s.side, s.seconds);
        EXPECT_EQ(loader_->Redecodes(), c.redecodes);
        EXPECT_EQ(loader_->RequestCount() - requests, c.redecodes) << "read again through the web";
        EXPECT_EQ(PixelWidth(), c.pixels);
        EXPECT_EQ(picture_->texture->pixels->h, c.pixels);
        EXPECT_EQ(picture_->texture->width, 256) << "the sprite stays in the file's pixels";
        EXPECT_EQ(picture_->texture->id != id, c.redecodes > 0) << "a renderer uploads it anew";
        EXPECT_TRUE(loader_->IsCached("bg/felt"));
    }
}

TEST_F(BackdropFollowsTheWindow, APictureNobodyShowsLeavesTheCacheInsteadOfBeingDecodedAgain) {
    StartAt(300);
    image_->texture = nullptr;
    picture_ = nullptr;
    Resize(400, 1.0);
    EXPECT_TRUE(loader_->IsCached("bg/felt")) << "all its pixels still cover the window";
    Resize(128, 1.0);
    EXPECT_FALSE(loader_->IsCached("bg/felt"));
    EXPECT_EQ(loader_->Redecodes(), 0u);

    LoadFelt();
    ASSERT_NE(picture_, nullptr);
    EXPECT_EQ(PixelWidth(), 128) << "asked for again, it is read at the new size";
}

TEST_F(BackdropFollowsTheWindow, AFrameAfterTheSwapIsTheFrameOfAFreshStartAtThatSize) {
    StartAt(64);
    engine::OffscreenRenderer screen;
    screen.Render(headless_->engine());
    screen.renderer()->releasePixelsOnUpload = true;  // as a window does
    screen.Render(headless_->engine());
    const size_t uploads = screen.renderer()->TexturesCached();
    const uint64_t id = picture_->texture->id;

    (*headless_)->GetScreen().SetSize(128, 128);
    // The frame that finds the size settled starts the new decode; until it is handed over, the
    // old pixels keep drawing, scaled up.
    Pump([&] { return loader_->RedecodesUnderWay() > 0; });
    EXPECT_GE(headless_->clock().Seconds(), BackdropLoader::kSettleSeconds);
    screen.Render(headless_->engine());
    EXPECT_EQ(picture_->texture->id, id);
    const engine::Color waiting = screen.PixelAt(64, 64);
    EXPECT_GT(waiting.r + waiting.g + waiting.b, 0.05f) << "the backdrop is drawn";

    Pump([&] { return loader_->RedecodesUnderWay() == 0; });
    ASSERT_EQ(loader_->Redecodes(), 1u);
    ASSERT_EQ(PixelWidth(), 128);
    headless_->Run(1);
    screen.Render(headless_->engine());
    EXPECT_EQ(screen.renderer()->TexturesCached(), uploads) << "the old upload is let go";
    std::shared_ptr<SDL_Surface> after = screen.renderer()->ReadPixels();

    StartAt(128);
    ASSERT_EQ(PixelWidth(), 128);
    engine::OffscreenRenderer reference;
    reference.Render(headless_->engine());
    std::shared_ptr<SDL_Surface> expected = reference.renderer()->ReadPixels();
    EXPECT_EQ(reference.renderer()->ScaledCopies(), 0u) << "its pixels are drawn as they are";
    ASSERT_TRUE(after && expected);
    ASSERT_EQ(after->w, expected->w);
    ASSERT_EQ(after->h, expected->h);
    EXPECT_EQ(kxtest::RowsThatDiffer(*after, *expected), 0)
        << "rows that differ from a fresh start at 128x128";
}

}  // namespace
