/*
 * Writes damaged preference values into the store, restarts the player and checks what the
 * managers make of them: the valid part survives, the rest falls back to defaults, and the
 * repaired record goes back into the store. The cases follow one path: store the text, Save(),
 * Restart(), then read through player(). Save() has to come before Restart(), which opens the file
 * anew, and the managers load only on the first player() call, so the damage must be in place by
 * then. Table-driven cases share one store within a test, so each round overwrites or deletes what
 * the last one left.
 */
#include "foundation/kx_log.h"
#include "foundation/prefs_key.h"
#include "player/data_login_gift.h"
#include "player_fixture.h"

#include <nlohmann/json.hpp>

#include <climits>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

using DamagedDataTest = PlayerFixture;

// A valid month: 31 scores, one per day, with day 1 at index 0. That is why GetScore(2024, 5, 1)
// gives 5.
const std::string kGoodMonth = "[5,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]";

// April holds the damaged text and May a good one in the same store, so a repair that reached
// beyond its own key would show up as a lost 5 in May.
TEST_F(DamagedDataTest, EachMonthListIsGuardedOnItsOwn) {
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"garbage", "not json"},
        {"truncated", "[1,2,3"},
        {"too short", "[1,2,3]"},
        {"too long", nlohmann::json(std::vector<int>(32, 0)).dump()},
        {"object", R"({"a":1})"},
        {"text entries",
         R"(["1","2","3","4","5","6","7","8","9","10","11","12","13","14","15","16","17","18","19","20","21","22","23","24","25","26","27","28","29","30","31"])"},
        {"negative score", "[-1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]"},
        {"fraction", "[1.5,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]"},
    };
    // Both months are written again in every round; otherwise the 40 scored at the end of one
    // round would still stand in April in the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store().SetString("2024_4", c.text);
        store().SetString("2024_5", kGoodMonth);
        store().Save();
        Restart();
        DataDaily& daily = player().GetDaily();
        // No save or repair is asked for here: questions about the month are enough to replace the
        // damaged list in the store, which is parsed further down.
        EXPECT_FALSE(daily.Solved(2024, 4, 1));
        EXPECT_EQ(daily.GetCompleteCount(2024, 4), 0);
        EXPECT_EQ(daily.GetScore(2024, 5, 1), 5);  // the neighbouring month is untouched
        // The damaged month was replaced by 31 zeros and can be won again.
        EXPECT_EQ(nlohmann::json::parse(store().GetString("2024_4")).size(), 31u);
        // Day 2 can only be written if the list in memory has its full length again, not just the
        // one in the store.
        daily.SetTodayScore(2024, 4, 2, 40);
        EXPECT_EQ(daily.GetScore(2024, 4, 2), 40);
    }
}

// Damages several records in one start, so the failure of one must not keep the others from
// loading. The statistics text varies from case to case; the other damaged values stay the same.
TEST_F(DamagedDataTest, StatisticsTodayGiftAndCountersFallBackToDefaults) {
    // The valid mode used by the cases. Its 3 games are the 3 in the played1 column, so a 0 there
    // means that the whole record was lost.
    const std::string good1 =
        R"({"difficulty":1,"gamePlayed":3,"gameWin":2,"winningStreak":1,)"
        R"("lastGameResult":true,"bestSteps":90,"bestScore":700,"bestTime":100,"totalScore":1400})";
    const struct {
        const char* name;
        std::string statistics;
        int played1;  // draw one's games after loading
        int played3;
    } cases[] = {
        {"garbage", "{{{", 0, 0},
        {"array", "[1,2]", 0, 0},
        // Whatever mode is valid is kept; a missing one starts at zero, an extra key is dropped.
        {"one mode only", R"({"1":)" + good1 + "}", 3, 0},
        {"three modes", R"({"1":)" + good1 + R"(,"3":{},"5":{}})", 3, 0},
        {"other modes", R"({"1":)" + good1 + R"(,"2":{}})", 3, 0},
        {"negative counter in mode 3", R"({"1":)" + good1 + R"(,"3":{"gamePlayed":-4}})", 3, 0},
        {"wrong type in mode 3", R"({"1":)" + good1 + R"(,"3":{"gameWin":"many"}})", 3, 0},
        {"more wins than games", R"({"1":)" + good1 + R"(,"3":{"gamePlayed":1,"gameWin":2}})", 3,
         0},
        {"good", R"({"1":)" + good1 + R"(,"3":{"gamePlayed":2}})", 3, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the record as repaired in the previous round along with anything else stored
        // then, so each case starts from its own values alone.
        store().DeleteAll();
        store().SetString(PrefsKey::Player_Statistics, c.statistics);
        // One good entry, one with text for a score and one that is no object. The good entry
        // carries the date of the fixture's clock, since entries of another day would not count
        // towards today's best.
        store().SetString(PrefsKey::Player_GameToday,
                          R"([{"score":5,"day":"2024-3-15"},{"score":"x"},7])");
        // Negative counts are expected to become 0. For the wands this differs from a missing key,
        // which gives a fresh player 3.
        store().SetInt(PrefsKey::Player_MagicWandCount, -3);
        store().SetInt(PrefsKey::Player_Daily_TotoalCrown, -2);
        // Month 13 and day 45 make no date. The gift record then takes the clock's date, 15 March,
        // hence the day 15 expected below.
        store().SetString(DataLoginGift::Prefs_LoginGift_LastDate, "2024-13-45");
        store().SetInt(DataLoginGift::Prefs_LoginGift_Coin, -1);
        store().Save();
        Restart();

        const DataStatistics& stats = player().GetDataStatistics();
        EXPECT_EQ(stats.GetSuitStatistics().size(), 2u);
        EXPECT_EQ(stats.Get(1).gamePlayed, c.played1);
        EXPECT_EQ(stats.Get(3).gamePlayed, c.played3);
        // The repaired record is a good one from now on.
        const auto stored = nlohmann::json::parse(store().GetString(PrefsKey::Player_Statistics));
        // Two modes must be stored even where the text had one, three or none. The lookup below
        // depends on it: operator[] on a const json must not be given a missing key.
        EXPECT_EQ(stored.size(), 2u);
        EXPECT_EQ(stored["1"]["gamePlayed"], c.played1);

        // Only the readable entry of today's list is kept.
        ASSERT_EQ(player().GetDataGameResult().gameResultList.size(), 1u);
        EXPECT_EQ(player().GetDataGameResult().GetTodayBestScore(), 5);
        EXPECT_EQ(player().MagicWandCount, 0);
        EXPECT_EQ(player().GetDaily().totalCrown, 0);

        DataLoginGift& gift = *DataLoginGift::Create(&player());
        EXPECT_EQ(gift.LastGiftTime().day, 15);  // unreadable date: taken as now
        EXPECT_EQ(gift.giftCoinTime, 0);
    }
}

// With no statistics record stored, the two older keys are read, each on its own: the broken text
// for draw one leaves it at 0 games, while draw three keeps its 2.
TEST_F(DamagedDataTest, UnreadableOlderLayoutCountsAsAbsent) {
    store().SetString("draw1ModelStats", "{broken");
    store().SetString("draw3ModelStats", R"({"gamePlayed":2,"gameWon":1})");
    store().Save();
    Restart();
    EXPECT_EQ(player().GetDataStatistics().Get(1).gamePlayed, 0);
    EXPECT_EQ(player().GetDataStatistics().Get(3).gamePlayed, 2);
}

// A repaired statistics record keeps every valid mode, logs what it dropped and leaves the text as
// it was stored in a file beside the store.
TEST_F(DamagedDataTest, StatisticsKeepWhatIsValidAndSetTheDamagedTextAside) {
    const std::string good1 = R"({"difficulty":1,"gamePlayed":3,"gameWin":2})";
    const std::string good3 = R"({"difficulty":3,"gamePlayed":5,"gameWin":1})";
    // Each mode is judged as a whole: a single bad count resets that mode to zeros and leaves the
    // other alone. 3000000000 is above the largest int, 2147483647, and 1e300 far above it; such
    // counts make the mode unreadable instead of being cut down to the maximum.
    const struct {
        const char* name;
        std::string text;  // empty: stored as the integer 42
        int played1;
        int played3;
        const char* logged;
    } cases[] = {
        {"an extra mode", R"({"1":)" + good1 + R"(,"3":)" + good3 + R"(,"5":{"gamePlayed":9}})", 3,
         5, "'5' is no draw mode"},
        {"draw three missing", R"({"1":)" + good1 + "}", 3, 0, "draw mode 3 missing"},
        {"draw one damaged", R"({"1":{"gamePlayed":"x"},"3":)" + good3 + "}", 0, 5,
         "draw mode 1 unreadable"},
        {"a count beyond int", R"({"1":{"gamePlayed":3000000000},"3":)" + good3 + "}", 0, 5,
         "draw mode 1 unreadable"},
        {"a count beyond double", R"({"1":)" + good1 + R"(,"3":{"gameWin":1e300}})", 3, 0,
         "draw mode 3 unreadable"},
        {"garbage", "{{{", 0, 0, "stored record unreadable"},
        {"the integer kind", "", 0, 0, "stored as the number 42"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the files set aside in earlier rounds, so that the single file expected below
        // must come from this case.
        for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
            if (entry.path().string().find(".statistics-") != std::string::npos)
                std::filesystem::remove(entry.path());
        store().DeleteAll();
        // Stores the key with the integer kind instead of text. The record is then unreadable as
        // JSON, and the number's digits are what is set aside.
        if (c.text.empty()) store().SetInt(PrefsKey::Player_Statistics, 42);
        else store().SetString(PrefsKey::Player_Statistics, c.text);
        store().Save();
        Restart();
        // The capture has to start before the first player() call, because the statistics are
        // loaded, and the warnings logged, during that call.
        KXLogCapture log;
        const DataStatistics& stats = player().GetDataStatistics();
        EXPECT_EQ(stats.Get(1).gamePlayed, c.played1);
        EXPECT_EQ(stats.Get(3).gamePlayed, c.played3);
        EXPECT_TRUE(log.Contains(KXLog::Level::Warning, c.logged));
        std::vector<std::string> kept;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
            if (entry.path().string().find("prefs.sqlite.statistics-") != std::string::npos) {
                std::ifstream in(entry.path());
                // Stream buffer iterators copy the file byte for byte, white space included, so
                // the comparison below covers the exact text.
                kept.emplace_back(std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>());
            }
        // Stops the test here if no file was found, since kept[0] would then be read from an empty
        // vector.
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0], c.text.empty() ? "42" : c.text);
    }
    // A whole record is read without setting anything aside.
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
        if (entry.path().string().find(".statistics-") != std::string::npos)
            std::filesystem::remove(entry.path());
    // The store now holds the record repaired in the last case, with both modes at zero. It is
    // read as a whole record, so the count is 0 and no new file appears.
    Restart();
    EXPECT_EQ(player().GetDataStatistics().Get(1).gamePlayed, 0);
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
        EXPECT_EQ(entry.path().string().find(".statistics-"), std::string::npos);
}

// Counters stored at the top of their range stop there: no sum or game wraps them negative.
TEST_F(DamagedDataTest, CountersAtTheTopOfTheirRangeSaturate) {
    const std::string top = std::to_string(INT_MAX);
    store().SetString(PrefsKey::Player_Statistics,
                      R"({"1":{"gamePlayed":)" + top + R"(,"gameWin":)" + top +
                          R"(,"winningStreak":)" + top + R"(,"lastGameResult":true,"totalScore":)" +
                          top + R"(},"3":{"gamePlayed":)" + top + "}}");
    store().SetInt(PrefsKey::Player_PlayTime, INT_MAX);
    store().Save();
    Restart();
    // Both modes have INT_MAX games, so a plain int sum would overflow, typically wrapping to -2.
    // Only draw one has wins, so that total is INT_MAX + 0.
    DataStatistics& stats = player().GetDataStatistics();
    EXPECT_EQ(stats.GetTotalPlay(), INT_MAX);
    EXPECT_EQ(stats.GetTotalWin(), INT_MAX);
    // A win after a stored win raises games, wins, streak and total score together, each already
    // at INT_MAX. The last argument saves the record, which the restart at the end relies on.
    stats.Update(1, true, 10, 500, 60, true);
    EXPECT_EQ(stats.Get(1).gamePlayed, INT_MAX);
    EXPECT_EQ(stats.Get(1).gameWin, INT_MAX);
    EXPECT_EQ(stats.Get(1).winningStreak, INT_MAX);
    EXPECT_EQ(stats.Get(1).totalScore, INT_MAX);
    stats.Update(3, false, 0, -50, 0, true);
    EXPECT_EQ(stats.Get(3).gamePlayed, INT_MAX);
    player().SavePlayTime();
    EXPECT_EQ(player().PlayTime, INT_MAX);
    Restart();
    EXPECT_EQ(player().GetDataStatistics().Get(1).gamePlayed, INT_MAX) << "stored back whole";
}

}  // namespace
