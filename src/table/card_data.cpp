/*
 * Turns a card's rank, suit and face style into text and atlas sprite names. CardSpriteNames picks
 * a pattern for each of the three images, StylePattern adapts it to the style, and fmt fills in
 * the suit or rank.
 */
#include "table/card_data.h"

#include <fmt/format.h>

std::string CardData::ToString() const {
    return fmt::format("[Card.Data] id = {}, color = {}, rank = {}", id, color, rank);
}

namespace cardid {

const char* SuitName(int32_t color) {
    switch (color) {
        case SUIT_CLUBS: return "Clubs";
        case SUIT_HEARTS: return "Hearts";
        case SUIT_SPADES: return "Spades";
        case SUIT_DIAMONDS: return "Diamonds";
        default: return "";
    }
}

}  // namespace cardid

namespace {

// Name patterns of the card atlas; {} is the suit name or the two-digit rank.
constexpr const char* kSuitSprite = "Card-Color-{}";
// The rank is padded to two digits: 7 becomes "07".
constexpr const char* kBlackNum = "Card-Black-Num-{:02}";
constexpr const char* kRedNum = "Card-Red-Num-{:02}";
constexpr const char* kJack = "Card-Texture-Jack{}";
constexpr const char* kQueen = "Card-Texture-Queen{}";
constexpr const char* kKing = "Card-Texture-King{}";

// Face style 1 draws from the second sprite set, whose names end in "-s2".
std::string StylePattern(const char* pattern, int style) {
    // The suffix follows the placeholder, so it ends the finished name.
    return style == 1 ? std::string(pattern) + "-s2" : std::string(pattern);
}

}  // namespace

// Jack of hearts in style 1 gives "Card-Color-Hearts-s2", "Card-Texture-JackHearts-s2" and
// "Card-Red-Num-11-s2".
CardFaceSprites CardSpriteNames(int32_t rank, int32_t color, int style) {
    const char* suit = cardid::SuitName(color);
    CardFaceSprites s;
    // The pattern is assembled at run time, so fmt::runtime is needed to bypass compile-time
    // format checking.
    s.smallSuit = fmt::format(fmt::runtime(StylePattern(kSuitSprite, style)), suit);
    const char* picture = kSuitSprite;
    if (rank == 11) picture = kJack;
    else if (rank == 12) picture = kQueen;
    else if (rank == 13) picture = kKing;
    s.bigPicture = fmt::format(fmt::runtime(StylePattern(picture, style)), suit);
    const char* num = cardid::IsRed(color) ? kRedNum : kBlackNum;
    s.rankNumber = fmt::format(fmt::runtime(StylePattern(num, style)), rank);
    return s;
}
