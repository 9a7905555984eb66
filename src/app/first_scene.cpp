/*
 * Builds a plain placeholder scene: one canvas holding a green backdrop and, created after it, a
 * centred title.
 */
#include "app/first_scene.h"

#include "engine/components.h"
#include "engine/engine.h"

namespace app {

void BuildFirstScene(engine::Engine& engine) {
    engine::Canvas* canvas = engine.CreateCanvas("Canvas", {720.0f, 1280.0f}, 0.5f);
    engine::Node* table = engine.CreateNode("Table", canvas->node());
    // Anchors at opposite corners with a zero size delta make the backdrop follow the canvas size,
    // whatever the window's shape.
    table->anchorMin = {0, 0};
    table->anchorMax = {1, 1};
    table->sizeDelta = {0, 0};
    table->AddComponent<engine::Image>()->color = engine::Color::FromRGBA8(22, 110, 58);

    engine::Node* title = engine.CreateNode("Title", canvas->node());
    title->sizeDelta = {640, 120};
    auto* text = title->AddComponent<engine::Text>();
    text->text = "Solitaire";
    text->fontSize = 64;
    text->bold = true;
    text->color = engine::Color::FromRGBA8(245, 240, 220);
}

}  // namespace app
