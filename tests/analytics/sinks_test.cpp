/*
 * Checks what each sink sends, keeps back or drops, and which sinks the manager's modes select.
 * Tests that start without initialising the manager build one sink directly over a service client,
 * so they control when it becomes ready; the others go through the manager and all its sinks.
 * Nearly every test reads Sent once after Start, to discard the start-up calls.
 */
#include <fstream>

#include "analytics/analytics_sinks.h"
#include "analytics_fixture.h"

namespace {

using V = std::vector<std::string>;

class SinksTest : public AnalyticsFixture {};

TEST_F(SinksTest, FacebookCachesSingleValuesUntilItStartsAndDropsMapsMeanwhile) {
    Start(/*initManager=*/false);
    Sent();
    FacebookSink sink(services().facebook);
    sink.OnEvent("before_start");
    sink.OnEvent("worth", 2.5f);
    sink.OnEvent("with:colon", 1.0f);
    sink.OnEvent("a_map", EventMap{{"k", "v"}});
    EXPECT_TRUE(Sent().facebook.empty());
    // Of the four calls two are kept: the name with a colon and the map are dropped, not delayed.
    EXPECT_EQ(sink.Cache().size(), 2u);
    sink.Init();
    sink.OnEvent("after", EventMap{{"k", "v"}});
    sink.OnEvent("empty_map", EventMap{});
    // Cached events go out at Init, in order and with their values, ahead of later ones. An empty
    // map sends nothing even once the sink is ready.
    EXPECT_EQ(Events(Sent().facebook), (V{"before_start", "worth=2.5", "after{k=v}"}));
    EXPECT_TRUE(sink.Cache().empty());
}

TEST_F(SinksTest, AFacebookClientThatCannotStartKeepsCaching) {
    // Cleared before Start, because Start hands the configuration to the services as it builds
    // them.
    config_.facebook.appId.clear();
    Start(/*initManager=*/false);
    Sent();
    FacebookSink sink(services().facebook);
    sink.Init();
    sink.OnEvent("kept");
    EXPECT_FALSE(sink.isReady);
    EXPECT_EQ(Events(Sent().facebook), V{});
    EXPECT_EQ(sink.Cache().size(), 1u);
}

TEST_F(SinksTest, GameAnalyticsTakesTheFirstFourNonEmptyValuesOfAMap) {
    Start(/*initManager=*/false);
    Sent();
    GASink sink(services().gameAnalytics);
    sink.Init();
    // The empty "b" is skipped without using up one of the four places, so "e" still fits and "f"
    // is left out. Only values are sent, not keys.
    sink.OnEvent("m",
                 EventMap{{"a", "1"}, {"b", ""}, {"c", "3"}, {"d", "4"}, {"e", "5"}, {"f", "6"}});
    sink.OnEvent("one", EventMap{{"a", "x"}});
    EXPECT_EQ(Events(Sent().ga), (V{"m:1:3:4:5", "one:x"}));
}

TEST_F(SinksTest, FirebaseWithoutItsDependenciesSendsNothing) {
    config_.firebase.available = false;
    Start();
    Sent();
    manager().OnEvent("plain");
    manager().OnAdSdkEvent("banner_loaded", "is");
    const SentCalls sent = Sent();
    EXPECT_TRUE(sent.firebase.empty());
    EXPECT_EQ(sent.ga, (V{"plain", "ADBanner:Loaded:is"}));
}

TEST_F(SinksTest, CustomDimensionsAreStoredOnPauseAndHandedToTheSinksOnTheNextStart) {
    Start();
    manager().SetCustomDimension01("Game_Complete_5", true);
    // The repeat must not create a second entry; the list compared at the end holds the name once.
    manager().SetCustomDimension01("Game_Complete_5", true);
    manager().SetCustomDimension02("not_kept", false);
    manager().SetCustomDimension03("tier_b", true);
    manager().OnApplicationPause(true);
    // Moves the read position past this run's calls, so the dimensions found below can only come
    // from the next start.
    Sent();
    Stop();
    Start();
    const V ga = Sent().ga;
    EXPECT_NE(std::find(ga.begin(), ga.end(), "dim1 Game_Complete_5"), ga.end());
    EXPECT_NE(std::find(ga.begin(), ga.end(), "dim3 tier_b"), ga.end());
    EXPECT_EQ(std::find(ga.begin(), ga.end(), "dim2 not_kept"), ga.end());
    EXPECT_EQ(manager().customDimension().customDimension01, V{"Game_Complete_5"});
}

TEST_F(SinksTest, ModesSelectTheSinksAndAnEmptyMapIsOnlyLogged) {
    Start();
    Sent();
    manager().OnEvent("ga_only", AnalyticsManager::Mode::GA);
    manager().OnEvent("firebase_only", AnalyticsManager::Mode::Firebase);
    manager().OnEvent("facebook_only", 3.0f, AnalyticsManager::Mode::Facebook);
    manager().OnEvent("nothing", EventMap{});
    const SentCalls sent = Sent();
    EXPECT_EQ(sent.ga, V{"ga_only"});
    EXPECT_EQ(sent.firebase, V{"firebase_only{}"});
    EXPECT_EQ(sent.facebook, V{"facebook_only=3"});
}

TEST_F(SinksTest, NoKeyOrTokenInAnyRecord) {
    config_.gameAnalytics = {"ga-game-key-123456", "ga-secret-key-abcdef"};
    config_.facebook.appId = "fb-app-id-987654";
    config_.thinkingData.appId = "td-app-id-0123456789abcdef";
    config_.adjust.appToken = "adjust-token-42";
    Start();
    game().OnImpression(0.1, "is", "banner", "p");
    services().adjustManager.OnAdSdkEvent("interstitial_click");
    // Called for its flush: the files are read directly below, and buffered lines would be missing
    // from them.
    Sent();
    std::string all;
    for (const char* f : {"gameanalytics", "firebase", "facebook", "thinkingdata", "adjust"}) {
        std::ifstream in(dir_ / (std::string(f) + ".jsonl"));
        all += std::string(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_FALSE(all.empty());
    // The last entry is the token configured for "interstitial_tap"; the record must carry the
    // event's name instead.
    for (const char* secret : {"ga-game-key-123456", "ga-secret-key-abcdef", "fb-app-id-987654",
                               "td-app-id-0123456789abcdef", "adjust-token-42", "it0001"})
        EXPECT_EQ(all.find(secret), std::string::npos) << secret;
    EXPECT_NE(all.find("\"event\":\"interstitial_tap\""), std::string::npos);
}

}  // namespace
