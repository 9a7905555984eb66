/*
 * Checks the player's counters, flags and settings, and the choice between winnable and random
 * deals, through the managers and the static DataGameOpts. Changes made through PlayerManager
 * reach the store by themselves, so the tests read them back there or after a Restart() without
 * saving. DataGameOpts keeps state outside the managers, such as the random source and the round
 * number taken from the remote configuration; the fixture resets it around each test, and a test
 * that needs it fresh in between must call Reset() itself.
 */
#include "foundation/event_manager.h"
#include "foundation/msg_type.h"
#include "foundation/prefs_key.h"
#include "player/setting_manager.h"
#include "player_fixture.h"

#include <deque>

namespace {

using PlayerManagerTest = PlayerFixture;

// Nothing is stored beforehand, so every value is the one given for a missing key.
TEST_F(PlayerManagerTest, FreshInstallationDefaults) {
    PlayerManager& p = player();
    EXPECT_EQ(p.MagicWandCount, 3);
    EXPECT_EQ(p.ShuffleCount, 1);
    EXPECT_EQ(p.PlayTime, 0);
    EXPECT_TRUE(p.IsFirstPlay());
    EXPECT_FALSE(p.FirstWin);
    EXPECT_FALSE(p.IsRandomDeal);
    EXPECT_TRUE(DataGameOpts::IsWinningDeal());  // the first deal is a winnable one

    SettingManager& s = settings();
    EXPECT_EQ(s.GetDifficulty(), 1);
    EXPECT_TRUE(s.IsPlaySound());
    EXPECT_FALSE(s.IsAutoHint());
    EXPECT_FALSE(s.IsLeftHand());
    EXPECT_TRUE(s.GetNotification());
    EXPECT_TRUE(s.IsMagicWanbOpen());
    EXPECT_FALSE(s.IsAutoBackdrop());
    EXPECT_EQ(s.GetCardFrontStyleId(), 0);
    EXPECT_EQ(s.GetScreenOrientation(), 0);
    EXPECT_EQ(s.GetLanguage(), "");
    EXPECT_EQ(s.GetBackdropId(), "");  // no backdrops known yet
    EXPECT_EQ(s.GetDeveloperWin(), 1);
}

// Wands start at 3 and shuffles at 1. The wands go 3 - 1 = 2, then 2 - 5 stops at 0, stays at 0
// and rises to 2; the shuffles go to 0, stay there and rise to 3. Adding after a clamped step
// shows that no debt is carried along.
TEST_F(PlayerManagerTest, PowerUpCountsNeverGoBelowZeroAndRefreshTheMenu) {
    int refreshes = 0;
    EventManager::Create()->AddListener(MsgType::UI_MagicWand_Refresh,
                                        [&](const Message&) { ++refreshes; });
    PlayerManager& p = player();
    const struct {
        bool wand;
        int delta;
        int expected;
    } steps[] = {{true, -1, 2},  {true, -5, 0},  {true, -1, 0}, {true, 2, 2},
                 {false, -1, 0}, {false, -1, 0}, {false, 3, 3}};
    for (const auto& step : steps) {
        if (step.wand) p.AddMagicWand(step.delta);
        else p.AddShuffleCount(step.delta);
        const char* key =
            step.wand ? PrefsKey::Player_MagicWandCount : PrefsKey::Player_ShuffleCount;
        // Read straight from the store, as each change is written at once. The fallback -99 tells
        // a missing key from a stored 0.
        EXPECT_EQ(store().GetInt(key, -99), step.expected) << key << " after " << step.delta;
    }
    // One refresh for each of the 7 steps: shuffles send the same message as wands, and so do
    // steps that leave the count at 0.
    EXPECT_EQ(refreshes, 7);
}

TEST_F(PlayerManagerTest, RandomDealStreakEndsWithAForcedWinnableDeal) {
    PlayerManager& p = player();
    // Brings the play time to 5, so these deals are not those of a first play.
    for (int i = 0; i < 5; ++i) p.SavePlayTime();
    // Every draw says "random" (99 > 60).
    int draws = 0;
    DataGameOpts::SetRandom([&](int n) {
        EXPECT_EQ(n, 100);
        ++draws;
        return 99;
    });
    std::string pattern;
    for (int deal = 0; deal < 10; ++deal) {
        // The two calls work as a pair: IsWinningDeal() decides from the streak so far, and
        // SetRandomDeal() records the outcome for the next decision. Without the second call the
        // streak would never grow.
        const bool winnable = DataGameOpts::IsWinningDeal();
        p.SetRandomDeal(!winnable);
        pattern += winnable ? 'W' : 'R';
    }
    // After four random deals in a row the fifth is winnable in spite of the draw of 99, and the
    // streak starts again. Ten draws for ten deals show that a number is drawn for the forced
    // deals too.
    EXPECT_EQ(pattern, "RRRRWRRRRW");
    EXPECT_EQ(draws, 10);
    EXPECT_EQ(store().GetInt(PrefsKey::Player_ContinuousRandomDeal, -1), 0);

    // The draw boundary: 60 still gives a winnable deal, 61 a random one.
    const struct {
        int draw;
        bool winnable;
    } edges[] = {{60, true}, {61, false}, {0, true}};
    // SetRandomDeal() is not called here, so the streak stays at the 0 checked above and the draw
    // alone decides.
    for (const auto& e : edges) {
        DataGameOpts::SetRandom([&](int) { return e.draw; });
        EXPECT_EQ(DataGameOpts::IsWinningDeal(), e.winnable) << e.draw;
    }
}

// No play time is stored, so it is taken from the statistics: 4 + 3 = 7 games. After one more play
// the restart must give 8, which shows that the stored play time then goes before the statistics,
// still at 7.
TEST_F(PlayerManagerTest, PlayTimeTakenOverFromStatisticsAndCountersSurviveRestart) {
    store().SetString(PrefsKey::Player_Statistics,
                      R"({"1":{"gamePlayed":4,"gameWin":2},"3":{"gamePlayed":3,"gameWin":1}})");
    store().Save();
    Restart();
    EXPECT_EQ(player().PlayTime, 7);
    EXPECT_FALSE(player().IsFirstPlay());

    player().SavePlayTime();
    player().CheckFirstWin();
    player().CheckFirstStart();
    player().AddOpenTheme();
    player().SetRandomDeal(true);
    Restart();
    EXPECT_EQ(player().PlayTime, 8);
    EXPECT_TRUE(player().FirstWin);
    EXPECT_TRUE(player().FirstStart);
    EXPECT_EQ(player().OpenTheme, 1);
    EXPECT_TRUE(player().IsRandomDeal);
}

// A remote configuration whose readiness and value the test changes between calls. It knows a
// single key and answers others with the caller's fallback.
struct FakeRemote : IRemoteValues {
    bool ready = false;
    std::string value;
    bool IsReady() const override { return ready; }
    std::string GetString(std::string_view key, std::string_view fallback) const override {
        return key == "inti_after_round" ? value : std::string(fallback);
    }
};

TEST_F(PlayerManagerTest, IntiAfterRoundWaitsForTheConfiguration) {
    EXPECT_EQ(DataGameOpts::GetIntiAfterRound(), 1);  // no configuration at all
    const struct {
        const char* text;
        int expected;
    } cases[] = {{"4", 4}, {" 7 ", 7}, {"", 1}, {"abc", 1}, {"3x", 1}, {"0", 1}};
    // Text with blanks around the number is accepted; empty text, a number with a tail and 0 give
    // the default 1. Reset() forgets the value taken over in the previous round, or the first
    // case's 4 would answer for all the others.
    for (const auto& c : cases) {
        DataGameOpts::Reset();
        FakeRemote remote;
        remote.value = c.text;
        player().remoteValues = &remote;
        // An answer given before the configuration is ready must not be kept, or the expected
        // value below could never arrive.
        EXPECT_EQ(DataGameOpts::GetIntiAfterRound(), 1) << "not ready yet";
        remote.ready = true;
        EXPECT_EQ(DataGameOpts::GetIntiAfterRound(), c.expected) << '"' << c.text << '"';
        remote.value = "9";  // taken over once only
        EXPECT_EQ(DataGameOpts::GetIntiAfterRound(), c.expected);
        // The fake lives only for this round while the manager lives on, so the pointer has to be
        // cleared before the fake goes out of scope.
        player().remoteValues = nullptr;
    }
}

}  // namespace
