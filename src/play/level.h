#pragma once
// One deal of the library (`Level`, a row of the tables "Level_1" and "Level_3"), the solver's
// source record of a deal (`LevelOriginal`) and one move of its solution (`MoveRecord`).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A row of a deal table. Ascending Id is ascending difficulty.
struct Level {
    int32_t Id = 0;
    int32_t Code = 0;
    int32_t Step = 0;
    std::string
        Cards;  // 52 card ids in decimal joined by ","; the first is the bottom of the stock
    int32_t Active = 1;

    // The ids of Cards in order; empty when Cards is empty or a piece is not a whole number
    // (a damaged row gives no deal rather than a deal with made-up cards).
    std::vector<int> GetCardIds() const;
};

// One solution move: "M:14" taps the stock, "T:from-index-to" moves the card at that index of
// stack `from` (with every card above it) onto stack `to`.
struct MoveRecord {
    static constexpr int MoveCard = 1;
    static constexpr int DealCard = 2;

    int type = 0;
    int fromStackId = 0;
    int fromStackIndex = 0;
    int toStackId = 0;

    // nullopt for an empty text or one that does not split at ":" into exactly two parts. A
    // letter other than M or T gives type 0; a "T" part that is not three numbers joined by
    // "-" leaves the three fields 0.
    static std::optional<MoveRecord> Parse(std::string_view text);
    // "type : 1 3-2-7"
    std::string ToString() const;
};

// A deal as the solver writes it (one object of a JSON array).
struct LevelOriginal {
    int id = 0;
    int difficulty = 0;
    std::vector<int> cards;
    int steps = 0;
    std::vector<std::string> moves;
    int difficultyRate = 0;

    // The moves that parse; texts that give no move are dropped.
    std::vector<MoveRecord> GetMoveRecords() const;
    // Easier first: by difficultyRate, then by steps.
    bool operator<(const LevelOriginal& other) const;
    // The table row: Code = id, Step = steps, Cards = the ids joined by ",", Active = 1.
    Level ToLevel() const;
};

// Order with "no deal" (nullptr) as the greater: a present deal sorts before a missing one.
bool LevelOriginalLess(const LevelOriginal* a, const LevelOriginal* b);
