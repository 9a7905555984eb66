#pragma once
// KXPlayerPrefs: typed reads and writes on the preference store, with or without an immediate
// flush, and JSON records (see foundation/kx_player_prefs_json.h).
//
// It works on one engine::Preferences: the one bound with Bind(), otherwise the current engine's.
// Without either, reads answer their defaults, writes are dropped, and an error is logged.
//
// Booleans are stored as the integers 1 and 0; a boolean reads true exactly when the stored
// value is 1 (any other number reads false).

#include <optional>
#include <string>
#include <string_view>

#include "engine/preferences.h"
#include "foundation/kx_log.h"

class KXPlayerPrefs {
public:
    // Not owned; nullptr unbinds (back to the current engine's store).
    static void Bind(engine::Preferences* store);
    // The store in use, or nullptr (logged) when there is none.
    static engine::Preferences* Store();

    static void SetInt(std::string_view key, int value);
    static void SetBool(std::string_view key, bool value);
    static void SetString(std::string_view key, std::string_view value);
    static void SaveInt(std::string_view key, int value);
    static void SaveBool(std::string_view key, bool value);
    static void SaveString(std::string_view key, std::string_view value);

    static int GetInt(std::string_view key, int defaultValue = 0);
    static bool GetBool(std::string_view key, bool defaultValue = false);
    static std::string GetString(std::string_view key, std::string_view defaultValue = {});
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);

    // Flushes the store to disk.
    static bool Save();

    // JSON records. Defined in foundation/kx_player_prefs_json.h, which every file that stores or
    // reads a record includes (it brings the JSON library; this header does not).
    //
    // Writes `data` as JSON and flushes. Data that gives an empty text (null) writes nothing.
    template <class T>
    static void SaveJsonData(std::string_view key, const T& data);
    // No record when the key is absent or empty; a text that does not parse into T is logged
    // and also gives no record.
    template <class T>
    static std::optional<T> LoadFromJson(std::string_view key);
    // The guarded parse behind every record read.
    template <class T>
    static std::optional<T> ParseJson(std::string_view key, const std::string& text);
};
