// The real table drawn in software through the kept picture of each frame's unchanged beginning
// is, frame after frame, what drawing every command gives: over the deal, a drag of a card and
// back, and a draw from the stock (the card turns over on its way); and what changes from one
// frame to the next lies inside the area the window would send to the display.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "engine/headless_backend.h"
#include "engine/resources.h"
#include "scene_fixture.h"
#include "table/share_data.h"

namespace {

namespace fs = std::filesystem;

const fs::path kAssets = fs::path(KX_BINARY_DIR) / "assets";

// Row y of two frames is alike (checked once, at its first pixel x = 0).
bool SameRow(const SDL_Surface& a, const SDL_Surface& b, int y, int x) {
    return x == 0 && std::memcmp(static_cast<const Uint8*>(a.pixels) + y * a.pitch,
                                 static_cast<const Uint8*>(b.pixels) + y * b.pitch, 4 * a.w) == 0;
}

// Pixels where two frames differ, and the first of them.
std::string Differences(const SDL_Surface& a, const SDL_Surface& b) {
    if (a.w != b.w || a.h != b.h) return "sizes differ";
    int count = 0, fx = -1, fy = -1;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w && !SameRow(a, b, y, x); ++x)
            if (std::memcmp(static_cast<const Uint8*>(a.pixels) + y * a.pitch + 4 * x,
                            static_cast<const Uint8*>(b.pixels) + y * b.pitch + 4 * x, 4) != 0 &&
                count++ == 0)
                fx = x, fy = y;
    if (count == 0) return "";
    return std::to_string(count) + " pixels differ, the first at " + std::to_string(fx) + "," +
           std::to_string(fy);
}

// Pixels that differ between two frames outside every one of `boxes`.
int Outside(const SDL_Surface& a, const SDL_Surface& b, const std::vector<SDL_Rect>& boxes) {
    int count = 0;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w && !SameRow(a, b, y, x); ++x) {
            const SDL_Point p{x, y};
            bool inside = false;
            for (const SDL_Rect& box : boxes) inside = inside || SDL_PointInRect(&p, &box);
            if (!inside &&
                std::memcmp(static_cast<const Uint8*>(a.pixels) + y * a.pitch + 4 * x,
                            static_cast<const Uint8*>(b.pixels) + y * b.pitch + 4 * x, 4) != 0)
                ++count;
        }
    return count;
}

class TableRenderLayer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::is_directory(kAssets)) << kAssets << " (build the assets)";
    }

    // One frame of 1/30 s, drawn both ways and compared.
    void Frame(SceneRun& run, const char* phase) {
        run.Headless().Run(1, 1.0f / 30.0f);
        kept_.Render(run.Headless().engine());
        full_.Render(run.Headless().engine());
        if (full_.renderer()->keepUnchangedLayer) {  // the renderer exists once it has drawn
            full_.renderer()->keepUnchangedLayer = false;
            full_.renderer()->skipOverdrawn = false;
            full_.Render(run.Headless().engine());
        }
        auto a = kept_.renderer()->ReadPixels();
        auto b = full_.renderer()->ReadPixels();
        ASSERT_TRUE(a && b);
        EXPECT_EQ(Differences(*a, *b), "") << phase << ", frame " << frames_;
        // What changed since the frame before lies in the area the window would send.
        const std::optional<SDL_Rect>& area = kept_.renderer()->ChangedArea();
        if (last_ && area) {
            EXPECT_EQ(Outside(*last_, *a, {*area}), 0) << phase << ", frame " << frames_;
            EXPECT_EQ(Outside(*last_, *a, kept_.renderer()->ChangedBoxes()), 0)
                << phase << ", frame " << frames_ << ": outside the boxes sent";
        }
        last_ = a;
        ++frames_;
        if (kept_.renderer()->CommandsFromLayer() > 0) ++layered_;
        if (kept_.renderer()->DrewInBoxes()) ++inBoxes_;
    }

    kxtest::TempDir dir_{"kx-e2e-render-layer"};
    FixedDeals deals_{SeededOrder(11)};
    engine::Resources resources_{{kAssets}};
    engine::OffscreenRenderer kept_, full_;
    std::shared_ptr<SDL_Surface> last_;
    int frames_ = 0, layered_ = 0, inBoxes_ = 0;
};

TEST_F(TableRenderLayer, TheDealADragAndADrawLookAsTheFullRedraw) {
    // A small window keeps the frames cheap; the canvas scales everything to it.
    SceneRun run(dir_ / "prefs.db", &deals_, 270, 480, false, &resources_);
    const ShareData& board = run.Board();
    for (int i = 0; i < 60; ++i) Frame(run, "start and deal");
    ASSERT_TRUE(run.Settle(20));
    // While the cards are dealt from the stock, the frames are drawn in the boxes around the
    // cards that move (the stock early in the list changes in each of them).
    EXPECT_GT(inBoxes_, 20) << inBoxes_ << " of " << frames_;
    Frame(run, "settled");

    // The top card of the first column carried over the table and let go where it cannot stay.
    const Card* card = board.stacks[0]->GetTopCard();
    ASSERT_NE(card, nullptr);
    engine::Input& input = run.Headless()->GetInput();
    const engine::Vec2 from = run.CardPoint(card);
    input.QueuePointerDown(from);
    Frame(run, "pressed");
    for (int i = 1; i <= 8; ++i) {
        input.QueuePointerMove({from.x + 9.0f * i, from.y - 14.0f * i});
        Frame(run, "dragged");
    }
    input.QueuePointerUp({from.x + 72.0f, from.y - 112.0f});
    for (int i = 0; i < 14; ++i) Frame(run, "sent back");

    // A draw from the stock: the card turns over as it goes to the waste.
    run.Headless().Tap(run.StackPoint(board.stacks[14]));
    for (int i = 0; i < 14; ++i) Frame(run, "drawn from the stock");

    // Most frames drew their unchanged beginning from the kept picture.
    EXPECT_GT(layered_, frames_ / 2) << layered_ << " of " << frames_;
}

}  // namespace
