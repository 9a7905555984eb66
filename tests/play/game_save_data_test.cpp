// The saved game's record in the preference store: exact stored forms, the round trip through a
// real store file, and damaged or missing keys.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>

#include "common/temp_dir.h"
#include "engine/preferences.h"
#include "foundation/kx_log.h"
#include "foundation/kx_player_prefs.h"
#include "foundation/prefs_key.h"
#include "play/game_save_data.h"

namespace {

// Each test gets a real store file in its own directory. KXPlayerPrefs is bound to a store that
// the fixture owns, so binding and lifetime have to be kept in step.
class GameSaveDataTest : public ::testing::Test {
protected:
    void SetUp() override { Open(); }
    void TearDown() override {
        // Unbound before the store is destroyed, so that the global access never points to a dead
        // object.
        KXPlayerPrefs::Bind(nullptr);
        prefs_.reset();
    }
    // (Re)opens the store file, as a new run of the game would.
    void Open() {
        // The old store is let go before the new one opens on the same path. What a test reads
        // afterwards can then come only from the file, not from memory.
        KXPlayerPrefs::Bind(nullptr);
        prefs_.reset();
        prefs_ = std::make_unique<engine::Preferences>(dir_ / "prefs.db");
        KXPlayerPrefs::Bind(prefs_.get());
    }

    // A record that Load accepts: 15 stacks, each of the 52 cards once, one state per card and a
    // full deal order. Tests damage one part of it at a time.
    static GameSaveData Sample() {
        GameSaveData d;
        d.isWin = false;
        d.score = 135;
        d.step = 42;
        d.time = "317";
        d.levelCode = 999999;
        d.date = {2024, 2, 29, 0, 0, 0};
        d.type = GameType::Daily;
        d.stacks.assign(15, {});
        d.stacks[0] = {38, 12};
        d.stacks[3] = {5};
        // The three cards placed above are left out here, and the other 49 go to stack 14. A card
        // listed twice or not at all would make Load refuse the sample.
        for (int id = 0; id < 52; ++id)
            if (id != 38 && id != 12 && id != 5) d.stacks[14].push_back(id);
        d.cardState.assign(52, 1);
        // With the 1 given to the rest, these two cover all three states that a card may have.
        d.cardState[38] = 0;
        d.cardState[7] = 2;
        for (int i = 0; i < 52; ++i) d.randomCards.push_back(51 - i);
        // The second record moves two cards and turns none over, so an empty list inside a record
        // is covered too.
        d.records = {RecordSaveData{{38}, {4}, {0}, {12}},
                     RecordSaveData{{1, 2}, {11, 12}, {0, 1}, {}}};
        return d;
    }

    kxtest::TempDir dir_{"kx-save"};
    // Declared after the directory and so destroyed before it: the store closes its file before
    // the directory goes away.
    std::unique_ptr<engine::Preferences> prefs_;
};

// Compares field by field, so that a failure names the field. The redo list is left out on
// purpose, because one test expects everything except the redo to survive.
void ExpectSame(const GameSaveData& a, const GameSaveData& b) {
    EXPECT_EQ(a.isWin, b.isWin);
    EXPECT_EQ(a.score, b.score);
    EXPECT_EQ(a.step, b.step);
    EXPECT_EQ(a.time, b.time);
    EXPECT_EQ(a.levelCode, b.levelCode);
    EXPECT_EQ(a.date, b.date);
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.stacks, b.stacks);
    EXPECT_EQ(a.cardState, b.cardState);
    EXPECT_EQ(a.randomCards, b.randomCards);
    EXPECT_EQ(a.records, b.records);
}

}  // namespace

TEST_F(GameSaveDataTest, SurvivesANewStoreOnTheSameFile) {
    const GameSaveData saved = Sample();
    saved.Save();
    Open();
    std::optional<GameSaveData> loaded = GameSaveData::Load();
    ASSERT_TRUE(loaded);
    ExpectSame(*loaded, saved);
}

TEST_F(GameSaveDataTest, WritesCompactJsonAndTheFixedDateForm) {
    Sample().Save();
    const std::string stacks = KXPlayerPrefs::GetString(PrefsKey::GameData_Stacks);
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // prefix.
    EXPECT_EQ(stacks.rfind("[[38,12],[],[],[5],", 0), 0u) << stacks;
    EXPECT_EQ(stacks.find(' '), std::string::npos);
    // The order of the keys is part of the stored form. A plain nlohmann::json object would sort
    // them and put flips before origins.
    EXPECT_EQ(KXPlayerPrefs::GetString(PrefsKey::GameData_Records),
              R"([{"cards":[38],"origins":[4],"orders":[0],"flips":[12]},)"
              R"({"cards":[1,2],"origins":[11,12],"orders":[0,1],"flips":[]}])");
    EXPECT_EQ(KXPlayerPrefs::GetString(PrefsKey::GameData_Date), "02/29/2024");
    EXPECT_EQ(KXPlayerPrefs::GetString(PrefsKey::GameData_Time), "317");
    // The default of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(KXPlayerPrefs::GetInt(PrefsKey::GameData_Win, -1), 0);
    EXPECT_EQ(KXPlayerPrefs::GetInt(PrefsKey::GameData_Type, -1), 1);
    EXPECT_EQ(KXPlayerPrefs::GetInt(PrefsKey::GameData_LevelCode), 999999);
}

// An incomplete record must not be stored in part. The score is checked as well as the stacks, to
// show that Save writes nothing and does not merely skip the empty list.
TEST_F(GameSaveDataTest, ARecordWithAnEmptyTableListStoresNothing) {
    using Clear = void (*)(GameSaveData&);
    const Clear cases[] = {
        [](GameSaveData& d) { d.stacks.clear(); },
        [](GameSaveData& d) { d.cardState.clear(); },
        [](GameSaveData& d) { d.randomCards.clear(); },
    };
    for (Clear clear : cases) {
        // Clears what the previous case may have left, since a leftover key would hide what this
        // Save did.
        prefs_->DeleteAll();
        GameSaveData d = Sample();
        clear(d);
        d.Save();
        EXPECT_FALSE(KXPlayerPrefs::HasKey(PrefsKey::GameData_Stacks));
        EXPECT_FALSE(KXPlayerPrefs::HasKey(PrefsKey::GameData_Score));
        EXPECT_FALSE(GameSaveData::Load());
    }
}

// Full tables of 15 stacks: every card once, one card twice, one card lost.
std::string FullTable(int replaceLastWith) {
    // Stack s takes the ids from 4s to 4s + 3, so stack 12 ends with 51 and stacks 13 and 14 are
    // empty.
    std::string t = "[";
    for (int s = 0; s < 15; ++s) {
        t += "[";
        for (int k = 0; k < 4 && s * 4 + k < 52; ++k) {
            int id = s * 4 + k;
            // Only the last card varies: 51 leaves the table whole, a negative number drops the
            // card, and any other number takes its place. FullTable(0) ends stack 12 with 48, 49,
            // 50, 0.
            if (id == 51 && replaceLastWith != 51) {
                if (replaceLastWith < 0) {
                    if (t.back() == ',') t.pop_back();
                    continue;
                }
                id = replaceLastWith;
            }
            t += std::to_string(id) + ",";
        }
        // An empty stack ends in its opening bracket and has no comma to remove, which gives a
        // valid empty array.
        if (t.back() == ',') t.pop_back();
        t += "],";
    }
    // Turns the comma after the last stack into the bracket that closes the whole table.
    t.back() = ']';
    return t;
}
// Still 52 entries, with card 0 twice and card 51 missing, so counting cards would not be enough
// to notice it. Both strings live at namespace scope, so the c_str() pointers taken from them stay
// valid.
const std::string kTwice = FullTable(0);
const std::string kLost = FullTable(-1);

// Proves that the text from FullTable is acceptable in itself, so the refusals of kTwice and kLost
// come from the changed card.
TEST_F(GameSaveDataTest, AWholeTableLoads) {
    Sample().Save();
    KXPlayerPrefs::SetString(PrefsKey::GameData_Stacks, FullTable(51));
    std::optional<GameSaveData> loaded = GameSaveData::Load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->stacks.size(), 15u);
}

// Stacks, card states and deal order are needed to rebuild the table, so damage there refuses the
// game. Damaged records or a bad date cost only that part, which reads as empty.
TEST_F(GameSaveDataTest, DamagedKeysAreSkippedOrRefused) {
    struct Case {
        const char* key;
        const char* text;
        bool usable;
    } cases[] = {
        {PrefsKey::GameData_Stacks, "[[38,12],[5]", false},
        {PrefsKey::GameData_Stacks, kTwice.c_str(), false},
        {PrefsKey::GameData_Stacks, kLost.c_str(), false},
        {PrefsKey::GameData_Stacks, "", false},
        {PrefsKey::GameData_CardState, "{\"a\":1}", false},
        {PrefsKey::GameData_RandomCards, "[]", false},
        {PrefsKey::GameData_Records, "not json", true},
        // Numbers no card id or count can be (reading them into an int would be undefined).
        {PrefsKey::GameData_Stacks, "[[3.3e39],[5]]", false},
        {PrefsKey::GameData_CardState, "[1099511627776]", false},
        {PrefsKey::GameData_Records, R"([{"cards":[-9e30],"origins":[1]}])", true},
        {PrefsKey::GameData_Date, "2024-02-29", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.text);
        prefs_->DeleteAll();
        // A whole game is stored first and one key is then overwritten, so each result belongs to
        // that key alone.
        Sample().Save();
        KXPlayerPrefs::SetString(c.key, c.text);
        std::optional<GameSaveData> loaded = GameSaveData::Load();
        EXPECT_EQ(loaded.has_value(), c.usable);
        // One side is made a std::string because comparing two char pointers would compare
        // addresses and not text.
        if (loaded && std::string(c.key) == PrefsKey::GameData_Records) {
            EXPECT_TRUE(loaded->records.empty());
        }
        if (loaded && std::string(c.key) == PrefsKey::GameData_Date) {
            EXPECT_EQ(loaded->date, GameSaveData::kEmptyDate);
        }
    }
}

TEST_F(GameSaveDataTest, MissingScalarsReadTheirDefaults) {
    Sample().Save();
    // The lists stay in place, as Load needs them; only single values are removed, and each has a
    // default to fall back on.
    for (const char* key :
         {PrefsKey::GameData_Win, PrefsKey::GameData_Score, PrefsKey::GameData_Step,
          PrefsKey::GameData_Type, PrefsKey::GameData_LevelCode, PrefsKey::GameData_Date,
          PrefsKey::GameData_Time})
        KXPlayerPrefs::DeleteKey(key);
    std::optional<GameSaveData> loaded = GameSaveData::Load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->score, 0);
    EXPECT_EQ(loaded->type, GameType::Normal);
    EXPECT_EQ(loaded->date, GameSaveData::kEmptyDate);
    EXPECT_EQ(loaded->time, "");
}

// The text must have two-digit month and day, slashes, and a day that exists: February 29 passes
// in 2024 but not in 2023, and April 31 never does.
TEST(SaveDate, ReadsOnlyTheExactFormOfARealDay) {
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"02/29/2024", true},  {"12/31/1999", true},  {"02/29/2023", false}, {"2/29/2024", false},
        {"02-29-2024", false}, {"13/01/2024", false}, {"00/10/2024", false}, {"04/31/2024", false},
        {"01/01/20a4", false}, {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto d = ParseSaveDate(c.text);
        EXPECT_EQ(d.has_value(), c.valid);
        if (d) {
            // Formatting an accepted date must give back the same text, so reading and writing
            // agree on one form.
            EXPECT_EQ(FormatSaveDate(*d), c.text);
        }
    }
}

TEST_F(GameSaveDataTest, HelperStoresTheStateAndTheDrawModeAtOnce) {
    // Set first, because SetGameDifficulty takes no argument and copies the draw mode from this
    // setting.
    KXPlayerPrefs::SetInt(PrefsKey::Setting_Difficulty, 3);
    GameSaveHelper::SetGameDifficulty();
    GameSaveHelper::SetGameState(2);
    // Reopened with no separate save call in between, so the helpers must have seen to the storing
    // themselves.
    Open();
    EXPECT_EQ(GameSaveHelper::GetGameState(), 2);
    EXPECT_EQ(GameSaveHelper::GetGameDifficulty(), 3);
}

// A record that parses but whose table is not whole is refused as a whole, never restored in part.
TEST_F(GameSaveDataTest, ATableThatIsNotWholeIsRefused) {
    // Makes n states of 1 and puts odd in the middle: states(52, 3) has a 3 at index 26. Passing 1
    // changes nothing, which leaves the length as the only fault.
    auto states = [](int n, int odd) {
        std::vector<int> v(n, 1);
        if (odd != 1 && n > 0) v[n / 2] = odd;
        return nlohmann::json(v).dump();
    };
    // Cards 0 to 50 and then the given one. A number below -1000 adds nothing, so order(-2000) has
    // 51 entries, while order(0) repeats a card and order(52) names one past the end.
    auto order = [](int replaceLastWith) {
        std::vector<int> v;
        for (int i = 0; i < 51; ++i) v.push_back(i);
        if (replaceLastWith >= -1000) v.push_back(replaceLastWith);
        return nlohmann::json(v).dump();
    };
    // Deals all 52 cards round the stacks, so with 14 stacks card 14 lands on stack 0 again. No
    // card is lost or doubled, and only the number of stacks is wrong.
    auto stacks = [](size_t count) {
        std::vector<std::vector<int>> t(count);
        for (int id = 0; id < 52; ++id) t[id % count].push_back(id);
        return nlohmann::json(t).dump();
    };
    struct Case {
        const char* key;
        std::string text;
        // Part of the expected message. It shows that the game was refused for the intended reason
        // and not for some other damage.
        const char* logged;
    } cases[] = {
        {PrefsKey::GameData_Stacks, stacks(14), "14 stacks"},
        {PrefsKey::GameData_Stacks, stacks(16), "16 stacks"},
        {PrefsKey::GameData_Stacks, stacks(1), "1 stacks"},
        {PrefsKey::GameData_CardState, states(51, 1), "51 card states"},
        {PrefsKey::GameData_CardState, states(53, 1), "53 card states"},
        {PrefsKey::GameData_CardState, states(52, 3), "unknown state 3"},
        {PrefsKey::GameData_CardState, states(52, -1), "unknown state -1"},
        {PrefsKey::GameData_RandomCards, order(0), "card 0 twice"},
        {PrefsKey::GameData_RandomCards, order(52), "name card 52"},
        {PrefsKey::GameData_RandomCards, order(-2000), "lack card 51"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.text);
        prefs_->DeleteAll();
        Sample().Save();
        KXPlayerPrefs::SetString(c.key, c.text);
        // Starts after the saving, so the messages checked below come from Load.
        KXLogCapture log;
        EXPECT_FALSE(GameSaveData::Load());
        EXPECT_TRUE(log.Contains(c.logged));
        EXPECT_TRUE(log.Contains("the saved game is ignored"));
    }
}

TEST_F(GameSaveDataTest, RedoListRoundTripsAndAnOldOrDamagedOneOnlyLosesTheRedo) {
    GameSaveData saved = Sample();
    saved.redo = {
        RedoSaveData{RecordSaveData{{38}, {4}, {0}, {12}}, {0}, {1}, 120, 41},
        RedoSaveData{RecordSaveData{{1, 2}, {11, 12}, {0, 1}, {}}, {12, 13}, {0, 0}, 9, 3}};
    saved.Save();
    Open();
    std::optional<GameSaveData> loaded = GameSaveData::Load();
    ASSERT_TRUE(loaded);
    ExpectSame(*loaded, saved);
    // Checked separately, since ExpectSame does not look at the redo list.
    EXPECT_EQ(loaded->redo, saved.redo);

    struct Case {
        const char* name;
        const char* text;  // nullptr: no redo key at all, as a game saved before redo existed
        bool warned;
    } cases[] = {
        {"a game saved without a redo list", nullptr, false},
        {"not json", "[{\"cards\":", true},
        {"an entry without destinations", R"([{"cards":[1],"origins":[0],"score":1,"step":1}])",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prefs_->DeleteAll();
        saved.Save();
        // The game saved just before includes a redo list, so the key has to be deleted to look
        // like a game that never had one.
        if (c.text) KXPlayerPrefs::SetString(PrefsKey::GameData_Redo, c.text);
        else KXPlayerPrefs::DeleteKey(PrefsKey::GameData_Redo);
        KXLogCapture log;
        loaded = GameSaveData::Load();
        ASSERT_TRUE(loaded);  // the game itself is kept
        EXPECT_TRUE(loaded->redo.empty());
        ExpectSame(*loaded, saved);
        // A missing list is normal and loads quietly, while a damaged one is dropped with a
        // warning that names it.
        EXPECT_EQ(log.Contains(KXLog::Level::Warning, "redo"), c.warned);
    }
}
