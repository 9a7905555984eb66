#pragma once
// KXPlayerPrefs's JSON records: the definitions of SaveJsonData, LoadFromJson and ParseJson
// (declared in foundation/kx_player_prefs.h). Kept apart so that only the files that store
// records compile the JSON library.

#include <nlohmann/json.hpp>

#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/kx_log.h"
#include "foundation/kx_player_prefs.h"
#include "foundation/stored_json.h"

template <class T>
void KXPlayerPrefs::SaveJsonData(std::string_view key, const T& data) {
    std::string text;
    try {
        const nlohmann::json json = data;
        if (!json.is_null()) text = json.dump();
    } catch (const std::exception& e) {
        KXLog::Warning("Save name: {} , ToJson failed: {}", key, e.what());
    }
    KXLog::Debug("Save name: {} , value : {}", key, KXLog::Cut(text));
    if (text.empty()) {
        KXLog::Warning("Save name: {} , ToJson error!", key);
        return;
    }
    SaveString(key, text);
}

template <class T>
std::optional<T> KXPlayerPrefs::LoadFromJson(std::string_view key) {
    return ParseJson<T>(key, GetString(key));
}

template <class T>
std::optional<T> KXPlayerPrefs::ParseJson(std::string_view key, const std::string& text) {
    if (text.empty()) return std::nullopt;
    try {
        return StoredJson::Parse(text).get<T>();
    } catch (const std::exception& e) {
        KXLog::Warning("Load name: {} , stored record unreadable ({}); ignored", key, e.what());
        return std::nullopt;
    }
}
