/*
 * Loads prefabs, texts and pictures through the engine's current Resources and finds sprites by
 * name in cached collections. The card, UI and backdrop loaders differ only in the collection they
 * pass to LoadAtlasSprite, which adds a once-only warning to the search done by
 * FindOrLoadAtlasSprite. The three static containers are shared by all callers and have no lock,
 * so calls must not overlap between threads.
 */
#include "presentation/res_manager.h"

#include "engine/engine.h"
#include "foundation/kx_log.h"

std::map<std::string, SpriteList, std::less<>> ResManager::atlasDict;
std::set<std::string, std::less<>> ResManager::unusableAtlases;
std::set<std::string, std::less<>> ResManager::warnedNames;

namespace presentation_detail {

engine::Resources* CurrentResources() {
    if (!engine::HasCurrent() || engine::Current().resources == nullptr) {
        KXLog::Warning("no resources installed in the engine; nothing can be loaded");
        return nullptr;
    }
    return engine::Current().resources;
}

std::shared_ptr<engine::Sprite> FindByName(const SpriteList& list, std::string_view name) {
    // Empty entries are passed over, and with duplicate names the first one in the list wins.
    for (const auto& sprite : list)
        if (sprite && sprite->name == name) return sprite;
    return nullptr;
}

}  // namespace presentation_detail

using presentation_detail::CurrentResources;
using presentation_detail::FindByName;

// Load has no general body: each supported kind needs a specialization, and another T compiles but
// does not link. The specializations must stay above ReadTextFile and Instantiate, since
// specializing a template after its first use is ill-formed.
template <>
std::shared_ptr<const engine::Prefab> ResManager::Load<engine::Prefab>(std::string_view path) {
    auto* resources = CurrentResources();
    return resources ? resources->LoadPrefab(path) : nullptr;
}

template <>
std::shared_ptr<engine::TextAsset> ResManager::Load<engine::TextAsset>(std::string_view path) {
    auto* resources = CurrentResources();
    return resources ? resources->LoadTextAsset(path) : nullptr;
}

template <>
std::shared_ptr<engine::Sprite> ResManager::Load<engine::Sprite>(std::string_view path) {
    auto* resources = CurrentResources();
    return resources ? resources->LoadPicture(path) : nullptr;
}

SpriteList ResManager::LoadAll(std::string_view path) {
    auto* resources = CurrentResources();
    return resources ? resources->LoadAll(path) : SpriteList{};
}

std::optional<std::string> ResManager::ReadTextFile(std::string_view path) {
    auto asset = Load<engine::TextAsset>(path);
    if (!asset) {
        KXLog::Warning("ReadTextFile not find {}", path);
        return std::nullopt;
    }
    return asset->text;
}

std::shared_ptr<engine::Sprite> ResManager::FindSpriteFormCache(std::string_view path,
                                                                std::string_view name) {
    auto it = atlasDict.find(path);
    if (it == atlasDict.end()) return nullptr;
    return SpriteFormAtlas(it->second, name);
}

std::shared_ptr<engine::Sprite> ResManager::SpriteFormAtlas(const SpriteList& list,
                                                            std::string_view name) {
    if (auto sprite = FindByName(list, name)) return sprite;
    KXLog::Warning("图片名:{}; 在图集中找不到", name);
    return nullptr;
}

std::shared_ptr<engine::Sprite> ResManager::FindOrLoadAtlasSprite(std::string_view path,
                                                                  std::string_view name) {
    // The usual path: a cached sprite costs two searches and no file access. The cache is tried
    // before unusableAtlases, so that set matters only once the name was not found.
    if (auto it = atlasDict.find(path); it != atlasDict.end())
        if (auto sprite = FindByName(it->second, name)) return sprite;
    // Stops a collection known to be empty from being read again for every sprite drawn from it.
    if (unusableAtlases.contains(path)) return nullptr;
    // A name the cached collection lacks is looked for in a fresh reading: the collection may
    // have been cached empty while no resources were installed.
    const bool installed = engine::HasCurrent() && engine::Current().resources;
    SpriteList loaded = LoadAll(path);
    // Only the first reading enters the cache. A later one serves this call alone, so lists
    // already cached are never swapped while a caller may be using them.
    if (atlasDict.find(path) == atlasDict.end()) atlasDict.emplace(std::string(path), loaded);
    // An empty reading condemns the collection only if resources were installed. Read before
    // installation, it is cached empty but not marked, and the next lookup reads it again.
    if (loaded.empty() && installed) {
        unusableAtlases.emplace(path);
        KXLog::Error(
            "The pictures of \"{}\" are missing or damaged; what is drawn from them stays blank "
            "until the game's assets are installed again",
            path);
    }
    return FindByName(loaded, name);
}

std::shared_ptr<engine::Sprite> ResManager::LoadAtlasSprite(std::string_view path,
                                                            std::string_view name) {
    if (auto sprite = FindOrLoadAtlasSprite(path, name)) return sprite;
    // One warning per missing name: the same lookup repeats for every card that is drawn.
    if (!warnedNames.emplace(std::string(path) + "/" + std::string(name)).second) return nullptr;
    // An empty list makes the search certain to fail, so this call only logs the name and answers
    // nullptr, with no further reading.
    return SpriteFormAtlas({}, name);  // the warning
}

std::shared_ptr<engine::Sprite> ResManager::LoadCardSprite(std::string_view name) {
    return LoadAtlasSprite(kCardAtlas, name);
}

std::shared_ptr<engine::Sprite> ResManager::LoadUISprite(std::string_view name) {
    return LoadAtlasSprite(kUIAtlas, name);
}

std::shared_ptr<engine::Sprite> ResManager::LoadBackdropSprite(std::string_view name) {
    return LoadAtlasSprite(kBackdropAtlas, name);
}

engine::Node* ResManager::Instantiate(std::string_view path, engine::Node* parent) {
    auto prefab = Load<engine::Prefab>(path);
    // An unknown path yields nullptr here, so callers must check the node before using it.
    return prefab ? prefab->Instantiate(parent) : nullptr;
}
