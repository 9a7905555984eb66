// Atlas pages that state their density follow the window: once a resize has settled, a page that
// shows too few pixels (or far too many) is decoded again at the scale the window now needs, and
// the cards drawn from it look as they do on a fresh start at that size.

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/frames.h"
#include "common/temp_dir.h"
#include "engine/components.h"
#include "engine/headless.h"
#include "engine/headless_backend.h"
#include "engine/png.h"
#include "engine/resources.h"
#include "posted_calls.h"

namespace {

namespace fs = std::filesystem;

// A 256x128 page, 4 pixels per unit, whose every pixel differs from its neighbours (a sprite
// read from the wrong place or at the wrong size shows), with two sprites side by side.
void WriteAtlas(const fs::path& root) {
    fs::create_directories(root / "Texture");
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 256, 128, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) {
            const Uint32 v = SDL_MapRGBA(s->format, Uint8(x * 5 + y), Uint8(y * 9 + (x / 128) * 90),
                                         Uint8((x ^ y) * 3), 255);
            std::memcpy(static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4, &v, 4);
        }
    ASSERT_TRUE(engine::SavePng(s, root / "Texture/Deck_0.png"));
    SDL_FreeSurface(s);
    std::ofstream(root / "Texture/Deck.json") << R"({"pages": ["Deck_0.png"], "pixelsPerUnit": 4,
        "sprites": [{"name": "a", "page": 0, "x": 0, "y": 0, "w": 128, "h": 128},
                    {"name": "b", "page": 0, "x": 128, "y": 0, "w": 128, "h": 128}]})";
}

using kxtest::PostedCalls;

// A square window over a 100x100 canvas showing the two sprites as cards of 40x40 units; the
// display scale is taken from the canvas after the first frame, as the app does.
struct Table {
    explicit Table(const fs::path& root, int side, engine::Resources::Poster post = nullptr)
        : headless(side, side), resources({root}) {
        headless->resources = &resources;
        canvas = headless->CreateCanvas("Canvas", {100, 100}, 0.0f);
        headless.Run(1);
        resources.displayScale = canvas->scaleFactor();
        if (post) resources.DecodeInBackground(std::move(post));
        sprites = resources.LoadAll("Texture/Deck");
        for (size_t i = 0; i < sprites.size(); ++i) {
            engine::Node* card = headless->CreateNode("Card", canvas->node());
            card->sizeDelta = {40, 40};
            card->anchoredPosition = {-22.0f + 44.0f * static_cast<float>(i), 3};
            card->AddComponent<engine::Image>()->sprite = sprites[i];
        }
    }
    ~Table() { resources.StopBackgroundDecoding(); }
    void Resize(int side, double seconds) {
        headless->GetScreen().SetSize(side, side);
        headless.RunFor(seconds);
    }
    const engine::Texture& page() const { return *sprites.at(0)->texture; }

    engine::HeadlessEngine headless;
    engine::Resources resources;
    engine::Canvas* canvas = nullptr;
    std::vector<std::shared_ptr<engine::Sprite>> sprites;
};

TEST(AtlasFollowsTheWindow, APageIsDecodedAgainOnlyWhenASettledSizeNeedsOtherPixels) {
    kxtest::TempDir root{"kx_rescale"};
    WriteAtlas(root.path());
    struct Step {
        int side;
        double seconds;  // clock time the window keeps that size
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        uint64_t rescales;
        int pagePixels;  // width of the page's pixels at the end (64 at the start)
    };
    const Case cases[] = {
        {"twice the size, settled", {{200, 0.5}}, 1, 128},
        {"twice the size, not yet settled", {{200, 0.25}}, 0, 64},
        {"twice the size, reverted within the settle time", {{200, 0.25}, {100, 1.0}}, 0, 64},
        {"slightly smaller", {{90, 1.0}}, 0, 64},
        {"less than half the size", {{40, 1.0}}, 1, 32},
        {"larger in steps, each settling", {{140, 0.2}, {200, 0.5}, {400, 0.5}}, 2, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Table table(root.path(), 100);
        ASSERT_EQ(table.sprites.size(), 2u);
        ASSERT_NE(table.page().pixels, nullptr);
        ASSERT_EQ(table.page().pixels->w, 64);
        const uint64_t id = table.page().id;
        for (const Step& s : c.steps) table.Resize(s.side, s.seconds);
        EXPECT_EQ(table.resources.Rescales(), c.rescales);
        ASSERT_NE(table.page().pixels, nullptr);
        EXPECT_EQ(table.page().pixels->w, c.pagePixels);
        EXPECT_EQ(table.page().pixels->h, c.pagePixels / 2);
        EXPECT_EQ(table.page().width, 256) << "sprite rectangles stay in the manifest's pixels";
        EXPECT_EQ(table.page().id != id, c.rescales > 0) << "a renderer uploads new pixels anew";
    }
}

TEST(AtlasFollowsTheWindow, CardsAfterAResizeAreTheCardsOfAFreshStartAtThatSize) {
    kxtest::TempDir root{"kx_rescale"};
    WriteAtlas(root.path());
    PostedCalls posted;
    Table table(root.path(), 100, posted.Poster());
    ASSERT_TRUE(posted.RunWhen(1));  // the first decode
    engine::OffscreenRenderer screen;
    screen.Render(table.headless.engine());
    screen.renderer()->releasePixelsOnUpload = true;  // as a window does
    screen.Render(table.headless.engine());
    const engine::Color before = screen.PixelAt(30, 50);

    table.Resize(200, 0.5);
    EXPECT_EQ(table.resources.Rescales(), 1u);
    EXPECT_EQ(table.resources.BackgroundDecodes(), 2u) << "decoded again off the frame thread";
    // Until the new pixels arrive the cards keep drawing from the old ones.
    screen.Render(table.headless.engine());
    const engine::Color waiting = screen.PixelAt(60, 100);
    EXPECT_GT(waiting.r + waiting.g + waiting.b, 0.05f) << "a card is drawn";
    EXPECT_NEAR(waiting.r, before.r, 0.1f);
    EXPECT_NEAR(waiting.g, before.g, 0.1f);

    ASSERT_TRUE(posted.RunWhen(1));
    ASSERT_NE(table.page().pixels, nullptr);
    EXPECT_EQ(table.page().pixels->w, 128);
    table.headless.Run(1);
    screen.Render(table.headless.engine());
    auto after = screen.renderer()->ReadPixels();

    Table fresh(root.path(), 200);
    ASSERT_EQ(fresh.page().pixels->w, 128);
    engine::OffscreenRenderer reference;
    reference.Render(fresh.headless.engine());
    auto expected = reference.renderer()->ReadPixels();
    ASSERT_TRUE(after && expected);
    ASSERT_EQ(after->w, expected->w);
    ASSERT_EQ(after->h, expected->h);
    EXPECT_EQ(kxtest::RowsThatDiffer(*after, *expected), 0)
        << "rows that differ from a fresh start at 200x200";
    EXPECT_EQ(posted.Waiting(), 0u);
}

}  // namespace
