// The ad layer as the app builds it over the shipped assets: the shipped configuration
// recommends campaigns of the generated self-promotion host, so the options dialog shows a gift
// icon in the portrait layout and none in landscape; and a scene built without the ad layer has
// no ad library at all.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "ads/ad_overlay.h"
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
#include "player/player_manager.h"
#include "ui/ui_manager.h"
#include "ui/ui_option.h"

namespace {

namespace fs = std::filesystem;

class AdLayerTest : public ::testing::Test {
protected:
    AdLayerTest() { Reset(); }
    ~AdLayerTest() override { Reset(); }
    static void Reset() {
        DataGameOpts::Reset();
        Messenger::eventTable.clear();
    }

    // Builds the app's scene on the shipped assets.
    TableScene Build(bool withAds) {
        head_->resources = &resources_;
        head_->preferences = &prefs_;
        head_->web = &web_;
        return app::BuildGameScene(head_.engine(), data_.path(), withAds);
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
    static KX::UIGiftIcon* GiftIconOf(UIManager* ui) {
        UIOption* option = ui->GetUIView<UIOption>();
        return option ? option->node()->GetComponentInChildren<KX::UIGiftIcon>(true) : nullptr;
    }

    kxtest::TempDir data_{"kx-ad-layer-data"};
    engine::Resources resources_{{fs::path(KX_BINARY_DIR) / "assets"}};
    engine::Preferences prefs_{data_ / "prefs.sqlite"};
    engine::HeadlessEngine head_;
    engine::WebClient web_{&head_.engine()};
};

TEST_F(AdLayerTest, TheOptionsDialogShowsARecommendedCampaignsGiftIconInPortraitOnly) {
    TableScene scene = Build(true);
    ASSERT_TRUE(RunUntil([] {
        if (!KX::AdSdk::Exists() || !KX::SelfAd::Exists()) return false;
        KX::AdSdk* sdk = KX::AdSdk::Instance();
        KX::SelfAd* store = KX::SelfAd::Instance();
        // The shipped configuration recommends campaigns of the generated host.
        if (sdk->recommendAds.empty()) return false;
        for (const std::string& id : sdk->recommendAds) {
            KX::SelfAdCampaignPtr campaign;
            if (store->TryGetAdCampaign(id, true, &campaign)) return true;
        }
        return false;
    })) << "no recommended campaign of the shipped configuration arrived";
    RunUntil([&] { return !scene.manager->IsAutoPlay(); });
    for (int i = 0; i < 10 && scene.ui->CloseTop(); ++i) head_.Run(30);

    ASSERT_NE(scene.ui->Show("UIOption"), nullptr);
    head_.Run(30);
    KX::UIGiftIcon* icon = GiftIconOf(scene.ui);
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->IsIconShown());
    ASSERT_NE(icon->currentCampaign, nullptr);
    EXPECT_FALSE(icon->iconPath.empty());

    // Opened in landscape, it does not show: self-promotion is for the portrait layout.
    for (int i = 0; i < 10 && scene.ui->CloseTop(); ++i) head_.Run(30);
    head_->GetScreen().SetSize(1280, 720);
    head_.RunFor(3.5);
    ASSERT_NE(scene.ui->Show("UIOption"), nullptr);
    head_.Run(30);
    EXPECT_FALSE(GiftIconOf(scene.ui)->IsIconShown());
}

TEST_F(AdLayerTest, WithoutTheAdLayerTheSceneHasNoAdLibrary) {
    TableScene scene = Build(false);
    head_.RunFor(3.0);
    EXPECT_FALSE(KX::AdSdk::Exists());
    EXPECT_EQ(head_->Root()->GetComponentInChildren<KX::AdOverlay>(true), nullptr);
    // The options dialog still opens and has no gift icon.
    ASSERT_NE(scene.ui->Show("UIOption"), nullptr);
    head_.Run(30);
    EXPECT_EQ(GiftIconOf(scene.ui), nullptr);
}

}  // namespace
