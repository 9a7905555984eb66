/*
 * Plain values and JSON records go through KXPlayerPrefs into an in-memory store, which the tests
 * also read and overwrite directly, to see the exact stored text and to plant damaged records. A
 * JSON load gives an optional that is empty for an absent or unreadable record. DataSaveHelper
 * reads the same store under the record's name. The binding is static: the fixture sets it around
 * each of its tests, and the last test runs with none.
 */
#include "engine/headless.h"
#include "engine/preferences.h"
#include "foundation/data_save_helper.h"
#include "foundation/data_save_helper_json.h"
#include "foundation/kx_log.h"
#include "foundation/kx_player_prefs.h"
#include "foundation/kx_player_prefs_json.h"
#include "foundation/kx_serialization.h"
#include "foundation/prefs_key.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

struct Sample {
    int a = 0;
    std::string b;
    NLOHMANN_DEFINE_TYPE_INTRUSIVE(Sample, a, b)
};

class StorageTest : public ::testing::Test {
protected:
    void SetUp() override { KXPlayerPrefs::Bind(&store_); }
    // Unbound here because store_ dies with the fixture, and the static binding would otherwise
    // outlive it.
    void TearDown() override { KXPlayerPrefs::Bind(nullptr); }
    engine::Preferences store_;  // memory only
};

TEST_F(StorageTest, BooleanIsTrueOnlyForOne) {
    const struct {
        int stored;
        bool expected;
    } cases[] = {{1, true}, {0, false}, {2, false}, {-1, false}};
    // The default passed is true, so a false result for 0, 2 or -1 must come from the stored
    // number.
    for (const auto& c : cases) {
        store_.SetInt(PrefsKey::Setting_Sound_1, c.stored);
        EXPECT_EQ(KXPlayerPrefs::GetBool(PrefsKey::Setting_Sound_1, true), c.expected) << c.stored;
    }
    EXPECT_TRUE(KXPlayerPrefs::GetBool("absent", true));
    EXPECT_FALSE(KXPlayerPrefs::GetBool("absent", false));
    KXPlayerPrefs::SetBool("flag", true);
    EXPECT_EQ(store_.GetInt("flag"), 1);
}

TEST_F(StorageTest, JsonRecordsAndTheirFailures) {
    KXLogCapture log;
    KXPlayerPrefs::SaveJsonData("rec", Sample{3, "x"});
    EXPECT_EQ(KXPlayerPrefs::LoadFromJson<Sample>("rec")->b, "x");
    EXPECT_TRUE(
        log.Contains(KXLog::Level::Debug, "Save name: rec , value : {\"a\":3,\"b\":\"x\"}"));

    // A null value is refused with a warning before anything is stored, so the key stays absent.
    KXPlayerPrefs::SaveJsonData("null", nlohmann::json());
    EXPECT_TRUE(log.Contains(KXLog::Level::Warning, "Save name: null , ToJson error!"));
    EXPECT_FALSE(KXPlayerPrefs::HasKey("null"));

    // In order: no text, a truncated object, an array in place of an object, text where a number
    // belongs, and valid JSON that holds no record.
    const char* bad[] = {"", "{", "[1,2]", "{\"a\":\"text\"}", "null"};
    for (const char* text : bad) {
        store_.SetString("rec", text);
        EXPECT_FALSE(KXPlayerPrefs::LoadFromJson<Sample>("rec").has_value()) << text;
    }
    EXPECT_FALSE(KXPlayerPrefs::LoadFromJson<Sample>("absent").has_value());
}

TEST_F(StorageTest, SerializationMapKeepsOnlyCompletePairs) {
    // Given out of order, the pairs are written sorted by key, with each value at its key's index.
    KXSerialization<int, std::string> map(std::map<int, std::string>{{3, "c"}, {1, "a"}});
    KXPlayerPrefs::SaveJsonData("map", map);
    EXPECT_EQ(store_.GetString("map"), R"({"keys":[1,3],"values":["a","c"]})");

    // Pairs are read up to the shorter list: three keys with two values give two pairs, and the
    // surplus is dropped without failing the load.
    const struct {
        const char* text;
        std::map<int, std::string> expected;
    } cases[] = {
        {R"({"keys":[1,2,3],"values":["a","b"]})", {{1, "a"}, {2, "b"}}},
        {R"({"keys":[1],"values":["a","b"]})", {{1, "a"}}},
        {R"({"keys":[],"values":["a"]})", {}},
    };
    for (const auto& c : cases) {
        store_.SetString("map", c.text);
        const auto read = KXPlayerPrefs::LoadFromJson<KXSerialization<int, std::string>>("map");
        ASSERT_TRUE(read.has_value()) << c.text;
        EXPECT_EQ(read->ToDictionary(), c.expected) << c.text;
    }

    KXPlayerPrefs::SaveJsonData("list", KXSerialization<int>(std::vector<int>{4, 5}));
    EXPECT_EQ(store_.GetString("list"), R"({"target":[4,5]})");
    EXPECT_EQ(KXPlayerPrefs::LoadFromJson<KXSerialization<int>>("list")->ToList(),
              (std::vector<int>{4, 5}));
}

TEST_F(StorageTest, DataSaveHelperRecordsUnderAName) {
    engine::HeadlessEngine headless;
    DataSaveHelper* helper = DataSaveHelper::Create();
    ASSERT_NE(helper, nullptr);
    EXPECT_FALSE(helper->Exist("AnalysicSave"));
    EXPECT_FALSE(helper->Load<Sample>("AnalysicSave").has_value());
    helper->Save("AnalysicSave", Sample{7, "y"});
    EXPECT_TRUE(helper->Exist("AnalysicSave"));
    EXPECT_EQ(helper->GetData("AnalysicSave"), R"({"a":7,"b":"y"})");
    EXPECT_EQ(helper->Load<Sample>("AnalysicSave")->a, 7);
    // Damaging the text in the bound store is enough to make the helper's load come back empty.
    store_.SetString("AnalysicSave", "{\"a\":");
    EXPECT_FALSE(helper->Load<Sample>("AnalysicSave").has_value());
}

// A plain TEST, since the fixture would bind a store. The write of 5 is lost, so the read answers
// its own default, 9, and the misuse shows as a logged error instead of a crash.
TEST(StorageUnboundTest, NoStoreGivesDefaultsAndAnError) {
    KXPlayerPrefs::Bind(nullptr);
    KXLogCapture log;
    KXPlayerPrefs::SetInt("x", 5);
    EXPECT_EQ(KXPlayerPrefs::GetInt("x", 9), 9);
    EXPECT_TRUE(log.Contains(KXLog::Level::Error, "no preference store"));
}

}  // namespace
