/*
 * Fills the store ids of the more-games panel's static catalogue from a small JSON file. The old
 * ids are cleared first, then the file is read up to a size limit, parsed without exceptions and
 * matched to the icons by key. Each id passes a format check before it is stored. A file that
 * can't be used ends the load early with a warning and a count of 0.
 */
#include "app/more_games.h"

#include <spdlog/spdlog.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "ui/ui_more_game.h"

namespace app {

namespace {

constexpr const char* kCatalogueFile = "services/more_games.json";
constexpr std::size_t kMaxBytes = 16 * 1024;
constexpr std::size_t kMaxIdLength = 150;

bool IsWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A package name: at least two dot-separated parts, each starting with a letter.
bool IsPackageName(const std::string& id) {
    if (id.empty() || id.size() > kMaxIdLength) return false;
    // Counts parts at their first letter. "org.example" gives 2 and passes, "solitaire" gives 1
    // and fails, and "a..b" fails at the second dot because a new part is still awaited.
    int parts = 0;
    bool atStart = true;
    for (char c : id) {
        if (c == '.') {
            if (atStart) return false;
            atStart = true;
            continue;
        }
        if (atStart) {
            if (!IsLetter(c)) return false;
            atStart = false;
            ++parts;
        } else if (!IsWordChar(c)) {
            return false;
        }
    }
    // atStart is still set after a trailing dot, so "org.example." is refused here.
    return !atStart && parts >= 2;
}

// The id stays text and is never converted, so even 20 digits can't overflow.
bool IsStoreNumber(const std::string& id) {
    if (id.empty() || id.size() > 20) return false;
    for (char c : id)
        if (c < '0' || c > '9') return false;
    return true;
}

// The text of a field when it is a string that passes `valid`; empty otherwise.
std::string Id(const nlohmann::json& entry, const char* field, bool (*valid)(const std::string&),
               const std::string& key) {
    // A missing field is normal and gives an empty id without a warning.
    if (!entry.contains(field)) return {};
    const nlohmann::json& value = entry.at(field);
    if (value.is_string() && valid(value.get_ref<const std::string&>()))
        return value.get<std::string>();
    spdlog::warn("{}: the \"{}\" id of \"{}\" is not usable; that store page is left out",
                 kCatalogueFile, field, key);
    return {};
}

}  // namespace

int LoadMoreGamesCatalogue(const std::filesystem::path& assetsDir) {
    // Cleared before anything can fail, so no early return leaves ids from a previous load.
    for (UIMoreGame::Entry& entry : UIMoreGame::catalogue) entry.androidId = entry.iOSAppId = "";

    std::ifstream in(assetsDir / kCatalogueFile, std::ios::binary);
    if (!in) {
        spdlog::warn("{} not found; the more-games icons open no store page", kCatalogueFile);
        return 0;
    }
    // One byte more than the limit tells an oversized file apart: 16384 bytes pass, while a larger
    // file fills all 16385 and is refused below.
    std::string text(kMaxBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxBytes) {
        spdlog::warn("{} is larger than {} bytes; ignored", kCatalogueFile, kMaxBytes);
        return 0;
    }
    // With exceptions off, damaged text gives a discarded value, which is not an object and so
    // takes the warning path below.
    nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object() || !json.contains("games") || !json.at("games").is_array()) {
        spdlog::warn("{} has no list of games; ignored", kCatalogueFile);
        return 0;
    }

    int filled = 0;
    for (const nlohmann::json& game : json.at("games")) {
        if (!game.is_object() || !game.contains("key") || !game.at("key").is_string()) continue;
        const std::string key = game.at("key").get<std::string>();
        // There is no break after a match, so icons sharing a key all get the ids.
        for (UIMoreGame::Entry& entry : UIMoreGame::catalogue) {
            if (entry.key != key) continue;
            entry.androidId = Id(game, "android", IsPackageName, key);
            entry.iOSAppId = Id(game, "ios", IsStoreNumber, key);
            if (!entry.androidId.empty() || !entry.iOSAppId.empty()) ++filled;
        }
    }
    return filled;
}

}  // namespace app
