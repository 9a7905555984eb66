// One flush of the preference store after a move: the keys of a saved game rewritten and saved,
// in a store that also holds the player's other keys. The argument is the number of moves in the
// undo history (its JSON grows with it). The store lives in $KX_BENCH_DIR when set, else in the
// system's temporary folder; the flush is synced to disk, so the folder's disk decides the cost.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/preferences.h"

namespace {

namespace fs = std::filesystem;

fs::path FreshFolder() {
    const char* base = std::getenv("KX_BENCH_DIR");
    std::string pattern =
        ((base && *base) ? fs::path(base) : fs::temp_directory_path()) / "kx-prefs-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

// A JSON list of `n` integers, like the saved game's card lists.
std::string IntList(int n, int salt) {
    std::string out = "[";
    for (int i = 0; i < n; ++i) out += (i ? "," : "") + std::to_string((i * 31 + salt) % 52);
    return out + "]";
}

std::string MoveRecords(int moves, int salt) {
    std::string out = "[";
    for (int i = 0; i < moves; ++i) {
        out += (i ? "," : "");
        out += "{\"type\":" + std::to_string(i % 5) + ",\"from\":" + std::to_string(i % 13) +
               ",\"to\":" + std::to_string((i + salt) % 13) +
               ",\"count\":" + std::to_string(1 + i % 3) + ",\"score\":" + std::to_string(5 * i) +
               ",\"flip\":" + (i % 2 ? "true" : "false") + "}";
    }
    return out + "]";
}

void BM_SaveAfterAMove(benchmark::State& state) {
    const int moves = static_cast<int>(state.range(0));
    const fs::path folder = FreshFolder();
    if (folder.empty()) {
        state.SkipWithError("no folder for the store");
        return;
    }
    {
        engine::Preferences prefs(folder / "prefs.sqlite");
        // The player's other keys: settings, progress, statistics, daily results.
        for (int i = 0; i < 60; ++i) prefs.SetInt("Player_Key_" + std::to_string(i), i);
        prefs.SetString("Player_Statistics", std::string(2000, 's'));
        for (int m = 1; m <= 12; ++m) prefs.SetString("2026_" + std::to_string(m), IntList(31, m));
        prefs.Save();

        int move = 0;
        for (auto _ : state) {
            ++move;
            std::string stacks = "[";
            for (int s = 0; s < 13; ++s) stacks += (s ? "," : "") + IntList(4, s + move);
            prefs.SetString("GameData_Stacks", stacks + "]");
            prefs.SetString("GameData_CardState", IntList(52, move));
            prefs.SetString("GameData_RandomCards", IntList(52, 7));
            prefs.SetString("GameData_Records", MoveRecords(moves, move));
            prefs.SetInt("GameData_Win", 0);
            prefs.SetInt("GameData_Score", 5 * move);
            prefs.SetInt("GameData_Step", move);
            prefs.SetString("GameData_Time",
                            std::to_string(move / 60) + ":" + std::to_string(move % 60));
            prefs.SetString("GameData_Date", "12/25/2026");
            prefs.SetInt("GameData_State", 1);
            prefs.SetInt("GameData_Difficulty", 1);
            prefs.SetInt("GameData_Type", 0);
            prefs.SetInt("GameData_LevelCode", 42);
            if (!prefs.Save()) state.SkipWithError("the save failed");
        }
        state.counters["recordsBytes"] = static_cast<double>(MoveRecords(moves, 0).size());
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
}
BENCHMARK(BM_SaveAfterAMove)->Arg(20)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
