#pragma once
// Pieces shared by the menu bar, the top bar and the win screen: texts in the player's
// language with an English fall-back, icon buttons with a caption, counter bubbles, and the
// bookkeeping of message-bus handlers that a view registers once and drops when it goes.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/components.h"
#include "engine/node.h"
#include "foundation/event_manager.h"

namespace ui::menukit {

// The localized text of `key`, or `fallback` while the language tables do not have it.
std::string Tr(std::string_view key, std::string_view fallback);

// A button of `size` showing the atlas picture `icon` (its child "Icon") above the caption
// (child "Label"); an empty caption centres the icon. The button's own picture is a clear
// rectangle that only catches the pointer.
engine::Button* MakeIconButton(engine::Node* parent, std::string name, std::string_view icon,
                               std::string caption, engine::Vec2 size, float iconSize = 64.0f);

// A round red bubble with a white number (child "Text"), placed at the top right of `parent`.
engine::Text* MakeCounter(engine::Node* parent);

// A text node with the given font, colour and alignment, sized `size`.
engine::Text* MakeText(engine::Node* parent, std::string name, std::string text, engine::Vec2 size,
                       int fontSize, engine::Color color, bool bold = false,
                       engine::TextAnchor alignment = engine::TextAnchor::MiddleCenter);

// Handlers added to the game's message bus, removed together.
class BusListeners {
public:
    ~BusListeners() { Clear(); }
    void Add(const char* name, EventManager::Handler handler);
    void Clear();
    bool empty() const { return ids_.empty(); }

private:
    std::vector<std::pair<std::string, EventManager::ListenerId>> ids_;
};

// Posts a message without data on the game bus (created on first use).
void Post(const char* name);

}  // namespace ui::menukit
