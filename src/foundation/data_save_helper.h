#pragma once
// DataSaveHelper: any record stored as JSON under a key (through KXPlayerPrefs). The record type
// needs nlohmann to_json/from_json. A stored text that does not parse is logged and reads as no
// record.

#include <optional>
#include <string>
#include <string_view>

#include "foundation/kx_player_prefs_json.h"
#include "foundation/singleton.h"

class DataSaveHelper : public KX::Singleton<DataSaveHelper> {
public:
    template <class T>
    std::optional<T> Load(std::string_view name) const {
        return KXPlayerPrefs::ParseJson<T>(name, KXPlayerPrefs::GetString(name));
    }
    // Writes and flushes.
    template <class T>
    void Save(std::string_view name, const T& data) const {
        std::string text;
        try {
            text = nlohmann::json(data).dump();
        } catch (const std::exception& e) {
            KXLog::Warning("DataSaveHelper: cannot write {} ({})", name, e.what());
            return;
        }
        KXPlayerPrefs::SaveString(name, text);
    }
    std::string GetData(std::string_view name) const { return KXPlayerPrefs::GetString(name); }
    bool Exist(std::string_view name) const { return KXPlayerPrefs::HasKey(name); }
};
