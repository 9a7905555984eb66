#pragma once
// ResManager: the game's loader for its own assets, with the run's one cache of picture
// collections (ResourcesTools reads and fills the same cache).
//
// Each collection (an atlas, or a plain picture) is loaded in full on first use and kept in
// atlasDict for the rest of the run, so re-skinning every card costs name searches only.
// Loading goes through the engine's Resources; without them every call answers nothing.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/resources.h"
#include "engine/sprite.h"

namespace engine {
class Node;
}

using SpriteList = std::vector<std::shared_ptr<engine::Sprite>>;

// What ResManager::Load<T> answers: a shared object the caller may use and keep. Views are
// shared read-only (one factory for every instance).
template <class T>
struct LoadedResource {
    using type = std::shared_ptr<T>;
};
template <>
struct LoadedResource<engine::Prefab> {
    using type = std::shared_ptr<const engine::Prefab>;
};

class ResManager {
public:
    // Collection path -> everything loaded from it; filled on first use, never emptied.
    static std::map<std::string, SpriteList, std::less<>> atlasDict;

    // One resource of the kind asked for: engine::Prefab ("Prefabs/..."), engine::TextAsset,
    // engine::Sprite (a whole picture). nullptr when there is none.
    template <class T>
    static typename LoadedResource<T>::type Load(std::string_view path);
    // All sprites at the path (every sprite of an atlas, or the picture there).
    static SpriteList LoadAll(std::string_view path);
    // The text of a text asset; warns "ReadTextFile not find <path>" when it is missing.
    static std::optional<std::string> ReadTextFile(std::string_view path);

    static std::shared_ptr<engine::Sprite> LoadAtlasSprite(std::string_view path,
                                                           std::string_view name);
    // LoadAtlasSprite without the warning: the sprite from the cached collection, else from the
    // collection read again (only its first reading is cached); nullptr when it has none.
    static std::shared_ptr<engine::Sprite> FindOrLoadAtlasSprite(std::string_view path,
                                                                 std::string_view name);
    // The picture from an already cached collection; nothing when the collection is not cached.
    static std::shared_ptr<engine::Sprite> FindSpriteFormCache(std::string_view path,
                                                               std::string_view name);
    // The first sprite of the list with that name; warns when there is none.
    static std::shared_ptr<engine::Sprite> SpriteFormAtlas(const SpriteList& list,
                                                           std::string_view name);

    static std::shared_ptr<engine::Sprite> LoadCardSprite(std::string_view name);
    static std::shared_ptr<engine::Sprite> LoadUISprite(std::string_view name);
    static std::shared_ptr<engine::Sprite> LoadBackdropSprite(std::string_view name);

    // Builds a registered view under parent (Load<engine::Prefab> then instantiate).
    static engine::Node* Instantiate(std::string_view path, engine::Node* parent);

    // Collections that were read with resources installed and held no sprite (missing or
    // damaged): reported once with an error, never read again, and their names no longer warned.
    static std::set<std::string, std::less<>> unusableAtlases;
    // Names already warned about as missing from their collection ("<path>/<name>"): each is
    // warned once, so re-skinning 52 cards does not repeat the line.
    static std::set<std::string, std::less<>> warnedNames;

    // Forgets every cached collection. Only tests call this: the game keeps them for the run.
    static void ResetForTests() {
        atlasDict.clear();
        unusableAtlases.clear();
        warnedNames.clear();
    }

    static constexpr std::string_view kCardAtlas = "Texture/Card";
    static constexpr std::string_view kUIAtlas = "Texture/UI";
    static constexpr std::string_view kBackdropAtlas = "Texture/bg_thumbnail";
};

namespace presentation_detail {
// The engine's resources, or nullptr (logged) when none are installed.
engine::Resources* CurrentResources();
// The first sprite named `name`, or nullptr, without logging.
std::shared_ptr<engine::Sprite> FindByName(const SpriteList& list, std::string_view name);
}  // namespace presentation_detail
