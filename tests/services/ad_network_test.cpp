// The local ad network: its settings file, loads and their injected faults, shows through a
// presenter, the threads its events come from, and its record of what it was asked.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/temp_dir.h"
#include "services/ad_network.h"

namespace {

using services::AdFormat;
using services::AdNetworkEvent;
using Kind = services::AdNetworkEventKind;

// Collects what the network tells, with the threads it came from.
struct Recorder {
    // Guards both containers below, because the network may call the listener from several threads
    // while the test thread reads.
    std::mutex mutex;
    std::vector<AdNetworkEvent> events;
    std::set<std::thread::id> threads;

    void Attach(services::LocalAdNetwork& network) {
        network.AddListener([this](const AdNetworkEvent& e) {
            std::lock_guard lock(mutex);
            events.push_back(e);
            threads.insert(std::this_thread::get_id());
        });
    }
    // Returns a copy taken under the lock, in order of arrival, so a test can walk it while
    // further events come in. Availability changes and completed starts are left out, which leaves
    // the answers to loads and the steps of shows.
    std::vector<AdNetworkEvent> Of(AdFormat format) {
        std::lock_guard lock(mutex);
        std::vector<AdNetworkEvent> out;
        for (const auto& e : events)
            if (e.format == format && e.kind != Kind::AvailabilityChanged &&
                e.kind != Kind::InitCompleted)
                out.push_back(e);
        return out;
    }
    // Unlike Of, this leaves no kind out, so it can also count completed starts. Each comparison
    // adds 0 or 1 to the sum.
    int Count(Kind kind, AdFormat format) {
        std::lock_guard lock(mutex);
        int n = 0;
        for (const auto& e : events) n += e.kind == kind && e.format == format;
        return n;
    }
};

// Ends a show as told, on the calling thread.
struct ScriptedPresenter : services::AdPresenter {
    // Set by the test before the show starts, since Present passes it on at once.
    services::AdPresentationResult outcome;
    int presented = 0;
    bool bannerVisible = false;
    void Present(const services::AdPresentation&,
                 std::function<void(services::AdPresentationResult)> done) override {
        ++presented;
        // The show ends before Present returns, so no test has to wait for a player or a timer.
        done(outcome);
    }
    void SetBannerVisible(bool visible, bool) override { bannerVisible = visible; }
};

// Settings under which each load is filled without delay, so a Flush is enough to see its answer.
// Tests add one fault at a time on top, and the fixed seed keeps random choices the same from run
// to run.
services::AdNetworkSettings Instant() {
    services::AdNetworkSettings s;
    for (auto& f : s.formats) {
        f.fillRate = 1.0;
        f.loadLatencyMs = 0;
    }
    s.faults.seed = 7;
    return s;
}

// Starts the network and waits until the events of the start have been delivered. The start also
// makes the rewarded video's first load, so request number 1 is already used when a test makes its
// own.
void Started(services::LocalAdNetwork& network) {
    network.Start("key");
    network.Flush();
}

TEST(AdNetworkSettings, DamagedFieldsKeepTheirBuiltInValues) {
    // The defaults are read from a fresh object rather than written out as numbers, so changing a
    // built-in value does not break this test.
    const services::AdNetworkSettings builtIn;
    struct Case {
        const char* text;
        const char* problem;  // a fragment of the reported problem
    };
    // Each text has exactly one thing wrong with it. A number outside its range is dropped, not
    // clamped: a fill rate of 7 leaves the built-in rate, and 1e300 is a proper JSON number but
    // still no usable latency.
    const Case cases[] = {
        {"", "not JSON"},
        {"{\"app_key\": \"k\", ", "not JSON"},
        {"[1, 2]", "not an object"},
        {"{\"formats\": {\"interstitial\": {\"fill_rate\": 7}}}", "out of range"},
        {"{\"formats\": {\"banner\": {\"latency_ms\": \"slow\"}}}", "not a number"},
        {"{\"formats\": {\"banner\": {\"latency_ms\": 1e300}}}", "out of range"},
        {"{\"faults\": {\"fail_requests\": [1, -2]}}", "request numbers"},
        {"{\"faults\": {\"event_threads\": 1000}}", "out of range"},
        {"{\"app_key\": 12}", "not a string"},
        {"{\"formats\": {\"app_open\": {\"units\": [\"a\", 3]}}}", "list of texts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> problems;
        const auto s = services::AdNetworkSettings::Parse(c.text, &problems);
        // One mistake must give one problem. This is an ASSERT because the next line reads the
        // first element.
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
        EXPECT_EQ(s.appKey, builtIn.appKey);
        EXPECT_EQ(s.faults.eventThreads, builtIn.faults.eventThreads);
        EXPECT_TRUE(s.faults.failRequests.empty());
        // Every format is compared, so a bad banner entry cannot pass unnoticed by changing
        // another format.
        for (int i = 0; i < services::kAdFormatCount; ++i) {
            EXPECT_EQ(s.formats[i].fillRate, builtIn.formats[i].fillRate);
            EXPECT_EQ(s.formats[i].loadLatencyMs, builtIn.formats[i].loadLatencyMs);
            EXPECT_TRUE(s.formats[i].units.empty());
        }
    }
}

TEST(AdNetworkSettings, TheShippedFileIsReadWhole) {
    std::vector<std::string> problems;
    std::ifstream in(std::filesystem::path(KX_SOURCE_DIR) / "assets" /
                     services::AdNetworkSettings::kDefaultAsset);
    std::stringstream text;
    text << in.rdbuf();
    const auto s = services::AdNetworkSettings::Parse(text.str(), &problems);
    // The message is only evaluated when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_FALSE(s.appKey.empty());
    for (const auto& f : s.formats) {
        // A fill rate of zero would pass the parser's checks for kind yet never give an ad, so the
        // shipped values must be above zero.
        EXPECT_GT(f.fillRate, 0.0);
        EXPECT_GT(f.revenue, 0.0);
    }
}

// Request numbers run across all formats. The rewarded video's own load is number 1, so the three
// interstitials here are 2, 3 and 4. With n = 1 all three fill, with n = 2 the first fails, and
// with n = 3 the second fails.
TEST(AdNetwork, TheNthRequestFailsAsTold) {
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        auto settings = Instant();
        settings.faults.failRequests = {n};
        services::LocalAdNetwork network(settings);
        Recorder r;
        r.Attach(network);
        Started(network);
        const int64_t before = network.RequestCount();  // the rewarded video's own load
        std::vector<int64_t> ids;
        for (int i = 0; i < 3; ++i) {
            ids.push_back(network.LoadInterstitial());
            // Flushing after each load keeps the answers in the order of the requests, which the
            // comparison by index below depends on.
            network.Flush();
        }
        const auto answers = r.Of(AdFormat::Interstitial);
        ASSERT_EQ(answers.size(), 3u);
        for (size_t i = 0; i < answers.size(); ++i) {
            EXPECT_EQ(answers[i].loadId, ids[i]);
            // The id a load returns is its request number, the same number that failRequests
            // lists.
            const bool shouldFail = ids[i] == n;
            EXPECT_EQ(answers[i].kind, shouldFail ? Kind::LoadFailed : Kind::Loaded)
                << "request " << ids[i];
            if (shouldFail) {
                EXPECT_EQ(answers[i].text, "injected failure");
            }
        }
        // A failed request counts like a filled one, and a failure must not cause a hidden retry,
        // so exactly three are added.
        EXPECT_EQ(network.RequestCount(), before + 3);
    }
}

TEST(AdNetwork, ATimedOutRequestFailsLateAndTheNextOneFills) {
    auto settings = Instant();
    settings.faults.timeoutRequests = {2};  // the first load is the rewarded video's
    settings.faults.timeoutMs = 40;
    services::LocalAdNetwork network(settings);
    Recorder r;
    r.Attach(network);
    Started(network);
    network.LoadInterstitial();
    // Flush returns while the timed-out load is still open; it does not wait for the 40 ms to
    // pass.
    network.Flush();
    EXPECT_TRUE(r.Of(AdFormat::Interstitial).empty()) << "a timed-out load answers nothing yet";
    EXPECT_FALSE(network.IsInterstitialReady());
    // Polls for up to 500 rounds of 10 ms, about five seconds, and stops at the first answer. The
    // long limit only matters on a slow machine.
    for (int i = 0; i < 500 && r.Of(AdFormat::Interstitial).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto answers = r.Of(AdFormat::Interstitial);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].kind, Kind::LoadFailed);
    EXPECT_EQ(answers[0].text, "load timed out");
    // This is request 3, which is not in the timeout list, so it fills at once.
    network.LoadInterstitial();
    network.Flush();
    EXPECT_TRUE(network.IsInterstitialReady());
}

TEST(AdNetwork, LoadsBeforeStartAndOfUnknownUnitsFail) {
    auto settings = Instant();
    // Once a format lists its units, a load for a unit outside the list is refused, as "unit-b" is
    // below.
    settings.Format(AdFormat::AppOpen).units = {"unit-a"};
    services::LocalAdNetwork network(settings);
    Recorder r;
    r.Attach(network);
    // Asked before Start, so it must be answered with a failure rather than kept until the network
    // runs.
    network.LoadAppOpen("unit-a", false);
    network.Flush();
    Started(network);
    network.LoadAppOpen("unit-b", false);
    network.LoadAppOpen("unit-a", true);
    network.Flush();
    const auto answers = r.Of(AdFormat::AppOpen);
    // Each of the three loads gets its own answer, in the order asked: before the start, unknown
    // unit, filled.
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0].text, "network not started");
    EXPECT_EQ(answers[1].text, "unknown ad unit");
    EXPECT_EQ(answers[2].kind, Kind::Loaded);
}

TEST(AdNetwork, AWrongAppKeyIsRefused) {
    auto settings = Instant();
    // With a key in the settings, Start has to be given the same one. The other tests pass any key
    // because Instant sets none.
    settings.appKey = "right";
    services::LocalAdNetwork network(settings);
    Recorder r;
    r.Attach(network);
    network.Start("wrong");
    network.Flush();
    EXPECT_FALSE(network.IsStarted());
    // The start belongs to no ad format, but its events carry Banner in their format field, so
    // that is the format to count under.
    EXPECT_EQ(r.Count(Kind::InitFailed, AdFormat::Banner), 1);
    EXPECT_EQ(r.Count(Kind::InitCompleted, AdFormat::Banner), 0);
}

TEST(AdNetwork, ARewardedVideoIsRewardedOnlyWhenItRanToItsEnd) {
    for (bool ranToEnd : {false, true}) {
        SCOPED_TRACE(ranToEnd);
        services::LocalAdNetwork network(Instant());
        ScriptedPresenter presenter;
        // This has to be set before the show, because the presenter reports its outcome as soon as
        // it is called.
        presenter.outcome.ranToEnd = ranToEnd;
        network.SetPresenter(&presenter);
        Recorder r;
        r.Attach(network);
        Started(network);
        ASSERT_TRUE(network.IsRewardedVideoAvailable());
        network.ShowRewardedVideo();
        network.Flush();
        EXPECT_EQ(presenter.presented, 1);
        std::vector<Kind> kinds;
        bool earned = false;
        for (const auto& e : r.Of(AdFormat::RewardedVideo)) {
            kinds.push_back(e.kind);
            // The Closed event also says whether the reward was earned, so a listener can decide
            // from that event alone.
            if (e.kind == Kind::Closed) earned = e.earned;
        }
        // The whole order is fixed: the reward comes after the end of the show and before the
        // close. The loads before and after the show add nothing to this list, since Of leaves
        // availability changes out.
        std::vector<Kind> expected{Kind::Opened, Kind::ShowStarted, Kind::Impression,
                                   Kind::ShowEnded};
        if (ranToEnd) expected.push_back(Kind::Rewarded);
        expected.push_back(Kind::Closed);
        EXPECT_EQ(kinds, expected);
        EXPECT_EQ(earned, ranToEnd);
        // The network loads the next one by itself.
        EXPECT_TRUE(network.IsRewardedVideoAvailable());
    }
}

TEST(AdNetwork, ShowsWithoutAnAdOrAPresenterFail) {
    services::LocalAdNetwork network(Instant());
    Recorder r;
    r.Attach(network);
    Started(network);
    // Fails because nothing has been loaded yet; the load below then removes that cause, so the
    // second show can fail only for want of a presenter.
    network.ShowInterstitial();  // none loaded
    network.LoadInterstitial();
    network.Flush();
    network.ShowInterstitial();  // loaded, but nobody draws it
    network.Flush();
    EXPECT_EQ(r.Count(Kind::ShowFailed, AdFormat::Interstitial), 2);
    // A show that fails must not be announced as opened first.
    EXPECT_EQ(r.Count(Kind::Opened, AdFormat::Interstitial), 0);
}

TEST(AdNetwork, EventsComeFromItsOwnThreadOrFromSeveralAtOnce) {
    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        auto settings = Instant();
        settings.faults.eventThreads = threads;
        services::LocalAdNetwork network(settings);
        ScriptedPresenter presenter;
        network.SetPresenter(&presenter);
        Recorder r;
        r.Attach(network);
        Started(network);
        // Drops the threads seen during the start, so the set holds only those that delivered the
        // events of the show.
        r.threads.clear();
        network.ShowRewardedVideo();  // three opening events, then three closing ones
        network.Flush();
        // No event may arrive on the thread that called the network, whichever number of event
        // threads is set.
        EXPECT_EQ(r.threads.count(std::this_thread::get_id()), 0u);
        // One event thread means one id for all six events. With three, each batch of three events
        // comes from three threads; the second batch may use other threads than the first, hence
        // "at least".
        if (threads == 1) EXPECT_EQ(r.threads.size(), 1u);
        else EXPECT_GE(r.threads.size(), 3u);
    }
}

TEST(AdNetwork, DuplicatedAndShuffledEventsAreAllDelivered) {
    auto settings = Instant();
    settings.faults.duplicateEvents = true;
    settings.faults.outOfOrder = true;
    services::LocalAdNetwork network(settings);
    ScriptedPresenter presenter;
    presenter.outcome.ranToEnd = true;
    network.SetPresenter(&presenter);
    Recorder r;
    r.Attach(network);
    Started(network);
    network.ShowRewardedVideo();
    network.Flush();
    EXPECT_EQ(r.Count(Kind::Rewarded, AdFormat::RewardedVideo), 2);
    EXPECT_EQ(r.Count(Kind::Closed, AdFormat::RewardedVideo), 2);
    // A show that ran to its end has six events: opened, started, impression, ended, rewarded and
    // closed. Each comes twice, which makes 12. Only counts are checked, because the order is
    // shuffled on purpose.
    EXPECT_EQ(r.Of(AdFormat::RewardedVideo).size(), 12u);
}

TEST(AdNetwork, TheRecordNamesEveryRequestButNoIdInTheClear) {
    kxtest::TempDir dir("kx-adnet");
    const auto file = dir.path() / "ad_network.jsonl";
    {
        // The network lives in this inner block so that it is gone, and its record complete,
        // before the file is read.
        auto settings = Instant();
        // Request 1 is the rewarded video's load, so number 2 is the interstitial, and the banner
        // after it is filled as number 3.
        settings.faults.failRequests = {2};
        services::LocalAdNetwork network(settings, file);
        ScriptedPresenter presenter;
        network.SetPresenter(&presenter);
        network.SetUserId("user-secret-42");
        network.Start("app-key-secret");
        network.Flush();
        network.LoadInterstitial("unit-secret-interstitial");
        network.LoadBanner("unit-secret-banner", 320, 50, false);
        network.Flush();
        network.DisplayBanner();
        network.Flush();
    }
    std::ifstream in(file);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    for (const char* secret :
         {"user-secret-42", "app-key-secret", "unit-secret-interstitial", "unit-secret-banner"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret << " is in the record";
    // The redacted form is still in the record, so a reader can tell which key was used without
    // seeing it.
    EXPECT_NE(text.find(services::RedactedId("app-key-secret")), std::string::npos);
    std::vector<std::string> ops;
    std::istringstream lines(text);
    // A damaged line makes parse throw, and a missing field makes at() throw; either one fails the
    // test.
    for (std::string line; std::getline(lines, line);) {
        const auto json = nlohmann::json::parse(line);  // every line is one JSON object
        ops.push_back(json.at("op").get<std::string>() + ":" +
                      json.at("answer").get<std::string>());
    }
    // The first "load:fill" is the rewarded video's load made by the start itself. The banner's
    // operation name carries its size and position, which come from the 320, 50 and false passed
    // above.
    const std::vector<std::string> expected{"set_user_id:ok",
                                            "start:ok",
                                            "load:fill",
                                            "load:injected failure",
                                            "load_320x50_bottom:fill",
                                            "display_banner:shown"};
    EXPECT_EQ(ops, expected);
}

}  // namespace
