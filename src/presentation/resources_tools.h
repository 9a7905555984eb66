#pragma once
// ResourcesTools: the same loader as ResManager, over ResManager's cache of picture collections,
// with its own warning texts, written to KXLog at warning level.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "presentation/res_manager.h"

class ResourcesTools {
public:
    template <class T>
    static typename LoadedResource<T>::type Load(std::string_view path) {
        return ResManager::Load<T>(path);
    }
    static SpriteList LoadAll(std::string_view path);
    // Warns "ReadTextFile not find <path>" when the text asset is missing.
    static std::optional<std::string> ReadTextFile(std::string_view path);
    static std::shared_ptr<engine::Sprite> LoadAtlasSprite(std::string_view path,
                                                           std::string_view name);
    static std::shared_ptr<engine::Sprite> FindSpriteFormCache(std::string_view path,
                                                               std::string_view name);
    // Warns "<name> not found !" when no sprite of the list has that name.
    static std::shared_ptr<engine::Sprite> SpriteFormAtlas(const SpriteList& list,
                                                           std::string_view name);

    // Only tests call this: the cache lives for the whole run.
    static void ResetForTests() { ResManager::ResetForTests(); }
};
