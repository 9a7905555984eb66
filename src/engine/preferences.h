#pragma once
// The preference store: string keys holding an integer, a float or a string.
//
// A write is visible to every later read at once; only Save() makes it durable. The store is an
// SQLite file and Save() writes every change since the last save in one transaction, so a crash
// at any moment leaves either the old or the new contents on disk, never a mixture.
//
// A file that cannot be used as a store (not a database, truncated, an unknown schema) is moved
// aside as "<name>.corrupt-<unix time>" and a fresh store is started; the damaged file is never
// overwritten. Every row that can still be read from it is first copied into the fresh store,
// and the log says how many rows were kept and which keys were lost.
//
// A file that another connection has locked is not damaged: opening waits for the lock (up to
// the busy wait), and if it is still held the run keeps its settings in memory only, leaving the
// file as it is. Saves wait for a lock the same way.

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

class Database;

class Preferences {
public:
    using Value = std::variant<int, float, std::string>;

    // How long opening and saving wait for another connection's lock on the file.
    static constexpr std::chrono::milliseconds kBusyWait{2000};

    // An empty path keeps the store in memory only (Save() then keeps nothing).
    explicit Preferences(std::filesystem::path file = {},
                         std::chrono::milliseconds busyWait = kBusyWait);
    ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    // Reads answer the default when the key is absent or holds a value of another type.
    int GetInt(std::string_view key, int defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    bool HasKey(std::string_view key) const;

    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes every change since the last Save() in one transaction. Returns false (and logs) when
    // the disk refused; the changes then stay pending for the next Save().
    bool Save();
    // While saves are held (the engine holds them through each frame), Save() only notes that
    // one is due and answers true; releasing the last hold makes that save, so the many saves
    // asked for in one frame cost one transaction (and its syncs to disk). Answers whether it
    // succeeded.
    void HoldSaves() { ++holds_; }
    bool ReleaseSaves();

    const std::filesystem::path& File() const { return file_; }
    // Where a damaged store file was moved when this store was opened, if it was: the rows that
    // could be read from it are in this store, LostKeys() names those that could not. Meant for
    // telling the player that the store was repaired.
    const std::optional<std::filesystem::path>& RepairedFrom() const { return setAside_; }
    // Keys the damaged store named whose values could not be read (sorted); rows on pages where
    // not even the key could be read are lost without a name.
    const std::vector<std::string>& LostKeys() const { return lostKeys_; }
    // Why this run keeps its settings in memory only although a file was asked for (the file is
    // locked, out of reach or could not be replaced); empty while the file is in use. Meant for
    // telling the player that nothing will be kept.
    const std::string& MemoryOnlyReason() const { return memoryOnly_; }

private:
    void Put(std::string_view key, Value value);
    // Why a file could not be opened as the store.
    enum class Failure { None, Damaged, Locked, Unreachable };
    // Opens and loads the file; on failure answers why, with `failure` telling a file that is
    // not a usable store from one that is only locked or out of reach.
    std::string Open(Failure& failure);

    std::filesystem::path file_;
    std::chrono::milliseconds busyWait_;
    std::optional<std::filesystem::path> setAside_;
    std::vector<std::string> lostKeys_;
    std::string memoryOnly_;
    std::unique_ptr<Database> db_;
    std::map<std::string, Value, std::less<>> values_;
    // Keys changed since the last Save(): a value to write, or nullopt for a deletion.
    std::map<std::string, std::optional<Value>, std::less<>> pending_;
    int holds_ = 0;
    bool saveDue_ = false;
    bool clearAll_ = false;
};

}  // namespace engine
