// The ad layer as the app wires it over the table scene, with the shipped assets and a local ad
// network that fills at once: the power-up "+" offer shows a rewarded video in the game's own
// overlay and gives the power-up only for a video watched to its end; the columns make room for
// the banner strip while it shows; the rating request comes at the number of wins the configuration says.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "ads/ad_fixture.h"
#include "ads/ad_overlay.h"
#include "ads/rate_controller.h"
#include "app/ad_layer.h"
#include "common/temp_dir.h"
#include "engine/components.h"
#include "engine/headless_backend.h"
#include "foundation/event_manager.h"
#include "player/player_manager.h"
#include "scene_fixture.h"
#include "table/card.h"
#include "table/share_data.h"
#include "table/stack.h"
#include "ui/ui_game_complete.h"
#include "ui/ui_get_magic_wand.h"
#include "ui/ui_manager.h"
#include "ui/ui_menu.h"
#include "ui/ui_rate.h"
#include "ui/ui_watch_video_get_gift.h"

namespace {

namespace fs = std::filesystem;

const fs::path kAssets = fs::path(KX_BINARY_DIR) / "assets";

template <class T>
T* OpenView(const std::string& asset) {
    UIManager* ui = UIManager::Instance();
    auto it = ui->viewDict.find("Prefabs/" + asset);
    if (it == ui->viewDict.end() || !it->second->IsActive()) return nullptr;
    return dynamic_cast<T*>(it->second);
}

class AdWiring : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::is_directory(kAssets)) << kAssets << " (build the assets)";
        std::ofstream(networkFile_) << R"({"rewarded_seconds": 15, "interstitial_seconds": 5,
            "formats": {"banner": {"latency_ms": 0}, "interstitial": {"latency_ms": 0},
                        "rewarded_video": {"latency_ms": 0}, "app_open": {"latency_ms": 0}},
            "faults": {"seed": 3}})";
    }
    // A launch with the ad layer over a configuration of these values, settled.
    void Launch(std::map<std::string, std::string> values, int height = 1280) {
        SceneExtras extras;
        extras.before = [](TableSceneOptions& options) { options.ads = app::PrepareAdLayer(); };
        extras.after = [this, values](const TableScene& scene) {
            engine::Node* canvas = app::StartAdLayer(scene, dir_.path(), networkFile_);
            KX::AdConfig::Create()->Init({std::make_shared<adtest::MapConfig>(values)});
            KX::AdLogicManager::Instance()->Init(canvas, 0, {}, true, true);
        };
        run_.emplace(dir_.path() / "prefs.db", &deals_, 720, height, false, &resources_, extras);
        ASSERT_TRUE(run_->Settle(20));
        for (int i = 0; i < 4; ++i) {
            auto* guide = OpenView<UIView>("UITipGuide");
            if (!guide) break;
            guide->Hide();
            run_->Headless().RunFor(2.0);
        }
        run_->Headless().RunFor(1.0);
        overlay_ = run_->Headless()->Root()->GetComponentInChildren<KX::AdOverlay>(true);
        ASSERT_NE(overlay_, nullptr);
    }
    void Tap(engine::Button* button) {
        ASSERT_NE(button, nullptr);
        run_->Tap(button->node()->WorldRect().center());
        run_->Headless().RunFor(1.0);
    }
    // Frames with the network's threads answering in between.
    void Play(double seconds) {
        for (double t = 0; t < seconds; t += 0.25) {
            run_->Headless().Run(1, 0.25f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        run_->Headless().Run(3);
    }

    kxtest::TempDir dir_{"kx-e2e-ads"};
    fs::path networkFile_ = dir_.path() / "ad_network_settings.json";
    engine::Resources resources_{{kAssets}};
    FixedDeals deals_{SeededOrder(5)};
    std::optional<SceneRun> run_;
    KX::AdOverlay* overlay_ = nullptr;
};

const std::map<std::string, std::string> kConfig{
    {"ad_provider", "is=1"},   {"ad_opts", "banner_on=1;full_on=1;rewardedvideo_on=1"},
    {"banner_opts", "is_b=1"}, {"full_opts", "is_f=1"},
    {"video_opts", "is_v=1"},  {"rate_switch", "1_1"}};

TEST_F(AdWiring, ThePlusOfferGivesThePowerUpOnlyForAVideoWatchedToItsEnd) {
    Launch(kConfig);
    PlayerManager* player = PlayerManager::Instance();
    UIMenu* menu = UIManager::Instance()->GetUIView<UIMenu>();
    ASSERT_NE(menu, nullptr);
    struct Case {
        double watchSeconds;
        int wandsAfter;
    };
    for (const Case c : {Case{4, 0}, Case{16, 1}, Case{2, 0}, Case{15.5, 1}}) {
        SCOPED_TRACE(c.watchSeconds);
        // With no wand left, the + button offers a video.
        player->SetMagicWandCount(-player->MagicWandCount);
        run_->Frames(2);
        for (int i = 0; i < 50 && !KX::AdSdk::Instance()->IsVideoReady(); ++i) Play(0.25);
        Tap(menu->magicButton);
        auto* offer = OpenView<UIWatchVideoGetGift>(UIWatchVideoGetGift::kGiftAsset);
        ASSERT_NE(offer, nullptr);
        Tap(offer->okButton);
        ASSERT_TRUE(overlay_->IsShowing()) << "the video runs in the game's overlay";
        Play(c.watchSeconds - 1.0);
        ASSERT_TRUE(overlay_->PressClose());
        // The network answers from its own thread: give it real time to deliver a reward (up
        // to 5 s on a loaded machine), and half a second to show that none comes.
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(c.wandsAfter > 0 ? 5000 : 500);
        do {
            Play(0.25);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } while (std::chrono::steady_clock::now() < deadline &&
                 (c.wandsAfter == 0 || player->MagicWandCount != c.wandsAfter));
        EXPECT_EQ(player->MagicWandCount, c.wandsAfter);
        if (auto* gift = OpenView<UIGetMagicWand>(UIGetMagicWand::kMagicWandAsset))
            Tap(gift->okButton);
        if (auto* still = OpenView<UIWatchVideoGetGift>(UIWatchVideoGetGift::kGiftAsset))
            Tap(still->cancelButton);
    }
}

TEST_F(AdWiring, TheColumnsMakeRoomForTheBannerStripWhileItShows) {
    Launch(kConfig);
    for (int i = 0; i < 40 && !overlay_->IsBannerVisible(); ++i) Play(0.25);
    ASSERT_TRUE(overlay_->IsBannerVisible());
    const int strip = static_cast<int>(KX::AdOverlay::kBannerHeight);
    EXPECT_EQ(run_->Board().bottomInset, strip);
    {
        // The table with its banner, for people to look at.
        const fs::path frames = fs::path(KX_BINARY_DIR) / "ad_frames";
        fs::create_directories(frames);
        engine::OffscreenRenderer offscreen;
        offscreen.Render(run_->Headless().engine());
        EXPECT_TRUE(offscreen.SaveFramePng((frames / "table_with_banner_portrait.png").string()));
    }
    std::vector<float> withBanner;
    for (int s = 0; s < 7; ++s) withBanner.push_back(run_->Board().stacks[s]->spacingMax);
    // The strip goes (as on a turn to landscape): the columns may reach down again.
    overlay_->SetBannerVisible(false, false);
    EXPECT_EQ(run_->Board().bottomInset, 0);
    for (int s = 0; s < 7; ++s)
        EXPECT_FLOAT_EQ(run_->Board().stacks[s]->spacingMax, withBanner[s] + strip) << s;
}

// Every card onto its foundation, then the move notice: the game is won by rule.
void WinTheGame(SceneRun& run) {
    for (int rank = 0; rank < 13; ++rank)
        for (int suit = 0; suit < 4; ++suit) {
            Card* c = run.Board().cards[suit * 13 + rank];
            c->RemoveFromCurrentStack();
            run.Board().stacks[7 + suit]->AddCard(c);
            c->Flip(true, false);
        }
    EventManager::Create()->PostMessage(MsgType::Game_Card_Move);
    run.Settle();
    run.Headless().RunFor(4.0);
}

TEST_F(AdWiring, TheRatingRequestComesAtTheWinsTheConfigurationSays) {
    Launch(kConfig);
    ASSERT_FALSE(KX::RateController::Instance()->rated());
    WinTheGame(*run_);
    auto* complete = UIManager::Instance()->GetUIView<UIGameComplete>();
    ASSERT_NE(complete, nullptr);
    Tap(complete->newGameButton);
    auto* rate = OpenView<UIRate>(UIRate::kAssetName);
    ASSERT_NE(rate, nullptr) << "the configuration asks after one win";
    Tap(rate->closeButton);
    EXPECT_TRUE(KX::RateController::Instance()->rated());
    // Stored in the record's own form.
    EXPECT_TRUE(RateCtrlSaveDate::Load().isRated);
}

}  // namespace
