// The automatic-backdrop switch across a restart on the store file: the remote default a new
// player gets is the switch's value on later runs too (when the remote value is read no more),
// a switch the player turned keeps the player's value, and a player who was past the first games
// when the remote value came keeps the built-in default.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "common/temp_dir.h"
#include "engine/preferences.h"
#include "foundation/prefs_key.h"
#include "play/remote_config.h"
#include "player/setting_manager.h"
#include "scene_fixture.h"

namespace {

namespace fs = std::filesystem;

// A configuration that is ready at once and answers one value for the switch.
class FixedRemote : public IRemoteConfig {
public:
    explicit FixedRemote(bool autoBg) : autoBg_(autoBg) {}
    bool IsReady() const override { return true; }
    std::string GetString(std::string_view, std::string_view defaultValue) const override {
        return std::string(defaultValue);
    }
    bool GetBool(std::string_view key, bool defaultValue) const override {
        return key == "anto_bg_switch" ? autoBg_ : defaultValue;
    }

private:
    bool autoBg_;
};

struct SwitchCase {
    const char* name;
    int playTime;  // games played before the first run
    bool remote;   // the remote value in the first run (the second run's is the other)
    std::optional<bool> player;  // what the player sets the switch to in the first run
    bool expected;               // the switch in both runs (after the player's change, if any)
};

class BackdropSwitch : public ::testing::TestWithParam<SwitchCase> {
protected:
    void SetPlayTime(int n) {
        engine::Preferences prefs(store_);
        prefs.SetInt(PrefsKey::Player_PlayTime, n);
        ASSERT_TRUE(prefs.Save());
    }
    // One launch of the game with `remote` as the configuration; answers the switch as the
    // options show it once the configuration is in.
    bool Launch(FixedRemote& remote, std::optional<bool> playerSets) {
        SceneExtras extras;
        extras.before = [&remote](TableSceneOptions& o) { o.remoteConfig = &remote; };
        SceneRun run(store_, &deals_, 720, 1280, false, nullptr, extras);
        run.Frames(3);
        SettingManager* settings = SettingManager::Instance();
        if (playerSets) settings->SetAutoBackdrop(*playerSets);
        return settings->IsAutoBackdrop();
    }

    kxtest::TempDir dir_{"kx-e2e-backdrop-switch"};
    fs::path store_ = dir_ / "prefs.db";
    FixedDeals deals_{SeededOrder(3)};
};

TEST_P(BackdropSwitch, KeepsItsValueAcrossARestart) {
    const SwitchCase& c = GetParam();
    SetPlayTime(c.playTime);
    FixedRemote first(c.remote), second(!c.remote);
    EXPECT_EQ(Launch(first, c.player), c.expected) << "first run";
    // Later runs are a player's later games: the remote value is not read for them.
    SetPlayTime(c.playTime + 5);
    EXPECT_EQ(Launch(second, std::nullopt), c.expected) << "after the restart";
}

INSTANTIATE_TEST_SUITE_P(
    Players, BackdropSwitch,
    ::testing::Values(SwitchCase{"NewPlayerRemoteOn", 0, true, std::nullopt, true},
                      SwitchCase{"NewPlayerRemoteOff", 0, false, std::nullopt, false},
                      SwitchCase{"SecondGameRemoteOn", 1, true, std::nullopt, true},
                      SwitchCase{"NewPlayerTurnsItOff", 0, true, false, false},
                      SwitchCase{"NewPlayerTurnsItOn", 0, false, true, true},
                      SwitchCase{"VeteranKeepsTheBuiltInDefault", 5, true, std::nullopt, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
