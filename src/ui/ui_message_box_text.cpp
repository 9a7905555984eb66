#include "ui/ui_message_box_text.h"

#include "engine/components.h"
#include "engine/engine.h"
#include "presentation/i18n_manager.h"

namespace ui {

std::string Localized(std::string_view key) {
    if (!I18NManager::Exists() && !engine::HasCurrent()) return std::string(key);
    I18NManager* i18n = I18NManager::Instance();
    return i18n ? i18n->Localize(key) : std::string(key);
}

std::string FirstCharacters(const std::string& text, size_t limit) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // A byte that does not continue a multi-byte sequence starts a character.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (count == limit) return text.substr(0, i);
            ++count;
        }
    }
    return text;
}

}  // namespace ui

UILocalizedText* UILocalizedText::Bind(engine::Text* text, std::string key) {
    if (!text) return nullptr;
    auto* localized = text->node()->GetComponent<UILocalizedText>();
    if (!localized) localized = text->node()->AddComponent<UILocalizedText>();
    localized->text = text;
    localized->key = std::move(key);
    localized->Apply();
    localized->Follow();
    return localized;
}

void UILocalizedText::Apply() {
    if (text && !key.empty()) text->text = ui::Localized(key);
}

void UILocalizedText::Follow() {
    if (listener_ || !engine::HasCurrent()) return;
    I18NManager* i18n = I18NManager::Instance();
    if (!i18n) return;
    listener_ = i18n->Table().onLanguageChanged.AddListener([this](const std::string&) { Apply(); });
}

void UILocalizedText::OnDestroy() {
    if (listener_ && I18NManager::Exists()) {
        I18NManager::Instance()->Table().onLanguageChanged.RemoveListener(listener_);
    }
    listener_ = 0;
}
