// AdIronSrc over the local ad network: rewarded videos under every delivery fault, retried
// loads, the stored user id, banner sizes and the impression broadcasts.

#include <fstream>
#include <sstream>

#include "ad_fixture.h"
#include "common/temp_dir.h"

namespace adtest {
namespace {

using KX::AdBase;
using Event = KX::AdBase::AdEvent;

// Ends each show at once as told.
struct ScriptedPresenter : services::AdPresenter {
    bool ranToEnd = false;
    int shows = 0;
    // done runs before Present returns, so a show has no length: the result is handed over while
    // the call that started the show is still on the stack.
    void Present(const services::AdPresentation&,
                 std::function<void(services::AdPresentationResult)> done) override {
        ++shows;
        done({true, ranToEnd, false});
    }
    void SetBannerVisible(bool, bool) override {}
};

// adOpts is added behind a trailing semicolon, so "retry_times=2;retry_interval=5" simply
// continues the ad_opts list.
std::map<std::string, std::string> IronSrcConfig(std::string adOpts = "") {
    return {{"ad_provider", "is=1"},
            {"ad_opts", "banner_on=1;full_on=1;rewardedvideo_on=1;" + adOpts},
            {"full_opts", "is_f=1"},
            {"video_opts", "is_v=1"},
            {"banner_opts", "is_b=1"},
            {"is_ids", "app_key=test-key;is_b=DefaultBanner;is_f=DefaultInterstitial"}};
}

class AdIronSrcTest : public AdTest {
protected:
    // The factory answers by name and gives nullptr for the rest; IronSrcConfig enables only "is".
    // The network is captured by reference, so it has to exist whenever the factory is called.
    KX::AdSdk* StartOver(services::LocalAdNetwork& network) {
        return StartSdk([&network](const std::string& name) -> std::shared_ptr<AdBase> {
            if (name == "is") return std::make_shared<KX::AdIronSrc>(network);
            if (name == "ism") return std::make_shared<KX::AdIronSrcM>(network);
            return nullptr;
        });
    }
};

// Five delivery profiles times two ways of leaving make ten runs of three shows each.
TEST_F(AdIronSrcTest, ARewardIsGivenOnceWhenEarnedAndNeverOtherwiseWhateverTheDelivery) {
    struct Faults {
        const char* name;
        bool outOfOrder, duplicate;
        int threads;
    };
    const Faults faults[] = {
        {"in order", false, false, 1},
        {"shuffled", true, false, 1},
        {"duplicated", false, true, 1},
        {"from four threads", false, false, 4},
        {"shuffled, duplicated, four threads", true, true, 4},
    };
    for (const Faults& f : faults) {
        for (bool ranToEnd : {false, true}) {
            SCOPED_TRACE(std::string(f.name) +
                         (ranToEnd ? ", watched to the end" : ", left early"));
            // The listener and the presenter set below refer to locals of this pass, so each pass
            // begins again from Fresh with its own network and AdSdk.
            Fresh();
            auto settings = InstantNetwork();
            settings.faults.outOfOrder = f.outOfOrder;
            settings.faults.duplicateEvents = f.duplicate;
            settings.faults.eventThreads = f.threads;
            services::LocalAdNetwork& network = MakeNetwork(settings);
            ScriptedPresenter presenter;
            presenter.ranToEnd = ranToEnd;
            network.SetPresenter(&presenter);
            Configure(IronSrcConfig());
            StartOver(network);
            int completes = 0;
            Messenger::AddListener<>(KX::MessengerNames::MESSAGE_REWARDED_VIDEO_COMPLETE,
                                     [&] { ++completes; });
            ASSERT_TRUE(RunUntil([&] { return sdk_->IsVideoReady(); }, &network));
            // Three videos in a row: each answers once.
            for (int round = 0; round < 3; ++round) {
                SCOPED_TRACE(round);
                std::vector<bool> answers;
                // Each show needs a loaded video, so every round waits for one instead of relying
                // on the check before the loop.
                ASSERT_TRUE(RunUntil([&] { return sdk_->IsVideoReady(); }, &network));
                sdk_->ShowRewardedVideo([&](bool earned) { answers.push_back(earned); });
                if (ranToEnd) {
                    ASSERT_TRUE(RunUntil([&] { return !answers.empty(); }, &network));
                } else {
                    // Left early: nothing is earned; the close answers false, once.
                    ASSERT_TRUE(RunUntil([&] { return !answers.empty(); }, &network));
                }
                // Whatever else is still on its way changes nothing.
                for (int i = 0; i < 5; ++i) {
                    // Flush comes before the frame so that what the network delivers is already
                    // queued when the frame hands events on. Five rounds give duplicates and late
                    // events time to turn up.
                    network.Flush();
                    head_->Run(1);
                }
                // Comparing the whole vector checks count and value at once: a reward given twice
                // would read {true, true}, a close answered after a reward {true, false}.
                EXPECT_EQ(answers, std::vector<bool>{ranToEnd});
            }
            EXPECT_EQ(presenter.shows, 3);
            // A finish that finds no waiting callback is broadcast as
            // MESSAGE_REWARDED_VIDEO_COMPLETE, so a duplicate that got through after the answer
            // would be counted here.
            EXPECT_EQ(completes, 0);
            EXPECT_TRUE(sdk_->canShowResumeAd);
        }
    }
}

TEST_F(AdIronSrcTest, AFailedInterstitialIsRetriedOnlyAsOftenAsConfigured) {
    auto settings = InstantNetwork();
    // With a fill rate of 0 each interstitial load fails, so the recorded events can only come in
    // pairs of request and failed.
    settings.Format(services::AdFormat::Interstitial).fillRate = 0;
    services::LocalAdNetwork& network = MakeNetwork(settings);
    Configure(IronSrcConfig("retry_times=2;retry_interval=5"));
    std::vector<Event> interstitial;
    Messenger::AddListener<AdBase*, Event>(
        KX::MessengerNames::MESSAGE_ADSDK_EVENT, [&](AdBase*, Event e) {
            if (e == Event::interstitial_request || e == Event::interstitial_failed)
                interstitial.push_back(e);
        });
    StartOver(network);
    auto* ad = sdk_->GetAdItem("is");
    ASSERT_NE(ad, nullptr);
    EXPECT_EQ(ad->retryTimes, 2);
    EXPECT_EQ(ad->retryInterval, 5);
    ASSERT_TRUE(RunUntil([&] { return interstitial.size() >= 2; }, &network));
    EXPECT_EQ(interstitial,
              (std::vector<Event>{Event::interstitial_request, Event::interstitial_failed}));
    // Not before five seconds.
    for (int i = 0; i < 4; ++i) {
        network.Flush();
        head_->Run(1, 1.0f);
    }
    network.Flush();
    head_->Run(1);
    EXPECT_EQ(interstitial.size(), 2u);
    // Four one-second frames and one of default length stayed below the interval of 5; this
    // further second carries the wait past it and lets the second request go out.
    head_->Run(1, 1.0f);
    ASSERT_TRUE(RunUntil([&] { return interstitial.size() >= 4; }, &network));
    // Two failures: no third attempt, however long.
    for (int i = 0; i < 60; ++i) {
        // Sixty more seconds are twelve intervals, room enough for a third attempt to show itself.
        network.Flush();
        head_->Run(1, 1.0f);
    }
    EXPECT_EQ(interstitial,
              (std::vector<Event>{Event::interstitial_request, Event::interstitial_failed,
                                  Event::interstitial_request, Event::interstitial_failed}));
    // The count includes the first attempt: retry_times=2 ends in two requests and two failures,
    // not in one load followed by two retries.
    EXPECT_EQ(ad->interstitialRetry, 2);
}

TEST_F(AdIronSrcTest, TheUserIdIsMadeOnceAndKeptOutOfTheRecord) {
    kxtest::TempDir dir("kx-is");
    const auto record = dir.path() / "ad_network.jsonl";
    std::string first;
    for (int run = 0; run < 2; ++run) {
        // Fresh must leave the stored preferences alone, because the second run expects to find
        // the id made by the first. The record path is set outside the loop, so both runs are
        // given the same file.
        Fresh();
        services::LocalAdNetwork& network = MakeNetwork(InstantNetwork(), record);
        Configure(IronSrcConfig());
        int initSuccess = 0;
        Messenger::AddListener<>(KX::MessengerNames::Msg_AdIronSrc_InitSuccess,
                                 [&] { ++initSuccess; });
        StartOver(network);
        ASSERT_TRUE(RunUntil([&] { return initSuccess == 1; }, &network));
        auto* is = dynamic_cast<KX::AdIronSrc*>(sdk_->GetAdItem("is"));
        ASSERT_NE(is, nullptr);
        EXPECT_EQ(is->userId, KXPlayerPrefs::GetString(KX::AdIronSrc::Prefs_IS_UserId));
        EXPECT_EQ(is->userId.size(), 36u);
        if (run == 0) first = is->userId;
        else EXPECT_EQ(is->userId, first);
        EXPECT_EQ(is->initAppKey, "test-key");
    }
    std::ifstream in(record);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().find(first), std::string::npos);
    EXPECT_EQ(text.str().find("test-key"), std::string::npos);
    // The redacted id has to be present, which also keeps the two absence checks above from
    // passing on an empty or unreadable record.
    EXPECT_NE(text.str().find(services::RedactedId(first)), std::string::npos);
}

TEST_F(AdIronSrcTest, ABannerImpressionIsAnnouncedWithItsRevenue) {
    auto settings = InstantNetwork();
    settings.Format(services::AdFormat::Banner).revenue = 0.0004;
    services::LocalAdNetwork& network = MakeNetwork(settings);
    ScriptedPresenter presenter;
    network.SetPresenter(&presenter);
    Configure(IronSrcConfig());
    int isShow = 0;
    std::vector<services::ImpressionData> impressions;
    Messenger::AddListener<AdBase*, Event>(
        KX::MessengerNames::MESSAGE_ADSDK_EVENT,
        [&](AdBase*, Event e) { isShow += e == Event::banner_is_show; });
    Messenger::AddListener<services::ImpressionData>(
        KX::MessengerNames::Msg_AdIronSrc_ImpressionSuccess,
        [&](services::ImpressionData d) { impressions.push_back(d); });
    // Nothing here calls ShowBanner, so the banner must come up through the start itself, which
    // passes true as a second argument where StartOver passes none.
    StartSdk(
        [&network](const std::string& name) -> std::shared_ptr<AdBase> {
            return name == "is" ? std::make_shared<KX::AdIronSrc>(network) : nullptr;
        },
        true);
    ASSERT_TRUE(RunUntil([&] { return isShow == 1; }, &network));
    // The assertion stops the test before impressions[0] is read from an empty vector, and exactly
    // one rules out a repeated announcement.
    ASSERT_EQ(impressions.size(), 1u);
    EXPECT_EQ(impressions[0].adUnit, "banner");
    EXPECT_DOUBLE_EQ(impressions[0].revenue, 0.0004);
    EXPECT_TRUE(sdk_->IsBannerShown());
}

TEST(AdaptiveBanner, HeightIsFiftyThreeHundredTwentiethsOfTheWidthUpToNinety) {
    // The first pair of a case supplies only the width; the second is the expected size. 320 gives
    // 50 and 576 gives exactly 90, while 800 would give 125 and is held at 90. 400 works out at
    // 62.5 and comes out as 62.
    const std::pair<int, int> cases[][2] = {
        {{320, 0}, {320, 50}}, {{800, 0}, {800, 90}}, {{576, 0}, {576, 90}}, {{400, 0}, {400, 62}}};
    for (const auto& c : cases) EXPECT_EQ(KX::AdaptiveBannerUtils::Size(c[0].first), c[1]);
}

}  // namespace
}  // namespace adtest
