/*
 * Checks how the settings of the analytics services are read from JSON, and two helpers that deal
 * with identifiers. Parse and Load must give usable settings for whatever they get, falling back
 * to the defaults instead of failing. Masked turns a key into a text that can be logged, and
 * InstallId keeps one id per folder.
 */
#include "services/analytics_services_config.h"

#include <gtest/gtest.h>

#include <fstream>

#include "common/temp_dir.h"

namespace {

TEST(AnalyticsServicesConfig, ReadsEveryKeyAndKeepsTheRestOnBadInput) {
    // Firebase is switched off here because its default is on; a true value would not show that
    // the key was read.
    const char* good = R"({
        "collector_url": "http://127.0.0.1:8123/c",
        "firebase": {"available": false},
        "gameanalytics": {"game_key": "gk", "secret_key": "sk"},
        "facebook": {"app_id": "fb"},
        "thinkingdata": {"app_id": "td", "endpoints": {"SG": "http://sg", "EU": "http://eu"}},
        "adjust": {"app_token": "at", "campaign": "spring", "events": {"banner_tap": "b1"}}
    })";
    const auto c = services::AnalyticsServicesConfig::Parse(good);
    EXPECT_EQ(c.collectorUrl, "http://127.0.0.1:8123/c");
    EXPECT_FALSE(c.firebase.available);
    EXPECT_EQ(c.gameAnalytics.gameKey, "gk");
    EXPECT_EQ(c.gameAnalytics.secretKey, "sk");
    EXPECT_EQ(c.facebook.appId, "fb");
    EXPECT_EQ(c.thinkingData.appId, "td");
    EXPECT_EQ(c.thinkingData.endpoints.at("EU"), "http://eu");
    EXPECT_EQ(c.adjust.appToken, "at");
    EXPECT_EQ(c.adjust.campaign, "spring");
    EXPECT_EQ(c.adjust.eventTokens.at("banner_tap"), "b1");

    const struct {
        const char* text;
        const char* why;
    } bad[] = {
        {"", "empty"},
        {"{\"facebook\": {\"app_id\": ", "cut short"},
        {"[1,2]", "not an object"},
        {R"({"facebook": "fb", "firebase": {"available": "yes"}})", "wrong kinds of sections"},
        {R"({"facebook": {"app_id": 7}, "adjust": {"events": {"banner_tap": 3}}})",
         "wrong kinds of values"},
    };
    // After bad input each checked field has its default. A section or value of the wrong kind is
    // ignored: neither the text "yes" nor the number 7 is converted.
    for (const auto& b : bad) {
        const auto d = services::AnalyticsServicesConfig::Parse(b.text);
        EXPECT_TRUE(d.firebase.available) << b.why;
        EXPECT_EQ(d.facebook.appId, "") << b.why;
        EXPECT_TRUE(d.adjust.eventTokens.empty()) << b.why;
        EXPECT_EQ(d.collectorUrl, "") << b.why;
    }
    kxtest::TempDir dir("kx-config");
    // A missing file gives the defaults, just as an empty text does, and does not throw.
    EXPECT_EQ(services::AnalyticsServicesConfig::Load(dir / "missing.json").facebook.appId, "");
    std::ofstream(dir / "c.json") << good;
    EXPECT_EQ(services::AnalyticsServicesConfig::Load(dir / "c.json").facebook.appId, "fb");
}

TEST(AnalyticsServicesConfig, MaskedKeysNeverShowTheKeyAndStillTellKeysApart) {
    const std::string key = "a41f8c2e9d7b4e06b3c5f1a2d8e9c074";
    const std::string masked = services::Masked(key);
    // Not even the first six characters of the key may appear in the masked text.
    EXPECT_EQ(masked.find(key.substr(0, 6)), std::string::npos) << masked;
    // rfind with position 0 tests for a prefix: the masked text begins with the key's length, 32
    // here.
    EXPECT_EQ(masked.rfind("32 chars #", 0), 0u) << masked;
    EXPECT_EQ(masked, services::Masked(key));
    // The two keys have the same length and differ only in their first character, so the part
    // after the length has to differ.
    EXPECT_NE(masked, services::Masked("b41f8c2e9d7b4e06b3c5f1a2d8e9c074"));
    EXPECT_EQ(services::Masked(""), "<none>");
}

TEST(AnalyticsServicesConfig, TheInstallIdIsMadeOnceAndKept) {
    kxtest::TempDir dir("kx-install");
    const std::string id = services::InstallId(dir.path());
    EXPECT_EQ(id.size(), 36u);
    // The second call must find the id the first one stored in the folder; a fresh id per call
    // would make one installation look like many.
    EXPECT_EQ(services::InstallId(dir.path()), id);
    kxtest::TempDir other("kx-install");
    EXPECT_NE(services::InstallId(other.path()), id);
}

}  // namespace
