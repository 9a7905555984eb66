/*
 * Loads the player's counters and flags from the preferences store, then changes them in memory
 * and writes each change straight back. Init has to run first, since the mutators build on the
 * loaded values. The second half chooses between a winnable and a random deal from PlayTime, the
 * streak kept by SetRandomDeal and a random draw. Its tuning values are static and use 0 for "not
 * set", which makes the getters answer a built-in default.
 */
#include "player/player_manager.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <optional>
#include <random>
#include <string_view>

#include "foundation/event_manager.h"
#include "foundation/kx_log.h"
#include "foundation/kx_player_prefs.h"
#include "foundation/msg_type.h"
#include "foundation/prefs_key.h"
#include "player/counters.h"
#include "player/player_hooks.h"

namespace {

// A negative count is replaced in memory only: the store keeps it, and the warning returns at each
// load, until that counter is next saved.
int ReadCount(const char* key, int fallback) {
    const int value = KXPlayerPrefs::GetInt(key, fallback);
    if (value >= 0) return value;
    KXLog::Warning("PlayerManager: stored {} = {} is negative; read as 0", key, value);
    return 0;
}

void PostRefresh() {
    if (EventManager* bus = EventManager::Instance())
        bus->PostMessage(MsgType::UI_MagicWand_Refresh);
}

}  // namespace

void PlayerManager::Init() {
    PlayTime = ReadCount(PrefsKey::Player_PlayTime, 0);
    FirstWin = KXPlayerPrefs::GetBool(PrefsKey::Player_FirstWin, false);
    FirstStart = KXPlayerPrefs::GetBool(PrefsKey::Player_FirstStart, false);
    // The default applies only when the key is missing. A stored 0 stays 0, so restarting does not
    // refill used-up wands.
    MagicWandCount = ReadCount(PrefsKey::Player_MagicWandCount, kDefaultMagicWands);
    ShuffleCount = ReadCount(PrefsKey::Player_ShuffleCount, kDefaultShuffles);
    ContinuousRandomDeal = ReadCount(PrefsKey::Player_ContinuousRandomDeal, 0);
    IsRandomDeal = KXPlayerPrefs::GetBool(PrefsKey::Player_IsRandomDeal, false);
    OpenTheme = ReadCount(PrefsKey::Player_OpenTheme, 0);
    OpenOption = ReadCount(PrefsKey::Player_OpenOption, 0);

    // Has to come before the play total is taken from the statistics below. That total stays in
    // memory until SavePlayTime writes it plus one.
    statistics.Load();
    daily.Load();
    gameResult.Load();

    // A player whose statistics predate the play counter is not a new player.
    if (PlayTime == 0) PlayTime = statistics.GetTotalPlay();
}

void PlayerManager::SavePlayTime() {
    PlayTime = player_counters::SaturatingAdd(PlayTime, 1);
    KXPlayerPrefs::SaveInt(PrefsKey::Player_PlayTime, PlayTime);
}

void PlayerManager::CheckFirstWin() {
    if (FirstWin) return;
    FirstWin = true;
    KXPlayerPrefs::SaveInt(PrefsKey::Player_FirstWin, 1);
}

void PlayerManager::CheckFirstStart() {
    if (FirstStart) return;
    FirstStart = true;
    KXPlayerPrefs::SaveInt(PrefsKey::Player_FirstStart, 1);
}

// Adds despite its name: with 1 wand left, a delta of -3 gives -2, clamped to 0. The message goes
// out last so that a listener reading the count finds the new one.
void PlayerManager::SetMagicWandCount(int delta) {
    MagicWandCount = std::max(0, player_counters::SaturatingAdd(MagicWandCount, delta));
    KXPlayerPrefs::SaveInt(PrefsKey::Player_MagicWandCount, MagicWandCount);
    PostRefresh();
}

void PlayerManager::AddShuffleCount(int delta) {
    ShuffleCount = std::max(0, player_counters::SaturatingAdd(ShuffleCount, delta));
    KXPlayerPrefs::SaveInt(PrefsKey::Player_ShuffleCount, ShuffleCount);
    PostRefresh();
}

void PlayerManager::SetRandomDeal(bool isRandom) {
    // Has to run before IsRandomDeal is overwritten, as it looks at the previous deal. Random
    // deals in a row give 0, 1, 2, 3, so the default limit of 3 is reached by the fourth.
    ContinuousRandomDeal =
        (isRandom && IsRandomDeal) ? player_counters::SaturatingAdd(ContinuousRandomDeal, 1) : 0;
    IsRandomDeal = isRandom;
    KXPlayerPrefs::SetInt(PrefsKey::Player_ContinuousRandomDeal, ContinuousRandomDeal);
    KXPlayerPrefs::SetBool(PrefsKey::Player_IsRandomDeal, IsRandomDeal);
    KXPlayerPrefs::Save();
}

void PlayerManager::AddOpenTheme() {
    OpenTheme = player_counters::SaturatingAdd(OpenTheme, 1);
    KXLog::Debug("AddOpenTheme:{}", OpenTheme);
    KXPlayerPrefs::SaveInt(PrefsKey::Player_OpenTheme, OpenTheme);
}

void PlayerManager::AddOpenOption() {
    OpenOption = player_counters::SaturatingAdd(OpenOption, 1);
    KXLog::Debug("AddOpenOption:{}", OpenOption);
    KXPlayerPrefs::SaveInt(PrefsKey::Player_OpenOption, OpenOption);
}

// ---- DataGameOpts

namespace {

constexpr int kWinningDealRate = 60;
constexpr int kRandomAfterPlay = 5;
constexpr int kRandomDealMax = 3;
constexpr int kIntiAfterRound = 1;

std::function<int(int)> gNext;

// The distribution includes both ends, hence n - 1, and n must be at least 1. The generator is
// seeded once, on the first draw that finds no replacement function.
int Draw(int n) {
    if (gNext) return gNext(n);
    static std::mt19937 generator(
        static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()));
    return std::uniform_int_distribution<int>(0, n - 1)(generator);
}

// Whole-text integer, blanks around allowed; nullopt otherwise.
std::optional<int> ParseInt(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Leftover characters and overflow are rejected too: " 12 " gives 12, but "12a" stops before
    // the "a" and gives nullopt.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

void DataGameOpts::SetRandom(std::function<int(int)> next) { gNext = std::move(next); }

void DataGameOpts::Reset() {
    winningDealRate = randomAfterPlay = randomDealMax = adAfterRound = 0;
    ready = false;
    gNext = nullptr;
}

void DataGameOpts::InitGameOpts() {
    if (ready) return;
    const IRemoteValues* remote =
        PlayerManager::Exists() ? PlayerManager::Instance()->remoteValues : nullptr;
    // Leaves ready false, so the next getter call tries again.
    if (!remote || !remote->IsReady()) return;
    const std::string text = remote->GetString("inti_after_round", "");
    if (!text.empty()) {
        if (const auto value = ParseInt(text)) {
            adAfterRound = *value;
        } else {
            KXLog::Warning("DataGameOpts: inti_after_round \"{}\" is not a number",
                           KXLog::Cut(text));
        }
    }
    // Set even when the text was empty or not a number, so the value is read once and the default
    // stays in force.
    ready = true;
}

int DataGameOpts::GetRandomDealAfterPlayTime() {
    InitGameOpts();
    return randomAfterPlay != 0 ? randomAfterPlay : kRandomAfterPlay;
}

int DataGameOpts::GetWinningDeal() {
    InitGameOpts();
    return winningDealRate != 0 ? winningDealRate : kWinningDealRate;
}

int DataGameOpts::GetRandomDealMax() {
    InitGameOpts();
    return randomDealMax != 0 ? randomDealMax : kRandomDealMax;
}

int DataGameOpts::GetIntiAfterRound() {
    InitGameOpts();
    const int value = adAfterRound != 0 ? adAfterRound : kIntiAfterRound;
    KXLog::Debug("GetIntiAfterRound:{}", value);
    return value;
}

bool DataGameOpts::IsWinningDeal() {
    InitGameOpts();
    PlayerManager* player = PlayerManager::Instance();
    if (!player) return true;
    // With the defaults, play counts 0 to 4 give a winnable deal without drawing. From 5 on the
    // draw decides.
    bool winning = player->PlayTime < GetRandomDealAfterPlayTime() || Draw(100) <= GetWinningDeal();
    // Overrides the draw once the random streak has reached its limit. The streak only restarts
    // when the caller reports the deal through SetRandomDeal.
    if (player->ContinuousRandomDeal >= GetRandomDealMax()) winning = true;
    return winning;
}
