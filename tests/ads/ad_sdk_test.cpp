// AdSdk over fake ad objects: interstitial pacing, the weighted choice of a network, the event
// queue under many producer threads, rewarded-video callbacks, resume ads and the start-up.

#include <atomic>
#include <thread>

#include "ad_fixture.h"

namespace adtest {
namespace {

using KX::AdBase;
using Event = KX::AdBase::AdEvent;

// The values end without a semicolon, so a test that extends one starts its addition with it, as
// in ";skip_version=2.5".
std::map<std::string, std::string> Base(std::string fullExtra = "") {
    return {{"ad_provider", "is=1;own=0"},
            {"ad_opts", "banner_on=1;full_on=1;rewardedvideo_on=1;rvfull_on=1"},
            {"full_opts", "is_f=1"},
            {"video_opts", "is_v=1"},
            {"banner_opts", "is_b=1"},
            {"full_opts_extra", std::move(fullExtra)}};
}

class AdSdkTest : public AdTest {};

TEST_F(AdSdkTest, InterstitialPacingByRoundsAndByCoolDown) {
    struct Step {
        int advanceSeconds;  // wall clock moved before the call
        int times;           // the host's count of rounds
        bool shows;
    };
    struct Case {
        const char* fullOptsExtra;
        std::vector<Step> steps;
    };
    // In the cool-down case the show at 0 s starts the count; the calls at 30 s and 59 s are
    // refused and the one at exactly 60 s is allowed. Refused calls therefore do not restart the
    // cool-down.
    const Case cases[] = {
        // Every third round.
        {"times=3;full_mode=0",
         {{0, 1, false}, {0, 2, false}, {0, 3, true}, {0, 4, false}, {0, 5, false}, {0, 6, true}}},
        // No interval: never by rounds.
        {"times=0;full_mode=0", {{0, 3, false}, {0, 6, false}}},
        // A cool-down of 60 s: the first call ever is allowed, then not before 60 s have passed.
        {"cd=60;full_mode=1", {{0, 1, true}, {30, 2, false}, {29, 3, false}, {1, 4, true}}},
        // Cool-down mode without a cool-down: every call, whatever the rounds.
        {"cd=0;full_mode=1;times=3", {{0, 1, true}, {0, 2, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fullOptsExtra);
        Fresh();
        Configure(Base(c.fullOptsExtra));
        StartWithFakes({"is"});
        FakeAd& ad = *fakes_["is"];
        ad.interstitial = true;
        int shown = 0;
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.times);
            wall_.Advance(s.advanceSeconds);
            EXPECT_EQ(sdk_->ShowSmartInterstitial(s.times, {}, nullptr), s.shows);
            shown += s.shows;
            // The return value and the number of shows that reached the fake must agree, so a call
            // that says true without showing, or shows while saying false, fails here.
            EXPECT_EQ(ad.interstitialShows, shown);
        }
    }
}

TEST_F(AdSdkTest, NetworksAreDrawnByTheirPriorities) {
    Configure({{"ad_provider", "a=1;b=1;c=1"},
               {"ad_opts", "full_on=1"},
               {"full_opts", "a_f=3;b_f=0;c_f=1"}});
    StartWithFakes({"a", "b", "c"});
    for (auto& [name, ad] : fakes_) ad->interstitial = true;
    using F = KX::AdSdk::FullFormat;
    // Running totals: a 3, c 4 (b has priority 0 and never takes part).
    EXPECT_EQ(sdk_->ChoiceTotal(F::Interstitial, {}), 4);
    struct Case {
        int r;
        std::vector<std::string> exclude;
        const char* chosen;
    };
    // With running totals a 3 and c 4, draws 0 to 2 fall to a and draw 3 to c. Excluding a leaves
    // c alone with a total of 1, so draw 0 reaches it; excluding c too leaves only b, whose
    // priority of 0 yields no network.
    const Case cases[] = {
        {0, {}, "a"}, {2, {}, "a"}, {3, {}, "c"}, {0, {"a"}, "c"}, {0, {"a", "c"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r);
        AdBase* ad = sdk_->ChooseNetwork(F::Interstitial, c.exclude, c.r);
        EXPECT_EQ(ad ? ad->ToString() : std::string("none"), c.chosen ? c.chosen : "none");
    }
    fakes_["a"]->interstitial = false;
    // A network without a ready interstitial drops out of the total, leaving just c's 1.
    EXPECT_EQ(sdk_->ChoiceTotal(F::Interstitial, {}), 1);
    // Three to one over many shows.
    fakes_["a"]->interstitial = true;
    // About 3000 shows should go to a and 1000 to c. No close is reported in between, so an
    // earlier show must not block the next.
    for (int i = 0; i < 4000; ++i) sdk_->ShowInterstitial({}, nullptr);
    // The max keeps the division defined if c was not drawn at all; the ratio then lands far
    // outside the tolerance.
    const double ratio = static_cast<double>(fakes_["a"]->interstitialShows) /
                         std::max(1, fakes_["c"]->interstitialShows);
    EXPECT_NEAR(ratio, 3.0, 0.5);
    EXPECT_EQ(fakes_["b"]->interstitialShows, 0);
}

TEST_F(AdSdkTest, EventsFromEightThreadsArriveOnceEachInTheirOrderOnTheFrameThread) {
    constexpr int kThreads = 8;
    constexpr int kPerThread = 3000;
    std::map<std::string, std::string> values{{"ad_provider", ""}, {"ad_opts", ""}};
    std::vector<std::string> names;
    std::string providers;
    for (int t = 0; t < kThreads; ++t) {
        names.push_back("n" + std::to_string(t));
        providers += names.back() + "=1;";
    }
    values["ad_provider"] = providers;
    Configure(values);
    StartWithFakes(names);
    // Neighbouring events differ, so a lost, doubled or swapped event shows up as a mismatch at
    // its index.
    const Event pattern[] = {Event::banner_click, Event::interstitial_click,
                             Event::rewardvideo_click};
    // The map has no lock: it relies on the listener running only on the frame thread, which is
    // the very thing offThread checks.
    std::map<AdBase*, std::vector<Event>> received;
    const std::thread::id frameThread = std::this_thread::get_id();
    bool offThread = false;
    Messenger::AddListener<AdBase*, Event>(
        KX::MessengerNames::MESSAGE_ADSDK_EVENT, [&](AdBase* ad, Event e) {
            offThread |= std::this_thread::get_id() != frameThread;
            received[ad].push_back(e);
        });
    std::atomic<int> finished{0};
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t)
        producers.emplace_back([&, t] {
            // StartWithFakes was given these names, so the lookup finds an existing entry; a
            // missing key would make several threads insert at once.
            FakeAd& ad = *fakes_[names[t]];
            for (int i = 0; i < kPerThread; ++i) ad.Report(pattern[i % 3]);
            // Counted after the last report, so once the loop below sees all eight, every event
            // has been handed in.
            ++finished;
        });
    // The frame loop drains while they produce.
    while (finished < kThreads) head_->Run(1);
    for (auto& p : producers) p.join();
    // Events reported after the loop's last drain are still queued, and this single frame has to
    // deliver them all.
    head_->Run(1);
    EXPECT_FALSE(offThread);
    ASSERT_EQ(received.size(), static_cast<size_t>(kThreads));
    for (const auto& name : names) {
        const auto& got = received[fakes_[name].get()];
        ASSERT_EQ(got.size(), static_cast<size_t>(kPerThread)) << name;
        for (int i = 0; i < kPerThread; ++i) ASSERT_EQ(got[i], pattern[i % 3]) << name << " " << i;
    }
}

// A window's loop sleeps while nothing moves; an event a network reports from its own thread
// must wake it, or the event (a banner that loaded) waits for the player's next input.
TEST_F(AdSdkTest, AnEventFromANetworkThreadWakesTheSleepingFrameLoop) {
    Configure({{"ad_provider", "is=1"}, {"ad_opts", "banner_on=1"}, {"banner_opts", "is_b=1"}});
    StartWithFakes({"is"});
    // The loaded event leads to a show only if a banner is wanted; nothing in this test calls
    // ShowBanner.
    sdk_->isAutoShowBanner = true;
    // The scene gets up to 600 frames to come to rest. If it were still asking for frames, the
    // demand checked after the report would prove nothing.
    for (int i = 0; i < 600 && Head()->Demand().now; ++i) head_->Run(1);
    ASSERT_FALSE(Head()->Demand().now) << "the scene never came to rest";
    // Atomic because the handler may be called on the thread that reports the event.
    std::atomic<int> wakes{0};
    Head()->SetPostedHandler([&] { ++wakes; });

    fakes_["is"]->banner = true;
    // Joining at once means the report has returned before the checks, with no frame run in
    // between that could use up the demand.
    std::thread([&] { fakes_["is"]->Report(Event::banner_loaded); }).join();
    // The handler captures a local by reference, so it is removed before the test goes on.
    Head()->SetPostedHandler(nullptr);

    // At least one wake is enough; how many times the loop is woken for one event is left open.
    EXPECT_GE(wakes.load(), 1);
    EXPECT_TRUE(Head()->Demand().now);
    head_->Run(1);
    EXPECT_EQ(fakes_["is"]->bannerShows, 1);
    EXPECT_EQ(sdk_->currentBanner, fakes_["is"].get());
}

TEST_F(AdSdkTest, ARewardedVideoAnswersOnceWithWhetherItWasEarned) {
    struct Case {
        const char* name;
        std::vector<Event> events;
        std::vector<bool> answers;
        int completeBroadcasts;
    };
    // In "earned twice" the first finish answers true without waiting for a close; the second
    // finds no callback left and goes out as the broadcast instead. A failed load says nothing
    // about the show in progress, so its callback stays unanswered.
    const Case cases[] = {
        {"closed early", {Event::rewardvideo_opened, Event::rewardvideo_closed}, {false}, 0},
        {"earned, then closed",
         {Event::rewardvideo_opened, Event::rewardvideo_finished, Event::rewardvideo_closed},
         {true},
         0},
        {"earned twice", {Event::rewardvideo_finished, Event::rewardvideo_finished}, {true}, 1},
        {"show failed", {Event::rewardvideo_show_failed, Event::rewardvideo_closed}, {false}, 0},
        {"load failure leaves it waiting", {Event::rewardvideo_failed}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Configure(Base());
        StartWithFakes({"is"});
        FakeAd& ad = *fakes_["is"];
        ad.video = true;
        int completes = 0;
        Messenger::AddListener<>(KX::MessengerNames::MESSAGE_REWARDED_VIDEO_COMPLETE,
                                 [&] { ++completes; });
        std::vector<bool> answers;
        ASSERT_TRUE(sdk_->IsVideoReady());
        sdk_->ShowRewardedVideo([&](bool earned) { answers.push_back(earned); });
        EXPECT_EQ(ad.videoShows, 1);
        // Resume ads are held back from the call itself, before the network has reported that
        // anything opened.
        EXPECT_FALSE(sdk_->canShowResumeAd);
        for (Event e : c.events) ad.Report(e);
        // Report only queues; the callbacks run when a frame drains the queue.
        head_->Run(2);
        EXPECT_EQ(answers, c.answers);
        EXPECT_EQ(completes, c.completeBroadcasts);
    }
}

TEST_F(AdSdkTest, ResumeAdsAfterTheConfiguredAbsence) {
    struct Case {
        const char* appOpts;
        int minutesAway;
        bool videoReady;
        int interstitials, videos, appOpens;
    };
    // video_menu=10 sets the absence in minutes, so 9 is too short and 11 is enough. Mode 1 shows
    // an interstitial, mode 2 a video or, with none ready, an interstitial, and mode 3 only calls
    // adOpenShowCallback. Mode 0 shows nothing even after an hour.
    const Case cases[] = {
        {"resume_ad=1", 9, false, 0, 0, 0},  {"resume_ad=1", 11, false, 1, 0, 0},
        {"resume_ad=0", 60, false, 0, 0, 0}, {"resume_ad=2", 11, true, 0, 1, 0},
        {"resume_ad=2", 11, false, 1, 0, 0}, {"resume_ad=3", 11, true, 0, 0, 1},
        {"resume_ad=3", 5, true, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.appOpts) + " after " + std::to_string(c.minutesAway));
        Fresh();
        auto values = Base("video_menu=10");
        values["app_opts"] = c.appOpts;
        Configure(values);
        StartWithFakes({"is"});
        FakeAd& ad = *fakes_["is"];
        ad.interstitial = true;
        ad.video = c.videoReady;
        int appOpens = 0;
        sdk_->adOpenShowCallback = [&] { ++appOpens; };
        Head()->SetPaused(true);
        wall_.Advance(c.minutesAway * 60);
        Head()->SetPaused(false);
        EXPECT_EQ(ad.interstitialShows, c.interstitials);
        EXPECT_EQ(ad.videoShows, c.videos);
        EXPECT_EQ(appOpens, c.appOpens);
        // The ad object hears of both the pause and the return in every mode, whether or not an ad
        // follows.
        EXPECT_EQ(ad.pauses, (std::vector<bool>{true, false}));
    }
}

TEST_F(AdSdkTest, NoResumeAdOnTheReturnFromItsOwnInterstitial) {
    auto values = Base("video_menu=10");
    values["app_opts"] = "resume_ad=1";
    Configure(values);
    StartWithFakes({"is"});
    FakeAd& ad = *fakes_["is"];
    ad.interstitial = true;
    int closed = 0;
    ASSERT_TRUE(sdk_->ShowInterstitial({}, [&] { ++closed; }));
    EXPECT_EQ(ad.interstitialShows, 1);
    // The interstitial takes the player away from the game for a long time.
    Head()->SetPaused(true);
    // Thirty minutes is three times the configured absence, so only the open interstitial can be
    // what holds the resume ad back.
    wall_.Advance(30 * 60);
    Head()->SetPaused(false);
    EXPECT_EQ(ad.interstitialShows, 1);
    // The close is reported twice to show that the callback is used up by the first. Resume ads
    // are allowed again once the close has been handled.
    ad.Report(Event::interstitial_closed);
    ad.Report(Event::interstitial_closed);
    head_->Run(1);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(sdk_->canShowResumeAd);
}

TEST_F(AdSdkTest, AConfigurationThatNeverComesIsReportedOnceAtTheHundredthCheck) {
    // An AdConfig that never becomes ready: made, never started.
    KX::AdConfig::Create();
    std::vector<KX::AdSdkError> errors;
    Messenger::AddListener<KX::AdSdkError>(KX::MessengerNames::MESSAGE_ADSDK_ERROR_EVENT,
                                           [&](KX::AdSdkError e) { errors.push_back(e); });
    sdk_ = KX::AdSdk::Create();
    sdk_->Init(
        Head()->Root(), [](const std::string&) { return nullptr; }, true);
    // At one check every 0.2 s the 99th falls at 19.8 s, and this run stops at 19.85 s. The next
    // 0.25 s reach 20.1 s and so pass the hundredth check at 20.0 s.
    head_->RunFor(0.2 * 99 + 0.05, 0.05f);
    EXPECT_TRUE(errors.empty());
    head_->RunFor(0.25, 0.05f);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], KX::AdSdkError::fetch_remoteconfig_error);
    // Another minute would hold 300 further checks, so a report that repeated itself would be
    // seen.
    head_->RunFor(60, 0.1f);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_FALSE(sdk_->isAdInited());
}

TEST_F(AdSdkTest, ASkippedVersionMakesNoAdObject) {
    auto values = Base();
    values["ad_opts"] += ";skip_version=2.5";
    Configure(values);
    int made = 0;
    sdk_ = KX::AdSdk::Create();
    // The version must be set before Init, which is where the start-up that compares it with
    // skip_version begins.
    sdk_->appVersion = "2.5";
    sdk_->Init(
        Head()->Root(),
        [&](const std::string& name) -> std::shared_ptr<AdBase> {
            ++made;
            return std::make_shared<FakeAd>(name);
        },
        true);
    head_->Run(3);
    // Zero means the factory was not even called, so no network code could have started.
    EXPECT_EQ(made, 0);
    EXPECT_FALSE(sdk_->IsVideoReady());
    EXPECT_FALSE(sdk_->ShowInterstitial({}, nullptr));
}

TEST_F(AdSdkTest, MediatedStartUpRequestsOnlyAfterMediationInited) {
    auto values = Base();
    values["ad_opts"] += ";mediation=1";
    values["adm_provider"] = "ism=1";
    values["full_opts"] = "ism_f=1";
    Configure(values);
    // Made outside the factory so that the test keeps hold of the object whose requests it counts.
    auto ad = std::make_shared<FakeAd>("ism", true);
    int ready = 0;
    Messenger::AddListener<>(KX::MessengerNames::MESSAGE_ADSDK_ADITEMS_READY, [&] { ++ready; });
    StartSdk([&](const std::string& name) -> std::shared_ptr<AdBase> {
        return name == "ism" ? ad : nullptr;
    });
    EXPECT_TRUE(sdk_->isAdInited());
    EXPECT_EQ(ready, 1);
    // The ad objects exist and are announced as ready at this point, yet nothing may be loaded
    // until mediation reports in.
    EXPECT_FALSE(sdk_->isRequestAd);
    EXPECT_EQ(ad->requests, 0);
    ad->Report(Event::mediation_inited);
    // A repeated report must not start a second round of requests, so the count below stays at 1.
    ad->Report(Event::mediation_inited);
    head_->Run(1);
    EXPECT_TRUE(sdk_->isMediationInited);
    EXPECT_EQ(ad->requests, 1);
}

TEST_F(AdSdkTest, TheBannerGoesToTheHighestPriorityAndAwayOnRequest) {
    Configure(
        {{"ad_provider", "a=1;b=1"}, {"ad_opts", "banner_on=1"}, {"banner_opts", "a_b=1;b_b=2"}});
    StartWithFakes({"a", "b"});
    std::vector<bool> states;
    sdk_->bannerStateCallback = [&](bool shown) { states.push_back(shown); };
    // Only the lower-priority network has a banner at first, so a is shown and later has to give
    // way to b.
    fakes_["a"]->banner = true;
    sdk_->ShowBanner();
    EXPECT_EQ(sdk_->currentBanner, fakes_["a"].get());
    fakes_["b"]->banner = true;
    fakes_["b"]->Report(Event::banner_loaded);
    // The report is still queued here, so the flag is already off when the frame handles it. The
    // switch to b then rests on the earlier ShowBanner call.
    sdk_->isAutoShowBanner = false;  // shown again only because a banner is wanted
    head_->Run(1);
    EXPECT_EQ(sdk_->currentBanner, fakes_["b"].get());
    EXPECT_EQ(fakes_["a"]->bannerHides, 1);
    // With the callback refusing, another loaded banner changes nothing: b keeps its single show
    // and no state is reported.
    sdk_->checkShowBannerCallback = [] { return false; };  // e.g. landscape
    fakes_["a"]->Report(Event::banner_loaded);
    head_->Run(1);
    EXPECT_EQ(fakes_["b"]->bannerShows, 1);
    sdk_->HideBanner();
    EXPECT_EQ(sdk_->currentBanner, nullptr);
    // One true for a, one for b taking over, and false for the hide; replacing a banner does not
    // report false in between.
    EXPECT_EQ(states, (std::vector<bool>{true, true, false}));
}

}  // namespace
}  // namespace adtest
