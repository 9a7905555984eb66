/*
 * Checks the game's own analytics: funnel steps, first-game and win events, login days, retention,
 * start-up properties and play time. What must survive a launch lives in the preference store, so
 * Stop and Start on the same file play the next launch, and deleting the file plays a new
 * installation. Day counts come from moving the manual clock. Each Sent also moves the read
 * position, so an expectation covers only the calls since the one before it.
 */
#include "analytics/kx_game_analytics.h"
#include "analytics/kx_thinking_analytics.h"
#include "analytics_fixture.h"
#include "foundation/kx_player_prefs.h"

namespace {

using V = std::vector<std::string>;

class SolitaireAnalyticsTest : public AnalyticsFixture {
protected:
    std::vector<std::string> GaEvents() { return Events(Sent().ga); }
};

// Every funnel step goes out once per installation, in order; repeats and steps out of order
// are dropped, and steps 16 to 19 come from the second and third deals and wins.
TEST_F(SolitaireAnalyticsTest, TheNineteenFunnelStepsGoOutOnceEachInOrder) {
    Start();
    Sent();
    std::vector<int> calls;
    // For n = 1 the calls are 1, 1, 3: the first is sent, the repeat dropped, and 3 refused
    // because step 2 is due. The next round then starts with 2.
    for (int n = 1; n <= 15; ++n) {
        calls.push_back(n);
        calls.push_back(n);      // a repeat
        calls.push_back(n + 2);  // ahead of its turn
    }
    for (int n : calls) game().PlayerStep(n);
    game().PlayerStepLevelComplete();  // a win before the second deal is no step
    // From step 15 on: this deal sends 16, the next one nothing, the win 17, the following deal 18
    // and its win 19. The second win in a row and step 20 find nothing left to send.
    game().PlayerStepLevelStart();
    game().PlayerStepLevelStart();  // a deal while step 16 is the last is none either
    game().PlayerStepLevelComplete();
    game().PlayerStepLevelStart();
    game().PlayerStepLevelComplete();
    game().PlayerStepLevelComplete();
    game().PlayerStep(20);

    V ga, firebase;
    for (int n = 1; n <= 19; ++n) {
        const std::string name = AnalyicsKey::steps[static_cast<size_t>(n - 1)];
        ga.push_back(fmt::format("step{}:{}", n, name));
        // Doubled braces print as single ones, so step 1 reads "step1{step1=...}", with its name
        // from the table as the value.
        firebase.push_back(fmt::format("step{0}{{step{0}={1}}}", n, name));
    }
    const SentCalls sent = Sent();
    EXPECT_EQ(sent.ga, ga);
    EXPECT_EQ(sent.firebase, firebase);
    EXPECT_EQ(sent.thinking, firebase);
    EXPECT_TRUE(sent.facebook.empty());
    EXPECT_EQ(game().record().playerStep, 19);

    // The step survives a restart: nothing is sent again.
    Stop();
    Start();
    Sent();
    for (int n = 1; n <= 19; ++n) game().PlayerStep(n);
    EXPECT_TRUE(Events(Sent().ga).empty());
}

TEST_F(SolitaireAnalyticsTest, ANewPlayerSendsTheFirstStartAndCountsWinsAnUpgradedOneNever) {
    Start();
    Sent();
    ASSERT_TRUE(game().isFirstPlayer);
    game().LevelStart(1, 42, 0);
    game().LevelComplete(1, 42, 0, 100);
    game().LevelStart(1, 43, 0);
    game().LevelComplete(1, 43, 0, 100);
    // The first deal and the first win each bring an extra event; the second win brings
    // "Game_Complete_2" instead.
    EXPECT_EQ(Sent().facebook,
              (V{"Level_Start", "First_Game_Start", "Level_Complete", "First_Game_Complete",
                 "Level_Start", "Level_Complete", "Game_Complete_2"}));
    for (int win = 3; win <= 5; ++win) game().LevelComplete(1, 43, 0, 100);
    // The read above moved every service's position, so this list covers wins 3 to 5 alone. The
    // fourth win has no event of its own, and the fifth also sets a custom dimension.
    const V ga = Sent().ga;
    EXPECT_NE(std::find(ga.begin(), ga.end(), "Game_Complete_3"), ga.end());
    EXPECT_EQ(std::find(ga.begin(), ga.end(), "Game_Complete_4"), ga.end());
    EXPECT_NE(std::find(ga.begin(), ga.end(), "dim1 Game_Complete_5"), ga.end());
    EXPECT_EQ(manager().customDimension().customDimension01, V{"Game_Complete_5"});

    // Another install with play history from before analytics: no first start, no count.
    Stop();
    std::filesystem::remove(dir_ / "prefs.sqlite");
    {
        engine::Preferences store(dir_ / "prefs.sqlite");
        // Written before Start, because the choice between a new and an upgraded player is made
        // during start-up and then stored as 0.
        store.SetInt("Player_PlayTime", 4);
        store.Save();
    }
    Start();
    Sent();
    EXPECT_FALSE(game().isFirstPlayer);
    EXPECT_EQ(KXPlayerPrefs::GetInt(SolitaireAnalytics::Event_IsFirstPlayer, 1), 0);
    for (int i = 0; i < 3; ++i) {
        game().LevelStart(1, 42, 0);
        game().LevelComplete(1, 42, 0, 100);
    }
    EXPECT_EQ(Sent().facebook, (V{"Level_Start", "Level_Complete", "Level_Start", "Level_Complete",
                                  "Level_Start", "Level_Complete"}));
    // The three wins above were not counted, which is why no "Game_Complete" event appeared.
    EXPECT_EQ(game().gameAnalytics().lastGameComplete, 0);
}

TEST_F(SolitaireAnalyticsTest, DayLoginEventsByDaysSinceTheFirstGame) {
    // Days count from 0 but the events from 1, so one day later is "day2_login". From day 7 on,
    // the last milestone reached applies: 12 days still give "day7_login", 13 give "day14_login".
    const struct {
        int days;
        const char* event;
    } cases[] = {{0, ""},
                 {1, "day2_login"},
                 {5, "day6_login"},
                 {6, "day7_login"},
                 {12, "day7_login"},
                 {13, "day14_login"},
                 {28, "day14_login"},
                 {29, "day30_login"},
                 {58, "day30_login"},
                 {59, "day60_login"},
                 {88, "day60_login"},
                 {89, "day90_login"},
                 {400, "day90_login"}};
    for (const auto& c : cases)
        EXPECT_EQ(KXGameAnalytics::DayLoginEvent(c.days), c.event) << c.days;

    // On a start three days after the first game: "day4_login" with the day number, once.
    Start();
    // This first game sets the date from which the days are counted.
    game().LevelStart(1, 1, 0);
    Sent();
    Stop();
    clock_.Advance(3 * 86400);
    Start();
    EXPECT_EQ(Events(Sent().facebook), (V{"day4_login=4"}));
    // A resume on the same day does not send the login event again.
    game().Resume();
    EXPECT_TRUE(Events(Sent().facebook).empty());
}

TEST_F(SolitaireAnalyticsTest, RetentionOnTheFirstStartOfNamedDaysAndTheDayCountersReset) {
    // Retention goes by exact days: 2 and 31 send nothing, unlike the login events, which fall
    // back to the last milestone.
    const struct {
        int days;
        V firebase;
    } cases[] = {{1, {"Retention1{}"}},   {2, {}},  {7, {"Retention7{}"}},  {15, {"Retention15{}"}},
                 {30, {"Retention30{}"}}, {31, {}}, {60, {"Retention60{}"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.days);
        Stop();
        std::filesystem::remove(dir_ / "prefs.sqlite");
        // The previous case moved the clock forward, so each one is set back to the same first
        // day.
        clock_.Set({2024, 3, 15, 12, 0, 0});
        Start();
        // One win on the first day, so that the 0 expected after the restart shows a reset and not
        // a counter that never moved.
        game().FreeGameStart();
        game().FreeGameComplete(0, 0);
        EXPECT_EQ(game().record().TodayWins(), 1);
        Stop();
        clock_.Advance(static_cast<int64_t>(c.days) * 86400);
        Start();
        V retention;
        for (const std::string& e : Sent().firebase)
            if (e.rfind("Retention", 0) == 0) retention.push_back(e);
        EXPECT_EQ(retention, c.firebase);
        EXPECT_EQ(game().record().TodayWins(), 0);
        // These count the days on which the game was started, not those that passed: after a gap
        // of 60 days they are still 2.
        EXPECT_EQ(game().record().loginDayTimes, 2);
        EXPECT_EQ(game().record().loginTimes, 2);
        // A second start on the same day is no new day.
        Stop();
        Start();
        EXPECT_EQ(game().record().loginTimes, 2);
    }
}

TEST_F(SolitaireAnalyticsTest, StartUpSetsPropertiesOnceAndResumesSayWhetherFromTheBackground) {
    Start();
    const SentCalls first = Sent();
    // The order counts here: the region properties go before the login, and the other properties
    // before "app_start", which is the first tracked event.
    EXPECT_EQ(first.thinking,
              (V{"init", "super{ta_local_region=DE,ta_cluster_region=EU}", "login",
                 "super{platform=undefine,app_version=2.0,app_language=,device_type=phone,"
                 "device_model=Desktop,first_login_time=2024-03-15,first_login_version=2.0,"
                 "first_login_country=DE,first_login_channel_id=}",
                 "dynamic{last_login_time=2024-03-15,last_login_game_num=0,user_play_day=1,"
                 "user_game_num=0,is_left_hand=0,free_bg_id=" +
                     SettingManager::Instance()->GetBackdropId() + "}",
                 "app_start{free_bg_id=" + SettingManager::Instance()->GetBackdropId() +
                     ",resume_from_bg=False}",
                 "user{old_user=false,update_user=false}", "enableAutoTrack"}));
    EXPECT_EQ(first.adjust, (V{"addSessionCallbackParameter", "addSessionCallbackParameter",
                               "addSessionCallbackParameter", "start"}));
    game().OnApplicationPause(true);
    game().OnApplicationPause(false);
    const V thinking = Sent().thinking;
    ASSERT_EQ(thinking.size(), 4u);
    // The pause gives the first call and the return the other three, the last of which is only
    // counted.
    EXPECT_EQ(thinking[0].rfind("app_end{", 0), 0u);
    EXPECT_EQ(thinking[1].rfind("dynamic{", 0), 0u) << "no first-login properties again";
    EXPECT_NE(thinking[2].find("resume_from_bg=True"), std::string::npos) << thinking[2];
    // A newer version on a later start: an updated user.
    Stop();
    // Start hands device_ to the services, so the new version applies from the next run; the
    // earlier "2.0" is still stored, which makes this an updated user but not an old one.
    device_.appVersion = "2.1";
    Start();
    const V later = Sent().thinking;
    EXPECT_NE(std::find(later.begin(), later.end(), "user{old_user=false,update_user=true}"),
              later.end());
}

TEST_F(SolitaireAnalyticsTest, NothingIsSentOnResumeBeforeTheManagerIsReady) {
    Start(/*initManager=*/false);
    game().Resume();
    EXPECT_TRUE(Events(Sent().thinking).empty());
    EXPECT_FALSE(game().isResume);
    manager().Init(services().MakeSinks());  // its ready notice is the first resume
    // Events leaves out the property and login calls, so the one entry left is the "app_start" of
    // this first resume.
    EXPECT_EQ(Events(Sent().thinking).size(), 1u);
    EXPECT_TRUE(game().isResume);
}

TEST_F(SolitaireAnalyticsTest, PlayTimeEventsOfARun) {
    Start();
    Sent();
    // 25 minutes of frames of a quarter second, with a paused spell that does not count.
    for (int i = 0; i < 25 * 240; ++i) game().Tick(0.25f);
    game().isPause = true;
    for (int i = 0; i < 6000; ++i) game().Tick(0.25f);
    game().isPause = false;
    // LogGameTimeSpan takes the time reached so far, not a step. The "duration" events come from
    // Tick and "GameTimeMore20Min" from here, so it stands last in the list.
    for (double t = 0; t <= 25 * 60; t += 0.5) manager().LogGameTimeSpan(t);
    EXPECT_EQ(Events(Sent().ga),
              (V{"duration_5m", "duration_10m", "duration_20m", "GameTimeMore20Min"}));
    EXPECT_EQ(game().inGameSeconds, 1500);
    // From 25 to 50 minutes, which passes the 30 and 40 minute marks; the 20 minute event is not
    // sent again.
    for (double t = 1500; t <= 3000; t += 1) manager().LogGameTimeSpan(t);
    EXPECT_EQ(Events(Sent().facebook), (V{"GameTimeMore30Min", "GameTimeMore40Min"}));
}

TEST_F(SolitaireAnalyticsTest, ThinkingDataClusterByRegion) {
    // EU members map to "EU", while India and Russia have clusters of their own. Everything else,
    // including an empty region and GB, falls to "SG".
    const struct {
        const char* region;
        const char* cluster;
    } cases[] = {{"DE", "EU"}, {"IE", "EU"}, {"GR", "EU"}, {"BR", "SG"}, {"GB", "SG"},
                 {"IN", "IN"}, {"RU", "RU"}, {"", "SG"},   {"US", "SG"}};
    for (const auto& c : cases)
        EXPECT_EQ(KXThinkingAnalytics::Cluster(c.region), c.cluster) << c.region;
}

TEST_F(SolitaireAnalyticsTest, TheRecordIsKeptAcrossRunsAndAGarbledOneStartsAnew) {
    Start();
    game().FreeGameStart();
    game().UseShuffle();
    game().Pause();
    Stop();
    Start();
    EXPECT_EQ(game().record().freeGameStart, 1);
    EXPECT_EQ(game().record().shuffleUse, 1);
    // The free game was started but not finished, and a fresh record has true here, so false
    // proves that the saved record was read back.
    EXPECT_FALSE(game().record().isFreeGameComplete);
    Stop();
    {
        engine::Preferences store(dir_ / "prefs.sqlite");
        // Cut off after the key, so it does not parse; the whole record then falls back to its
        // defaults instead of being read in part.
        store.SetString(SolitaireAnalytics::PrefsKey_AnalysicSave, "{\"freeGameStart\": ");
        store.Save();
    }
    Start();
    EXPECT_EQ(game().record().freeGameStart, 0);
    EXPECT_TRUE(game().record().isFreeGameComplete);
}

}  // namespace
