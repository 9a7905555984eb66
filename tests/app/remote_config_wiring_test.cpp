// The game scene as the app builds it takes its remotely tuned values from the ad configuration:
// the rating switch, the interstitial spacing of player data and the automatic-backdrop default
// of a new player; a damaged configuration document leaves the shipped values in force.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ads/ad_config.h"
#include "app/game_scene.h"
#include "common/temp_dir.h"
#include "engine/headless.h"
#include "engine/preferences.h"
#include "engine/resources.h"
#include "engine/web.h"
#include "foundation/messenger.h"
#include "foundation/prefs_key.h"
#include "player/player_manager.h"
#include "player/setting_manager.h"
#include "ui/ui_rate.h"

namespace {

namespace fs = std::filesystem;

struct WiringCase {
    const char* name;
    int playTime;          // games already played
    const char* document;  // the configuration document served; nullptr: the shipped one
    KX::RemoteMode mode;   // the provider in force
    int showAfterWin;      // of the rating switch
    int intiAfterRound;    // games before interstitials
    bool autoBgSwitch;     // the automatic backdrop's default
};

class RemoteConfigWiringTest : public ::testing::TestWithParam<WiringCase> {
protected:
    RemoteConfigWiringTest() { Reset(); }
    ~RemoteConfigWiringTest() override { Reset(); }
    static void Reset() {
        DataGameOpts::Reset();
        Messenger::eventTable.clear();
    }

    kxtest::TempDir data_{"kx-wiring-data"};
    kxtest::TempDir override_{"kx-wiring-assets"};
};

TEST_P(RemoteConfigWiringTest, TheTableTakesTheConfigurationsValues) {
    const WiringCase& c = GetParam();
    std::vector<fs::path> roots{fs::path(KX_BINARY_DIR) / "assets"};
    if (c.document) {
        // A services settings file of its own, pointing at the document the case serves.
        fs::create_directories(override_ / "services");
        std::ofstream(override_ / "services" / "remote_config.json")
            << R"({"url": "file://{assets}/services/document.json"})";
        std::ofstream(override_ / "services" / "document.json") << c.document;
        roots.insert(roots.begin(), override_.path());
    }
    engine::Resources resources(roots);
    engine::Preferences prefs(data_ / "prefs.sqlite");
    prefs.SetInt(PrefsKey::Player_PlayTime, c.playTime);
    engine::HeadlessEngine head;
    engine::WebClient web(&head.engine());
    head->resources = &resources;
    head->preferences = &prefs;
    head->web = &web;
    app::BuildGameScene(head.engine(), data_.path());

    // Past the loading cover and, for a damaged document, past the shipped file's turn.
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((!KX::AdConfig::Exists() || !KX::AdConfig::Instance()->ready) &&
           head.clock().Seconds() < 20.0 && std::chrono::steady_clock::now() < guard) {
        head.Run(1);
        if (web.Pending() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(KX::AdConfig::Exists());
    KX::AdConfig* config = KX::AdConfig::Instance();
    ASSERT_TRUE(config->ready);
    EXPECT_EQ(config->remoteConfig->GetMode(), c.mode);
    EXPECT_EQ(config->providers, (std::vector<std::string>{"is", "own"}));
    ASSERT_TRUE(RateManager::Exists());
    EXPECT_EQ(RateManager::Instance()->showAfterWin, c.showAfterWin);
    EXPECT_EQ(DataGameOpts::GetIntiAfterRound(), c.intiAfterRound);
    EXPECT_EQ(SettingManager::Instance()->autoBgSwitch, c.autoBgSwitch);
    EXPECT_TRUE(fs::exists(data_ / "remote_config_cache.json") ==
                (c.mode == KX::RemoteMode::Engine));
}

INSTANTIATE_TEST_SUITE_P(
    Documents, RemoteConfigWiringTest,
    ::testing::Values(
        // The shipped document: rate_switch 1_3, inti_after_round 2, anto_bg_switch true.
        WiringCase{"NewPlayer", 0, nullptr, KX::RemoteMode::Engine, 3, 2, true},
        WiringCase{"SecondGame", 1, nullptr, KX::RemoteMode::Engine, 3, 2, true},
        WiringCase{"Veteran", 5, nullptr, KX::RemoteMode::Engine, 3, 2, false},
        // Cut off: the shipped file takes over on its tenth check and serves no scalars.
        WiringCase{"CutOff", 0, R"({"ad_provider": "ism=1", "rate_switch": "1_9", "inti)",
                   KX::RemoteMode::Local, 2, 1, false},
        // Of the wrong kind: a list, not an object of values.
        WiringCase{"WrongKind", 0, R"(["rate_switch", "1_9"])", KX::RemoteMode::Local, 2, 1,
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
