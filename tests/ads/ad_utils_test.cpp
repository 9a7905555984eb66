// The option strings, the shipped file's lines and the small tools of the ad library.

#include "ads/ad_utils.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>

#include "ads/default_config.h"
#include "ads/remote_config_provider.h"
#include "common/temp_dir.h"
#include "foundation/kx_log.h"

namespace {

using KX::AdUtils;
using KX::OptionMap;
using Items = std::vector<std::pair<std::string, std::string>>;

// Copies the entries in iteration order, so that comparing two Items checks the order as well as
// the contents.
Items ItemsOf(const OptionMap& map) { return Items(map.begin(), map.end()); }

// Both parsers drop a piece without "=" and cut at the first "=", so "b=x=y" gives "x=y".
// ParserParams keeps every pair, even one with an empty key. ParserParams2Dict drops empty keys
// and lets a later value replace an earlier one in its old place: "b=1;a=2;b=3" gives b=3, then
// a=2.
TEST(OptionString, ParsesIntoItemsInFirstAppearanceOrder) {
    struct Case {
        const char* value;
        Items dict;   // ParserParams2Dict
        Items pairs;  // ParserParams
    };
    const Case cases[] = {
        {"", {}, {}},
        {"a=1;;=3;b=x=y;a=2", {{"a", "2"}, {"b", "x=y"}}, {{"a", "1"}, {"", "3"}, {"a", "2"}}},
        {"is=1;ism=0;own=2",
         {{"is", "1"}, {"ism", "0"}, {"own", "2"}},
         {{"is", "1"}, {"ism", "0"}, {"own", "2"}}},
        {"novalue;k=;=", {{"k", ""}}, {{"k", ""}, {"", ""}}},
        {";;;", {}, {}},
        {"b=1;a=2;b=3", {{"b", "3"}, {"a", "2"}}, {{"b", "1"}, {"a", "2"}, {"b", "3"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ItemsOf(KX::ParserParams2Dict(c.value)), c.dict);
        EXPECT_EQ(KX::ParserParams(c.value), c.pairs);
    }
}

// The fallback is -1, which no row holds as a real value, so -1 in a column means the text was
// refused. The whole text must parse, apart from spaces around it. 2147483648 is one past INT_MAX
// and fails only as an int, while 1e400 is too large even for a double.
TEST(AdUtils, ParsersFallBackOnAnythingThatIsNotAWholeNumberInRange) {
    struct Case {
        const char* text;
        int asInt;
        double asDouble;
    };
    const Case cases[] = {
        {"42", 42, 42.0},
        {" -7 ", -7, -7.0},
        {"+3", 3, 3.0},
        {"2.5", -1, 2.5},
        {"", -1, -1.0},
        {"x", -1, -1.0},
        {"12abc", -1, -1.0},
        {"2147483647", INT_MAX, 2147483647.0},
        {"2147483648", -1, 2147483648.0},
        {"99999999999999999999999", -1, 1e23},
        {"1e400", -1, -1.0},
        {"nan", -1, -1.0},
        {"inf", -1, -1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(AdUtils::ParserInt(c.text, -1), c.asInt);
        EXPECT_DOUBLE_EQ(AdUtils::ParserDouble(c.text, -1.0), c.asDouble);
    }
}

// A match needs the exact name and exactly one "=". In "id&id=a=b" neither piece qualifies, so the
// result is empty, and in "id=ok&id" the bare second piece does not displace "ok". The fragment
// after "#" is not part of the value.
TEST(AdUtils, UrlParameterTakesTheLastWellFormedMatch) {
    struct Case {
        const char* url;
        const char* name;
        const char* value;
    };
    const Case cases[] = {
        {"market://details?id=a.b&x=1", "id", "a.b"},
        {"https://h/p?x=1&id=first&id=second", "id", "second"},
        {"https://h/p?id&id=a=b", "id", ""},
        {"https://h/p?id=ok&id", "id", "ok"},
        {"https://h/p", "id", ""},
        {"https://h/p?idx=1", "id", ""},
        {"https://h/p?id=v#frag", "id", "v"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(AdUtils::GetUrlParameter(c.url, c.name), c.value);
    }
}

TEST(AdUtils, Md5OfKnownTexts) {
    EXPECT_EQ(AdUtils::Md5Sum(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(AdUtils::Md5Sum("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(AdUtils::Md5Sum("The quick brown fox jumps over the lazy dog"),
              "9e107d9d372bb6826bd81d3542a419d6");
    // UTF-8 bytes, not characters.
    EXPECT_EQ(AdUtils::Md5Sum("\xc3\xa9"), AdUtils::Md5Sum(std::string("\xc3\xa9", 2)));
    // The accented letter must not be reduced to a plain "e" before hashing.
    EXPECT_NE(AdUtils::Md5Sum("\xc3\xa9"), AdUtils::Md5Sum("e"));
}

TEST(AdUtils, CreateFileMakesItsFolderAndWritesEveryByte) {
    kxtest::TempDir dir;
    const std::string path = (dir / "a/b/c.bin").string();
    // The explicit length keeps the zero byte. Without it the string would end after "x" and the
    // test would miss a write that stops at a zero.
    const std::string bytes("x\0y\n", 4);
    EXPECT_FALSE(AdUtils::IsFileExists(path));
    ASSERT_TRUE(AdUtils::CreateFile(path, bytes));
    EXPECT_TRUE(AdUtils::IsFileExists(path));
    // A folder does not count as an existing file.
    EXPECT_FALSE(AdUtils::IsFileExists((dir / "a/b").string()));
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
    // A folder where the file's folder should be: nothing is written.
    AdUtils::CreateFile((dir / "plain").string(), "f");
    // "plain" is a file by now, so no folder of that name can be made and the call reports
    // failure.
    EXPECT_FALSE(AdUtils::CreateFile((dir / "plain/inner.bin").string(), "z"));
}

// The header is dropped, a repeated key stays as two entries, and an empty key or value is kept.
// The last line counts without a newline.
TEST(DefaultFile, LinesKeepKeyAndThirdFieldAndSkipWhatIsNotALine) {
    KXLogCapture log;
    const auto lines = KX::ParseDefaultFile(
        "key,type,value,comment\r\n"
        "ad_opts,string,banner_on=1;full_on=1,extra,fields\r\n"
        "\n"
        "short,only\n"
        "empty_value,string,\n"
        "ad_opts,string,full_on=0\n"
        ",string,no key",
        "default line : ");
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& l : lines) got.emplace_back(l.key, l.value);
    EXPECT_EQ(got, (Items{{"ad_opts", "banner_on=1;full_on=1"},
                          {"empty_value", ""},
                          {"ad_opts", "full_on=0"},
                          {"", "no key"}}));
    // Lines are numbered from zero with the header as 0, so the blank line is 2 and "short,only"
    // is 3.
    EXPECT_TRUE(log.Contains(KXLog::Level::Warning, "default line : 2 is empty!"));
    EXPECT_TRUE(log.Contains(KXLog::Level::Warning, "default line : 3 has fewer than three"));
}

}  // namespace
