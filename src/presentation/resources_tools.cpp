/*
 * Offers ResManager's loading under a second set of warning texts. It holds no state: sprites come
 * from ResManager::atlasDict, and FindOrLoadAtlasSprite does the reading and caching, so a
 * collection loaded through either class serves both.
 */
#include "presentation/resources_tools.h"

#include "foundation/kx_log.h"

using presentation_detail::FindByName;

SpriteList ResourcesTools::LoadAll(std::string_view path) { return ResManager::LoadAll(path); }

std::optional<std::string> ResourcesTools::ReadTextFile(std::string_view path) {
    auto asset = Load<engine::TextAsset>(path);
    if (!asset) {
        KXLog::Warning("ReadTextFile not find {}", path);
        return std::nullopt;
    }
    return asset->text;
}

std::shared_ptr<engine::Sprite> ResourcesTools::FindSpriteFormCache(std::string_view path,
                                                                    std::string_view name) {
    // Looks only in the cache and never triggers a load; an uncached collection gives nullptr
    // without a warning, a missing name gives one.
    auto it = ResManager::atlasDict.find(path);
    if (it == ResManager::atlasDict.end()) return nullptr;
    return SpriteFormAtlas(it->second, name);
}

std::shared_ptr<engine::Sprite> ResourcesTools::SpriteFormAtlas(const SpriteList& list,
                                                                std::string_view name) {
    if (auto sprite = FindByName(list, name)) return sprite;
    KXLog::Warning("{} not found !", name);
    return nullptr;
}

std::shared_ptr<engine::Sprite> ResourcesTools::LoadAtlasSprite(std::string_view path,
                                                                std::string_view name) {
    if (auto sprite = ResManager::FindOrLoadAtlasSprite(path, name)) return sprite;
    // Unlike ResManager::LoadAtlasSprite this does not consult warnedNames, so each failed lookup
    // logs again.
    return SpriteFormAtlas({}, name);  // the warning
}
