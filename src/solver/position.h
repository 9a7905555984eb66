#pragma once
// Card identities and table positions as the solver sees them.
//
// Card ids follow the game: id = suit * 13 + rank - 1 with suits clubs, hearts, spades, diamonds
// (so 0 is the ace of clubs and 51 the king of diamonds); two cards have the same colour exactly
// when their suits have the same parity. Stack ids follow the game's table: 0..6 tableau columns,
// 7..10 foundations, 11..13 the waste slots (11 the playable card, 12 the one before it, 13 every
// older waste card) and 14 the stock. Within a stack index 0 is the bottom card.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace solver {

using Card = std::uint8_t;

constexpr int kCards = 52;
constexpr int kStacks = 15;
constexpr int kFirstTableau = 0;
constexpr int kTableaux = 7;
constexpr int kFirstFoundation = 7;
constexpr int kFoundations = 4;
constexpr int kWastePlayable = 11;
constexpr int kWasteMiddle = 12;
constexpr int kWasteOlder = 13;
constexpr int kStock = 14;

constexpr int RankOf(int card) { return card % 13 + 1; }
constexpr int SuitOf(int card) { return card / 13; }
constexpr bool IsRed(int card) { return (SuitOf(card) & 1) != 0; }
constexpr Card MakeCard(int suit, int rank) { return static_cast<Card>(suit * 13 + rank - 1); }
// The card of the same rank and colour in the other suit.
constexpr Card TwinOf(int card) { return static_cast<Card>(card < 26 ? card + 26 : card - 26); }

// "AC", "TH", "QS", "9D".
std::string CardName(int card);
// Accepts rank A,2..9,T,J,Q,K (or 10) and suit C,H,S,D in either case.
std::optional<Card> ParseCard(std::string_view text);

struct PlacedCard {
    Card id = 0;
    bool up = false;
    bool operator==(const PlacedCard&) const = default;
};

// Any table position: every stack's cards with their faces, the draw mode (1 or 3) and the
// number of passes through the stock so far (kept for the caller; with unlimited recycling it
// does not change what can be won).
struct Position {
    std::array<std::vector<PlacedCard>, kStacks> stacks;
    int draw = 1;
    int passes = 0;

    // The opening position of a deal order: element 0 lies at the bottom of the deal stack and the
    // deal takes cards from the top, row by row (row r covers columns r..6), every card face down,
    // then turns each column's top card up. The 24 cards left form the stock.
    static std::optional<Position> FromDeal(std::span<const int> order, int draw,
                                            std::string* error = nullptr);

    // A short text form used by tests and tools, one stack per ';' or newline:
    //   "t0: #KC #5H QD JS"  tableau column 0 bottom to top, '#' marks a face-down card
    //   "f7: AC 2C"          a foundation
    //   "w: 3D 4D 5H"        the waste, oldest first (spread over slots 13, 12, 11 as the game does)
    //   "s: 7C 8C"           the stock, bottom first (the last card is drawn first)
    // Cards the text does not name go to the foundations when, per suit, they are exactly the
    // lowest ranks; otherwise the text is refused.
    static std::optional<Position> Parse(std::string_view text, int draw,
                                         std::string* error = nullptr);

    std::string ToString() const;
};

// Empty when the position is well formed: 52 distinct cards, foundations built up by suit from the
// ace, face-down cards only below face-up ones in a column, waste and stock cards in their slots.
std::string Validate(const Position& position);

// Waste cards oldest first, as the three waste slots hold them.
std::vector<Card> WasteCards(const Position& position);
// Puts waste cards (oldest first) on the three slots: the newest on 11, the one before on 12,
// all older cards on 13.
void SetWaste(Position& position, std::span<const Card> oldestFirst);

}  // namespace solver
