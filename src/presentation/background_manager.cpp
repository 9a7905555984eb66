/*
 * Parses the catalogue text into entries sorted for display, then answers which backdrop is
 * current and picks a random other one. Init fills bgs first and copies the ids from it after
 * sorting, so both lists share one order; the queries only read them. The current id comes from
 * the installed source if there is one, otherwise from the stored preference.
 */
#include "presentation/background_manager.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/resources.h"
#include "foundation/kx_player_prefs.h"
#include "foundation/kx_utils.h"
#include "foundation/prefs_key.h"

void BackgroundManager::Init() {
    engine::Resources* resources = engine::HasCurrent() ? engine::Current().resources : nullptr;
    std::optional<std::string> text;
    if (resources) text = resources->LoadText(kCatalogPath);
    if (!text) {
        KXLog::Error("BackgroundManager: backdrop catalogue '{}' not found; no backdrops",
                     kCatalogPath);
        return;
    }
    for (const CsvRow& row : CsvTable::Read(*text)) {
        std::optional<DataBg> data = DataBg::Paser(row);
        if (!data) continue;
        const bool duplicate =
            std::any_of(bgs.begin(), bgs.end(), [&](const DataBg& b) { return b.id == data->id; });
        if (duplicate) {
            KXLog::Warning(
                "BackgroundManager: backdrop '{}' is listed twice; the first row is kept",
                data->id);
            continue;
        }
        bgs.push_back(std::move(*data));
    }
    // The sort is stable, so rows with equal orders keep their file order; this includes rows
    // without an integer order, which all carry INT_MAX.
    std::stable_sort(bgs.begin(), bgs.end(),
                     [](const DataBg& a, const DataBg& b) { return a.order < b.order; });
    for (const DataBg& bg : bgs) bgIds.push_back(bg.id);
    if (bgIds.empty())
        KXLog::Error("BackgroundManager: backdrop catalogue '{}' lists no backdrops", kCatalogPath);
}

std::string BackgroundManager::CurrentBgId() const {
    // An id from the source is returned unchecked, while a stored one counts only if the catalogue
    // still lists it.
    if (currentBgIdSource_) return currentBgIdSource_();
    const std::string fallback = bgIds.empty() ? std::string() : bgIds.front();
    const std::string stored = KXPlayerPrefs::GetString(PrefsKey::Setting_Backdrop, fallback);
    return std::find(bgIds.begin(), bgIds.end(), stored) != bgIds.end() ? stored : fallback;
}

std::optional<std::string> BackgroundManager::RandomBgId() const {
    std::vector<std::string> others = bgIds;
    std::erase(others, CurrentBgId());
    const int index = KX::Utils::GetRandomInt(static_cast<int>(others.size()));
    if (others.empty()) return std::nullopt;
    return others[static_cast<size_t>(index)];
}
