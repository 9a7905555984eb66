// The win screen as the app builds it over the shipped assets: the shipped configuration
// recommends campaigns of the generated self-promotion host, so the screen shows a gift icon in
// the lower left corner of its panel in the portrait layout, clear of its New game button.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "ads/ad_sdk.h"
#include "ads/self_ad.h"
#include "ads/ui_gift_icon.h"
#include "app/game_scene.h"
#include "common/temp_dir.h"
#include "engine/headless.h"
#include "engine/preferences.h"
#include "engine/resources.h"
#include "engine/web.h"
#include "foundation/messenger.h"
#include "player/data_game_score.h"
#include "player/player_manager.h"
#include "ui/ui_game_complete.h"
#include "ui/ui_manager.h"

namespace {

namespace fs = std::filesystem;

class WinGiftIconTest : public ::testing::Test {
protected:
    WinGiftIconTest() { Reset(); }
    ~WinGiftIconTest() override { Reset(); }
    static void Reset() {
        DataGameOpts::Reset();
        Messenger::eventTable.clear();
    }
    // Steps frames until `done` (downloads and decodes run on their own threads), at most a
    // generous guard of wall time and 30 s of the scene's clock.
    bool RunUntil(const std::function<bool()>& done) {
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > guard || head_.clock().Seconds() > 30.0)
                return false;
            head_.Run(1);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }

    kxtest::TempDir data_{"kx-e2e-win-gift"};
    engine::Resources resources_{{fs::path(KX_BINARY_DIR) / "assets"}};
    engine::Preferences prefs_{data_ / "prefs.sqlite"};
    engine::HeadlessEngine head_;
    engine::WebClient web_{&head_.engine()};
};

TEST_F(WinGiftIconTest, TheWinScreenShowsARecommendedCampaignsGiftIconBesideItsButton) {
    head_->resources = &resources_;
    head_->preferences = &prefs_;
    head_->web = &web_;
    TableScene scene = app::BuildGameScene(head_.engine(), data_.path(), true);
    ASSERT_TRUE(RunUntil([] {
        if (!KX::AdSdk::Exists() || !KX::SelfAd::Exists()) return false;
        for (const std::string& id : KX::AdSdk::Instance()->recommendAds) {
            KX::SelfAdCampaignPtr campaign;
            if (KX::SelfAd::Instance()->TryGetAdCampaign(id, true, &campaign)) return true;
        }
        return false;
    })) << "no recommended campaign of the shipped configuration arrived";
    RunUntil([&] { return !scene.manager->IsAutoPlay(); });
    for (int i = 0; i < 10 && scene.ui->CloseTop(); ++i) head_.Run(30);

    UDGameScore result;
    result.score = 900;
    result.steps = 100;
    result.time = "03:00";
    result.difficulty = 1;
    ASSERT_NE(scene.ui->Show("UIGameComplete", result), nullptr);
    head_.Run(30);
    auto* view = scene.ui->GetUIView<UIGameComplete>();
    ASSERT_NE(view, nullptr);
    auto* icon = view->uiPanel->GetComponentInChildren<KX::UIGiftIcon>(true);
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->IsIconShown());
    ASSERT_NE(icon->currentCampaign, nullptr);
    // Inside the panel, clear of the New game button.
    const engine::Rect panel = view->uiPanel->WorldRect();
    const engine::Rect r = icon->node()->WorldRect();
    EXPECT_GE(r.xMin(), panel.xMin());
    EXPECT_GE(r.yMin(), panel.yMin());
    const engine::Rect button = view->newGameButton->node()->WorldRect();
    EXPECT_LE(r.xMax(), button.xMin()) << "the icon lies over the New game button";
}

}  // namespace
