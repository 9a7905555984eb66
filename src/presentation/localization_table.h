#pragma once
// LocalizationTable: the translation tables, the current language and its change notice.
//
// One table per language, the text asset "<folder>/<Language>" (a JSON object mapping each key
// to its text, e.g. "Localization/French.json"). A table that is missing or damaged is logged
// and the language then reads the English table, so the player still sees words. A key the
// current table does not hold reads as the key itself; each such key is logged once, at debug
// level.

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/signal.h"

namespace engine {
class Resources;
}

class LocalizationTable {
public:
    using Table = std::map<std::string, std::string, std::less<>>;
    static constexpr const char* kFallbackLanguage = "English";

    // Reads the table of each language from `folder`; answers how many were read.
    int Load(engine::Resources& resources, std::string_view folder,
             const std::vector<std::string>& languages);
    // Reads one table from its JSON text; false (logged) when the text is not a JSON object.
    // Entries whose value is not a text are skipped with a warning.
    bool LoadTable(const std::string& language, std::string_view json);

    bool HasTable(std::string_view language) const {
        return tables_.find(language) != tables_.end();
    }
    const Table* GetTable(std::string_view language) const;

    // Makes `language` current; raises onLanguageChanged when it differs from the current one.
    void SetCurrentLanguage(const std::string& language);
    const std::string& CurrentLanguage() const { return current_; }

    // The key's text in the current language, or the key itself.
    std::string Get(std::string_view key) const;
    bool Contains(std::string_view key) const;
    // Every key asked for that the current table did not hold, since the start.
    const std::set<std::string, std::less<>>& MissingKeys() const { return reportedMissing_; }

    // Raised with the new language name.
    engine::Signal<const std::string&> onLanguageChanged;

private:
    const Table* CurrentTable() const;

    std::map<std::string, Table, std::less<>> tables_;
    std::string current_;
    mutable std::set<std::string, std::less<>> reportedMissing_;
};
