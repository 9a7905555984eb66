#pragma once
// The preference store: string keys holding an integer, a float or a string.
//
// A write is visible to every later read at once; only Save() makes it durable. The store is an
// SQLite file and Save() writes every change since the last save in one transaction, so a crash
// at any moment leaves either the old or the new contents on disk, never a mixture.
//
// A file that cannot be used as a store (not a database, truncated, an unknown schema) is moved
// aside as "<name>.corrupt-<unix time>", an error is logged, and a fresh store is started; the
// damaged file is never overwritten.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

class Database;

class Preferences {
public:
    using Value = std::variant<int, float, std::string>;

    // An empty path keeps the store in memory only (Save() then keeps nothing).
    explicit Preferences(std::filesystem::path file = {});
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

    const std::filesystem::path& File() const { return file_; }
    // Where a damaged store file was moved when this store was opened, if it was.
    const std::optional<std::filesystem::path>& SetAsideFile() const { return setAside_; }

private:
    void Put(std::string_view key, Value value);

    std::filesystem::path file_;
    std::optional<std::filesystem::path> setAside_;
    std::unique_ptr<Database> db_;
    std::map<std::string, Value, std::less<>> values_;
    // Keys changed since the last Save(): a value to write, or nullopt for a deletion.
    std::map<std::string, std::optional<Value>, std::less<>> pending_;
    bool clearAll_ = false;
};

}  // namespace engine
