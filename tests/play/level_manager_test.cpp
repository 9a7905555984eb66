// The deal library over real SQLite files: the code cache, easy deals for the first plays, the
// plain draw, the daily deal, lookups by code, damaged databases, and the deal source wired into
// the game logic. Solution move texts and the solver's record order are at the end.
#include "play/level_manager.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <set>

#include "common/temp_dir.h"
#include "engine/resources.h"
#include "foundation/kx_log.h"
#include "play_fixture.h"
#include "player/player_manager.h"

namespace fs = std::filesystem;

namespace {

// One row to insert into a deal table. `active` defaults to 1, so a test names it only for a deal
// that must stay out of the draw.
struct Row {
    int code;
    std::string cards;
    int active = 1;
};

// The deal order for a code: the identity rotated by the code, so each code has its own deal.
std::string CardsFor(int code) {
    // For code 5 the text starts "5,6," and ends with 4, since (51 + 5) % 52 = 4. The order
    // repeats after 52 codes, so tests over larger tables tell deals apart by code rather than by
    // cards.
    std::string text;
    for (int i = 0; i < 52; ++i) text += (i ? "," : "") + std::to_string((i + code) % 52);
    return text;
}

// Codes run upward without gaps, so the deal at cache index i has code `firstCode + i`. The
// expected codes further down, such as 1055 for index 55, rest on this.
std::vector<Row> Deals(int count, int firstCode = 1000) {
    std::vector<Row> rows;
    for (int i = 0; i < count; ++i) rows.push_back({firstCode + i, CardsFor(firstCode + i)});
    return rows;
}

void Exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    // A fatal assertion leaves only this helper, not the test that called it. SQLite fills `error`
    // only on failure, hence the fallback to an empty text.
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
}

// Writes a database with one table per entry, created by the shipped tables' statement, rows
// inserted easiest first.
void WriteDb(const fs::path& file, const std::map<std::string, std::vector<Row>>& tables) {
    // Several cases write to the same path, and CREATE TABLE would fail on a table left from the
    // one before.
    fs::remove(file);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.string().c_str(), &db), SQLITE_OK);
    // One transaction around the whole file. Without it SQLite would commit each INSERT on its
    // own, which is slow for tables of several hundred rows.
    Exec(db, "BEGIN");
    for (const auto& [name, rows] : tables) {
        Exec(db,
             "CREATE TABLE \"" + name +
                 "\" (\"Id\" INTEGER PRIMARY KEY, \"Code\" INTEGER NOT NULL, \"Step\" INTEGER NOT "
                 "NULL, \"Cards\" varchar(305) NOT NULL, \"Active\" INTEGER NOT NULL DEFAULT 1)");
        Exec(db, "CREATE INDEX \"" + name + "_Code\" ON \"" + name + "\" (\"Code\")");
        // `Id` is left out of the INSERT. As an INTEGER PRIMARY KEY it is then numbered by SQLite
        // 1, 2, 3 in insertion order, so the order of `rows` becomes the order of difficulty that
        // the manager reads back.
        for (const Row& row : rows)
            Exec(db, "INSERT INTO " + name + " (Code, Cards, Active, Step) VALUES (" +
                         std::to_string(row.code) + ", '" + row.cards + "', " +
                         std::to_string(row.active) + ", 90)");
    }
    Exec(db, "COMMIT");
    sqlite3_close(db);
}

}  // namespace

// Gives the tests a private directory for the deal database. The database node and the manager
// live in the scene and are looked up there, so a test starts them once, through `Start` or
// `StartOnFile`, before it asks for deals.
class LevelManagerTest : public PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        // Only the path is set here. No file exists until a test writes one, which the case of the
        // missing file depends on.
        file_ = dir_ / "level.bytes";
    }

    // Opens `file_` as the scene's deal database and creates the manager over it.
    LevelManager& Start(const std::map<std::string, std::vector<Row>>& tables) {
        WriteDb(file_, tables);
        return StartOnFile(file_);
    }
    LevelManager& StartOnFile(const fs::path& file) {
        // The database node has to exist before the manager, because the manager fills its code
        // cache while it is being created. In the other order it would look for the database among
        // the assets.
        LevelDBManager::Create(file);
        return *LevelManager::Create();
    }
    // `Next` compares this play count with `kEasyPlays` to choose between an easy deal and the
    // plain draw.
    void SetPlays(int plays) { PlayerManager::Create()->PlayTime = plays; }

    kxtest::TempDir dir_{"kx-levels"};
    fs::path file_;
};

TEST_F(LevelManagerTest, CacheHoldsActiveCodesOfBothModesEasiestFirst) {
    // The codes are deliberately not in numeric order. The expected cache 30, 20, 5 shows that the
    // sort goes by `Id`, and the inactive code 10 must drop out.
    std::vector<Row> one = {
        {30, CardsFor(30)}, {10, CardsFor(10), 0}, {20, CardsFor(20)}, {5, CardsFor(5)}};
    KXLogCapture log;
    LevelManager& levels = Start({{"Level_1", one}, {"Level_3", Deals(2, 700)}});
    EXPECT_EQ(levels.cache[1], (std::vector<int>{30, 20, 5}));
    EXPECT_EQ(levels.cache[3], (std::vector<int>{700, 701}));
    EXPECT_TRUE(
        log.Contains("sql: SELECT W.Id, W.Code FROM Level_1 W WHERE Active = 1 ORDER BY W.Id"));
    EXPECT_EQ(LevelManager::TableName(3), "Level_3");

    // The cache is read once: a row added to the file later is not seen by this run.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file_.string().c_str(), &db), SQLITE_OK);
    Exec(db, "INSERT INTO Level_1 (Code, Cards, Active, Step) VALUES (99, '" + CardsFor(99) +
                 "', 1, 1)");
    sqlite3_close(db);
    // `Create` hands back the manager that is already running, so the cache still has its three
    // codes although the table now has a fourth active row.
    EXPECT_EQ(LevelManager::Create()->cache[1].size(), 3u);
}

TEST_F(LevelManagerTest, GetLevelFindsTheRowByCode) {
    LevelManager& levels = Start({{"Level_1", Deals(3, 100)}, {"Level_3", Deals(3, 200)}});
    std::optional<Level> level = levels.GetLevel(3, 201);
    ASSERT_TRUE(level);
    // Ids are counted per table: 201 is the second row of Level_3, whatever Level_1 holds.
    EXPECT_EQ(level->Id, 2);
    EXPECT_EQ(level->Code, 201);
    EXPECT_EQ(level->Cards, CardsFor(201));
    EXPECT_EQ(level->GetCardIds().size(), 52u);

    EXPECT_FALSE(levels.GetLevel(1, 201));  // a code of the other draw mode
    EXPECT_FALSE(levels.GetLevel(1, 999));
    EXPECT_FALSE(levels.GetLevel(2, 100));  // no such draw mode

    std::optional<Level> guide = levels.GetGuideLevel(1);
    ASSERT_TRUE(guide);
    // The guide deal is the first code in the cache, that is, the easiest active one.
    EXPECT_EQ(guide->Code, 100);
}

TEST_F(LevelManagerTest, EasyDealsComeFromTheFortyEasiestWithoutRepeatsInTheFirstPlays) {
    // Five deals more than the easy limit of 40, so a draw that strayed past the limit would show
    // up.
    LevelManager& levels = Start({{"Level_1", Deals(45)}, {"Level_3", Deals(45)}});
    const std::vector<int>& codes = levels.cache[1];
    // A fixed seed keeps the sequence of draws the same from run to run.
    std::mt19937 random(11);
    std::set<int> handedOut;
    for (int play = 0; play < LevelManager::kEasyPlays; ++play) {
        SetPlays(play);
        std::optional<Level> level = levels.Next(1, random);
        ASSERT_TRUE(level);
        // The position in the cache is the difficulty rank. A code that is not in the cache would
        // give 45 and fail the check below.
        auto at = std::find(codes.begin(), codes.end(), level->Code) - codes.begin();
        EXPECT_LT(at, LevelManager::kEasyLevelCount);
        EXPECT_TRUE(handedOut.insert(level->Code).second) << "repeated easy deal " << level->Code;
    }
    EXPECT_EQ(levels.easyPlayDict[1].size(), 5u);
    EXPECT_TRUE(levels.easyPlayDict[3].empty());  // each draw mode keeps its own list

    // Many more easy draws: every one of the 40 easiest shows up, the 41st and later never.
    std::set<int> indexes;
    // The list of used indexes fills up and is cleared many times during 600 draws, so this also
    // covers the restart with a full set of 40.
    for (int i = 0; i < 600; ++i) {
        int index = levels.GetEasyIndex(1, codes, random);
        ASSERT_GE(index, 0);
        ASSERT_LT(index, LevelManager::kEasyLevelCount);
        indexes.insert(index);
    }
    EXPECT_EQ(indexes.size(), 40u);
}

TEST_F(LevelManagerTest, EasyListStartsOverOnceEveryDealWasHandedOut) {
    LevelManager& levels = Start({{"Level_1", Deals(3)}, {"Level_3", Deals(3)}});
    std::mt19937 random(5);
    // With three deals the easy range shrinks to the table size, so the valid indexes are 0 to 2
    // and not 0 to 39.
    std::vector<int> codes = levels.cache[1];
    levels.easyPlayDict[1] = {0, 2};
    // With one index left the draws either find it or, after three misses, repeat one.
    int index = levels.GetEasyIndex(1, codes, random);
    EXPECT_LT(index, 3);
    // Both outcomes are correct. A draw that finds index 1 appends it, while a repeat after the
    // misses leaves the list as it was, so an index is never stored twice.
    if (index == 1) EXPECT_EQ(levels.easyPlayDict[1], (std::vector<int>{0, 2, 1}));
    else EXPECT_EQ(levels.easyPlayDict[1], (std::vector<int>{0, 2}));

    // Every index is used, so the list is emptied before the draw, and afterwards it holds just
    // the index drawn now.
    levels.easyPlayDict[1] = {0, 1, 2};
    KXLogCapture log;
    index = levels.GetEasyIndex(1, codes, random);
    EXPECT_TRUE(log.Contains("clear easy index--------------------->1"));
    EXPECT_EQ(levels.easyPlayDict[1], (std::vector<int>{index}));
}

TEST_F(LevelManagerTest, PlainDrawAfterTheFirstPlaysCoversEveryDealAndStaysInRange) {
    LevelManager& levels = Start({{"Level_1", Deals(3)}, {"Level_3", Deals(50)}});
    // The play count equal to `kEasyPlays` is the first one past the easy deals; the last easy
    // play is one lower.
    SetPlays(LevelManager::kEasyPlays);
    std::mt19937 random(3);
    std::set<int> seen1, seen3;
    KXLogCapture log;
    for (int i = 0; i < 300; ++i) {
        std::optional<Level> one = levels.Next(1, random);
        std::optional<Level> three = levels.Next(3, random);
        ASSERT_TRUE(one && three);
        seen1.insert(one->Code);
        seen3.insert(three->Code);
    }
    // Index 1, 2, and 0 when the draw was the last one.
    EXPECT_EQ(seen1, (std::set<int>{1000, 1001, 1002}));
    EXPECT_TRUE(seen3.count(1049));  // beyond the easy ones
    EXPECT_FALSE(log.Contains("[Level] Easy Level"));
    EXPECT_TRUE(log.Contains("[Level] Next: index: "));
    EXPECT_TRUE(levels.easyPlayDict[1].empty());

    // The index is one past a uniform draw, wrapping to 0: a twin generator predicts each deal.
    std::mt19937 twin = random;
    for (int i = 0; i < 20; ++i) {
        // A draw of 0 gives index 1, and a draw of 49 gives (49 + 1) % 50 = 0. The twin stays in
        // step only while `Next` takes exactly one value from this distribution per deal.
        int index = (std::uniform_int_distribution<int>(0, 49)(twin) + 1) % 50;
        EXPECT_EQ(levels.Next(3, random)->Code, levels.cache[3][index]);
    }

    // The clock-seeded form takes the same path.
    EXPECT_TRUE(levels.Next(1));
}

TEST_F(LevelManagerTest, DailyDealDependsOnTheDayOfTheYear) {
    // 400 deals leave room for the largest index, 388, so draw mode 1 shows the formula without
    // wrapping. Draw mode 3 has 100 deals to force the wrap.
    LevelManager& levels = Start({{"Level_1", Deals(400)}, {"Level_3", Deals(100, 5000)}});
    struct Case {
        engine::CivilTime date;
        int difficulty;
        int index;
    };
    // The index is the day of the year plus 22, modulo the number of deals. 1 January gives 1 + 22
    // = 23. 1 March is day 61 in 2024 and day 60 in 2023, giving 83 and 82. 9 April 2024 is day
    // 100, and 122 % 100 = 22.
    const Case cases[] = {
        {{2024, 1, 1}, 1, 23},   {{2024, 12, 31}, 1, 388}, {{2023, 12, 31}, 1, 387},
        {{2024, 3, 1}, 1, 83},   {{2023, 3, 1}, 1, 82},    {{2024, 1, 1}, 3, 23},
        {{2024, 12, 31}, 3, 88}, {{2024, 4, 9}, 3, 22},  // with 100 deals: 388 and 122 wrap
    };
    for (const Case& c : cases) {
        std::optional<Level> level = levels.Daily(c.difficulty, c.date);
        ASSERT_TRUE(level) << c.date.year << "-" << c.date.month << "-" << c.date.day;
        EXPECT_EQ(level->Code, levels.cache[c.difficulty][c.index])
            << c.date.year << "-" << c.date.month << "-" << c.date.day << " draw " << c.difficulty;
    }
    // The same day gives the same deal at any hour and in another year (before any leap day).
    engine::CivilTime morning{2025, 2, 14, 0, 0, 1}, evening{2025, 2, 14, 23, 59, 59},
        later{2031, 2, 14};
    EXPECT_EQ(levels.Daily(1, morning)->Code, levels.Daily(1, evening)->Code);
    EXPECT_EQ(levels.Daily(1, morning)->Code, levels.Daily(1, later)->Code);
    // 14 February is day 45 and gives index 67; the next day gives 68, a different code.
    EXPECT_NE(levels.Daily(1, morning)->Code, levels.Daily(1, {2025, 2, 15})->Code);
}

// Databases the game cannot use: every one leaves the draw mode without deals, logged, and the
// deal source answers nothing so the game logic deals at random.
TEST_F(LevelManagerTest, UnusableDatabasesLeaveTheDrawModeWithoutDeals) {
    // `make` prepares the file, `logged` is a text the start must write to the log, and
    // `drawOneWorks` tells whether draw mode 1 still deals while draw mode 3 has nothing.
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* logged;
        bool drawOneWorks;
    };
    const Case cases[] = {
        {"missing file", [](const fs::path&) {}, "does not exist", false},
        {"garbage file",
         [](const fs::path& f) { std::ofstream(f) << std::string(3000, 'x') << "not a database"; },
         "is damaged", false},
        {"truncated database",
         [](const fs::path& f) {
             WriteDb(f, {{"Level_1", Deals(50)}});
             // An SQLite file starts with a header of 100 bytes. Cutting there keeps the header
             // but drops the table pages, so the file looks like a database until it is read.
             fs::resize_file(f, 100);
         },
         "is damaged", false},
        {"no tables",
         [](const fs::path& f) {
             // A sound database that holds neither deal table, so the queries fail rather than the
             // opening.
             WriteDb(f, {{"Other", Deals(2)}});
         },
         "no such table", false},
        {"draw three missing",
         [](const fs::path& f) {
             WriteDb(f, {{"Level_1", Deals(2)}});
         },
         "cannot read the deals of draw mode 3", true},
        {"no active deals",
         [](const fs::path& f) {
             // The only row of Level_3 is inactive. The query succeeds with no rows, so the log
             // shows a count of 0 instead of an error.
             WriteDb(f, {{"Level_1", Deals(2)}, {"Level_3", {{7, CardsFor(7), 0}}}});
         },
         "sql: SELECT W.Id, W.Code FROM Level_3 W WHERE Active = 1 ORDER BY W.Id difficulty: 3 "
         "count: 0",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the file of the previous case, so a case whose `make` writes nothing really
        // starts without one.
        fs::remove(file_);
        c.make(file_);
        KXLogCapture log;
        LevelManager& levels = StartOnFile(file_);
        EXPECT_TRUE(log.Contains(c.logged));
        EXPECT_TRUE(levels.cache[3].empty());
        EXPECT_FALSE(levels.Next(3));
        EXPECT_FALSE(levels.Daily(3, {2024, 5, 5}));
        EXPECT_FALSE(levels.GetGuideLevel(3));
        EXPECT_FALSE(LevelManager::DealSource()->Next(3));
        EXPECT_FALSE(LevelManager::DealSource()->Daily(3, {2024, 5, 5}));
        EXPECT_EQ(static_cast<bool>(LevelManager::DealSource()->Next(1)), c.drawOneWorks);
        // The next case builds its manager over its own file.
        for (engine::Node* node : engine::FindAllWithTag(LevelDBManager::kTag))
            engine::Destroy(node);
        // `Create` returns the existing manager here, which is then destroyed. If it survived, the
        // next `StartOnFile` would get it back with its old cache. `levels` must not be used after
        // this line.
        engine::Destroy(LevelManager::Create()->node());
        headless_.Run(1);
        ASSERT_FALSE(LevelManager::Exists());
    }
}

TEST_F(LevelManagerTest, DealSourceRefusesRowsThatAreNotAFullDeck) {
    std::string duplicate = CardsFor(0);
    // The text begins "0,1,", so replacing one character gives "1,1,". It still lists 52 valid
    // numbers, and only a check for repeats can reject it.
    duplicate.replace(0, 1, "1");  // card 1 twice, card 0 missing
    std::vector<Row> rows = {{1, duplicate}, {2, "1,2,3"}, {3, "0,1,x"}, {4, ""}, {5, CardsFor(5)}};
    LevelManager& levels = Start({{"Level_1", rows}, {"Level_3", rows}});
    // The lookup returns damaged rows as they are. The refusal happens in the deal source, which
    // is what the game logic uses.
    for (int code : {1, 2, 3, 4}) EXPECT_TRUE(levels.GetLevel(1, code)) << code;
    // Daily on 9 Jan is index 31 % 5 = 1 (code 2), 11 Jan index 3 (code 4), 12 Jan code 5.
    KXLogCapture log;
    EXPECT_FALSE(LevelManager::DealSource()->Daily(1, {2024, 1, 9}));
    EXPECT_TRUE(log.Contains("deal 2 of draw mode 1 is damaged"));
    EXPECT_FALSE(LevelManager::DealSource()->Daily(1, {2024, 1, 11}));
    // 12 January is index 34 % 5 = 4, the fifth row. Its deck is rotated by 5, so it starts with
    // card 5 and ends with card 4.
    std::optional<LevelDeal> good = LevelManager::DealSource()->Daily(1, {2024, 1, 12});
    ASSERT_TRUE(good);
    EXPECT_EQ(good->code, 5);
    EXPECT_EQ(good->cardIds.front(), 5);
    EXPECT_EQ(good->cardIds.back(), 4);
}

TEST_F(LevelManagerTest, GameLogicDealsLibraryDealsThroughTheDealSource) {
    Start({{"Level_1", Deals(60)}, {"Level_3", Deals(60)}});
    logic_->dealSource = LevelManager::DealSource();
    // At play count 0 a winnable game takes an easy deal, so its code must lie in 1000 to 1039.
    SetPlays(0);

    logic_->NewGame(GameType::Winnable, {2024, 6, 1});
    const int code = logic_->GetLevelCode();
    ASSERT_GE(code, 1000);
    ASSERT_LT(code, 1000 + LevelManager::kEasyLevelCount);
    EXPECT_EQ(logic_->GetRandomCardIds(), LevelManager::Create()->GetLevel(1, code)->GetCardIds());
    Settle(3.0);
    headless_.RunFor(0.5);  // the deal routine ends after the last card lands

    // 1 June 2024 is day 153: index 175 wraps to 175 % 60 = 55.
    logic_->NewGame(GameType::Daily, {2024, 6, 1});
    EXPECT_EQ(logic_->GetLevelCode(), 1055);
    // The expected cards are built straight from the text, without going through the database a
    // second time.
    EXPECT_EQ(logic_->GetRandomCardIds(), (Level{0, 0, 0, CardsFor(1055)}.GetCardIds()));
    Settle(3.0);
}

TEST_F(LevelManagerTest, GameLogicFallsBackToRandomDealsWithoutTheDatabase) {
    KXLogCapture log;
    StartOnFile(dir_ / "absent.bytes");
    logic_->dealSource = LevelManager::DealSource();
    logic_->NewGame(GameType::Daily, {2024, 6, 1});
    EXPECT_TRUE(log.Contains("NewGame randoms! level not found"));
    // The order is random, so the ids are sorted and compared with 0 to 51: each card must be
    // dealt exactly once.
    std::vector<int> ids = logic_->GetRandomCardIds();
    std::sort(ids.begin(), ids.end());
    std::vector<int> deck(52);
    std::iota(deck.begin(), deck.end(), 0);
    EXPECT_EQ(ids, deck);
    Settle(3.0);
}

// The database the build ships, found the way the game finds it: through the assets.
TEST_F(LevelManagerTest, ShippedDatabaseGivesFullDecksForEveryActiveDeal) {
    const fs::path assets = fs::path(KX_BINARY_DIR) / "assets";
    if (!fs::exists(assets / "level.bytes")) GTEST_SKIP() << "the deal library is not built";
    engine::Resources resources({assets});
    // `resources` is a local object, and the engine keeps only its address. It must be set before
    // `CreateFromAssets` looks for the file, and is taken out again at the end, before the object
    // goes away.
    headless_->resources = &resources;
    LevelDBManager::CreateFromAssets();
    LevelManager& levels = *LevelManager::Create();
    for (int difficulty : {1, 3}) {
        const std::vector<int>& codes = levels.cache[difficulty];
        ASSERT_GE(codes.size(), 2000u) << difficulty;
        EXPECT_EQ(std::set<int>(codes.begin(), codes.end()).size(), codes.size()) << "codes repeat";
        // Counting the bad deals gives one failure with a total instead of one message per deal. A
        // code that cannot be looked up yields an empty list, which also counts as bad.
        int bad = 0;
        for (int code : codes) {
            std::optional<Level> level = levels.GetLevel(difficulty, code);
            std::vector<int> ids = level ? level->GetCardIds() : std::vector<int>{};
            std::sort(ids.begin(), ids.end());
            std::vector<int> deck(52);
            std::iota(deck.begin(), deck.end(), 0);
            if (ids != deck) ++bad;
        }
        EXPECT_EQ(bad, 0) << "draw mode " << difficulty;
    }
    headless_->resources = nullptr;
}

TEST_F(LevelManagerTest, NoAssetsMeansNoDeals) {
    KXLogCapture log;
    LevelManager& levels = *LevelManager::Create();  // no database node, no resources
    EXPECT_TRUE(log.Contains("\"level.bytes\" is not among the assets"));
    EXPECT_TRUE(levels.cache[1].empty());
    EXPECT_FALSE(LevelManager::DealSource()->Next(1));
}

TEST(LevelRecords, MoveTextsParse) {
    struct Case {
        const char* text;
        std::optional<MoveRecord> move;
    };
    // A move text is one letter, a colon and the numbers. With a known letter but unusable numbers
    // the type is kept and the numbers are 0; an unknown letter gives type 0. Nothing is returned
    // unless the colon splits the text into exactly two parts, which "T37" and "T:3:2" do not.
    const Case cases[] = {
        {"T:3-2-7", MoveRecord{MoveRecord::MoveCard, 3, 2, 7}},
        {"M:14", MoveRecord{MoveRecord::DealCard, 14, 0, 0}},
        {"T:11-0-2", MoveRecord{MoveRecord::MoveCard, 11, 0, 2}},
        {"T:3-2", MoveRecord{MoveRecord::MoveCard, 0, 0, 0}},
        {"T:3-a-7", MoveRecord{MoveRecord::MoveCard, 0, 0, 0}},
        {"X:5", MoveRecord{0, 0, 0, 0}},
        {"T37", std::nullopt},
        {"", std::nullopt},
        {"T:3:2", std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<MoveRecord> move = MoveRecord::Parse(c.text);
        ASSERT_EQ(move.has_value(), c.move.has_value()) << c.text;
        if (!move) continue;
        EXPECT_EQ(move->type, c.move->type) << c.text;
        EXPECT_EQ(move->fromStackId, c.move->fromStackId) << c.text;
        EXPECT_EQ(move->fromStackIndex, c.move->fromStackIndex) << c.text;
        EXPECT_EQ(move->toStackId, c.move->toStackId) << c.text;
    }
    EXPECT_EQ(MoveRecord::Parse("T:3-2-7")->ToString(), "type : 1 3-2-7");

    LevelOriginal deal;
    // Texts that do not parse are skipped without stopping the list, so four entries give two
    // records.
    deal.moves = {"M:14", "", "T:11-0-3", "nonsense"};
    std::vector<MoveRecord> records = deal.GetMoveRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].toStackId, 3);
}

TEST(LevelRecords, CardsTextAndSolverOrder) {
    EXPECT_TRUE(Level{}.GetCardIds().empty());
    EXPECT_EQ((Level{0, 0, 0, "51,0,7"}.GetCardIds()), (std::vector<int>{51, 0, 7}));
    // One empty piece voids the whole list; the valid numbers around it are not kept.
    EXPECT_TRUE((Level{0, 0, 0, "1,,2"}.GetCardIds()).empty());

    LevelOriginal a{1, 1, {3, 1, 2}, 90, {}, 5};
    LevelOriginal b{2, 1, {}, 80, {}, 6};
    LevelOriginal c{3, 1, {}, 70, {}, 5};
    // The last number is compared first, then the steps. The sorted order is c (5, 70), a (5, 90),
    // b (6, 80): b comes last although it has fewer steps than a.
    std::vector<LevelOriginal> list = {a, b, c};
    std::sort(list.begin(), list.end());
    EXPECT_EQ(list[0].id, 3);  // same rate, fewer steps
    EXPECT_EQ(list[2].id, 2);
    // A null pointer sorts after a real record, whichever side it is on.
    EXPECT_TRUE(LevelOriginalLess(&a, nullptr));
    EXPECT_FALSE(LevelOriginalLess(nullptr, &a));

    Level row = a.ToLevel();
    EXPECT_EQ(row.Code, 1);
    EXPECT_EQ(row.Step, 90);
    EXPECT_EQ(row.Cards, "3,1,2");
    EXPECT_EQ(row.Active, 1);
}
