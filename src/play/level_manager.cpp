#include "play/level_manager.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <system_error>

#include "engine/engine.h"
#include "engine/resources.h"
#include "foundation/kx_log.h"
#include "player/player_manager.h"

namespace {

constexpr int kDeckSize = 52;

// The two draw modes that have a table; nothing else ever reaches a query's text.
bool HasTable(int difficulty) { return difficulty == 1 || difficulty == 3; }

// A statement that finalizes itself.
class Statement {
public:
    Statement(sqlite3* db, const std::string& sql) {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK) {
            error_ = sqlite3_errmsg(db);
            sqlite3_finalize(stmt_);
            stmt_ = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return stmt_ != nullptr; }
    const std::string& error() const { return error_; }
    sqlite3_stmt* get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
    std::string error_;
};

std::string ColumnText(sqlite3_stmt* stmt, int column) {
    const unsigned char* text = sqlite3_column_text(stmt, column);
    return text ? reinterpret_cast<const char*>(text) : std::string();
}

int DayOfYear(const engine::CivilTime& date) {
    return static_cast<int>(engine::DaysFromCivil(date.year, date.month, date.day) -
                            engine::DaysFromCivil(date.year, 1, 1)) +
           1;
}

// Whether the ids are the 52 cards, each once.
bool IsFullDeck(const std::vector<int>& ids) {
    if (ids.size() != static_cast<size_t>(kDeckSize)) return false;
    std::vector<bool> seen(kDeckSize, false);
    for (int id : ids) {
        if (id < 0 || id >= kDeckSize || seen[id]) return false;
        seen[id] = true;
    }
    return true;
}

std::optional<LevelDeal> ToDeal(const std::optional<Level>& level, int difficulty) {
    if (!level) return std::nullopt;
    std::vector<int> ids = level->GetCardIds();
    if (!IsFullDeck(ids)) {
        KXLog::Warning(
            "[Level] deal {} of draw mode {} is damaged (its cards are not the 52 cards "
            "once each): \"{}\"",
            level->Code, difficulty, level->Cards);
        return std::nullopt;
    }
    return LevelDeal{level->Code, std::move(ids)};
}

// The deal source the game logic holds: the run's LevelManager behind the narrow interface.
class LevelDealSource final : public IDealSource {
public:
    std::optional<LevelDeal> Next(int difficulty) override {
        LevelManager* manager = LevelManager::Instance();
        return manager ? ToDeal(manager->Next(difficulty), difficulty) : std::nullopt;
    }
    std::optional<LevelDeal> Daily(int difficulty, const engine::CivilTime& date) override {
        LevelManager* manager = LevelManager::Instance();
        return manager ? ToDeal(manager->Daily(difficulty, date), difficulty) : std::nullopt;
    }
};

}  // namespace

// ---- LevelDBManager

LevelDBManager::~LevelDBManager() {
    if (LevelManager::Exists()) {
        LevelManager* manager = LevelManager::Instance();
        if (manager->levelDbManager == this) manager->levelDbManager = nullptr;
    }
    Close();
}

LevelDBManager* LevelDBManager::Create(const std::filesystem::path& file, engine::Node* parent) {
    if (!engine::HasCurrent()) {
        KXLog::Error("[Level] no engine to hold the deal database");
        return nullptr;
    }
    engine::Node* node = engine::Current().CreateNode(kTag, parent);
    node->tag = kTag;
    LevelDBManager* manager = node->AddComponent<LevelDBManager>();
    manager->Open(file);
    return manager;
}

LevelDBManager* LevelDBManager::CreateFromAssets(engine::Node* parent) {
    std::filesystem::path file;
    if (engine::HasCurrent() && engine::Current().resources) {
        if (auto found = engine::Current().resources->Resolve(kAsset, {".bytes"})) file = *found;
    }
    if (file.empty()) {
        KXLog::Error(
            "[Level] the deal database \"{}.bytes\" is not among the assets; deals will be "
            "random",
            kAsset);
    }
    return Create(file, parent);
}

bool LevelDBManager::Open(const std::filesystem::path& file) {
    Close();
    if (file.empty()) return false;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        KXLog::Error("[Level] the deal database {} does not exist; deals will be random",
                     file.string());
        return false;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        KXLog::Error("[Level] cannot open the deal database {}: {}; deals will be random",
                     file.string(), db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return false;
    }
    // Opening is lazy: reading the schema is what tells a database from any other file.
    char* error = nullptr;
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &error) !=
        SQLITE_OK) {
        KXLog::Error("[Level] the deal database {} is damaged: {}; deals will be random",
                     file.string(), error ? error : sqlite3_errmsg(db));
        sqlite3_free(error);
        sqlite3_close(db);
        return false;
    }
    db_ = db;
    KXLog::Info("[Level] deal database {} opened", file.string());
    return true;
}

void LevelDBManager::Close() {
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

// ---- LevelManager

void LevelManager::Init() {
    engine::Node* node = engine::FindWithTag(LevelDBManager::kTag);
    levelDbManager = node ? node->GetComponent<LevelDBManager>() : nullptr;
    if (!levelDbManager) levelDbManager = LevelDBManager::CreateFromAssets();
    CacheLevel(1);
    CacheLevel(3);
}

void LevelManager::CacheLevel(int difficulty) { cache[difficulty] = GetLevelsCode(difficulty); }

std::string LevelManager::TableName(int difficulty) {
    return "Level_" + std::to_string(difficulty);
}

std::vector<int> LevelManager::GetLevelsCode(int difficulty) const {
    std::vector<int> codes;
    if (!HasTable(difficulty)) {
        KXLog::Warning("[Level] draw mode {} has no deal table", difficulty);
        return codes;
    }
    if (!levelDbManager || !levelDbManager->IsOpen()) {
        KXLog::Warning("[Level] no deal database; draw mode {} has no deals", difficulty);
        return codes;
    }
    const std::string sql =
        "SELECT W.Id, W.Code FROM " + TableName(difficulty) + " W WHERE Active = 1 ORDER BY W.Id";
    Statement stmt(levelDbManager->Handle(), sql);
    if (!stmt.ok()) {
        KXLog::Error("[Level] cannot read the deals of draw mode {}: {}", difficulty, stmt.error());
        return codes;
    }
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
        codes.push_back(sqlite3_column_int(stmt.get(), 1));
    if (rc != SQLITE_DONE) {
        KXLog::Error("[Level] reading the deals of draw mode {} failed: {}", difficulty,
                     sqlite3_errmsg(levelDbManager->Handle()));
        codes.clear();
    }
    KXLog::Info("sql: {} difficulty: {} count: {}", sql, difficulty, codes.size());
    return codes;
}

std::optional<Level> LevelManager::Next(int difficulty) {
    std::mt19937 random(static_cast<uint32_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count()));
    return Next(difficulty, random);
}

std::optional<Level> LevelManager::Next(int difficulty, std::mt19937& random) {
    auto entry = cache.find(difficulty);
    if (entry == cache.end() || entry->second.empty()) return std::nullopt;
    const std::vector<int>& codes = entry->second;
    const int count = static_cast<int>(codes.size());

    PlayerManager* player = PlayerManager::Instance();
    const int plays = player ? player->PlayTime : 0;
    int index;
    if (plays < kEasyPlays) {
        KXLog::Info("[Level] Easy Level------------>");
        index = GetEasyIndex(difficulty, codes, random);
    } else {
        index = std::uniform_int_distribution<int>(0, count - 1)(random) + 1;
    }
    if (index >= count) index %= count;
    const int code = codes[index];
    KXLog::Info("[Level] Next: index: {} , code : {} , difficult : {}", index, code, difficulty);
    return GetLevel(difficulty, code);
}

int LevelManager::GetEasyIndex(int difficulty, const std::vector<int>& codes,
                               std::mt19937& random) {
    const int m = std::min(static_cast<int>(codes.size()), kEasyLevelCount);
    if (m <= 0) return 0;
    std::vector<int>& played = easyPlayDict[difficulty];
    if (static_cast<int>(played.size()) >= m) {
        played.clear();
        KXLog::Info("clear easy index--------------------->{}", difficulty);
    }
    std::uniform_int_distribution<int> draw(0, m - 1);
    int r = 0;
    for (int attempt = 0; attempt < m; ++attempt) {
        r = draw(random);
        KXLog::Info("GetEasyIndex : {} , count : {}", r, attempt);
        if (std::find(played.begin(), played.end(), r) == played.end()) {
            played.push_back(r);
            break;
        }
    }
    return r;
}

std::optional<Level> LevelManager::Daily(int difficulty, const engine::CivilTime& date) {
    auto entry = cache.find(difficulty);
    // An empty list has no deal for any day (and nothing to take an index modulo).
    if (entry == cache.end() || entry->second.empty()) return std::nullopt;
    const std::vector<int>& codes = entry->second;
    const int count = static_cast<int>(codes.size());
    int index = DayOfYear(date) + kDailyOffset;
    if (index >= count) index %= count;
    const int code = codes[index];
    KXLog::Info("[Level] Daily: index: {} , code : {} , difficult : {}", index, code, difficulty);
    return GetLevel(difficulty, code);
}

std::optional<Level> LevelManager::GetGuideLevel(int difficulty) {
    auto entry = cache.find(difficulty);
    if (entry == cache.end() || entry->second.empty()) return std::nullopt;
    KXLog::Info("[Level] GetGuideLevel: index: {}", 0);
    return GetLevel(difficulty, entry->second.front());
}

std::optional<Level> LevelManager::GetLevel(int difficulty, int code) const {
    if (!HasTable(difficulty) || !levelDbManager || !levelDbManager->IsOpen()) return std::nullopt;
    const std::string sql =
        "SELECT W.Id, W.Code, W.Cards FROM " + TableName(difficulty) + " W WHERE W.Code = ?";
    Statement stmt(levelDbManager->Handle(), sql);
    if (!stmt.ok()) {
        KXLog::Error("[Level] cannot read deal {} of draw mode {}: {}", code, difficulty,
                     stmt.error());
        return std::nullopt;
    }
    sqlite3_bind_int(stmt.get(), 1, code);
    const int rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE)
            KXLog::Error("[Level] reading deal {} of draw mode {} failed: {}", code, difficulty,
                         sqlite3_errmsg(levelDbManager->Handle()));
        return std::nullopt;
    }
    Level level;
    level.Id = sqlite3_column_int(stmt.get(), 0);
    level.Code = sqlite3_column_int(stmt.get(), 1);
    level.Cards = ColumnText(stmt.get(), 2);
    return level;
}

IDealSource* LevelManager::DealSource() {
    static LevelDealSource source;
    return &source;
}
