/*
 * Pins down the card numbering and the sprite names built on it: ids are split into suit and rank,
 * suits are paired by colour, and rank, suit and style together pick three names for a face.
 */
#include "table/card_data.h"

#include <gtest/gtest.h>

TEST(CardData, IdsMapToSuitAndRank) {
    struct Case {
        int id;
        int color;
        int rank;
    };
    // Each suit owns 13 consecutive ids, ace first, so an off-by-one shows at a block's ends, such
    // as 12 and 13.
    for (Case c : {Case{0, SUIT_CLUBS, 1}, Case{12, SUIT_CLUBS, 13}, Case{13, SUIT_HEARTS, 1},
                   Case{25, SUIT_HEARTS, 13}, Case{26, SUIT_SPADES, 1}, Case{39, SUIT_DIAMONDS, 1},
                   Case{51, SUIT_DIAMONDS, 13}}) {
        EXPECT_EQ(cardid::Color(c.id), c.color) << c.id;
        EXPECT_EQ(cardid::Rank(c.id), c.rank) << c.id;
    }
    // Id 20 lies in the hearts block starting at 13, so its rank is 20 - 13 + 1 = 8.
    EXPECT_EQ(cardid::Data(20).ToString(), "[Card.Data] id = 20, color = 2, rank = 8");
}

TEST(CardData, ColourIsSuitParity) {
    EXPECT_TRUE(cardid::SameColour(SUIT_CLUBS, SUIT_SPADES));
    EXPECT_TRUE(cardid::SameColour(SUIT_HEARTS, SUIT_DIAMONDS));
    EXPECT_FALSE(cardid::SameColour(SUIT_CLUBS, SUIT_HEARTS));
    EXPECT_FALSE(cardid::SameColour(SUIT_SPADES, SUIT_DIAMONDS));
}

TEST(CardData, FaceSpriteNames) {
    struct Case {
        int rank;
        int color;
        int style;
        const char* small;
        const char* big;
        const char* num;
    };
    // Ranks 10 and 11 straddle the change from suit sprite to court picture; single-digit ranks
    // are zero-padded, and style 1 suffixes all three names.
    const Case cases[] = {
        {8, SUIT_HEARTS, 0, "Card-Color-Hearts", "Card-Color-Hearts", "Card-Red-Num-08"},
        {13, SUIT_CLUBS, 1, "Card-Color-Clubs-s2", "Card-Texture-KingClubs-s2",
         "Card-Black-Num-13-s2"},
        {12, SUIT_SPADES, 1, "Card-Color-Spades-s2", "Card-Texture-QueenSpades-s2",
         "Card-Black-Num-12-s2"},
        {11, SUIT_DIAMONDS, 0, "Card-Color-Diamonds", "Card-Texture-JackDiamonds",
         "Card-Red-Num-11"},
        {10, SUIT_SPADES, 0, "Card-Color-Spades", "Card-Color-Spades", "Card-Black-Num-10"},
        // Face styles other than 1 have no suffix.
        {1, SUIT_DIAMONDS, 2, "Card-Color-Diamonds", "Card-Color-Diamonds", "Card-Red-Num-01"},
    };
    for (const Case& c : cases) {
        const CardFaceSprites s = CardSpriteNames(c.rank, c.color, c.style);
        EXPECT_EQ(s.smallSuit, c.small);
        EXPECT_EQ(s.bigPicture, c.big);
        EXPECT_EQ(s.rankNumber, c.num);
    }
}
