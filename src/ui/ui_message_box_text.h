#pragma once
// Localized texts of the pop-ups and dialogs.
//
// ui::Localized(key) is the key's text in the player's language (the key itself while no
// translation table is loaded). ui::BindText keeps a Text showing a key in the current
// language (through the localization service's I18NText), so a screen that stays open across
// a change of language (the options dialog under the language picker) speaks the new language
// at once, drawn with a face that covers it.

#include <string>
#include <string_view>

namespace engine {
class Text;
}
class I18NText;

namespace ui {
std::string Localized(std::string_view key);
// Shows the key's text now and again after every change of language.
I18NText* BindText(engine::Text* text, std::string key);
// Marks a text that was set from outside (a message) with the current language, so that it is
// drawn with a face that covers the language's script.
void TagWithLanguage(engine::Text* text);
// The first `limit` characters (UTF-8 code points) of `text`; never cuts a character in two.
std::string FirstCharacters(const std::string& text, size_t limit);
}  // namespace ui
