// The house-ad overlay the local network presents through: a rewarded video earns only when its
// countdown completes, an interstitial offers its close button only then, and offscreen frames
// of the overlays and the banner strip in a portrait and a landscape window (written to
// <build>/ad_frames/ for people to look at).

#include <filesystem>

#include "ad_fixture.h"
#include "ads/ad_overlay.h"
#include "engine/headless_backend.h"
#include "ui/ui_fixture.h"

namespace adtest {
namespace {

using KX::AdBase;

class AdOverlayTest : public AdTest {
protected:
    // AdSdk over one AdIronSrc on an instant network presented by the overlay.
    void StartWithOverlay() {
        services::LocalAdNetwork& network = MakeNetwork(InstantNetwork());
        overlay_ = KX::AdOverlay::Create(&network, {720, 1280});
        Configure({{"ad_provider", "is=1"},
                   {"ad_opts", "banner_on=1;full_on=1;rewardedvideo_on=1"},
                   {"full_opts", "is_f=1"},
                   {"video_opts", "is_v=1"},
                   {"banner_opts", "is_b=1"}});
        StartSdk([&network](const std::string& name) -> std::shared_ptr<AdBase> {
            return name == "is" ? std::make_shared<KX::AdIronSrc>(network) : nullptr;
        });
        ASSERT_TRUE(RunUntil([&] { return sdk_->IsVideoReady() && sdk_->IsInterstitialReady(); },
                             &network));
    }
    // Runs frames of game time with the network answering.
    void Play(double seconds) {
        for (double t = 0; t < seconds; t += 0.1) {
            network_->Flush();
            head_->Run(1, 0.1f);
        }
        network_->Flush();
        head_->Run(2);
    }
    KX::AdOverlay* overlay_ = nullptr;
};

TEST_F(AdOverlayTest, ARewardedVideoEarnsOnlyWhenItsCountdownCompletes) {
    struct Case {
        double watchSeconds;
        bool earned;
    };
    const Case cases[] = {{0.5, false}, {14.0, false}, {15.2, true}, {40.0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.watchSeconds);
        Fresh();
        StartWithOverlay();
        std::vector<bool> answers;
        sdk_->ShowRewardedVideo([&](bool earned) { answers.push_back(earned); });
        ASSERT_TRUE(overlay_->IsShowing());
        Play(c.watchSeconds);
        EXPECT_TRUE(answers.empty()) << "nothing is answered while the video runs";
        // A rewarded video can be left at any time.
        ASSERT_TRUE(overlay_->PressClose());
        EXPECT_FALSE(overlay_->IsShowing());
        Play(0.5);
        EXPECT_EQ(answers, std::vector<bool>{c.earned});
    }
}

TEST_F(AdOverlayTest, AnInterstitialClosesOnlyAfterItsCountdown) {
    StartWithOverlay();
    int closed = 0;
    ASSERT_TRUE(sdk_->ShowInterstitial({}, [&] { ++closed; }));
    ASSERT_TRUE(overlay_->IsShowing());
    Play(2);
    EXPECT_FALSE(overlay_->PressClose());
    EXPECT_NEAR(overlay_->RemainingSeconds(), 3.0, 0.3);
    Play(3.2);
    EXPECT_TRUE(overlay_->PressClose());
    Play(0.5);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(sdk_->canShowResumeAd);
    // The next one is loaded again by itself.
    EXPECT_TRUE(RunUntil([&] { return sdk_->IsInterstitialReady(); }, network_.get()));
}

TEST_F(AdOverlayTest, TheOverlayTakesEveryPressOffTheTable) {
    StartWithOverlay();
    int tableTaps = 0;
    engine::Canvas* table = head_->engine().CreateCanvas("Table", {720, 1280}, 0.5f, 0);
    engine::Node* felt = table->node()->AddChild("Felt");
    ui::Stretch(felt);
    felt->AddComponent<engine::Image>();
    felt->AddComponent<engine::Button>()->onClick.AddListener([&] { ++tableTaps; });
    head_->Tap({360, 200});
    head_->Run(2);
    EXPECT_EQ(tableTaps, 1);
    sdk_->ShowRewardedVideo([](bool) {});
    head_->Tap({360, 200});
    head_->Run(2);
    EXPECT_EQ(tableTaps, 1);
}

TEST(AdOverlayFrames, OverlaysAndBannerInBothOrientations) {
    struct Shape {
        const char* name;
        int width, height;
    };
    const auto dir = std::filesystem::path(KX_BINARY_DIR) / "ad_frames";
    std::filesystem::create_directories(dir);
    {
        uitest::FrameStage stage;
        for (const char* sprite : {KX::AdOverlay::kCardSprite, KX::AdOverlay::kBannerSprite})
            EXPECT_NE(ui::LoadUISprite(sprite), nullptr) << sprite << " is not in the atlas";
    }
    for (const Shape shape : {Shape{"portrait", 720, 1280}, Shape{"landscape", 1280, 720}}) {
        for (const auto format : {services::AdFormat::Interstitial,
                                  services::AdFormat::RewardedVideo, services::AdFormat::Banner}) {
            const std::string file =
                std::string(services::AdFormatName(format)) + "_" + shape.name + ".png";
            SCOPED_TRACE(file);
            uitest::FrameStage stage(shape.width, shape.height);
            KX::AdOverlay* overlay = KX::AdOverlay::Create(
                nullptr, {static_cast<float>(shape.width), static_cast<float>(shape.height)});
            bool ended = false;
            if (format == services::AdFormat::Banner) {
                overlay->SetBannerVisible(true, false);
            } else {
                services::AdPresentation ad;
                ad.format = format;
                ad.seconds = format == services::AdFormat::RewardedVideo ? 15 : 5;
                overlay->Present(ad, [&](services::AdPresentationResult) { ended = true; });
            }
            stage.head.RunFor(2.0);
            engine::OffscreenRenderer offscreen;
            offscreen.Render(stage.head.engine());
            ASSERT_TRUE(offscreen.SaveFramePng((dir / file).string()));
            auto at = [&](float x, float y) {
                return offscreen.PixelAt(static_cast<int>(x),
                                         offscreen.height() - 1 - static_cast<int>(y));
            };
            if (format == services::AdFormat::Banner) {
                // The strip is the window's width at the bottom; the table shows above it.
                const engine::Rect r = overlay->Banner()->WorldRect();
                EXPECT_NEAR(r.x, 0, 1);
                EXPECT_NEAR(r.w, shape.width, 1);
                EXPECT_NEAR(r.y, 0, 1);
                EXPECT_GT(r.h, 40);
                const engine::Color above = at(5, r.h + 20);
                EXPECT_GT(above.g, above.r + 0.1f) << "the felt is hidden above the strip";
                continue;
            }
            EXPECT_FALSE(ended);
            engine::Node* card = overlay->FullScreen()->Find("HouseCard");
            const engine::Rect r = card->WorldRect();
            // The card stands whole and centred in the window, the felt darkened around it.
            EXPECT_GE(r.x, 0);
            EXPECT_GE(r.y, 0);
            EXPECT_LE(r.x + r.w, shape.width);
            EXPECT_LE(r.y + r.h, shape.height);
            EXPECT_NEAR(r.center().x, shape.width * 0.5f, 1);
            const engine::Color shade = at(4, 4);
            EXPECT_LT(shade.r + shade.g + shade.b, 0.5f);
            const engine::Color inside = at(r.center().x, r.y + r.h * 0.93f);
            EXPECT_GT(inside.r + inside.g + inside.b, 0.6f) << "the card's button is drawn";
            // The close button: offered at once on a rewarded video, after the countdown else.
            const bool closeShown = overlay->FullScreen()->Find("CloseButton")->activeInHierarchy();
            EXPECT_EQ(closeShown, format == services::AdFormat::RewardedVideo);
        }
    }
}

}  // namespace
}  // namespace adtest
