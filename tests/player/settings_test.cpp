/*
 * Checks the setting manager against a real preference store, with the lists of backdrops and card
 * sprites and the event sink replaced by test hooks. The fixture installs the hooks, then each
 * test writes through the setters or straight into the store and reads back through the getters.
 * Restarting between write and read shows which values reached lasting storage. Store contents
 * carry over from one step of a test to the next, so the order of steps matters.
 */
#include "foundation/prefs_key.h"
#include "player/setting_manager.h"
#include "player_fixture.h"

#include <vector>

namespace {

// Keeps an owned copy of each name in call order, since a string_view may not outlive the call.
struct RecordedEvents : IAnalyticsEvents {
    std::vector<std::string> names;
    void LogEvent(std::string_view name) override { names.emplace_back(name); }
};

class SettingsTest : public PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        settingHooks_.backdropIds = [] {
            return std::vector<std::string>{"bg_01", "bg_02", "bg_03"};
        };
        // Only the second and fourth names pass the filter: the prefix must match in case and
        // stand at the very start. Their order here is kept, which makes "Card-Back-BG-02" the
        // default.
        settingHooks_.cardSpriteNames = [] {
            return std::vector<std::string>{"Card-Front-01", "Card-Back-BG-02", "card-back-bg-x",
                                            "Card-Back-BG-01", "X-Card-Back-BG-03"};
        };
        settingHooks_.analytics = &events_;
    }
    RecordedEvents events_;
};

TEST_F(SettingsTest, ThemeListsDefaultsAndStoredChoices) {
    SettingManager& s = settings();
    EXPECT_EQ(s.GetCardBackStyleList(),
              (std::vector<std::string>{"Card-Back-BG-02", "Card-Back-BG-01"}));
    EXPECT_EQ(s.GetCardBackStyleId(), "Card-Back-BG-02");
    // The index counts from zero, so 1 gives "Card-Style-02"; 5 and -1 are out of range and give
    // the first style.
    EXPECT_EQ(s.GetCardFrontStyleName(1), "Card-Style-02");
    EXPECT_EQ(s.GetCardFrontStyleName(5), "Card-Style-01");
    EXPECT_EQ(s.GetCardFrontStyleName(-1), "Card-Style-01");

    // The absent case has to come first, because each later case leaves its value in the store.
    const struct {
        const char* stored;
        const char* reads;
    } backdrops[] = {
        {nullptr, "bg_01"}, {"bg_03", "bg_03"}, {"bg_removed", "bg_01"}, {"", "bg_01"}};
    for (const auto& b : backdrops) {
        if (b.stored) store().SetString(PrefsKey::Setting_Backdrop, b.stored);
        EXPECT_EQ(s.GetBackdropId(), b.reads) << (b.stored ? b.stored : "(absent)");
    }
    // A card back name is not checked against the list.
    store().SetString(PrefsKey::Setting_CardBackStyle, "Card-Back-BG-99");
    EXPECT_EQ(s.GetCardBackStyleId(), "Card-Back-BG-99");
}

TEST_F(SettingsTest, SettersFlushReportAndReadBackWithoutCaching) {
    SettingManager& s = settings();
    s.SetBackdropId("bg_02");
    s.SetCardBackStyleId("Card-Back-BG-01");
    s.SetCardFrontStyleId(1);
    s.SetAutoBackdrop(true);
    s.SetAutoBackdrop(false);
    s.SetDifficulty(3);
    s.SetSound(false);
    s.SetLeftHand(true);
    s.SetScreenOrientation(1);
    s.SetLanguage("Deutsch");
    // The five setters called after the backdrop switch add no event, so the whole list is
    // compared.
    EXPECT_EQ(events_.names, (std::vector<std::string>{
                                 "Theme:Backdrop:bg_02", "Theme:CardBack:Card-Back-BG-01",
                                 "Theme:CardFront:1", "AutoBackdrop_On", "AutoBackdrop_Off"}));
    // A write behind the manager's back is seen at once: nothing is cached.
    store().SetInt(PrefsKey::Setting_Difficulty, 1);
    EXPECT_EQ(s.GetDifficulty(), 1);
    // Puts back the 3 that SetDifficulty wrote, which the check after the restart expects.
    store().SetInt(PrefsKey::Setting_Difficulty, 3);

    Restart();  // everything above was flushed
    SettingManager& again = settings();
    EXPECT_EQ(again.GetBackdropId(), "bg_02");
    EXPECT_EQ(again.GetCardFrontStyleId(), 1);
    EXPECT_FALSE(again.IsAutoBackdrop());
    EXPECT_EQ(again.GetDifficulty(), 3);
    EXPECT_FALSE(again.IsPlaySound());
    EXPECT_TRUE(again.IsLeftHand());
    // The fallback of -1 tells a missing key apart from a stored 0.
    EXPECT_EQ(store().GetInt(PrefsKey::Setting_Orientation, -1), 1);
    EXPECT_EQ(again.GetScreenOrientation(), 0);  // landscape stored, portrait read
    EXPECT_EQ(again.GetLanguage(), "Deutsch");
}

// The solver's two switches: the mark starts on, the solver's hints off; both survive a restart
// in either state.
TEST_F(SettingsTest, SolverSwitchesDefaultAndKeepTheirValues) {
    EXPECT_TRUE(settings().IsWinIndicator());
    EXPECT_FALSE(settings().IsSolverHint());
    // The first pass stores the opposite of both defaults, so a setter that did nothing would fail
    // here.
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        settings().SetWinIndicator(on);
        settings().SetSolverHint(!on);
        Restart();
        EXPECT_EQ(settings().IsWinIndicator(), on);
        EXPECT_EQ(settings().IsSolverHint(), !on);
    }
}

TEST_F(SettingsTest, AutoBackdropDefaultsToTheRemoteSwitch) {
    SettingManager& s = settings();
    EXPECT_FALSE(s.IsAutoBackdrop());
    // The switch counts only while no choice is stored: the 0 written below wins over it.
    s.autoBgSwitch = true;
    EXPECT_TRUE(s.IsAutoBackdrop());
    store().SetInt(PrefsKey::Setting_AutoBackdrop, 0);
    EXPECT_FALSE(s.IsAutoBackdrop());
}

}  // namespace
