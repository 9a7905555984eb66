/*
 * Parses one JSON table per language and answers key lookups from the table of the current
 * language. Load hands each text it reads to LoadTable, which fills tables_; Get and Contains both
 * go through CurrentTable, which turns to English when the current language has no table. That
 * choice is made per table, not per key: a key absent from a loaded French table is not then
 * sought in English.
 */
#include "presentation/localization_table.h"

#include <nlohmann/json.hpp>

#include "engine/resources.h"
#include "foundation/kx_log.h"

int LocalizationTable::Load(engine::Resources& resources, std::string_view folder,
                            const std::vector<std::string>& languages) {
    int read = 0;
    for (const std::string& language : languages) {
        const std::string path = std::string(folder) + "/" + language;
        std::optional<std::string> text = resources.LoadText(path);
        if (!text) {
            KXLog::Warning("Localization: no table '{}'; {} texts are shown in {}", path, language,
                           kFallbackLanguage);
            continue;
        }
        if (LoadTable(language, *text)) ++read;
    }
    return read;
}

bool LocalizationTable::LoadTable(const std::string& language, std::string_view json) {
    // The false argument turns parse exceptions off, so malformed text comes back as a discarded
    // value for the test below.
    nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        KXLog::Warning("Localization: the table of {} is not a JSON object; {} is used instead",
                       language, kFallbackLanguage);
        return false;
    }
    Table table;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (!it.value().is_string()) {
            KXLog::Warning("Localization: {} \"{}\" is not a text; skipped", language, it.key());
            continue;
        }
        table.emplace(it.key(), it.value().get<std::string>());
    }
    // A repeated load replaces the language's table whole, without merging; a rejected document
    // has returned earlier and leaves the old table standing.
    tables_[language] = std::move(table);
    return true;
}

const LocalizationTable::Table* LocalizationTable::GetTable(std::string_view language) const {
    auto it = tables_.find(language);
    return it == tables_.end() ? nullptr : &it->second;
}

const LocalizationTable::Table* LocalizationTable::CurrentTable() const {
    if (const Table* table = GetTable(current_)) return table;
    return GetTable(kFallbackLanguage);
}

void LocalizationTable::SetCurrentLanguage(const std::string& language) {
    if (language == current_) return;
    // Stored before the signal is raised, so a listener that calls Get already reads the new
    // language.
    current_ = language;
    onLanguageChanged.Invoke(current_);
}

bool LocalizationTable::Contains(std::string_view key) const {
    const Table* table = CurrentTable();
    return table && table->find(key) != table->end();
}

std::string LocalizationTable::Get(std::string_view key) const {
    if (const Table* table = CurrentTable()) {
        auto it = table->find(key);
        if (it != table->end()) return it->second;
    }
    // insert reports true only for a new key. The set is shared by all languages, so a key missing
    // in French and later in English is logged once.
    if (reportedMissing_.insert(std::string(key)).second)
        KXLog::Debug("Localization: no text for \"{}\" in {}", key, current_);
    return std::string(key);
}
