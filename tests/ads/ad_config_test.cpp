// AdConfig: choosing the provider, the checks once a second with the shipped file taking over on
// the tenth, the groups parsed once, the ready notice once, and the typed reads' fall-backs.

#include "ads/ad_config.h"

#include <climits>

#include "ads/default_config.h"
#include "ads_fixture.h"
#include "foundation/kx_log.h"
#include "foundation/msg_type.h"

namespace adstest {
namespace {

using KX::AdConfig;
using KX::RemoteMode;

// Counts the ready notices and keeps the engine time of the latest. The configuration is created
// but not initialised, so each test sets up its providers, shipped file and mode before calling
// Init.
class AdConfigTest : public AdsTest {
protected:
    AdConfigTest() {
        AdConfig::REMOTECONFIG_MODE = RemoteMode::Engine;
        // Listening starts before the configuration exists, so no notice can come too early to be
        // counted.
        Messenger::AddListener<>(KX::MessengerNames::MESSAGE_ADCONFIG_READY, [this] {
            ++readyNotices_;
            readyAt_ = head_.clock().Seconds();
        });
        config_ = AdConfig::Create();
    }
    // The mode is static and outlives the test, so one that asks for Firebase must not pass it on
    // to the next.
    ~AdConfigTest() override { AdConfig::REMOTECONFIG_MODE = RemoteMode::Engine; }

    // Runs frames of 0.1 s for that many seconds.
    void RunSeconds(double seconds) { head_.RunFor(seconds, 0.1f); }

    AdConfig* config_ = nullptr;
    int readyNotices_ = 0;
    // Negative until the first notice, so it can't be mistaken for a notice at time zero.
    double readyAt_ = -1.0;
};

// A header line, then key, type and value, where a group's value is a list of name=number pairs
// split by semicolons. From ad_provider come "is" and "own": ism=0 drops out, while 2 still lists
// a provider.
constexpr const char* kShipped =
    "key,type,value\n"
    "ad_provider,string,is=1;ism=0;own=2\n"
    "ad_opts,string,banner_on=1;full_on=1;rewardedvideo_on=0;retry_times=3;mediation2=1\n"
    "full_opts_extra,string,video_menu=5;times=4;cd=60;full_mode=1\n"
    "show_inti_after_theme,number,3\n";

TEST_F(AdConfigTest, TheChosenProviderIsCheckedEverySecondAndReadyIsAnnouncedOnce) {
    // The 3 makes this provider ready on its third check, which is why the notice is expected near
    // 3.0 s below.
    auto engineProvider = std::make_shared<FakeProvider>(RemoteMode::Engine, 3);
    engineProvider->values["ad_provider"] = "is=1;ism=0;own=2";
    engineProvider->values["ad_opts"] = "full_on=1;rect_on=2;mediation=1";
    auto firebase = std::make_shared<FakeProvider>(RemoteMode::Firebase);
    firebase->values["ad_provider"] = "ism=1";
    KXLogCapture log;
    config_->Init({std::make_shared<FakeProvider>(RemoteMode::Local), engineProvider, firebase});
    // A second Init changes nothing.
    config_->Init({firebase});
    // Firebase stood in both lists and still was not initialised: the first Init passed it over
    // for its mode, and the second did nothing.
    EXPECT_EQ(engineProvider->inits, 1);
    EXPECT_EQ(firebase->inits, 0);
    EXPECT_TRUE(log.Contains("Init...AdConfig, Mode: Engine"));

    // Two checks have run by 2.5 s, one short of the provider's third.
    RunSeconds(2.5);
    EXPECT_FALSE(config_->ready);
    EXPECT_EQ(readyNotices_, 0);
    // The provider already holds this key, but groups read as empty until the configuration is
    // ready.
    EXPECT_TRUE(config_->GetOpts("ad_provider").empty());
    // Runs well past the tenth check as well, so a repeated notice or a late change of provider
    // would show.
    RunSeconds(30);
    EXPECT_TRUE(config_->ready);
    EXPECT_EQ(readyNotices_, 1);
    // The notice can only fall on a frame, so the tolerance is one and a half frames of 0.1 s.
    EXPECT_NEAR(readyAt_, 3.0, 0.15);
    EXPECT_EQ(config_->remoteConfig, engineProvider);
    EXPECT_EQ(config_->providers, (std::vector<std::string>{"is", "own"}));
    EXPECT_TRUE(config_->showInterstitial);
    EXPECT_FALSE(config_->showRectangle);  // only 1 switches a format on
    EXPECT_TRUE(config_->IsMediationOpen());
    EXPECT_TRUE(log.Contains("OnInit ad provider = ism, state: 0"));
    EXPECT_TRUE(log.Contains("Init...AdConfig, remoteConfig config ready. moed:Engine"));

    // The groups were parsed once: later values reach GetOpts only.
    engineProvider->values["ad_opts"] = "full_on=0";
    RunSeconds(5);
    EXPECT_TRUE(config_->showInterstitial);
    EXPECT_EQ(AdConfig::GetOptAsInt(config_->GetOpts("ad_opts"), "full_on", -1), 0);
    EXPECT_EQ(readyNotices_, 1);
}

// The chosen provider never answers, so everything checked here has to come from the shipped file.
TEST_F(AdConfigTest, TheShippedFileTakesOverOnTheTenthCheck) {
    WriteDefault(kShipped);
    auto silent = std::make_shared<FakeProvider>(RemoteMode::Engine);
    silent->never = true;
    config_->Init({silent});
    // Nine checks fit into 9.5 s; the next second brings the tenth, on which the shipped file
    // steps in.
    RunSeconds(9.5);
    EXPECT_FALSE(config_->ready);
    RunSeconds(1.0);
    // Stops the test on failure, because remoteConfig is dereferenced below.
    ASSERT_TRUE(config_->ready);
    EXPECT_NEAR(readyAt_, 10.0, 0.15);
    EXPECT_EQ(config_->remoteConfig->GetMode(), RemoteMode::Local);
    EXPECT_EQ(config_->providers, (std::vector<std::string>{"is", "own"}));
    EXPECT_EQ(config_->retry_times, 3);
    // These come from full_opts_extra under other names: times=4 is show_interval, cd=60 is
    // show_cd and full_mode=1 is FULL_MODE_CD.
    EXPECT_EQ(config_->show_interval, 4);
    EXPECT_EQ(config_->show_cd, 60);
    EXPECT_EQ(config_->full_mode, AdConfig::FULL_MODE_CD);
    EXPECT_EQ(config_->video_menu, 5);
    // The shipped ad_opts has mediation2=1 and no mediation entry, whereas the first test used
    // mediation=1; either one opens mediation.
    EXPECT_TRUE(config_->IsMediationOpen());
    // The shipped file serves the groups only: its scalar line reads as the default.
    EXPECT_EQ(config_->DoubleValue("show_inti_after_theme", 7.0), 0.0);
    // One entry for each pair in the ad_opts line: banner_on, full_on, rewardedvideo_on,
    // retry_times and mediation2.
    EXPECT_EQ(config_->GetOpts("ad_opts").size(), 5u);
    RunSeconds(20);
    EXPECT_EQ(readyNotices_, 1);
}

TEST_F(AdConfigTest, WithoutTheShippedFileTheChosenProviderIsCheckedOnAndOn) {
    // Ready on the 25th check, long after the tenth, where a shipped file would have taken over
    // had one been written.
    auto late = std::make_shared<FakeProvider>(RemoteMode::Engine, 25);
    late->values["ad_provider"] = "own=1";
    KXLogCapture log;
    config_->Init({late});
    RunSeconds(20);
    EXPECT_FALSE(config_->ready);
    EXPECT_FALSE(log.Contains("Init...AdConfig, local config ready."));
    // Reaches 30 s in all, past the 25th check, so the late provider must have been picked up.
    RunSeconds(10);
    ASSERT_TRUE(config_->ready);
    EXPECT_EQ(config_->remoteConfig, late);
    EXPECT_EQ(config_->providers, std::vector<std::string>{"own"});
    EXPECT_EQ(readyNotices_, 1);
}

// Firebase asked for while it is unavailable (no Firebase candidate), or no list at all.
struct NoMatchCase {
    const char* name;
    RemoteMode mode;
    bool withCandidates;
};
class AdConfigNoMatchTest : public AdConfigTest,
                            public ::testing::WithParamInterface<NoMatchCase> {};

TEST_P(AdConfigNoMatchTest, UsesTheShippedFileAtOnce) {
    WriteDefault(kShipped);
    // Has to be set before Init, which picks the candidate whose mode matches it.
    AdConfig::REMOTECONFIG_MODE = GetParam().mode;
    AdConfig::Remotes remotes;
    // Neither candidate is a Firebase one. The local one would need 100 checks and the engine one
    // holds no values, so being ready after one frame with "is" and "own" listed proves that the
    // shipped file answers.
    if (GetParam().withCandidates)
        remotes = {std::make_shared<FakeProvider>(RemoteMode::Local, 100),
                   std::make_shared<FakeProvider>(RemoteMode::Engine)};
    KXLogCapture log;
    config_->Init(remotes);
    // A single frame is enough: with no candidate to wait for, the ten checks are skipped.
    head_.Run(1);
    EXPECT_TRUE(config_->ready);
    EXPECT_TRUE(log.Contains("Init...AdConfig, remoteConfig is empty, set local config."));
    EXPECT_EQ(config_->remoteConfig->GetMode(), RemoteMode::Local);
    EXPECT_EQ(config_->providers, (std::vector<std::string>{"is", "own"}));
}

// The case name becomes part of the test's name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Modes, AdConfigNoMatchTest,
                         ::testing::Values(NoMatchCase{"FirebaseMissing", RemoteMode::Firebase,
                                                       true},
                                           NoMatchCase{"NoCandidates", RemoteMode::Engine, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A provider that is ready but has no groups still makes the configuration ready. Most numbers
// then stay 0, but video_menu is 10 and forChildAge 18.
TEST_F(AdConfigTest, NoGroupsAtAllLeaveTheDefaults) {
    config_->Init({std::make_shared<FakeProvider>(RemoteMode::Engine)});
    head_.Run(1);
    ASSERT_TRUE(config_->ready);
    EXPECT_FALSE(config_->showBanner || config_->showInterstitial || config_->showRewardedVideo ||
                 config_->showRVInti || config_->showRectangle);
    EXPECT_EQ(config_->video_menu, 10);
    EXPECT_EQ(config_->show_interval, 0);
    EXPECT_EQ(config_->forChildAge, 18);
    EXPECT_EQ(config_->retry_times, 0);
    EXPECT_EQ(config_->retry_interval, 0);
    EXPECT_TRUE(config_->providers.empty());
    EXPECT_FALSE(config_->IsMediationOpen());
}

TEST_F(AdConfigTest, GroupValuesThatDoNotParseCountAsTheirDefaults) {
    auto provider = std::make_shared<FakeProvider>(RemoteMode::Engine);
    // Only "own" survives: x is no number and 99999999999 does not fit an int, so both count as 0,
    // while the space before the 1 is accepted.
    provider->values["ad_provider"] = "is=x;own= 1;ism=99999999999";
    provider->values["ad_break"] = "is=1;own=0";
    // "lots" gives the default 10 and 3.5 is no whole number, so the interval is 0. A negative cd
    // of -2 is kept, and 2147483648 is one above INT_MAX, so the delay is 0.
    provider->values["full_opts_extra"] = "video_menu=lots;times=3.5;cd=-2;delay=2147483648";
    provider->values["age_opts"] = "forchild=";
    // The address contains a second equals sign, so a pair must be split at the first one only.
    // The switch needs a number; the word true leaves it off.
    provider->values["app_opts"] = "redirect_url=market://details?id=a.b;switch_menu=true";
    config_->Init({provider});
    head_.Run(1);
    ASSERT_TRUE(config_->ready);
    EXPECT_EQ(config_->providers, std::vector<std::string>{"own"});
    EXPECT_EQ(config_->adBreaks, std::vector<std::string>{"is"});
    EXPECT_EQ(config_->video_menu, 10);
    EXPECT_EQ(config_->show_interval, 0);
    EXPECT_EQ(config_->show_cd, -2);
    EXPECT_EQ(config_->show_delay, 0);
    EXPECT_EQ(config_->forChildAge, 18);
    EXPECT_EQ(config_->redirect_url, "market://details?id=a.b");
    EXPECT_FALSE(config_->adSwitchMenu);
}

TEST_F(AdConfigTest, TypedReadsFallBackBeforeReadyAndWhenTheProviderFails) {
    auto provider = std::make_shared<FakeProvider>(RemoteMode::Engine, 2);
    provider->values = {{"show_inti_after_option", "3.9"},
                        {"huge", "1e300"},
                        {"negative", "-2.7"},
                        {"anto_bg_switch", "true"},
                        {"inti_after_round", "4"}};
    // Before Init nothing answers but the defaults.
    EXPECT_EQ(config_->IntVal("show_inti_after_option", 5), 5);
    EXPECT_EQ(config_->StringValue("inti_after_round", "d"), "d");
    config_->Init({provider});
    // Init has run but the provider is not ready before its second check, so the callers' defaults
    // still answer.
    EXPECT_EQ(config_->IntVal("show_inti_after_option", 5), 5);
    EXPECT_FALSE(config_->BoolValue("anto_bg_switch", false));
    RunSeconds(3);
    ASSERT_TRUE(config_->ready);

    // Whole numbers are read as doubles and cut towards zero, so 3.9 gives 3 and -2.7 gives -2,
    // not -3. A value beyond the int range, such as 1e300, is held at INT_MAX.
    EXPECT_EQ(config_->IntVal("show_inti_after_option", 5), 3);
    EXPECT_EQ(config_->IntVal("negative", 0), -2);
    EXPECT_EQ(config_->IntVal("huge", 0), INT_MAX);
    EXPECT_TRUE(config_->BoolValue("anto_bg_switch", false));
    EXPECT_EQ(config_->StringValue("inti_after_round", ""), "4");

    // From here each read of the provider throws. The typed reads must catch that, log a warning
    // with the exception's text and answer the caller's default, even though the configuration
    // stays ready.
    provider->throws = true;
    KXLogCapture log;
    EXPECT_EQ(config_->DoubleValue("huge", 1.5), 1.5);
    EXPECT_TRUE(config_->BoolValue("anto_bg_switch", true));
    EXPECT_EQ(config_->StringValue("inti_after_round", "x"), "x");
    EXPECT_TRUE(log.Contains(KXLog::Level::Warning, "get DoubleValue failed:service gone"));
    EXPECT_TRUE(log.Contains(KXLog::Level::Warning, "get BoolValue failed:service gone"));
    EXPECT_TRUE(log.Contains(KXLog::Level::Warning, "get StringValue failed:service gone"));
}

TEST_F(AdConfigTest, OptionGettersOnAnAbsentMapAnswerTheirDefaults) {
    const KX::OptionMap none;
    // In "1x" the number is followed by a letter. The whole value has to parse, so the getters
    // answer the default and not 1.
    const KX::OptionMap some = KX::ParserParams2Dict("n=12;d=2.5;s=text;bad=1x");
    EXPECT_EQ(AdConfig::GetOptAsInt(none, "n", 7), 7);
    EXPECT_EQ(AdConfig::GetOptAsInt(some, "n", 7), 12);
    EXPECT_EQ(AdConfig::GetOptAsInt(some, "bad", 7), 7);
    EXPECT_EQ(AdConfig::GetOptAsString(none, "s", "def"), "def");
    EXPECT_EQ(AdConfig::GetOptAsString(some, "s", "def"), "text");
    EXPECT_DOUBLE_EQ(AdConfig::GetOptAsDoublt(some, "d", 1), 2.5);
    EXPECT_DOUBLE_EQ(AdConfig::GetOptAsDoublt(some, "bad", 1), 1.0);
    EXPECT_DOUBLE_EQ(AdConfig::GetOptAsDoublt(none, "d", 1), 1.0);
}

// Uses DefaultConfig directly, without AdConfig: a file that can't be used leaves it not ready,
// and its values read as empty strings.
TEST_F(AdConfigTest, ShippedFileMissingOrOversizedLeavesTheLocalProviderNotReady) {
    KX::DefaultConfig missing;
    missing.Init();
    EXPECT_FALSE(missing.Ready());
    EXPECT_EQ(missing.GetValue("ad_opts"), "");

    // The two bytes of the header line push the file just past the size limit.
    WriteDefault("h\n" + std::string(KX::DefaultConfig::kMaxFileBytes, 'x'));
    KX::DefaultConfig huge;
    huge.Init();
    EXPECT_FALSE(huge.Ready());

    // The same key twice: the later line replaces the earlier one.
    WriteDefault("h\nk,s,first\nk,s,last\n");
    KX::DefaultConfig repeated;
    repeated.Init();
    EXPECT_TRUE(repeated.Ready());
    EXPECT_EQ(repeated.GetValue("k"), "last");
    EXPECT_EQ(repeated.GetMode(), RemoteMode::Local);
}

}  // namespace
}  // namespace adstest
