#include "foundation/kx_log.h"

#include <gtest/gtest.h>

namespace {

class KXLogTest : public ::testing::Test {
protected:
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
