/*
 * Looks up, builds and registers view prefabs in the current engine's resources, keeping no state
 * of its own. The resources are fetched anew on each call, and a view has to be registered before
 * it can be built.
 */
#include "ui/ui_prefabs.h"

#include <exception>

#include "engine/engine.h"
#include "engine/resources.h"
#include "foundation/kx_log.h"

namespace ui {
namespace {

// Asks HasCurrent() before touching Current(). The pointer may be null even with an engine, so
// callers check the result.
engine::Resources* CurrentResources() {
    return engine::HasCurrent() ? engine::Current().resources : nullptr;
}

}  // namespace

bool HasPrefab(std::string_view path) {
    engine::Resources* resources = CurrentResources();
    return resources && resources->HasPrefab(path);
}

engine::Node* InstantiatePrefab(std::string_view path, engine::Node* parent) {
    engine::Resources* resources = CurrentResources();
    if (!resources) return nullptr;
    auto prefab = resources->LoadPrefab(path);
    if (!prefab) return nullptr;
    // A factory that throws counts as one that failed; the caller reports it.
    try {
        return prefab->Instantiate(parent);
    } catch (const std::exception& e) {
        // The exception ends here, so the caller sees a throwing factory as nullptr from the final
        // return.
        KXLog::Warning("[UI] building {} failed: {}", path, e.what());
    } catch (...) {
        KXLog::Warning("[UI] building {} failed", path);
    }
    return nullptr;
}

bool RegisterPrefab(std::string path, PrefabFactory factory) {
    engine::Resources* resources = CurrentResources();
    if (!resources) {
        KXLog::Warning("[UI] no resources to register {} with", path);
        return false;
    }
    resources->RegisterPrefab(std::move(path), std::move(factory));
    return true;
}

}  // namespace ui
