/*
 * Holds one record per draw mode in stats_ and moves them to and from the preference store as a
 * single JSON text. Load fills stats_ from the current record, else from the older ones, else with
 * zeros. A finished game enters through Update, which changes memory and, if asked, saves. The
 * constructor, Load and Reset each install both modes and Update adds none, so the keys of stats_
 * stay 1 and 3 throughout.
 */
#include "player/data_statistics.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "foundation/kx_log.h"
#include "foundation/kx_player_prefs.h"
#include "foundation/kx_utils.h"
#include "foundation/prefs_key.h"
#include "foundation/stored_json.h"
#include "player/counters.h"
#include "player/json_read.h"

namespace {

constexpr const char* kDraw1Old = "draw1ModelStats";
constexpr const char* kDraw3Old = "draw3ModelStats";

SuitStatistics Zero(int difficulty) {
    SuitStatistics s;
    s.difficulty = difficulty;
    return s;
}

// An older record: absent, unreadable (logged at debug level) or the record.
std::optional<Stats> ReadOld(const char* key, const char* label) {
    const std::string text = KXPlayerPrefs::GetString(key);
    KXLog::Debug("TotalStats {} json = {}", label, KXLog::Cut(text));
    if (text.empty()) return std::nullopt;
    try {
        // One bad field throws and discards the whole older record, while a missing field just
        // reads as zero or false.
        return StoredJson::Parse(text).get<Stats>();
    } catch (const std::exception& e) {
        KXLog::Debug("TotalStats {} e = {}", label, e.what());
        return std::nullopt;
    }
}

// A statistics record that was repaired or dropped is written, as it was stored, to a file beside
// the store ("<store>.statistics-<unix time>"), so that nothing the player had is lost unseen.
void KeepDamagedText(const std::string& text) {
    engine::Preferences* store = KXPlayerPrefs::Store();
    // Without a store, or with one that has no file path, there is no place beside it to write to.
    if (!store || store->File().empty()) return;
    const std::filesystem::path base =
        store->File().string() + ".statistics-" + std::to_string(KX::Utils::GetUnixTime());
    std::filesystem::path file = base;
    // A name already taken gets "-2", then "-3" and so on, so two texts kept within the same
    // second do not overwrite each other.
    for (int n = 2; std::filesystem::exists(file); ++n)
        file = base.string() + "-" + std::to_string(n);
    std::ofstream out(file, std::ios::binary);
    out << text;
    // Closed before the check, because buffered text may fail to reach the disk only now; a file
    // that could not be opened also ends in the error branch.
    out.close();
    if (out) KXLog::Warning("Statistics: the stored text is kept in {}", file.string());
    else KXLog::Error("Statistics: the stored text could not be kept in {}", file.string());
}

}  // namespace

void from_json(const nlohmann::json& j, Stats& s) {
    using namespace player_json;
    RequireObject(j, "older statistics");
    s.gamePlayed = Count(j, "gamePlayed");
    s.gameWon = Count(j, "gameWon");
    s.winningStreak = Count(j, "winningStreak");
    s.lastGameResult = Bool(j, "lastGameResult");
    s.bestMoves = Count(j, "bestMoves");
    s.bestScore = Int(j, "bestScore");
    s.bestTime = Count(j, "bestTime");
    s.cumulativeScore = Int(j, "cumulativeScore");
}

void to_json(nlohmann::json& j, const SuitStatistics& s) {
    j = nlohmann::json{{"difficulty", s.difficulty},
                       {"gamePlayed", s.gamePlayed},
                       {"gameWin", s.gameWin},
                       {"winningStreak", s.winningStreak},
                       {"lastGameResult", s.lastGameResult},
                       {"bestSteps", s.bestSteps},
                       {"bestScore", s.bestScore},
                       {"bestTime", s.bestTime},
                       {"totalScore", s.totalScore}};
}

void from_json(const nlohmann::json& j, SuitStatistics& s) {
    using namespace player_json;
    RequireObject(j, "statistics record");
    s.difficulty = Int(j, "difficulty");
    s.gamePlayed = Count(j, "gamePlayed");
    s.gameWin = Count(j, "gameWin");
    s.winningStreak = Count(j, "winningStreak");
    s.lastGameResult = Bool(j, "lastGameResult");
    s.bestSteps = Count(j, "bestSteps");
    // The scores are read with Int and may be negative; the counters, steps and time may not.
    s.bestScore = Int(j, "bestScore");
    s.bestTime = Count(j, "bestTime");
    s.totalScore = Int(j, "totalScore");
    // The fields are also checked against each other: 5 played and 6 won is refused although both
    // are valid counts, and Load then starts that mode at zero.
    if (s.gameWin > s.gamePlayed) throw std::runtime_error("more games won than played");
}

float SuitStatistics::WinRate() const {
    // The test for zero games keeps 0/0, which would be NaN, out of the result.
    return gamePlayed == 0 ? 0.0f : static_cast<float>(gameWin) / static_cast<float>(gamePlayed);
}

std::string SuitStatistics::WinRateText() const {
    if (gamePlayed == 0) return "0%";
    return fmt::format("{:.1f}%", static_cast<double>(gameWin) / gamePlayed * 100.0);
}

// Maps the older field names to the current ones (gameWon to gameWin, bestMoves to bestSteps,
// cumulativeScore to totalScore). An empty input stays empty instead of becoming a zero record, so
// Load can tell whether anything older was found.
std::optional<SuitStatistics> SuitStatistics::ResetOldStats(int difficulty,
                                                            const std::optional<Stats>& stats) {
    if (!stats) return std::nullopt;
    SuitStatistics s;
    s.difficulty = difficulty;
    s.gamePlayed = stats->gamePlayed;
    s.gameWin = stats->gameWon;
    s.winningStreak = stats->winningStreak;
    s.lastGameResult = stats->lastGameResult;
    s.bestSteps = stats->bestMoves;
    s.bestScore = stats->bestScore;
    s.bestTime = stats->bestTime;
    s.totalScore = stats->cumulativeScore;
    return s;
}

// Both modes exist from the start, so Get and Update work even before Load.
DataStatistics::DataStatistics() : stats_(Fresh()) {}

std::map<int, SuitStatistics> DataStatistics::Fresh() { return {{1, Zero(1)}, {3, Zero(3)}}; }

void DataStatistics::Load() {
    const std::string text = KXPlayerPrefs::GetString(PrefsKey::Player_Statistics);
    if (text.empty() && KXPlayerPrefs::HasKey(PrefsKey::Player_Statistics)) {
        // Stored as a number, not a record: nothing of it can be read back.
        const std::string number =
            std::to_string(KXPlayerPrefs::GetInt(PrefsKey::Player_Statistics, 0));
        KXLog::Warning("Statistics: stored as the number {} instead of a record; it is dropped",
                       number);
        KeepDamagedText(number);
    } else if (!text.empty()) {
        try {
            const nlohmann::json j = StoredJson::Parse(text);
            player_json::RequireObject(j, "statistics");
            // Each draw mode is read on its own: a damaged or missing mode starts at zero, a key
            // that is no draw mode is dropped, and whatever is valid is kept.
            std::map<int, SuitStatistics> loaded;
            // repaired means the stored text differs from what is kept and has to be rewritten;
            // usable counts the modes that were really read.
            bool repaired = false;
            int usable = 0;
            for (const int mode : {1, 3}) {
                const std::string key = std::to_string(mode);
                // Set before the lookup, so a missing mode still has its zero record when the loop
                // moves on.
                loaded[mode] = Zero(mode);
                if (!j.contains(key)) {
                    KXLog::Warning("Statistics: draw mode {} missing; it starts at zero", mode);
                    repaired = true;
                    continue;
                }
                try {
                    loaded[mode] = j.at(key).get<SuitStatistics>();
                    ++usable;
                } catch (const std::exception& e) {
                    KXLog::Warning("Statistics: draw mode {} unreadable ({}); it starts at zero",
                                   mode, e.what());
                    loaded[mode] = Zero(mode);
                    repaired = true;
                }
                // The key decides the mode: a record under "1" that says difficulty 3 becomes 1.
                // This alone does not count as a repair.
                loaded[mode].difficulty = mode;
            }
            for (const auto& [key, value] : j.items()) {
                if (key == "1" || key == "3") continue;
                KXLog::Warning("Statistics: '{}' is no draw mode; dropped: {}", key,
                               KXLog::Cut(value.dump()));
                repaired = true;
            }
            // Jumps to the handler below, which keeps the text and lets the older records have
            // their turn. A stored {"2":{}} ends here, since modes 1 and 3 are both missing.
            if (usable == 0) throw std::runtime_error("no draw mode could be read");
            // stats_ is replaced only once the reading has succeeded; a failure above leaves it
            // untouched.
            stats_ = std::move(loaded);
            if (repaired) {
                // The old text has to be set aside before Save writes the repaired record over it.
                KeepDamagedText(text);
                Save();
            }
            return;
        } catch (const std::exception& e) {
            KXLog::Warning(
                "Statistics: stored record unreadable ({}); taking over older records or "
                "starting fresh",
                e.what());
            KeepDamagedText(text);
        }
    }

    const auto old1 = SuitStatistics::ResetOldStats(1, ReadOld(kDraw1Old, "jDraw1Stats"));
    const auto old3 = SuitStatistics::ResetOldStats(3, ReadOld(kDraw3Old, "jDraw3Stats"));
    // One older record is enough; the other mode then starts at zero. Saving at once creates a
    // current record, so the next Load finds that and does not come back here.
    if (old1 || old3) {
        stats_ = {{1, old1 ? *old1 : Zero(1)}, {3, old3 ? *old3 : Zero(3)}};
        Save();
        return;
    }
    Reset();
}

void DataStatistics::Write() const {
    nlohmann::json j = nlohmann::json::object();
    // JSON object keys are text, so mode 3 is written as "3", the form Load looks up.
    for (const auto& [mode, record] : stats_) j[std::to_string(mode)] = record;
    const std::string text = j.dump();
    if (text.empty()) return;
    KXPlayerPrefs::SetString(PrefsKey::Player_Statistics, text);
}

void DataStatistics::Save() const {
    Write();
    KXPlayerPrefs::Save();
}

void DataStatistics::Reset() {
    stats_ = Fresh();
    Save();
}

void DataStatistics::Update(int difficulty, bool completed, int steps, int score, int time,
                            bool save) {
    const auto it = stats_.find(difficulty);
    if (it == stats_.end()) {
        KXLog::Warning("Statistics: no draw mode {}; game not counted", difficulty);
        return;
    }
    SuitStatistics& s = it->second;
    using player_counters::SaturatingAdd;
    // gamePlayed grows with every counted game and gameWin only with a won one, which keeps wins
    // at or below games played, as from_json demands on the next Load.
    s.gamePlayed = SaturatingAdd(s.gamePlayed, 1);
    if (completed) {
        s.gameWin = SaturatingAdd(s.gameWin, 1);
        // lastGameResult still describes the previous game here and is overwritten below, so the
        // order matters. The streak rises only when a win follows a win: three wins from a fresh
        // record give 0, 1, 2.
        if (s.lastGameResult) s.winningStreak = SaturatingAdd(s.winningStreak, 1);
    }
    s.lastGameResult = completed;
    // Zero stands for "no best yet", so a game with 0 steps cannot replace a real best. From a
    // best of 120, 0 steps leaves 120 and 95 steps gives 95; bestTime follows the same rule.
    if (s.bestSteps == 0 || (steps != 0 && steps < s.bestSteps)) s.bestSteps = steps;
    // Higher is better here, and the first score is taken as it is, even a negative one.
    if (s.bestScore == 0 || s.bestScore < score) s.bestScore = score;
    if (s.bestTime == 0 || (time != 0 && time < s.bestTime)) s.bestTime = time;
    s.totalScore = SaturatingAdd(s.totalScore, score);
    // Without save the change stays in memory until a later Write or Save.
    if (save) Save();
}

// The reference points into stats_, which Load and Reset replace, so it must not be held across
// those calls.
const SuitStatistics& DataStatistics::Get(int difficulty) const {
    const auto it = stats_.find(difficulty);
    if (it != stats_.end()) return it->second;
    KXLog::Warning("Statistics: no draw mode {}", difficulty);
    // Static, so that the returned reference outlives the call; its difficulty 0 matches neither
    // mode.
    static const SuitStatistics kNone = Zero(0);
    return kNone;
}

int DataStatistics::GetTotalWin() const {
    int total = 0;
    for (const auto& [mode, s] : stats_) total = player_counters::SaturatingAdd(total, s.gameWin);
    return total;
}

int DataStatistics::GetTotalPlay() const {
    int total = 0;
    for (const auto& [mode, s] : stats_)
        total = player_counters::SaturatingAdd(total, s.gamePlayed);
    return total;
}

int DataStatistics::GetTotalWinRate() const {
    const int wins = GetTotalWin();
    // Guards the division below, where the wins are the divisor.
    if (wins == 0) return 0;
    // Played over won, so the result is 100 or more: 10 games with 4 wins give 250. The fraction
    // is cut off, so 4 games with 3 wins give 133.
    return static_cast<int>(static_cast<float>(GetTotalPlay()) / static_cast<float>(wins) * 100.0f);
}
