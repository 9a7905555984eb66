// The card atlas "Texture/Card": suit symbols, rank numerals and court figures for both face
// styles, the plain face and its shadow, the backs, the face-style thumbnails and the table
// pieces (empty-pile placeholders, hint frame, magic wand, foundation particles).
#pragma once

#include "atlas.h"

#include <functional>
#include <string>
#include <vector>

namespace assetgen {

// Cards are drawn at three times their natural 100 x 128 size.
constexpr int kCardScale = 3;
constexpr int kCardWidth = 100;
constexpr int kCardHeight = 128;
constexpr int kCardBackCount = 8;
// The table draws a card at most about 104 reference units wide (a seventh of its 720-unit
// width in portrait, less in landscape): the card atlas's pixels per unit there.
constexpr double kCardPixelsPerUnit = kCardScale * kCardWidth / 104.0;

// A rectangle in natural card units, origin at the card's top-left corner.
struct Box {
    double x, y, w, h;
};

// Where the three face images of a style sit on the card.
struct FaceLayout {
    Box numeral;
    Box smallSuit;
    Box big;  // the big suit symbol, or the court figure for jacks, queens and kings
};

const FaceLayout& LayoutForStyle(int style);
// The shadow picture is larger than the card; this is its rectangle relative to the card.
Box ShadowBox();

// suit: 1 clubs, 2 hearts, 3 spades, 4 diamonds.
std::string SuitName(int suit);
bool IsRed(int suit);
Rgba SuitInk(int suit);
std::string RankText(int rank);  // "A", "2".."10", "J", "Q", "K"

// Sprite names as the card object builds them; style 1 adds "-s2".
std::string SuitSpriteName(int suit, int style);
std::string NumeralSpriteName(int rank, bool red, int style);
std::string CourtSpriteName(int rank, int suit, int style);
std::string BigSpriteName(int rank, int suit, int style);
std::string BackSpriteName(int index);  // 1-based: "Card-Back-BG-01"

std::vector<SpriteJob> CardSpriteJobs();

// The face layout of both styles as JSON, for whoever builds the card object.
std::string CardLayoutJson();

using SpriteLookup = std::function<const Sprite*(const std::string&)>;
// Draws one face-up card from atlas sprites, the way the card object assembles it; `scale`
// maps natural units to pixels.
void ComposeCard(cairo_t* cr, const SpriteLookup& lookup, int rank, int suit, int style, double x,
                 double y, double scale);
// A face-up card drawn straight from the drawing code, without an atlas; `scale` maps natural
// units to pixels, the card's top-left corner at the origin.
void DrawCardDirect(cairo_t* cr, int rank, int suit, int style, double scale);
// The magic wand, star at the top-left, in a size x size square.
void DrawMagicWandPicture(cairo_t* cr, double size);
void DrawSpriteInBox(cairo_t* cr, const Sprite& sprite, double x, double y, double w, double h);

}  // namespace assetgen
