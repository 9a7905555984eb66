#pragma once
// The views' prefab registry, on top of the engine's resources: a view is a C++ factory that
// builds its node tree under a parent and is registered under "Prefabs/<name>".

#include <functional>
#include <string>
#include <string_view>

#include "engine/node.h"

namespace ui {

using PrefabFactory = std::function<engine::Node*(engine::Node* parent)>;

// False when no engine resources are installed or nothing is registered under the path.
bool HasPrefab(std::string_view path);
// Runs the registered factory; nullptr when it fails or nothing is registered.
engine::Node* InstantiatePrefab(std::string_view path, engine::Node* parent);
// Registers on the current engine's resources; false (with a logged warning) without them.
bool RegisterPrefab(std::string path, PrefabFactory factory);

}  // namespace ui
