#include "engine/preferences.h"

#include "engine/wall_clock.h"

#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include <system_error>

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

// Closes the handle however it was obtained (sqlite3_open_v2 hands one back even on failure).
void CloseHandle(sqlite3*& db) {
    if (db) sqlite3_close_v2(db);
    db = nullptr;
}

bool Exec(sqlite3* db, const char* sql, std::string* error = nullptr) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK && error) *error = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    return rc == SQLITE_OK;
}

// A prepared statement that finalizes itself.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return stmt_ != nullptr; }
    sqlite3_stmt* get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace

struct Preferences::Db {
    sqlite3* handle = nullptr;
    ~Db() { CloseHandle(handle); }
};

namespace {

// Why the file at hand is not a usable store; empty when it is.
std::string CheckSchema(sqlite3* db, bool& empty) {
    empty = false;
    int tables = 0;
    bool hasPrefs = false;
    {
        Statement list(db, "SELECT name FROM sqlite_master WHERE type = 'table'");
        if (!list) return sqlite3_errmsg(db);
        int rc;
        while ((rc = sqlite3_step(list.get())) == SQLITE_ROW) {
            ++tables;
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(list.get(), 0));
            if (name && std::string_view(name) == "prefs") hasPrefs = true;
        }
        if (rc != SQLITE_DONE) return sqlite3_errmsg(db);
    }
    if (tables == 0) {
        empty = true;
        return {};
    }
    if (!hasPrefs) return "no table 'prefs'";
    Statement columns(db, "SELECT name FROM pragma_table_info('prefs') ORDER BY cid");
    if (!columns) return sqlite3_errmsg(db);
    std::string found;
    int rc;
    while ((rc = sqlite3_step(columns.get())) == SQLITE_ROW) {
        if (!found.empty()) found += ",";
        found += reinterpret_cast<const char*>(sqlite3_column_text(columns.get(), 0));
    }
    if (rc != SQLITE_DONE) return sqlite3_errmsg(db);
    if (found != "key,kind,value") return "table 'prefs' has columns (" + found + ")";
    return {};
}

std::string QuickCheck(sqlite3* db) {
    Statement check(db, "PRAGMA quick_check");
    if (!check) return sqlite3_errmsg(db);
    std::string result;
    int rc;
    while ((rc = sqlite3_step(check.get())) == SQLITE_ROW) {
        const auto* line = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
        if (line && std::string_view(line) != "ok")
            result += std::string(result.empty() ? "" : "; ") + line;
    }
    if (rc != SQLITE_DONE) return sqlite3_errmsg(db);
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

}  // namespace

Preferences::Preferences(std::filesystem::path file) : file_(std::move(file)) {
    if (file_.empty()) return;

    std::error_code ec;
    if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);

    // Opens the file and loads it; on failure says why. `damaged` tells a bad file from a disk
    // that cannot be reached at all.
    auto open = [this](bool& damaged) -> std::string {
        damaged = false;
        auto db = std::make_unique<Db>();
        const int rc = sqlite3_open_v2(file_.c_str(), &db->handle,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) return std::string("cannot open: ") + sqlite3_errstr(rc);
        sqlite3_extended_result_codes(db->handle, 1);
        std::string error;
        if (!Exec(db->handle, "PRAGMA journal_mode=DELETE", &error) ||
            !Exec(db->handle, "PRAGMA synchronous=FULL", &error)) {
            damaged = true;
            return error;
        }
        std::string problem = QuickCheck(db->handle);
        bool empty = false;
        if (problem.empty()) problem = CheckSchema(db->handle, empty);
        if (!problem.empty()) {
            damaged = true;
            return problem;
        }
        if (empty && !Exec(db->handle, kSchema, &error)) return "cannot create the table: " + error;

        std::map<std::string, Value, std::less<>> loaded;
        Statement select(db->handle, "SELECT key, kind, value FROM prefs");
        if (!select) {
            damaged = true;
            return sqlite3_errmsg(db->handle);
        }
        int step;
        while ((step = sqlite3_step(select.get())) == SQLITE_ROW) {
            sqlite3_stmt* s = select.get();
            const auto* keyText = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            std::string key(keyText ? keyText : "", sqlite3_column_bytes(s, 0));
            switch (sqlite3_column_int(s, 1)) {
                case kKindInt: loaded[key] = sqlite3_column_int(s, 2); break;
                case kKindFloat:
                    loaded[key] = static_cast<float>(sqlite3_column_double(s, 2));
                    break;
                case kKindString: {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
                    loaded[key] = std::string(text ? text : "", sqlite3_column_bytes(s, 2));
                    break;
                }
                default:
                    spdlog::warn("Preferences: key '{}' in {} has an unknown kind; ignored", key,
                                 file_.string());
            }
        }
        if (step != SQLITE_DONE) {
            damaged = true;
            return sqlite3_errmsg(db->handle);
        }
        values_ = std::move(loaded);
        db_ = std::move(db);
        return {};
    };

    bool damaged = false;
    const std::string problem = open(damaged);
    if (problem.empty()) return;
    if (!damaged) {
        spdlog::error("Preferences: {} ({}); this run keeps its settings in memory only",
                      file_.string(), problem);
        return;
    }

    // Move the damaged file (and any journal that belongs to it) out of the way, untouched.
    const std::filesystem::path aside = SetAsideName(file_);
    std::filesystem::rename(file_, aside, ec);
    if (ec) {
        spdlog::error(
            "Preferences: {} is damaged ({}) and could not be moved aside ({}); this run "
            "keeps its settings in memory only",
            file_.string(), problem, ec.message());
        return;
    }
    const std::filesystem::path journal = file_.string() + "-journal";
    if (std::filesystem::exists(journal, ec)) {
        std::filesystem::rename(journal, aside.string() + "-journal", ec);
    }
    setAside_ = aside;
    spdlog::error(
        "Preferences: {} is not a usable store ({}); moved it to {} and started a fresh "
        "store",
        file_.string(), problem, aside.string());

    const std::string again = open(damaged);
    if (!again.empty()) {
        spdlog::error(
            "Preferences: cannot start a fresh store at {} ({}); this run keeps its "
            "settings in memory only",
            file_.string(), again);
    }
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
    sqlite3* db = db_->handle;
    std::string error;
    if (!Exec(db, "BEGIN IMMEDIATE", &error)) {
        spdlog::error("Preferences: cannot save {} ({}); the changes stay pending", file_.string(),
                      error);
        return false;
    }
    bool ok = !clearAll_ || Exec(db, "DELETE FROM prefs", &error);
    {
        Statement upsert(db, "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)");
        Statement remove(db, "DELETE FROM prefs WHERE key = ?1");
        if (ok && (!upsert || !remove)) {
            ok = false;
            error = sqlite3_errmsg(db);
        }
        for (auto it = pending_.begin(); ok && it != pending_.end(); ++it) {
            const std::string& key = it->first;
            sqlite3_stmt* s = nullptr;
            if (!it->second) {
                s = remove.get();
                sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            } else {
                s = upsert.get();
                sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
                const Value& value = *it->second;
                if (const int* i = std::get_if<int>(&value)) {
                    sqlite3_bind_int(s, 2, kKindInt);
                    sqlite3_bind_int(s, 3, *i);
                } else if (const float* f = std::get_if<float>(&value)) {
                    sqlite3_bind_int(s, 2, kKindFloat);
                    sqlite3_bind_double(s, 3, *f);
                } else {
                    const std::string& text = std::get<std::string>(value);
                    sqlite3_bind_int(s, 2, kKindString);
                    sqlite3_bind_text(s, 3, text.data(), static_cast<int>(text.size()),
                                      SQLITE_STATIC);
                }
            }
            if (sqlite3_step(s) != SQLITE_DONE) {
                ok = false;
                error = sqlite3_errmsg(db);
            }
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
        }
    }
    if (ok && !Exec(db, "COMMIT", &error)) ok = false;
    if (!ok) {
        Exec(db, "ROLLBACK");
        spdlog::error("Preferences: cannot save {} ({}); the changes stay pending", file_.string(),
                      error);
        return false;
    }
    pending_.clear();
    clearAll_ = false;
    return true;
}

}  // namespace engine
