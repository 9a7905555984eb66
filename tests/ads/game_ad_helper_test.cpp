// The interstitial gate of the game (no interstitial before the configured rounds), and the ad
// library's settings file and packaged test devices.

#include "ads/game_ad_helper.h"

#include "ads/ad_config.h"
#include "ads/kx_sdk_settings.h"
#include "ads_fixture.h"
#include "engine/preferences.h"
#include "foundation/kx_log.h"
#include "player/player_manager.h"

namespace adstest {
namespace {

using KX::GameAdHelper;
using KX::KXSdkSettings;
using KX::RemoteMode;

// Records what the gate asked of the ad library and answers as told.
class RecordingInterstitials : public KX::IPacedInterstitials {
public:
    // Stores the continuation instead of running it, and only if the answer is true. The test can
    // then play the moment of closing by calling pending. The check of afterClose keeps an empty
    // function from being stored.
    bool ShowSmartInterstitial(int times, std::function<void()> afterClose) override {
        asked.push_back(times);
        if (answer && afterClose) pending = std::move(afterClose);
        return answer;
    }
    std::vector<int> asked;
    bool answer = true;
    std::function<void()> pending;
};

class RoundsBeforeInterstitial : public IRemoteValues {
public:
    bool IsReady() const override { return true; }
    // Returns value even when it is empty, so the "" rows hand the gate an empty text and not its
    // own fallback. Other keys get the fallback.
    std::string GetString(std::string_view key, std::string_view fallback) const override {
        return key == "inti_after_round" ? value : std::string(fallback);
    }
    std::string value;
};

class GameAdHelperTest : public AdsTest {
protected:
    // DataGameOpts is static state that outlives a test, so it is reset here and again in the
    // destructor. The preferences are attached to the engine before the player manager is created.
    GameAdHelperTest() {
        DataGameOpts::Reset();
        head_->preferences = &prefs_;
        player_ = PlayerManager::Create(&remote_);
    }
    ~GameAdHelperTest() override { DataGameOpts::Reset(); }

    engine::Preferences prefs_;
    RoundsBeforeInterstitial remote_;
    PlayerManager* player_ = nullptr;
};

TEST_F(GameAdHelperTest, NoInterstitialBeforeTheConfiguredRounds) {
    struct Case {
        const char* rounds;  // "inti_after_round"
        int played;
        bool asks;
    };
    // The gate opens once played reaches the limit: with "3", 2 is refused and 3 passes. An empty
    // text acts as a limit of 1. "99999999999" does not fit an int and is not used as a limit, or
    // 5 rounds would be refused. "-4" lets even 0 rounds pass.
    const Case cases[] = {
        {"", 0, false}, {"", 1, true},  {"0", 1, true},           {"3", 2, false}, {"3", 3, true},
        {"3", 7, true}, {"x", 1, true}, {"99999999999", 5, true}, {"-4", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("rounds \"") + c.rounds + "\", played " +
                     std::to_string(c.played));
        // Keeps whatever the options hold from one row out of the next.
        DataGameOpts::Reset();
        remote_.value = c.rounds;
        // PlayTime is a count of rounds here, and the same number reaches the ad library as its
        // times argument.
        player_->PlayTime = c.played;
        RecordingInterstitials ads;
        bool closed = false;
        const bool shown =
            GameAdHelper::ShowSmartInterstitialWithCloseCb([&] { closed = true; }, &ads);
        EXPECT_EQ(shown, c.asks);
        EXPECT_EQ(ads.asked, c.asks ? std::vector<int>{c.played} : std::vector<int>{});
        // A refused gate leaves the continuation to the caller; a shown ad runs it on close.
        EXPECT_FALSE(closed);
        if (ads.pending) ads.pending();
        EXPECT_EQ(closed, c.asks);

        // The variant without a callback has to pass through the same gate.
        RecordingInterstitials plain;
        GameAdHelper::ShowSmartInterstitial(&plain);
        EXPECT_EQ(plain.asked.size(), c.asks ? 1u : 0u);
    }
}

// With 4 rounds played and a limit of 2 the gate is open, so this false comes from the library.
// The caller gets the same false from a closed gate.
TEST_F(GameAdHelperTest, TheLibrarysAnswerIsPassedOn) {
    remote_.value = "2";
    player_->PlayTime = 4;
    RecordingInterstitials ads;
    ads.answer = false;
    EXPECT_FALSE(GameAdHelper::ShowSmartInterstitialWithCloseCb([] {}, &ads));
    EXPECT_EQ(ads.asked, std::vector<int>{4});
}

// A field of the wrong type leaves the default in place and does not spoil the others: "yes" is
// not a boolean and 42 is not a string. Unknown fields are ignored.
TEST(KXSdkSettingsTest, FieldsOfTheWrongKindKeepTheirValues) {
    const auto parsed = KXSdkSettings::Parse(
        R"({"isDebugLogEnable": false, "isInfoLogEnable": "yes", "remoteConfigMode": "Firebase",
            "isForceAdLocalConfig": true, "adTestDevice": 42, "unknown": [1]})");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_FALSE(parsed->isDebugLogEnable);
    EXPECT_TRUE(parsed->isInfoLogEnable);
    EXPECT_EQ(parsed->remoteConfigMode, RemoteMode::Firebase);
    EXPECT_TRUE(parsed->isForceAdLocalConfig);
    EXPECT_EQ(parsed->adTestDevice, "");

    struct Case {
        const char* text;
        std::optional<RemoteMode> mode;  // nullopt: the file is not used
    };
    // The mode may be a number or an exact name, so "firebase" in lower case is not recognised. A
    // number outside the known modes, even 1e300, leaves Engine. A text that is not a complete
    // JSON object gives no settings at all.
    const Case cases[] = {
        {R"({"remoteConfigMode": 1})", RemoteMode::Local},
        {R"({"remoteConfigMode": 7})", RemoteMode::Engine},
        {R"({"remoteConfigMode": "firebase"})", RemoteMode::Engine},
        {R"({"remoteConfigMode": 1e300})", RemoteMode::Engine},
        {R"({})", RemoteMode::Engine},
        {R"([1, 2])", std::nullopt},
        {R"({"remoteConfigMode": )", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto settings = KXSdkSettings::Parse(c.text);
        // This has to stop the test on a mismatch, because c.mode is dereferenced below whenever
        // settings were parsed.
        ASSERT_EQ(settings.has_value(), c.mode.has_value());
        if (settings) {
            EXPECT_EQ(settings->remoteConfigMode, *c.mode);
        }
    }
    // The JSON is well formed, and the filler alone is kMaxBytes long, so the size is the only
    // reason to refuse it.
    EXPECT_FALSE(KXSdkSettings::Parse("{\"adTestDevice\":\"" +
                                      std::string(KXSdkSettings::kMaxBytes, 'x') + "\"}"));
}

TEST_F(AdsTest, SettingsApplyTheModeAndTheLogMaskAndTheDevicesAreRead) {
    std::filesystem::create_directories(assets_ / "KXSdk");
    std::ofstream(assets_ / "KXSdk" / "Settings.json")
        << R"({"remoteConfigMode": "Local", "isDebugLogEnable": false, "isInfoLogEnable": false})";
    // Covers the forms a line may take: spaces and a carriage return are trimmed, the blank line
    // and the one of 200 characters are skipped, and the last line needs no newline.
    std::ofstream(assets_ / "test_devices.txt")
        << "  device-a \r\n\n" + std::string(200, 'z') + "\ndevice-b";
    // Apply changes the static log mask and the static mode. Both are put back below, or later
    // tests would run with them.
    const int mask = KXLog::EnableMask();
    const auto settings = KXSdkSettings::Load();
    ASSERT_TRUE(settings.has_value());
    settings->Apply();
    EXPECT_EQ(KX::AdConfig::REMOTECONFIG_MODE, RemoteMode::Local);
    // With both flags off, warnings and errors still get through.
    EXPECT_EQ(KXLog::EnableMask(), KXLog::Enable_Warning | KXLog::Enable_Error);
    KXLog::SetEnableMask(mask);
    KX::AdConfig::REMOTECONFIG_MODE = RemoteMode::Engine;
    EXPECT_EQ(KXSdkSettings::LoadTestDevices(), (std::vector<std::string>{"device-a", "device-b"}));

    std::filesystem::remove(assets_ / "test_devices.txt");
    EXPECT_TRUE(KXSdkSettings::LoadTestDevices().empty());
}

}  // namespace
}  // namespace adstest
