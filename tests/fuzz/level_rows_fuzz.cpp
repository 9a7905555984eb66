// The deal library's rows as the game reads them: a database with the shipped schema whose rows
// hold the input's fields (code, step, active flag and card text, four fields a row), read back
// through the library's queries for the next, daily and coded deals.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

#include "engine/headless.h"
#include "engine/sqlite.h"
#include "engine/wall_clock.h"
#include "fuzz_input.h"
#include "play/level_manager.h"
#include "quiet_log.h"

namespace {

std::filesystem::path DatabasePath() {
    // In memory-backed /dev/shm when there is one: the file is rewritten for every input.
    static const std::filesystem::path folder = std::filesystem::is_directory("/dev/shm")
                                                    ? std::filesystem::path("/dev/shm")
                                                    : std::filesystem::temp_directory_path();
    static const std::filesystem::path path =
        folder / ("kx-fuzz-levels-" + std::to_string(getpid()));
    return path;
}

void Write(const std::vector<std::string>& fields) {
    std::filesystem::remove(DatabasePath());
    engine::Database db(DatabasePath(), engine::Database::Mode::ReadWriteCreate);
    db.Exec("PRAGMA journal_mode=OFF");
    db.Exec("PRAGMA synchronous=OFF");
    for (const char* table : {"klondlike_1", "klondlike_3"}) {
        db.Exec(std::string("CREATE TABLE ") + table +
                " (Id INTEGER PRIMARY KEY, Code INTEGER NOT NULL, Step INTEGER NOT NULL, "
                "Cards varchar(305) NOT NULL, Active INTEGER NOT NULL DEFAULT 1)");
        engine::Statement insert = db.Prepare(std::string("INSERT INTO ") + table +
                                              " (Code, Step, Active, Cards) VALUES (?, ?, ?, ?)");
        for (std::size_t i = 0; i + 3 < fields.size(); i += 4) {
            insert.Reset();
            insert.Bind(1, kxfuzz::Number(fields[i]))
                .Bind(2, kxfuzz::Number(fields[i + 1]))
                .Bind(3, kxfuzz::Number(fields[i + 2]))
                .Bind(4, fields[i + 3]);
            insert.Step();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kxfuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> fields = kxfuzz::Fields(kxfuzz::AsText(data, size));
    try {
        Write(fields);
    } catch (const engine::SqliteError&) {
        return 0;  // not a table the builder could have written
    }
    engine::ManualWallClock clock({2024, 4, 15, 12, 0, 0});
    engine::SetWallClock(&clock);
    {
        engine::HeadlessEngine headless;
        LevelDBManager::Create(DatabasePath());
        LevelManager& levels = *LevelManager::Create();
        std::mt19937 random(7);
        for (int draw : {1, 3}) {
            levels.GetLevelsCode(draw);
            levels.Next(draw, random);
            levels.Daily(draw, {2024, 4, 15, 0, 0, 0});
            levels.GetGuideLevel(draw);
            if (!fields.empty()) levels.GetLevel(draw, kxfuzz::Number(fields[0]));
        }
        LevelManager::DealSource();
    }
    engine::SetWallClock(nullptr);
    return 0;
}
