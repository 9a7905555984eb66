/*
 * Supplies the small building blocks of the menu views: localized text, labels, icon buttons,
 * counter bubbles and access to the message bus. The widget helpers return a component whose node
 * is already attached to the parent, so callers only adjust it. BusListeners remembers the id of
 * each handler it adds, so that a view can remove them together.
 */
#include "ui/ui_menu_kit.h"

#include "presentation/i18n_manager.h"
#include "ui/ui_widgets.h"

namespace ui::menukit {

std::string Tr(std::string_view key, std::string_view fallback) {
    // Checked before Instance, so a text asked for without a manager simply gets the fallback.
    if (I18NManager::Exists()) {
        std::string text = I18NManager::Instance()->Localize(key);
        // A missing key comes back as the key itself.
        if (!text.empty() && text != key) return text;
    }
    return std::string(fallback);
}

engine::Text* MakeText(engine::Node* parent, std::string name, std::string text, engine::Vec2 size,
                       int fontSize, engine::Color color, bool bold, engine::TextAnchor alignment) {
    engine::Text* label =
        ui::MakeLabel(parent, std::move(name), std::move(text), size, fontSize, color);
    label->bold = bold;
    label->alignment = alignment;
    // No wrapping: a translation longer than its box stays on one line.
    label->wrap = false;
    return label;
}

engine::Button* MakeIconButton(engine::Node* parent, std::string name, std::string_view icon,
                               std::string caption, engine::Vec2 size, float iconSize) {
    engine::Node* node = parent->AddChild(std::move(name));
    node->SetSize(size);
    // The colour is fully clear, but the image still gives the button an area to press around its
    // icon.
    node->AddComponent<engine::Image>()->color = engine::Color::Clear();
    auto* button = node->AddComponent<engine::Button>();

    const bool withCaption = !caption.empty();
    engine::Node* iconNode = node->AddChild("Icon");
    iconNode->SetSize({iconSize, iconSize});
    // With a caption the icon moves up: for height 110 and icon 64 that is 55 - 32 - 6 = 17, so it
    // covers y -15 to 49. The label at -55 + 17 = -38 covers -53 to -23 and stays clear of it.
    iconNode->anchoredPosition = {0.0f,
                                  withCaption ? size.y * 0.5f - iconSize * 0.5f - 6.0f : 0.0f};
    engine::Image* iconImage = ui::AddImage(iconNode, icon, ui::palette::kButton);
    iconImage->raycastTarget = false;
    iconImage->preserveAspect = true;
    if (withCaption) {
        engine::Text* label = MakeText(node, "Label", std::move(caption), {size.x + 20.0f, 30.0f},
                                       22, ui::palette::kLabel);
        label->node()->anchoredPosition = {0.0f, -size.y * 0.5f + 17.0f};
    }
    return button;
}

// ArrangePowerUps relies on the text being a direct child of the bubble. The "+" is a starting
// value until RefreshCounters writes the count.
engine::Text* MakeCounter(engine::Node* parent) {
    constexpr float kBubble = 38.0f;
    engine::Node* bubble = parent->AddChild("Count");
    bubble->anchorMin = bubble->anchorMax = {1.0f, 1.0f};
    bubble->SetSize({kBubble, kBubble});
    bubble->anchoredPosition = {-6.0f, -6.0f};
    engine::Image* image =
        ui::AddImage(bubble, "Counter-Bubble", engine::Color::FromRGBA8(229, 50, 45));
    // The bubble overlaps its parent's corner, so it must let presses through to the button.
    image->raycastTarget = false;
    engine::Text* text =
        MakeText(bubble, "Text", "+", {kBubble, kBubble}, 22, engine::Color::White(), true);
    ui::Stretch(text->node());
    return text;
}

void BusListeners::Add(const char* name, EventManager::Handler handler) {
    // Without a bus nothing is recorded, and empty() stays true.
    if (EventManager* bus = EventManager::Instance())
        ids_.emplace_back(name, bus->AddListener(name, std::move(handler)));
}

void BusListeners::Clear() {
    // The bus may already be gone when the scene is torn down.
    if (!ids_.empty() && EventManager::Exists())
        for (auto& [name, id] : ids_) EventManager::Instance()->RemoveListener(name, id);
    // Emptying the list makes a second call harmless, such as OnDestroy followed by the
    // destructor, and lets Init register again.
    ids_.clear();
}

void Post(const char* name) {
    if (EventManager* bus = EventManager::Instance()) bus->PostMessage(name);
}

}  // namespace ui::menukit
