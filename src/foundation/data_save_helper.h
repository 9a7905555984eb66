#pragma once
// DataSaveHelper: any record stored as JSON under a key (through KXPlayerPrefs). The record type
// needs nlohmann to_json/from_json. A stored text that does not parse is logged and reads as no
// record.
//
// Load and Save are defined in foundation/data_save_helper_json.h, which the files that store or
// read a record include (it brings the JSON library; this header does not).

#include <optional>
#include <string>
#include <string_view>

#include "foundation/kx_player_prefs.h"
#include "foundation/singleton.h"

class DataSaveHelper : public KX::Singleton<DataSaveHelper> {
public:
    template <class T>
    std::optional<T> Load(std::string_view name) const;
    // Writes and flushes.
    template <class T>
    void Save(std::string_view name, const T& data) const;
    std::string GetData(std::string_view name) const { return KXPlayerPrefs::GetString(name); }
    bool Exist(std::string_view name) const { return KXPlayerPrefs::HasKey(name); }
};
