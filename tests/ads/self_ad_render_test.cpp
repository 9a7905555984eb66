// Offscreen frames of the gift icon and the self-promotion interstitial over the generated
// campaign, read from the default file:// host, in a portrait and a landscape window; written
// to <build>/ui_frames/ for people to look at, with their placement and a few pixels checked.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ads/asset_downloader.h"
#include "ads/self_ad.h"
#include "ads/self_ad_wrapper.h"
#include "ads/ui_gift_icon.h"
#include "common/temp_dir.h"
#include "engine/headless_backend.h"
#include "engine/web.h"
#include "ui/ui_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr engine::Color kFelt = engine::Color::FromRGBA8(30, 110, 60);

// Compares channel by channel and leaves alpha out. On the 0 to 1 scale the default tolerance of
// 0.05 is about 13 steps of 255.
bool Near(engine::Color a, engine::Color b, float tolerance = 0.05f) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

// Only the far edges get half a pixel of slack for rounding: in a window 720 wide a right edge at
// 720.5 passes, a left edge at -0.1 does not.
bool Inside(const engine::Rect& r, int width, int height) {
    return r.x >= 0 && r.y >= 0 && r.x + r.w <= width + 0.5f && r.y + r.h <= height + 0.5f;
}

TEST(SelfAdFrames, GiftIconAndInterstitialInBothOrientations) {
    struct Shape {
        const char* name;
        int width, height;
    };
    const fs::path dir = fs::path(KX_BINARY_DIR) / "ui_frames";
    fs::create_directories(dir);
    // The closing slash is needed because the store appends paths such as remote_config/ directly
    // to the host.
    const std::string host =
        "file://" + (fs::path(KX_BINARY_DIR) / "assets" / "SelfAdHost").string() + "/";
    for (const Shape shape : {Shape{"portrait", 720, 1280}, Shape{"landscape", 1280, 720}}) {
        SCOPED_TRACE(shape.name);
        uitest::FrameStage stage(shape.width, shape.height);
        engine::WebClient web(&stage.head.engine());
        stage.head->web = &web;
        // A new folder for each shape, so the second pass cannot draw on pictures the first one
        // downloaded.
        kxtest::TempDir data{"kx-selfad-frames"};
        KX::AssetDownloader::Options options;
        options.cacheDir = data / "ad_cache";
        KX::AssetDownloader* downloader = KX::AssetDownloader::Create(options);
        KX::SelfAdHooks storeHooks;
        storeHooks.downloader = downloader;
        storeHooks.host = host;
        KX::SelfAd* store = KX::SelfAd::Create(storeHooks);

        const engine::Vec2 reference{static_cast<float>(shape.width),
                                     static_cast<float>(shape.height)};
        engine::Node* screen = stage.head->CreateCanvas("UI", reference, 0.5f, 5)->node();
        engine::Node* adCanvas = stage.head->CreateCanvas("AdCanvas", reference, 0.5f, 10)->node();

        KX::SelfAdWrapperHooks hooks;
        hooks.store = store;
        // Portrait in both passes, also in the landscape window: the campaign is asked for its
        // portrait picture there too, and the view has to fit it in.
        hooks.isPortrait = [] { return true; };
        auto wrapper = std::make_shared<KX::SelfAdWrapper>(hooks);
        wrapper->Init(adCanvas, nullptr);
        // A parsed campaign is not enough: the download queue and the open web requests must be
        // empty too. The loop gives up after 2000 rounds, at least 4 seconds, and the readiness
        // check below then reports it.
        for (int i = 0; i < 2000 && !(store->IsProcessed() && downloader->taskList.empty() &&
                                      web.Pending() == 0);
             ++i) {
            stage.head.Run(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(store->InterstitialReady(true));

        // The icon where a screen puts it: the upper right of a panel.
        engine::Node* panel = ui::MakePanel(screen, "Panel", {560.0f, 600.0f});
        std::vector<std::string> recommend{"io.kxgames.freecell"};
        KX::UIGiftIconHooks iconHooks;
        iconHooks.getRecommendCampaign = [&] { return store->NextRecommended(&recommend, true); };
        KX::UIGiftIcon* icon = KX::UIGiftIcon::Create(panel, iconHooks);
        engine::Node* iconRoot = icon->node();
        // Both anchors sit on the panel's upper right corner, and the negative offset moves the
        // icon in from there. On the 560 by 600 panel that is the point (464, 504) counted from
        // the lower left.
        iconRoot->anchorMin = iconRoot->anchorMax = {1.0f, 1.0f};
        iconRoot->anchoredPosition = {-96.0f, -96.0f};
        icon->ShowAdIcon();
        ASSERT_TRUE(icon->IsIconShown());
        stage.head.Run(2);

        // One renderer serves both frames. Saving and pixel reads use its latest Render, so the
        // icon has to be checked before the interstitial is drawn.
        engine::OffscreenRenderer offscreen;
        offscreen.Render(stage.head.engine());
        const std::string iconFile = std::string("selfad_gift_icon_") + shape.name + ".png";
        ASSERT_TRUE(offscreen.SaveFramePng((dir / iconFile).string()));
        // World y grows upwards while image rows count from the top, hence the flip: in a frame
        // 1280 high, y = 0 reads row 1279.
        auto at = [&](engine::Vec2 p) {
            return offscreen.PixelAt(static_cast<int>(p.x),
                                     offscreen.height() - 1 - static_cast<int>(p.y));
        };
        const engine::Rect iconRect = icon->uiGift->node()->WorldRect();
        EXPECT_TRUE(Inside(iconRect, shape.width, shape.height));
        EXPECT_TRUE(Inside(panel->WorldRect(), shape.width, shape.height));
        // The app icon's own colours, not the panel's or the felt's.
        const engine::Color iconMiddle = at({iconRect.x + 12.0f, iconRect.y + 12.0f});
        // The sample lies 12 units in from the icon's lower left corner. Matching the felt or the
        // bare panel there would mean that no picture was drawn.
        EXPECT_FALSE(Near(iconMiddle, kFelt));
        EXPECT_FALSE(
            Near(iconMiddle, at({panel->WorldRect().x + 40.0f, panel->WorldRect().center().y})));

        wrapper->ShowInterstitial();
        KX::SelfAdInterstitial* view = wrapper->Interstitial();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->IsShowing());
        // The view counts as showing before its picture is there, so frames run until the picture
        // appears or the rounds are used up.
        for (int i = 0; i < 5000 && !view->IsPictureShown(); ++i) {
            stage.head.Run(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(view->IsPictureShown());
        stage.head.Run(1);
        offscreen.Render(stage.head.engine());
        const std::string adFile = std::string("selfad_interstitial_") + shape.name + ".png";
        ASSERT_TRUE(offscreen.SaveFramePng((dir / adFile).string()));

        const engine::Rect picture = view->picture->node()->WorldRect();
        EXPECT_TRUE(Inside(picture, shape.width, shape.height));
        EXPECT_NEAR(picture.center().x, shape.width * 0.5f, 1.0f);
        EXPECT_NEAR(picture.center().y, shape.height * 0.5f, 1.0f);
        // The source is 720 by 1280, a ratio of 0.5625. In the landscape window a picture 700 high
        // would have to be about 394 wide.
        EXPECT_NEAR(picture.w / picture.h, 720.0f / 1280.0f, 0.01f) << "keeps its shape";
        // The limit is 1088 in the portrait window and 612 in the landscape one.
        EXPECT_GT(picture.h, shape.height * 0.85f) << "as large as the window allows";
        EXPECT_TRUE(Inside(view->closeButton->node()->WorldRect(), shape.width, shape.height));
        // The backdrop hides the table and the screen; the picture is drawn in its colours.
        EXPECT_FALSE(Near(at({4.0f, shape.height * 0.5f}), kFelt));
        EXPECT_FALSE(Near(at(picture.center()), at({4.0f, shape.height * 0.5f})));
        // The loader is set through a free function and not through the stage, so it is cleared
        // before the next shape builds its own stage.
        ui::SetUISpriteLoader(nullptr);
    }
}

}  // namespace
