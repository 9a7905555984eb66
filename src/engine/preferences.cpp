#include "engine/preferences.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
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
    Statement columns = db.Prepare("SELECT name, pk FROM pragma_table_info('prefs') ORDER BY cid");
    std::string found;
    bool keyIsPrimary = false;
    while (columns.Step()) {
        if (!found.empty()) found += ",";
        found += columns.ColumnText(0);
        if (columns.ColumnText(0) == "key" && columns.ColumnInt(1) == 1) keyIsPrimary = true;
    }
    if (found != "key,kind,value") return "table 'prefs' has columns (" + found + ")";
    // Without the key as its primary key every save would add rows instead of replacing them.
    if (!keyIsPrimary) return "table 'prefs' does not have 'key' as its primary key";
    return {};
}

std::string IntegrityCheck(Database& db) {
    Statement check = db.Prepare("PRAGMA integrity_check");
    std::string result;
    while (check.Step()) {
        const std::string line = check.ColumnText(0);
        if (line != "ok") result += (result.empty() ? "" : "; ") + line;
    }
    return result;
}

// The quick check leaves indexes unchecked against their table. Every read and save of a key goes
// through the key index, so the rows reached through it are counted against the table's own: a
// difference, or a read that fails, calls for the full integrity check. Empty when all agree.
std::string KeyIndexCheck(Database& db) {
    std::string failed;
    try {
        Statement table = db.Prepare("SELECT count(*) FROM prefs NOT INDEXED");
        table.Step();
        const int64_t rows = table.ColumnInt64(0);
        Statement byKey =
            db.Prepare("SELECT key FROM prefs INDEXED BY sqlite_autoindex_prefs_1 WHERE key >= ''");
        int64_t reached = 0;
        while (byKey.Step()) ++reached;
        if (reached == rows) return {};
        failed = "the key index reaches " + std::to_string(reached) + " of " +
                 std::to_string(rows) + " rows";
    } catch (const SqliteError& e) {
        if (e.IsLock()) throw;
        failed = std::string("a read through the key index failed: ") + e.what();
    }
    const std::string integrity = IntegrityCheck(db);
    return failed + (integrity.empty() ? "" : "; " + integrity);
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

// ---- Rows read straight from the file's pages
//
// A b-tree walk cannot pass a damaged interior page or the end of a truncated file, and whole
// subtrees of rows then hide behind it. So the file is also read page by page: every table leaf
// page (type 0x0D) is parsed on its own, following the overflow chains of long values, and a row
// counts when it has the store's shape (three columns: key text, kind 0 to 2, a value of that
// kind). Pages on the free list hold stale rows and are skipped; of two rows for one key, the one
// inserted later (the larger rowid) wins.

struct PageRow {
    int64_t rowid = 0;
    Preferences::Value value;
};

class PageReader {
public:
    explicit PageReader(std::string_view bytes) : bytes_(bytes) {}

    std::map<std::string, PageRow, std::less<>> Rows() {
        std::map<std::string, PageRow, std::less<>> rows;
        constexpr std::string_view kMagic("SQLite format 3\0", 16);
        if (bytes_.size() < 100 || bytes_.substr(0, 16) != kMagic) return rows;
        pageSize_ = Be(16, 2);
        if (pageSize_ == 1) pageSize_ = 65536;
        if (pageSize_ < 512 || pageSize_ > 65536 || (pageSize_ & (pageSize_ - 1)) != 0) return rows;
        const size_t reserved = static_cast<unsigned char>(bytes_[20]);
        if (reserved >= pageSize_ - 480) return rows;
        usable_ = pageSize_ - reserved;
        pages_ = bytes_.size() / pageSize_;
        const std::vector<bool> free = FreePages();
        for (size_t page = 2; page <= pages_; ++page) {
            if (free[page]) continue;
            const size_t start = (page - 1) * pageSize_;
            if (static_cast<unsigned char>(bytes_[start]) != 0x0D) continue;
            const size_t cells = Be(start + 3, 2);
            for (size_t i = 0; i < cells && 8 + 2 * i + 2 <= pageSize_; ++i) {
                const size_t cell = Be(start + 8 + 2 * i, 2);
                if (cell < 8 || cell >= usable_) continue;
                std::string key;
                PageRow row;
                if (ReadCell(start, cell, key, row)) {
                    auto it = rows.find(key);
                    if (it == rows.end() || it->second.rowid < row.rowid)
                        rows.insert_or_assign(std::move(key), std::move(row));
                }
            }
        }
        return rows;
    }

private:
    size_t Be(size_t at, int count) const {
        size_t value = 0;
        for (int i = 0; i < count; ++i)
            value = (value << 8) | static_cast<unsigned char>(bytes_[at + static_cast<size_t>(i)]);
        return value;
    }

    // SQLite's varint: up to nine bytes, seven bits each but the ninth's eight. False when it
    // runs past `end`.
    bool Varint(size_t& at, size_t end, uint64_t& value) const {
        value = 0;
        for (int i = 0; i < 9; ++i) {
            if (at >= end) return false;
            const auto byte = static_cast<unsigned char>(bytes_[at++]);
            if (i == 8) {
                value = (value << 8) | byte;
                return true;
            }
            value = (value << 7) | (byte & 0x7F);
            if ((byte & 0x80) == 0) return true;
        }
        return true;
    }

    // Pages of the free list: trunk pages and the leaves they list.
    std::vector<bool> FreePages() const {
        std::vector<bool> free(pages_ + 1, false);
        size_t trunk = Be(32, 4);
        for (size_t steps = 0; trunk >= 2 && trunk <= pages_ && !free[trunk] && steps < pages_;
             ++steps) {
            free[trunk] = true;
            const size_t start = (trunk - 1) * pageSize_;
            const size_t leaves = Be(start + 4, 4);
            for (size_t i = 0; i < leaves && 8 + 4 * i + 4 <= usable_; ++i) {
                const size_t leaf = Be(start + 8 + 4 * i, 4);
                if (leaf >= 2 && leaf <= pages_) free[leaf] = true;
            }
            trunk = Be(start, 4);
        }
        return free;
    }

    // The payload of the cell at `cell` in the page at `start`, overflow included.
    bool Payload(size_t start, size_t at, uint64_t size, std::string& out) const {
        const size_t end = start + usable_;
        const size_t maxLocal = usable_ - 35;
        size_t local = size;
        if (size > maxLocal) {
            const size_t minLocal = (usable_ - 12) * 32 / 255 - 23;
            local = minLocal + (size - minLocal) % (usable_ - 4);
            if (local > maxLocal) local = minLocal;
        }
        if (at + local > end) return false;
        out.assign(bytes_.substr(at, local));
        if (local == size) return true;
        if (at + local + 4 > end) return false;
        size_t next = Be(at + local, 4);
        for (size_t steps = 0; out.size() < size; ++steps) {
            if (next < 2 || next > pages_ || steps > pages_) return false;
            const size_t page = (next - 1) * pageSize_;
            const size_t take = std::min<size_t>(usable_ - 4, size - out.size());
            out.append(bytes_.substr(page + 4, take));
            next = Be(page, 4);
        }
        return true;
    }

    bool ReadCell(size_t start, size_t cell, std::string& key, PageRow& row) const {
        size_t at = start + cell;
        uint64_t size = 0, rowid = 0;
        if (!Varint(at, start + usable_, size) || !Varint(at, start + usable_, rowid)) return false;
        if (size > bytes_.size()) return false;
        std::string payload;
        if (!Payload(start, at, size, payload)) return false;
        const PageReader record(payload);
        size_t head = 0;
        uint64_t headerSize = 0;
        if (!record.Varint(head, payload.size(), headerSize) || headerSize > payload.size())
            return false;
        uint64_t types[3];
        for (uint64_t& type : types)
            if (!record.Varint(head, headerSize, type)) return false;
        if (head != headerSize) return false;  // not three columns
        size_t body = headerSize;
        std::optional<Column> columns[3];
        for (int i = 0; i < 3; ++i) {
            columns[i] = record.ReadColumn(types[i], body, payload.size());
            if (!columns[i]) return false;
        }
        if (body != payload.size()) return false;
        if (!columns[0]->text || !columns[1]->integer) return false;
        const Column& value = *columns[2];
        switch (*columns[1]->integer) {
            case kKindInt:
                if (!value.integer || *value.integer < INT32_MIN || *value.integer > INT32_MAX)
                    return false;
                row.value = static_cast<int>(*value.integer);
                break;
            case kKindFloat:
                if (value.real) row.value = static_cast<float>(*value.real);
                else if (value.integer) row.value = static_cast<float>(*value.integer);
                else return false;
                break;
            case kKindString:
                if (!value.text) return false;
                row.value = *value.text;
                break;
            default: return false;
        }
        key = *columns[0]->text;
        row.rowid = static_cast<int64_t>(rowid);
        return true;
    }

    struct Column {
        std::optional<int64_t> integer;
        std::optional<double> real;
        std::optional<std::string> text;
    };

    std::optional<Column> ReadColumn(uint64_t type, size_t& at, size_t end) const {
        Column column;
        static constexpr int kIntBytes[] = {0, 1, 2, 3, 4, 6, 8};
        if (type >= 1 && type <= 6) {
            const size_t n = static_cast<size_t>(kIntBytes[type]);
            if (at + n > end) return std::nullopt;
            uint64_t raw = 0;
            for (size_t i = 0; i < n; ++i)
                raw = (raw << 8) | static_cast<unsigned char>(bytes_[at + i]);
            if (n < 8 && (raw >> (8 * n - 1)) & 1) raw |= ~uint64_t{0} << (8 * n);  // sign
            column.integer = static_cast<int64_t>(raw);
            at += n;
        } else if (type == 7) {
            if (at + 8 > end) return std::nullopt;
            uint64_t raw = 0;
            for (size_t i = 0; i < 8; ++i)
                raw = (raw << 8) | static_cast<unsigned char>(bytes_[at + i]);
            double real = 0;
            std::memcpy(&real, &raw, sizeof real);
            column.real = real;
            at += 8;
        } else if (type == 8 || type == 9) {
            column.integer = type == 9 ? 1 : 0;
        } else if (type >= 13 && type % 2 == 1) {
            const size_t n = static_cast<size_t>((type - 13) / 2);
            if (at + n > end) return std::nullopt;
            column.text = std::string(bytes_.substr(at, n));
            at += n;
        } else if (type >= 12) {
            const size_t n = static_cast<size_t>((type - 12) / 2);  // a blob: not the store's
            if (at + n > end) return std::nullopt;
            at += n;
        } else if (type != 0) {
            return std::nullopt;  // 10 and 11 are reserved
        }
        return column;
    }

    std::string_view bytes_;
    size_t pageSize_ = 0;
    size_t usable_ = 0;
    size_t pages_ = 0;
};

constexpr size_t kLostKeysLogged = 10;

struct Salvaged {
    std::map<std::string, Preferences::Value, std::less<>> rows;
    // Keys read from the key index whose rows could not be read.
    std::vector<std::string> lost;
    // False when some scan stopped at an unreadable page, so rows may be lost unnamed.
    bool complete = true;
};

// Every row of a damaged store that can still be read. A scan of a b-tree stops at the first
// page it cannot read, so the rows are walked from both ends, then read from the file's pages
// directly, and the keys are walked through their index (again from both ends) with each row
// still missing looked up on its own: a bad page then costs only the rows on it.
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

    if (!whole) {
        // Rows behind a page the walks could not pass, read from the pages themselves.
        std::ifstream in(file, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        for (auto& [key, row] : PageReader(bytes).Rows())
            if (!out.rows.count(key)) out.rows.emplace(key, std::move(row.value));
    }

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
        if (!empty) {
            if (std::string index = KeyIndexCheck(*db); !index.empty()) {
                failure = Failure::Damaged;
                return index;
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
        memoryOnly_ = "another program holds " + file_.string();
        return;
    }
    if (failure == Failure::Unreachable) {
        spdlog::error(
            "Preferences: cannot use {} ({}); this run keeps its settings in memory only and "
            "leaves the file as it is",
            file_.string(), problem);
        memoryOnly_ = "cannot use " + file_.string() + ": " + problem;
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
        memoryOnly_ = file_.string() + " is damaged and could not be moved aside";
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
        memoryOnly_ = "cannot start a fresh store at " + file_.string() + ": " + again;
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

bool Preferences::ReleaseSaves() {
    if (holds_ == 0 || --holds_ > 0 || !saveDue_) return true;
    saveDue_ = false;
    return Save();
}

bool Preferences::Save() {
    if (pending_.empty() && !clearAll_) return true;
    if (holds_ > 0) {
        saveDue_ = true;
        return true;
    }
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
