#pragma once
// The scene shown until the game's own table takes over: a table-green canvas at the reference
// resolution with one line of text.

namespace engine {
class Engine;
}

namespace app {

void BuildFirstScene(engine::Engine& engine);

}  // namespace app
