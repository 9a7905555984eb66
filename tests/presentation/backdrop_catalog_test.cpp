/*
 * Tests how the backdrop catalogue is read from CSV text, sorted into display order and used to
 * pick a random backdrop. The fixture writes a catalogue into a temporary folder, starts a
 * headless engine on it and hands back the manager built from that text. The parser is also tested
 * directly, without an engine. Random picks are made predictable by a replaceable random source,
 * which is global and so has to be cleared after each test. The last test reads the catalogue in
 * the project's own assets.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "engine/headless.h"
#include "engine/preferences.h"
#include "engine/resources.h"
#include "foundation/kx_log.h"
#include "foundation/kx_utils.h"
#include "foundation/prefs_key.h"
#include "presentation/background_manager.h"
#include "presentation/data_bg.h"

namespace {

namespace fs = std::filesystem;
using Ids = std::vector<std::string>;

class BackdropCatalogTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root_ / "text");
        resources_ = std::make_unique<engine::Resources>(std::vector<fs::path>{root_.path()});
    }
    // The engine goes first because it holds raw pointers to the resources and preferences. The
    // random source is cleared because a test's lambda may refer to locals that are gone by now.
    void TearDown() override {
        headless_.reset();
        KX::Utils::SetRandomSource(nullptr);
    }

    // Starts a run whose catalogue is `csv` (no catalogue file when nullopt).
    BackgroundManager* Start(const std::optional<std::string>& csv) {
        // The previous engine is dropped and the old file removed first, so the nullopt case can't
        // pick up the catalogue of an earlier case.
        headless_.reset();
        fs::remove(root_ / "text/bg.csv");
        // Binary mode keeps the line breaks and odd bytes of a case exactly as written. The
        // temporary stream closes at the end of the statement, so the file is complete before the
        // engine starts.
        if (csv) std::ofstream(root_ / "text/bg.csv", std::ios::binary) << *csv;
        headless_ = std::make_unique<engine::HeadlessEngine>();
        (*headless_)->resources = resources_.get();
        (*headless_)->preferences = &prefs_;
        return BackgroundManager::Create();
    }

    // Members are destroyed in reverse order, so the engine, declared last, goes before the
    // objects it points to.
    kxtest::TempDir root_{"kx_bgcat"};
    std::unique_ptr<engine::Resources> resources_;
    engine::Preferences prefs_;
    std::unique_ptr<engine::HeadlessEngine> headless_;
};

TEST_F(BackdropCatalogTest, CatalogueTextsGiveIdsInDisplayOrder) {
    struct Case {
        const char* name;
        std::optional<std::string> csv;
        Ids ids;
    };
    // The expected ids show both sorting and filtering. For the duplicate id, the row "a,5" wins
    // over the later "a,1", so b with order 2 comes before a. In the case of missing orders, z, y
    // and x have no usable integer; they follow a, whose order is 9, and keep their file order
    // among themselves.
    const std::vector<Case> cases = {
        {"rows in any order", "Id,Order\nc,3\na,1\nb,2\n", {"a", "b", "c"}},
        {"columns in any order, extra columns", "Name,Order,Id\nx,2,b,junk\ny,1,a\n", {"a", "b"}},
        {"CRLF", "Id,Order\r\nb,2\r\na,1\r\n", {"a", "b"}},
        {"LFCR", "Id,Order\n\rb,2\n\ra,1", {"a", "b"}},
        {"CR only", "Id,Order\rb,2\ra,1\r", {"a", "b"}},
        {"blank lines and empty first fields", "Id,Order\n\n,5\na,1\n\r\n\nb,2\n", {"a", "b"}},
        {"quotes and backslashes",
         "Id,Order\n\"fe\\lt, green\",2\n\"\"a\"\",\"1\"\n",
         {"a", "felt, green"}},
        {"byte order mark", "\xEF\xBB\xBFId,Order\nb,2\na,1\n", {"a", "b"}},
        {"blanks around the order", "Id,Order\nb, 2 \na,1\n", {"a", "b"}},
        {"negative orders", "Id,Order\nb,0\na,-4\n", {"a", "b"}},
        {"order missing or not an integer sorts last",
         "Id,Order\nz\ny,2.5\nx,top\na,9\n",
         {"a", "z", "y", "x"}},
        {"equal orders keep file order", "Id,Order\nb,1\na,1\nc,0\n", {"c", "b", "a"}},
        {"duplicate id keeps the first row", "Id,Order\na,5\nb,2\na,1\n", {"b", "a"}},
        {"no Id column", "Name,Order\na,1\n", {}},
        {"header only", "Id,Order\n", {}},
        {"header without line break", "Id,Order", {}},
        {"empty file", "", {}},
        {"binary garbage", std::string("\x00\xff\x13,\x01\n\x02", 7), {}},
        {"no catalogue file", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BackgroundManager* manager = Start(c.csv);
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->GetBgIds(), c.ids);
    }
}

TEST_F(BackdropCatalogTest, MissingOrEmptyCatalogueIsLoggedAsAnError) {
    for (const std::optional<std::string>& csv :
         {std::optional<std::string>(), std::optional<std::string>("Id,Order\n")}) {
        // The capture has to exist before Start, since the error is logged while the catalogue is
        // loaded.
        KXLogCapture log;
        Start(csv);
        EXPECT_GE(log.Count(KXLog::Level::Error), 1);
    }
}

// A field becomes an int if it reads as one, else a float, else it stays text. Quotes don't
// prevent this: "-3" in quotes is the int -3. Leading zeros and a plus sign are accepted, while
// "nan" and "0x10" stay text, and an empty field is an empty string rather than a missing column.
TEST(CsvTableRead, FieldsBecomeIntsFloatsOrText) {
    const std::vector<CsvRow> rows =
        CsvTable::Read("A,B,C,D,E\n12,1.5,abc,\"-3\",1e3\n007,+4,nan,,0x10\n");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at("A"), CsvValue(12));
    EXPECT_EQ(rows[0].at("B"), CsvValue(1.5f));
    EXPECT_EQ(rows[0].at("C"), CsvValue(std::string("abc")));
    EXPECT_EQ(rows[0].at("D"), CsvValue(-3));
    EXPECT_EQ(rows[0].at("E"), CsvValue(1000.0f));
    EXPECT_EQ(rows[1].at("A"), CsvValue(7));
    EXPECT_EQ(rows[1].at("B"), CsvValue(4));
    EXPECT_EQ(rows[1].at("C"), CsvValue(std::string("nan")));
    EXPECT_EQ(rows[1].at("D"), CsvValue(std::string()));
    EXPECT_EQ(rows[1].at("E"), CsvValue(std::string("0x10")));
    // A short line leaves its missing columns out.
    const std::vector<CsvRow> shortRow = CsvTable::Read("A,B,C\nx\n");
    ASSERT_EQ(shortRow.size(), 1u);
    EXPECT_EQ(shortRow[0].size(), 1u);
}

TEST(CsvTableRead, CommasInsideQuotesDoNotSplit) {
    // Splitting leaves the quotes in the fields; this step only decides which commas separate.
    EXPECT_EQ(CsvTable::SplitLine("a,\"b,c\",d"), (std::vector<std::string>{"a", "\"b,c\"", "d"}));
    EXPECT_EQ(CsvTable::SplitLine(",,"), (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(CsvTable::SplitLine("\"x\"\"y,z\",w"),
              (std::vector<std::string>{"\"x\"\"y,z\"", "w"}));
    // An unpaired quote keeps the commas before it from splitting.
    EXPECT_EQ(CsvTable::SplitLine("a,b\",c"), (std::vector<std::string>{"a,b\"", "c"}));
}

// The source is asked for an index among the ids other than the current one, hence 2 for a
// catalogue of three. With b current the remaining ids are a and c, so a draw of 1 gives c.
TEST_F(BackdropCatalogTest, RandomBackdropNeverRepeatsTheCurrentOne) {
    BackgroundManager* manager = Start("Id,Order\na,1\nb,2\nc,3\n");
    struct Case {
        std::optional<std::string> stored;  // "Setting_Backdrop"
        int draw;                           // index the random source answers
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"b", 0, "a"},    {"b", 1, "c"},          {"a", 0, "b"},
        {"a", 1, "c"},    {std::nullopt, 0, "b"},  // nothing stored: the first is current
        {"gone", 1, "c"},                          // an unknown stored id counts as the first
    };
    for (const Case& c : cases) {
        // The preferences outlive each case, so the case with nothing stored has to delete the key
        // left by the one before.
        if (c.stored) prefs_.SetString(PrefsKey::Setting_Backdrop, *c.stored);
        else prefs_.DeleteKey(PrefsKey::Setting_Backdrop);
        // Starts at a value no request would give, so a pick that never consults the random source
        // fails the check below.
        int asked = -1;
        KX::Utils::SetRandomSource([&](int n) {
            asked = n;
            return c.draw;
        });
        EXPECT_EQ(manager->RandomBgId(), c.expected)
            << c.stored.value_or("(none)") << " " << c.draw;
        EXPECT_EQ(asked, 2);
    }

    // The source function takes precedence over the stored id. The store still holds "gone", which
    // would count as a and leave b and c, so the last index would give c. With c current, a and b
    // remain and the last index gives b.
    manager->SetCurrentBgIdSource([] { return std::string("c"); });
    KX::Utils::SetRandomSource([](int n) { return n - 1; });
    EXPECT_EQ(manager->RandomBgId(), "b");
}

// With one entry nothing is left once the current one is excluded, and an empty catalogue has
// nothing to offer; both give nullopt.
TEST_F(BackdropCatalogTest, RandomBackdropIsNothingWithoutAnother) {
    EXPECT_EQ(Start("Id,Order\nonly,1\n")->RandomBgId(), std::nullopt);
    EXPECT_EQ(Start("Id,Order\n")->RandomBgId(), std::nullopt);
}

TEST(ShippedBackdropCatalogue, ListsBackdropsInOrder) {
    engine::Resources resources({fs::path(KX_SOURCE_DIR) / "assets"});
    engine::HeadlessEngine headless;
    headless->resources = &resources;
    const Ids& ids = BackgroundManager::Create()->GetBgIds();
    // Two is the least that lets a random pick find a backdrop other than the current one.
    ASSERT_GE(ids.size(), 2u);
    const std::vector<DataBg>& bgs = BackgroundManager::Create()->Bgs();
    // Equal orders are allowed here, since they simply keep their order in the file.
    for (size_t i = 1; i < bgs.size(); ++i) EXPECT_LE(bgs[i - 1].order, bgs[i].order);
}

}  // namespace
