#pragma once
// DataSaveHelper's record reads and writes (declared in foundation/data_save_helper.h). Kept
// apart so that only the files that store records compile the JSON library.

#include <nlohmann/json.hpp>

#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/data_save_helper.h"
#include "foundation/kx_log.h"
#include "foundation/kx_player_prefs.h"
#include "foundation/kx_player_prefs_json.h"

template <class T>
std::optional<T> DataSaveHelper::Load(std::string_view name) const {
    return KXPlayerPrefs::ParseJson<T>(name, KXPlayerPrefs::GetString(name));
}

template <class T>
void DataSaveHelper::Save(std::string_view name, const T& data) const {
    std::string text;
    try {
        text = nlohmann::json(data).dump();
    } catch (const std::exception& e) {
        KXLog::Warning("DataSaveHelper: cannot write {} ({})", name, e.what());
        return;
    }
    KXPlayerPrefs::SaveString(name, text);
}
