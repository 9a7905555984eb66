#pragma once
// Card identity as plain values: ids, suits, ranks and the sprite names of the card faces.
//
// Card ids run 0..51 in blocks of 13 per suit (clubs, hearts, spades, diamonds), ace first. These
// helpers need no scene objects, so the deal library, the saved game, the rules and the solver can
// name cards cheaply.

#include <cstdint>
#include <string>

// Suit values (the "colour" of a card throughout the game).
enum CardSuit : int32_t { SUIT_CLUBS = 1, SUIT_HEARTS = 2, SUIT_SPADES = 3, SUIT_DIAMONDS = 4 };

// The plain value form of a card's identity.
struct CardData {
    int32_t id = 0;
    int32_t color = 0;
    int32_t rank = 0;

    // "[Card.Data] id = {0}, color = {1}, rank = {2}"
    std::string ToString() const;
    bool operator==(const CardData&) const = default;
};

namespace cardid {

inline constexpr int kDeckSize = 52;

// The suit order of the Klondike rules: each block of 13 ids maps to one suit value.
inline constexpr int32_t kDrawablesOrder[4] = {1, 2, 3, 4};

constexpr int32_t Rank(int id) { return id % 13 + 1; }
constexpr int32_t Color(int id) { return kDrawablesOrder[(id % 52) / 13]; }
constexpr bool IsRed(int32_t color) { return color == SUIT_HEARTS || color == SUIT_DIAMONDS; }
// Two suits share a colour exactly when their values have the same parity.
constexpr bool SameColour(int32_t a, int32_t b) { return a % 2 == b % 2; }

inline CardData Data(int id) { return CardData{id, Color(id), Rank(id)}; }

// "Clubs", "Hearts", "Spades", "Diamonds"; empty for an unknown value.
const char* SuitName(int32_t color);

}  // namespace cardid

// The three sprite names one face style of a card shows.
struct CardFaceSprites {
    std::string smallSuit;   // the small suit symbol in the corner
    std::string bigPicture;  // the centre picture (suit symbol, or jack/queen/king art)
    std::string rankNumber;  // the rank numeral, red or black
};

// Sprite names of a card's face in face style `style` (style 1 uses the "-s2" variants).
CardFaceSprites CardSpriteNames(int32_t rank, int32_t color, int style);
