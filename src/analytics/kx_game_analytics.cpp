/*
 * Turns game starts, wins and app starts into milestone events that go out once, using the
 * preference store as memory. The constructor loads the stored state, so it must run before the
 * other calls. OnFirstGameStart opens the win count and restarts the day count, and OnGameComplete
 * does nothing until then. Wins and logins pass through SendOnce, whose stored flag is the event
 * name itself, so renaming an event would let it be sent again.
 */
#include "analytics/kx_game_analytics.h"

#include <charconv>

#include "analytics/analytics_manager.h"
#include "engine/wall_clock.h"
#include "foundation/kx_player_prefs.h"

namespace {

// Calendar days from the stored time stamp's date to today's local date.
int DaysSince(int64_t unixSeconds) {
    const engine::CivilTime then = engine::CivilFromUnix(unixSeconds);
    const engine::CivilTime today = engine::Now().Local();
    return static_cast<int>(engine::DaysFromCivil(today.year, today.month, today.day) -
                            engine::DaysFromCivil(then.year, then.month, then.day));
}

}  // namespace

KXGameAnalytics::KXGameAnalytics(AnalyticsManager* manager) : manager_(manager) {
    // The present time is the fallback: with no stored stamp the day count is 0 and OnLogin sends
    // nothing.
    firstGameLogin = engine::Now().UnixSeconds();
    const std::string stored = KXPlayerPrefs::GetString(PrefsKey_FirstGameLogin);
    int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(stored.data(), stored.data() + stored.size(), value);
    // The whole text must be a number; "12x" stops the parse early and is ignored.
    if (!stored.empty() && ec == std::errc() && ptr == stored.data() + stored.size())
        firstGameLogin = value;
    lastGameComplete = KXPlayerPrefs::GetInt(PrefsKey_LastGameComplete, 0);
    firstGameStart = KXPlayerPrefs::GetBool(PrefsKey_FirstGameStart, false);
}

bool KXGameAnalytics::SendOnce(const std::string& name) {
    if (KXPlayerPrefs::GetBool(name, false)) return false;
    if (manager_) manager_->OnEvent(name);
    KXPlayerPrefs::SaveBool(name, true);
    return true;
}

bool KXGameAnalytics::SendOnce(const std::string& name, float value) {
    if (KXPlayerPrefs::GetBool(name, false)) return false;
    if (manager_) manager_->OnEvent(name, value);
    KXPlayerPrefs::SaveBool(name, true);
    return true;
}

void KXGameAnalytics::OnFirstGameStart() {
    if (firstGameStart) return;
    // The flag of the event is the stored "First_Game_Start" itself.
    if (manager_) manager_->OnEvent(PrefsKey_FirstGameStart);
    firstGameStart = true;
    firstGameLogin = engine::Now().UnixSeconds();
    KXPlayerPrefs::SetString(PrefsKey_FirstGameLogin, std::to_string(firstGameLogin));
    KXPlayerPrefs::SaveBool(PrefsKey_FirstGameStart, true);
}

void KXGameAnalytics::OnGameComplete() {
    if (!firstGameStart) return;
    ++lastGameComplete;
    KXPlayerPrefs::SaveInt(PrefsKey_LastGameComplete, lastGameComplete);
    std::string name;
    bool dimension = false;
    // Wins between the milestones, such as the 4th, only raise the stored count.
    switch (lastGameComplete) {
        case 1: name = "First_Game_Complete"; break;
        case 2: name = "Game_Complete_2"; break;
        case 3: name = "Game_Complete_3"; break;
        case 5:
        case 10:
        case 15:
        case 20:
        case 30:
            name = "Game_Complete_" + std::to_string(lastGameComplete);
            dimension = true;
            break;
        default: return;
    }
    // SendOnce is tested first, so the custom dimension is set only when the event has just gone
    // out.
    if (SendOnce(name) && dimension && manager_) manager_->SetCustomDimension01(name, true);
}

std::string KXGameAnalytics::DayLoginEvent(int days) {
    // Each range shares one name and so yields one event: after 20 days the name is "day14_login",
    // and a later login on day 25 sends nothing more. OnLogin adds the real day as the value, here
    // 21.
    if (days <= 0) return {};
    if (days <= 5) return "day" + std::to_string(days + 1) + "_login";
    if (days <= 12) return "day7_login";
    if (days <= 28) return "day14_login";
    if (days <= 58) return "day30_login";
    if (days <= 88) return "day60_login";
    return "day90_login";
}

void KXGameAnalytics::OnLogin() {
    const int days = DaysSince(firstGameLogin);
    const std::string name = DayLoginEvent(days);
    if (!name.empty()) SendOnce(name, static_cast<float>(days + 1));
}
