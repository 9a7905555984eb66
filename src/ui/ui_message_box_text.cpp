/*
 * Looks up texts by key and ties Text components to the current language, with a fallback for when
 * no engine or localization service is running.
 */
#include "ui/ui_message_box_text.h"

#include "engine/components.h"
#include "engine/engine.h"
#include "presentation/i18n_manager.h"

namespace ui {

std::string Localized(std::string_view key) {
    I18NManager* i18n = engine::HasCurrent() ? I18NManager::Instance() : nullptr;
    return i18n ? i18n->Localize(key) : std::string(key);
}

I18NText* BindText(engine::Text* text, std::string key) {
    if (!text) return nullptr;
    engine::Node* node = text->node();
    auto* localized = node->GetComponent<I18NText>();
    // One I18NText per node: binding again replaces the key instead of adding a second component.
    if (!localized) localized = node->AddComponent<I18NText>();
    localized->key = std::move(key);
    localized->Refresh();
    return localized;
}

void TagWithLanguage(engine::Text* text) {
    if (!text || !engine::HasCurrent()) return;
    if (I18NManager* i18n = I18NManager::Instance())
        text->language = I18NManager::LanguageTag(i18n->GetLanguage());
}

std::string FirstCharacters(const std::string& text, size_t limit) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // A byte that does not continue a multi-byte sequence starts a character.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            // Cuts at the start of character limit + 1. For "aéb" and limit 2 that is byte 3, so
            // both bytes of "é" stay.
            if (count == limit) return text.substr(0, i);
            ++count;
        }
    }
    return text;
}

}  // namespace ui
