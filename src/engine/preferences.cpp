#include "engine/preferences.h"

#include <spdlog/spdlog.h>

#include <functional>
#include <optional>
#include <system_error>

#include "engine/sqlite.h"
#include "engine/wall_clock.h"

// On disk the store is one table, prefs(key, kind, value): kind 0 an integer, 1 a float,
// 2 a string. Every value lives in memory too; reads never touch the file.
//
// Durability: a classic rollback journal with synchronous=FULL. A Save() is one transaction; the
// journal is synced before the database pages are overwritten and the commit returns only after
// the database file itself is synced, so a kill or a power cut at any instant leaves either the
// previous or the new contents (the next open rolls a hot journal back). A rollback journal
// rather than WAL keeps the store one file between saves, which keeps setting a damaged store
// aside a simple rename.

namespace engine {
namespace {

constexpr int kKindInt = 0;
constexpr int kKindFloat = 1;
constexpr int kKindString = 2;

constexpr const char* kSchema =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)";

// Why the file at hand is not a usable store; empty when it is. Throws SqliteError when the file
// cannot be read as a database at all.
std::string CheckSchema(Database& db, bool& empty) {
    empty = false;
    int tables = 0;
    bool hasPrefs = false;
    Statement list = db.Prepare("SELECT name FROM sqlite_master WHERE type = 'table'");
    while (list.Step()) {
        ++tables;
        if (list.ColumnText(0) == "prefs") hasPrefs = true;
    }
    if (tables == 0) {
        empty = true;
        return {};
    }
    if (!hasPrefs) return "no table 'prefs'";
    Statement columns = db.Prepare("SELECT name FROM pragma_table_info('prefs') ORDER BY cid");
    std::string found;
    while (columns.Step()) {
        if (!found.empty()) found += ",";
        found += columns.ColumnText(0);
    }
    if (found != "key,kind,value") return "table 'prefs' has columns (" + found + ")";
    return {};
}

std::string QuickCheck(Database& db) {
    Statement check = db.Prepare("PRAGMA quick_check");
    std::string result;
    while (check.Step()) {
        const std::string line = check.ColumnText(0);
        if (line != "ok") result += (result.empty() ? "" : "; ") + line;
    }
    return result;
}

// The first unused name "<file>.corrupt-<unix time>[-n]".
std::filesystem::path SetAsideName(const std::filesystem::path& file) {
    const std::string base = file.string() + ".corrupt-" + std::to_string(Now().UnixSeconds());
    std::filesystem::path candidate = base;
    std::error_code ec;
    for (int n = 1; std::filesystem::exists(candidate, ec); ++n) {
        candidate = base + "-" + std::to_string(n);
    }
    return candidate;
}

// The value of a row read as (key, kind, value); nullopt for an unknown kind.
std::optional<Preferences::Value> ReadValue(const Statement& row) {
    switch (row.ColumnInt(1)) {
        case kKindInt: return row.ColumnInt(2);
        case kKindFloat: return static_cast<float>(row.ColumnDouble(2));
        case kKindString: return row.ColumnText(2);
        default: return std::nullopt;
    }
}

constexpr size_t kLostKeysLogged = 10;

struct Salvaged {
    std::map<std::string, Preferences::Value, std::less<>> rows;
    // Keys read from the key index whose rows could not be read.
    std::vector<std::string> lost;
    // False when some scan stopped at an unreadable page, so rows may be lost unnamed.
    bool complete = true;
};

// Every row of a damaged store that can still be read. A scan of a b-tree stops at the first
// page it cannot read, so the rows are walked from both ends, and the keys are walked through
// their index (again from both ends) with each row looked up on its own: a bad page then costs
// only the rows on it.
Salvaged Salvage(const std::filesystem::path& file, std::chrono::milliseconds busyWait) {
    Salvaged out;
    std::optional<Database> db;
    try {
        db.emplace(file, Database::Mode::ReadOnly);
        db->SetBusyTimeout(busyWait);
    } catch (const SqliteError& e) {
        spdlog::warn("Preferences: cannot read the damaged store {} ({})", file.string(), e.what());
        out.complete = false;
        return out;
    }
    // Runs `sql` to its end or to its first failure; false on a failure.
    auto walk = [&](const char* sql, const std::function<void(Statement&)>& take) {
        try {
            Statement scan = db->Prepare(sql);
            while (scan.Step()) take(scan);
            return true;
        } catch (const SqliteError&) {
            return false;
        }
    };
    auto takeRow = [&](Statement& row) {
        if (std::optional<Preferences::Value> value = ReadValue(row))
            out.rows.insert_or_assign(row.ColumnText(0), std::move(*value));
    };
    bool whole = walk("SELECT key, kind, value FROM prefs NOT INDEXED ORDER BY rowid", takeRow);
    if (!whole) walk("SELECT key, kind, value FROM prefs NOT INDEXED ORDER BY rowid DESC", takeRow);

    std::map<std::string, int64_t, std::less<>> keys;  // key -> rowid, from the index
    auto takeKey = [&](Statement& row) { keys.emplace(row.ColumnText(0), row.ColumnInt64(1)); };
    bool indexWhole = walk(
        "SELECT key, rowid FROM prefs INDEXED BY sqlite_autoindex_prefs_1 ORDER BY key", takeKey);
    if (!indexWhole)
        walk("SELECT key, rowid FROM prefs INDEXED BY sqlite_autoindex_prefs_1 ORDER BY key DESC",
             takeKey);
    out.complete = whole || indexWhole;

    std::optional<Statement> lookup;
    try {
        lookup.emplace(
            db->Prepare("SELECT key, kind, value FROM prefs NOT INDEXED WHERE rowid = ?1"));
    } catch (const SqliteError&) {}
    for (const auto& [key, rowid] : keys) {
        if (out.rows.count(key)) continue;
        bool found = false;
        if (lookup) {
            try {
                lookup->Bind(1, rowid);
                if (lookup->Step() && lookup->ColumnText(0) == key) {
                    takeRow(*lookup);
                    found = out.rows.count(key) > 0;
                }
            } catch (const SqliteError&) {}
            lookup->Reset();
        }
        if (!found) out.lost.push_back(key);
    }
    return out;
}

}  // namespace

std::string Preferences::Open(Failure& failure) {
    failure = Failure::Unreachable;
    std::unique_ptr<Database> db;
    try {
        db = std::make_unique<Database>(file_, Database::Mode::ReadWriteCreate);
        db->SetBusyTimeout(busyWait_);
    } catch (const SqliteError& e) {
        return e.what();
    }
    std::map<std::string, Value, std::less<>> loaded;
    try {
        db->Exec("PRAGMA journal_mode=DELETE");
        db->Exec("PRAGMA synchronous=FULL");
        std::string problem = QuickCheck(*db);
        bool empty = false;
        if (problem.empty()) problem = CheckSchema(*db, empty);
        if (!problem.empty()) {
            failure = Failure::Damaged;
            return problem;
        }
        if (empty) {
            try {
                db->Exec(kSchema);
            } catch (const SqliteError& e) {
                // An empty file is fine; the disk refused the table (or another connection
                // holds the file).
                if (e.IsLock()) failure = Failure::Locked;
                return std::string("cannot create the table: ") + e.what();
            }
        }
        Statement select = db->Prepare("SELECT key, kind, value FROM prefs");
        while (select.Step()) {
            std::string key = select.ColumnText(0);
            if (std::optional<Value> value = ReadValue(select)) {
                loaded[key] = std::move(*value);
            } else {
                spdlog::warn("Preferences: key '{}' in {} has an unknown kind; ignored", key,
                             file_.string());
            }
        }
    } catch (const SqliteError& e) {
        // A lock, a full disk or an I/O error says nothing about the file's contents.
        failure = e.IsDamage() ? Failure::Damaged
                  : e.IsLock() ? Failure::Locked
                               : Failure::Unreachable;
        return e.what();
    }
    failure = Failure::None;
    values_ = std::move(loaded);
    db_ = std::move(db);
    return {};
}

Preferences::Preferences(std::filesystem::path file, std::chrono::milliseconds busyWait)
    : file_(std::move(file)), busyWait_(busyWait) {
    if (file_.empty()) return;

    std::error_code ec;
    if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);

    Failure failure = Failure::None;
    const std::string problem = Open(failure);
    if (failure == Failure::None) return;
    if (failure == Failure::Locked) {
        spdlog::error(
            "Preferences: {} stayed locked by another process for {} ms ({}); this run keeps its "
            "settings in memory only and leaves the file as it is",
            file_.string(), busyWait_.count(), problem);
        return;
    }
    if (failure == Failure::Unreachable) {
        spdlog::error(
            "Preferences: cannot use {} ({}); this run keeps its settings in memory only and "
            "leaves the file as it is",
            file_.string(), problem);
        return;
    }

    // Whatever can still be read is kept before the file is moved away.
    Salvaged salvaged = Salvage(file_, busyWait_);

    // Move the damaged file (and any journal that belongs to it) out of the way, untouched.
    const std::filesystem::path aside = SetAsideName(file_);
    std::filesystem::rename(file_, aside, ec);
    if (ec) {
        spdlog::error(
            "Preferences: {} is damaged ({}) and could not be moved aside ({}); this run "
            "keeps its settings in memory only",
            file_.string(), problem, ec.message());
        values_ = std::move(salvaged.rows);
        return;
    }
    const std::filesystem::path journal = file_.string() + "-journal";
    if (std::filesystem::exists(journal, ec)) {
        std::filesystem::rename(journal, aside.string() + "-journal", ec);
    }
    setAside_ = aside;
    lostKeys_ = std::move(salvaged.lost);
    spdlog::error(
        "Preferences: {} is not a usable store ({}); moved it to {} and started a fresh "
        "store",
        file_.string(), problem, aside.string());

    const std::string again = Open(failure);
    if (failure != Failure::None) {
        spdlog::error(
            "Preferences: cannot start a fresh store at {} ({}); this run keeps its "
            "settings in memory only",
            file_.string(), again);
    }
    const size_t kept = salvaged.rows.size();
    for (auto& [key, value] : salvaged.rows) Put(key, std::move(value));
    const bool saved = Save();
    std::string lostNames;
    for (size_t i = 0; i < lostKeys_.size() && i < kLostKeysLogged; ++i)
        lostNames += (i == 0 ? " (" : ", ") + lostKeys_[i];
    if (!lostKeys_.empty()) lostNames += lostKeys_.size() > kLostKeysLogged ? ", ...)" : ")";
    spdlog::error("Preferences: kept {} rows of the damaged store{}; lost {} named keys{}{}", kept,
                  saved ? "" : " (in memory only: the fresh store refused them)", lostKeys_.size(),
                  lostNames, salvaged.complete ? "" : " and any rows whose keys could not be read");
}

Preferences::~Preferences() = default;

int Preferences::GetInt(std::string_view key, int defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const int* value = std::get_if<int>(&it->second);
    return value ? *value : defaultValue;
}

float Preferences::GetFloat(std::string_view key, float defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const float* value = std::get_if<float>(&it->second);
    return value ? *value : defaultValue;
}

std::string Preferences::GetString(std::string_view key, std::string_view defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return std::string(defaultValue);
    const std::string* value = std::get_if<std::string>(&it->second);
    return value ? *value : std::string(defaultValue);
}

bool Preferences::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void Preferences::Put(std::string_view key, Value value) {
    values_.insert_or_assign(std::string(key), value);
    pending_.insert_or_assign(std::string(key), std::move(value));
}

void Preferences::SetInt(std::string_view key, int value) { Put(key, value); }
void Preferences::SetFloat(std::string_view key, float value) { Put(key, value); }
void Preferences::SetString(std::string_view key, std::string_view value) {
    Put(key, std::string(value));
}

void Preferences::DeleteKey(std::string_view key) {
    const auto it = values_.find(key);
    if (it != values_.end()) values_.erase(it);
    pending_.insert_or_assign(std::string(key), std::nullopt);
}

void Preferences::DeleteAll() {
    values_.clear();
    pending_.clear();
    clearAll_ = true;
}

bool Preferences::Save() {
    if (pending_.empty() && !clearAll_) return true;
    if (!db_) {
        // A store without a file keeps nothing by design; one whose file could not be opened
        // keeps its changes pending, in memory.
        if (!file_.empty()) return false;
        pending_.clear();
        clearAll_ = false;
        return true;
    }
    try {
        Transaction transaction(*db_, Transaction::Kind::Immediate);
        if (clearAll_) db_->Exec("DELETE FROM prefs");
        Statement upsert =
            db_->Prepare("INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)");
        Statement remove = db_->Prepare("DELETE FROM prefs WHERE key = ?1");
        for (const auto& [key, change] : pending_) {
            if (!change) {
                remove.Bind(1, key).Run();
                remove.Reset();
                continue;
            }
            upsert.Bind(1, key);
            if (const int* i = std::get_if<int>(&*change)) {
                upsert.Bind(2, kKindInt).Bind(3, *i);
            } else if (const float* f = std::get_if<float>(&*change)) {
                upsert.Bind(2, kKindFloat).Bind(3, *f);
            } else {
                upsert.Bind(2, kKindString).Bind(3, std::get<std::string>(*change));
            }
            upsert.Run();
            upsert.Reset();
        }
        transaction.Commit();
    } catch (const SqliteError& e) {
        spdlog::error("Preferences: cannot save {} ({}); the changes stay pending", file_.string(),
                      e.what());
        return false;
    }
    pending_.clear();
    clearAll_ = false;
    return true;
}

}  // namespace engine
