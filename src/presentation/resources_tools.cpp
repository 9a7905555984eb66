#include "presentation/resources_tools.h"

#include "foundation/kx_log.h"

std::map<std::string, SpriteList, std::less<>> ResourcesTools::atlasDict;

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
    auto it = atlasDict.find(path);
    if (it == atlasDict.end()) return nullptr;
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
    if (auto it = atlasDict.find(path); it != atlasDict.end())
        if (auto sprite = FindByName(it->second, name)) return sprite;
    SpriteList loaded = LoadAll(path);
    if (atlasDict.find(path) == atlasDict.end()) atlasDict.emplace(std::string(path), loaded);
    return SpriteFormAtlas(loaded, name);
}
