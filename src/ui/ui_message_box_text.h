#pragma once
// Localized texts of the pop-ups and dialogs.
//
// ui::Localized(key) is the key's text in the player's language (the key itself while no
// translation table is loaded). UILocalizedText keeps one Text component showing a key and
// rewrites it whenever the language changes, so a screen that stays open across a change of
// language (the options dialog under the language picker) speaks the new language at once.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/node.h"

namespace engine {
class Text;
}

namespace ui {
std::string Localized(std::string_view key);
// The first `limit` characters (UTF-8 code points) of `text`; never cuts a character in two.
std::string FirstCharacters(const std::string& text, size_t limit);
}  // namespace ui

class UILocalizedText : public engine::Component {
public:
    std::string key;
    engine::Text* text = nullptr;

    // Adds the component to the text's node, shows the key's text and follows the language.
    static UILocalizedText* Bind(engine::Text* text, std::string key);
    void Apply();
    void OnDestroy() override;

private:
    void Follow();
    uint64_t listener_ = 0;
};
