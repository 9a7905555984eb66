#pragma once
// SoundRes: the names of the game's sound effects. Each name is also the file name, without
// ".wav", of the effect under "Sound/" in the assets.

#include <array>
#include <string_view>

struct SoundRes {
    static constexpr const char* achievement = "achievement";
    static constexpr const char* card_error = "card_error-wav";
    static constexpr const char* cardbacksite = "cardbacksite-wav";
    static constexpr const char* draw_card1 = "draw_card1-wav";
    static constexpr const char* draw_card3 = "draw_card3-wav";
    static constexpr const char* main_menu_slide_in = "main_menu_slide_in-wav";
    static constexpr const char* main_menu_slide_out = "main_menu_slide_out-wav";
    static constexpr const char* new_deal = "new_deal-wav";
    static constexpr const char* new_record = "new_record";
    static constexpr const char* place_card = "place_card-wav";
    static constexpr const char* undo = "undo";
    static constexpr const char* victory = "victory-wav";
    static constexpr const char* card_fireworks = "card-fireworks";

    // Every effect, in the order the sound manager lists them.
    static constexpr std::array<const char*, 13> All = {
        achievement,         card_error, cardbacksite, draw_card1, draw_card3, main_menu_slide_in,
        main_menu_slide_out, new_deal,   new_record,   place_card, undo,       victory,
        card_fireworks};
};
