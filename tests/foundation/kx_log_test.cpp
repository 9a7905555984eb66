/*
 * Lines go from KXLog's static calls, or from a KXLogger that puts its tag in front, into a
 * KXLogCapture, and the tests read back what arrived. The level mask and the integration switch
 * are static, so a change lasts until something sets them again. Text is formatted first and cut
 * afterwards, which keeps a line short whatever its arguments hold.
 */
#include "foundation/kx_log.h"

#include <gtest/gtest.h>

namespace {

class KXLogTest : public ::testing::Test {
protected:
    // Both tests above the long-value one end with the mask at None; without this reset its
    // warning would not reach the capture.
    void TearDown() override {
        KXLog::SetEnableMask(KXLog::Enable_All);
        KXLog::SetIntegrationEnabled(true);
    }
};

TEST_F(KXLogTest, MaskPassesOnlyEnabledLevels) {
    KXLogCapture capture;
    KXLog::SetEnableMask(KXLog::Enable_Warning | KXLog::Enable_Error);
    KXLog::Debug("debug {}", 1);
    KXLog::Info("info {}", 2);
    KXLog::Warning("warning {}", 3);
    KXLog::Error("error {}", 4);
    ASSERT_EQ(capture.Lines().size(), 2u);
    EXPECT_TRUE(capture.Contains(KXLog::Level::Warning, "warning 3"));
    EXPECT_TRUE(capture.Contains(KXLog::Level::Error, "error 4"));

    KXLog::SetEnableMask(KXLog::Enable_None);
    KXLog::Error("silenced");
    EXPECT_FALSE(capture.Contains("silenced"));
}

TEST_F(KXLogTest, TaggedLinesAndTheSeparateIntegrationLog) {
    KXLogCapture capture;
    const KXLogger log("KX.AdSdk");
    log.Warning("no fill for {}", "banner");
    log.Integration("Init...{}", "AdSdk");
    KXLog::SetEnableMask(KXLog::Enable_None);  // the mask does not govern the integration log
    KXLog::Integration("Init...Config");
    KXLog::SetIntegrationEnabled(false);
    KXLog::Integration("Init...dropped");

    const auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "[KX.AdSdk] no fill for banner");
    EXPECT_FALSE(lines[0].integration);
    EXPECT_EQ(lines[1].text, "[KX.AdSdk] Init...AdSdk");
    EXPECT_TRUE(lines[1].integration);
    EXPECT_EQ(lines[2].text, "Init...Config");
}

}  // namespace

TEST_F(KXLogTest, LongValuesAreCutWithTheirSize) {
    const std::string ellipsis = "\xE2\x80\xA6";
    const std::string e = "\xC3\xA9";  // one two-byte character
    struct Case {
        const char* name;
        std::string value;
        size_t keep;
        std::string expected;
    } cases[] = {
        {"short", "abc", 200, "abc"},
        {"exactly the limit", std::string(200, 'x'), 200, std::string(200, 'x')},
        {"one over", std::string(201, 'x'), 200, std::string(200, 'x') + ellipsis + "(201 bytes)"},
        {"a character across the cut", "ab" + e + "cd", 3, "ab" + ellipsis + "(6 bytes)"},
        {"a character ending at the cut", "ab" + e + "cd", 4, "ab" + e + ellipsis + "(6 bytes)"},
    };
    // The cut does not split a character: in the six-byte value the accented letter fills bytes 2
    // and 3, so a limit of 3 falls back to 2, while 4 keeps it whole.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KXLog::Cut(c.value, c.keep), c.expected);
    }
    // A 10 MB value handed to the log whole is still written as one short line.
    KXLogCapture capture;
    const std::string huge(10 << 20, 'v');
    KXLog::Warning("value: {}", huge);
    const auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    // The 32 spare bytes leave room for the 3-byte ellipsis and the 16-byte size text.
    EXPECT_LE(lines[0].text.size(), KXLog::kMaxLineBytes + 32);
    // 10485760 bytes of value plus 7 for "value: ", so the size counts the formatted line.
    EXPECT_NE(lines[0].text.find("(10485767 bytes)"), std::string::npos)
        << lines[0].text.substr(4000);
}
