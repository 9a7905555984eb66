// The readers of every record the game keeps in its preference store: the saved game and its
// undo list, statistics, the daily months, today's scores, the login gift and the settings. Each
// NUL-separated field of the input is the stored value of one key (in the order of kKeys); then a
// new run reads them all as the game does at start.

#include <cstddef>
#include <cstdint>

#include "engine/headless.h"
#include "engine/preferences.h"
#include "engine/wall_clock.h"
#include "foundation/event_manager.h"
#include "foundation/kx_player_prefs.h"
#include "foundation/prefs_key.h"
#include "fuzz_input.h"
#include "play/game_save_data.h"
#include "play/record_list.h"
#include "player/data_login_gift.h"
#include "player/player_manager.h"
#include "player/setting_manager.h"
#include "quiet_log.h"

namespace {

struct Key {
    const char* name;
    bool integer;
};

const Key kKeys[] = {
    {PrefsKey::GameData_Stacks, false},
    {PrefsKey::GameData_CardState, false},
    {PrefsKey::GameData_RandomCards, false},
    {PrefsKey::GameData_Records, false},
    {PrefsKey::GameData_Score, true},
    {PrefsKey::GameData_Step, true},
    {PrefsKey::GameData_Time, false},
    {PrefsKey::GameData_Date, false},
    {PrefsKey::GameData_Type, true},
    {PrefsKey::GameData_LevelCode, true},
    {PrefsKey::GameData_Win, true},
    {PrefsKey::Player_Statistics, false},
    {PrefsKey::Player_GameToday, false},
    {"2024_4", false},  // the daily month of the run's date
    {PrefsKey::Player_Daily_TotoalCrown, true},
    {PrefsKey::Player_MagicWandCount, true},
    {PrefsKey::Player_ShuffleCount, true},
    {PrefsKey::Player_PlayTime, true},
    {DataLoginGift::Prefs_LoginGift_LastDate, false},
    {DataLoginGift::Prefs_LoginGift_Coin, true},
    {PrefsKey::Setting_Backdrop, false},
    {PrefsKey::Setting_CardBackStyle, false},
    {PrefsKey::Setting_CardFrontStyle, false},
    {PrefsKey::Setting_Language, false},
    {PrefsKey::Setting_Difficulty, true},
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kxfuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::ManualWallClock clock({2024, 4, 15, 12, 0, 0});
    engine::SetWallClock(&clock);
    {
        engine::Preferences store;  // in memory
        const std::vector<std::string> fields = kxfuzz::Fields(kxfuzz::AsText(data, size));
        for (std::size_t i = 0; i < fields.size() && i < std::size(kKeys); ++i) {
            if (kKeys[i].integer) store.SetInt(kKeys[i].name, kxfuzz::Number(fields[i]));
            else store.SetString(kKeys[i].name, fields[i]);
        }
        KXPlayerPrefs::Bind(&store);
        {
            engine::HeadlessEngine headless;
            EventManager::Create();
            PlayerManager& player = *PlayerManager::Create();
            player.GetDaily().GetCompleteCount(2024, 4);
            player.GetDaily().Solved(2024, 4, 15);
            SettingManager::Create(PlayerHooks{});
            if (auto saved = GameSaveData::Load()) {
                saved->ToSavedGame();
                saved->ToString();
            }
            RecordsFromJson(store.GetString(PrefsKey::GameData_Records));
        }
        KXPlayerPrefs::Bind(nullptr);
    }
    engine::SetWallClock(nullptr);
    DataGameOpts::Reset();
    return 0;
}
