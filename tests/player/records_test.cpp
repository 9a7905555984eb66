/*
 * Plays through the player's lasting records: statistics per draw mode, today's scores, the daily
 * login gift and the scores of the daily deals. Results go in through the record objects, and the
 * expected values are read from those objects, from the stored JSON or after a Restart(). The
 * manual clock decides what counts as today, and it keeps its time across a restart. Restart()
 * destroys the managers, so references taken from player() before it must be fetched again
 * afterwards.
 */
#include "foundation/prefs_key.h"
#include "player/data_login_gift.h"
#include "player_fixture.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

namespace {

using RecordsTest = PlayerFixture;

// Follows one mode through five games and then checks when they become lasting. Update() is called
// with false as its last argument, so the games stay in memory until SaveStatistics().
TEST_F(RecordsTest, StatisticsOverWinWinLossWinWin) {
    DataStatistics& stats = player().GetDataStatistics();
    // First start: both modes exist with zeros and the record is written at once.
    EXPECT_EQ(stats.GetSuitStatistics().size(), 2u);
    EXPECT_TRUE(store().HasKey(PrefsKey::Player_Statistics));

    const struct {
        bool won;
        int steps, score, time;
    } games[] = {{true, 120, 500, 300},
                 {true, 90, 800, 400},
                 {false, 0, 0, 0},
                 {true, 150, 300, 200},
                 {true, 100, 600, 500}};
    for (const auto& g : games) stats.Update(3, g.won, g.steps, g.score, g.time, false);
    // The four wins add up to 500 + 800 + 300 + 600 = 2200 points. The loss in the middle ends the
    // first streak, so two wins are left in the current one.
    const SuitStatistics s = stats.Get(3);  // a copy: the record goes with the restart
    EXPECT_EQ(s.gamePlayed, 5);
    EXPECT_EQ(s.gameWin, 4);
    EXPECT_EQ(s.winningStreak, 2);
    EXPECT_TRUE(s.lastGameResult);
    EXPECT_EQ(s.bestSteps, 90);  // the loss (0 moves) did not count
    EXPECT_EQ(s.bestTime, 200);
    EXPECT_EQ(s.bestScore, 800);
    EXPECT_EQ(s.totalScore, 2200);
    EXPECT_EQ(s.WinRateText(), "80.0%");
    EXPECT_EQ(stats.Get(1).gamePlayed, 0);
    EXPECT_EQ(stats.GetTotalWinRate(), 125);  // played per won, as a percentage

    // Not saved yet: a restart loses the unsaved games; a save keeps them.
    Restart();
    // The games are gone, but the zeros written at the first start are still there. The same games
    // are then entered through a fresh player() call, as the reference taken at the top is no
    // longer valid.
    EXPECT_EQ(player().GetDataStatistics().Get(3).gamePlayed, 0);
    for (const auto& g : games)
        player().GetDataStatistics().Update(3, g.won, g.steps, g.score, g.time, false);
    player().SaveStatistics();
    Restart();
    EXPECT_EQ(player().GetDataStatistics().Get(3), s);
}

TEST_F(RecordsTest, WinRateTexts) {
    // With no games played there is nothing to divide by, and the text is a plain "0%". With games
    // played there is one decimal, rounded: 2 of 3 is 66.66... and gives "66.7%", and 0 of 4 gives
    // "0.0%".
    const struct {
        int won, played;
        const char* text;
    } cases[] = {{0, 0, "0%"}, {2, 3, "66.7%"}, {1, 3, "33.3%"}, {3, 3, "100.0%"}, {0, 4, "0.0%"}};
    for (const auto& c : cases) {
        SuitStatistics s;
        s.gameWin = c.won;
        s.gamePlayed = c.played;
        EXPECT_EQ(s.WinRateText(), c.text) << c.won << "/" << c.played;
    }
}

// The older layout has one key per mode and other field names: gameWon becomes gameWin, bestMoves
// becomes bestSteps and cumulativeScore becomes totalScore. The old text holds no difficulty, so
// the 3 must come from the key it was stored under.
TEST_F(RecordsTest, OlderLayoutTakenOverWhenOnlyDrawThreeExists) {
    store().SetString("draw3ModelStats",
                      R"({"gamePlayed":10,"gameWon":6,"winningStreak":2,"lastGameResult":true,)"
                      R"("bestMoves":80,"bestScore":900,"bestTime":150,"cumulativeScore":4000})");
    store().Save();
    Restart();
    const DataStatistics& stats = player().GetDataStatistics();
    const SuitStatistics& s3 = stats.Get(3);
    EXPECT_EQ(s3.difficulty, 3);
    EXPECT_EQ(s3.gamePlayed, 10);
    EXPECT_EQ(s3.gameWin, 6);
    EXPECT_EQ(s3.bestSteps, 80);
    EXPECT_EQ(s3.totalScore, 4000);
    EXPECT_EQ(stats.Get(1).gamePlayed, 0);
    // Loading alone has written the record in the new layout, with a zeroed entry for the mode
    // that had no old key.
    const auto stored = nlohmann::json::parse(store().GetString(PrefsKey::Player_Statistics));
    EXPECT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored["3"]["gameWin"], 6);
    EXPECT_EQ(player().PlayTime, 10);  // the old games count as played
}

// Follows scores across midnight, where today's best starts again and the all-time record stays.
// The clock and the date handed to RecordWin() are separate inputs, so the test moves both.
TEST_F(RecordsTest, TodaysBestAndTheMidnightRollOver) {
    clock_.Set({2024, 3, 15, 23, 0, 0});
    DataStatistics& stats = player().GetDataStatistics();
    DataGameScore& today = player().GetDataGameResult();
    const engine::CivilTime date{2024, 3, 15};

    // The first win is the best of the day and of all time. Its 65 seconds are shown as one minute
    // and five seconds, "01:05".
    UDGameScore first = UDGameScore::RecordWin(stats, today, 1, 500, 100, 65, 0, date);
    EXPECT_TRUE(first.isBestRecord);
    EXPECT_TRUE(first.isBestToday);
    EXPECT_EQ(first.time, "01:05");
    EXPECT_EQ(first.totalWin, 1);
    UDGameScore second = UDGameScore::RecordWin(stats, today, 1, 800, 90, 70, 0, date);
    EXPECT_EQ(second.record, 800);
    // 600 is below the 800 of the second win, so neither flag is set, and both best values still
    // report 800.
    UDGameScore third = UDGameScore::RecordWin(stats, today, 1, 600, 90, 70, 0, date);
    EXPECT_FALSE(third.isBestToday);
    EXPECT_FALSE(third.isBestRecord);
    EXPECT_EQ(third.today, 800);
    EXPECT_EQ(third.record, 800);
    EXPECT_EQ(today.GetTodayBestScore(), 800);
    EXPECT_EQ(today.GetTodayGameScores().front().day, "2024-3-15");

    clock_.Set({2024, 3, 16, 0, 0, 1});
    // No win has been recorded since midnight: reading the list under the new date is enough to
    // leave yesterday's 800 out.
    EXPECT_EQ(today.GetTodayBestScore(), 0);
    UDGameScore next = UDGameScore::RecordWin(stats, today, 1, 100, 90, 70, 0, {2024, 3, 16});
    // 100 points lead the new day, as its list was empty, but stay below the record of 800 kept in
    // the statistics.
    EXPECT_TRUE(next.isBestToday);
    EXPECT_FALSE(next.isBestRecord);
    const auto stored = nlohmann::json::parse(store().GetString(PrefsKey::Player_GameToday));
    ASSERT_EQ(stored.size(), 1u);  // yesterday's entries dropped from the store
    EXPECT_EQ(stored[0]["day"], "2024-3-16");
}

// The gift goes by calendar days, not by 24 hours: it is due at midnight, ten minutes after the
// record was created. The dates run over 29 February to cover a leap year's month end.
TEST_F(RecordsTest, LoginGiftOncePerCalendarDayNoneOnFirstPlay) {
    clock_.Set({2024, 2, 28, 23, 50, 0});
    DataLoginGift& gift = *DataLoginGift::Create(&player());
    // Creating the gift record with nothing stored writes the current date at once, with two-digit
    // month and day. The first day therefore counts as already served.
    EXPECT_EQ(store().GetString(DataLoginGift::Prefs_LoginGift_LastDate), "2024-02-28");
    EXPECT_FALSE(gift.ShowLoginGift());  // first play
    // Ends the first play, so that the next refusal can only come from the date.
    player().SavePlayTime();
    EXPECT_FALSE(gift.ShowLoginGift());  // same day

    const struct {
        engine::CivilTime now;
        bool show;
    } moments[] = {{{2024, 2, 29, 0, 0, 0}, true},
                   {{2024, 2, 29, 12, 0, 0}, false},
                   {{2024, 2, 29, 23, 59, 59}, false},
                   {{2024, 3, 1, 0, 0, 0}, true}};
    for (const auto& m : moments) {
        clock_.Set(m.now);
        // The moments build on one another: the refusal at noon holds only because the gift taken
        // at midnight was stored with its date before this restart.
        Restart();  // each moment is a new start of the app
        DataLoginGift& g = *DataLoginGift::Create(&player());
        ASSERT_EQ(g.ShowLoginGift(), m.show) << m.now.day << " " << m.now.hour;
        if (m.show) {
            const DataGift given = g.GetDataGift();
            EXPECT_EQ(given.rewardType, RewardType::MagicWand);
            EXPECT_EQ(given.from, GiftFrom::Login);
            EXPECT_EQ(given.count, 1);
            EXPECT_FALSE(g.ShowLoginGift());
        }
    }
    // Two of the four moments gave a gift of one wand each, and the stored value adds them up.
    EXPECT_EQ(store().GetInt(DataLoginGift::Prefs_LoginGift_MagicWand), 2);
}

TEST_F(RecordsTest, DailyMonthAcrossARestart) {
    DataDaily& daily = player().GetDaily();
    EXPECT_FALSE(daily.Solved(2024, 2, 10));
    // The first question about a month stores it as 31 zeros.
    EXPECT_EQ(nlohmann::json::parse(store().GetString("2024_2")),
              nlohmann::json(std::vector<int>(31, 0)));
    daily.SetTodayScore(2024, 2, 10, 700);
    daily.SetTodayScore(2024, 2, 10, 900);  // a second win of the day: no second crown
    daily.SetTodayScore(2024, 2, 29, 300);
    daily.SetTodayScore(2024, 2, 30, 300);  // no such day: ignored
    // The crowns belong to days 10 and 29. The second win on day 10 replaces the score, 700 by
    // 900, without adding a crown, and day 30 does not exist in February.
    EXPECT_EQ(daily.totalCrown, 2);

    // Nothing is saved explicitly, so the scores and crowns below are there only if
    // SetTodayScore() stored them itself.
    Restart();
    DataDaily& again = player().GetDaily();
    EXPECT_EQ(again.totalCrown, 2);
    EXPECT_EQ(again.GetScore(2024, 2, 10), 900);
    EXPECT_TRUE(again.Solved(2024, 2, 29));
    EXPECT_EQ(again.GetCompleteCount(2024, 2), 2);
    EXPECT_EQ(again.GetCompleteCount(2024, 3), 0);
    EXPECT_EQ(DataDaily::DailyMonthKey(2024, 7), "2024_7");

    // February 2023 with all but one day won is complete once the extra day is counted.
    for (int d = 1; d <= 28; ++d) {
        // Leaves day 5 open, so 27 of the month's 28 days are won.
        if (d != 5) again.SetTodayScore(2023, 2, d, 1);
    }
    EXPECT_EQ(again.GetCompleteCount(2023, 2), 27);
    // The month passed in is the one credited with an extra day. Asked for February, 27 + 1
    // reaches 28 and the month counts as complete; asked for March, February has only its 27 days
    // and does not.
    EXPECT_EQ(again.GetCompleteMonthCount(2023, 2), 1);
    EXPECT_EQ(again.GetCompleteMonthCount(2023, 3), 0);
    // With day 5 won, February has all 28 days and counts without the extra day, so asking for
    // March now gives 1.
    again.SetTodayScore(2023, 2, 5, 1);
    EXPECT_EQ(again.GetCompleteMonthCount(2023, 3), 1);
}

}  // namespace
