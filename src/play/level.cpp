/*
 * Converts deals and solution moves between their text form and numbers, and orders solver deals
 * by difficulty. Splitting and integer parsing are shared by both readers, but a damaged card list
 * yields no ids at all, while a damaged move can still yield a record with zero fields.
 */
#include "play/level.h"

#include <charconv>

namespace {

// Splits at every `sep`, keeping empty pieces ("1--2" gives three pieces).
std::vector<std::string_view> Split(std::string_view text, char sep) {
    // The pieces are views into `text`, which must outlive them. Empty text gives one empty piece.
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        size_t at = text.find(sep, start);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// The whole piece as a decimal integer (surrounding blanks allowed), or nullopt.
std::optional<int> ParseInt(std::string_view piece) {
    while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t'))
        piece.remove_prefix(1);
    while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t')) piece.remove_suffix(1);
    if (piece.empty()) return std::nullopt;
    int value = 0;
    auto [end, err] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // Rejects overflow as well as trailing characters: "12x" stops before the x, so it is no
    // number.
    if (err != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
    return value;
}

}  // namespace

std::vector<int> Level::GetCardIds() const {
    std::vector<int> ids;
    if (Cards.empty()) return ids;
    for (std::string_view piece : Split(Cards, ',')) {
        std::optional<int> id = ParseInt(piece);
        // One bad piece voids the whole list: "5,,7" gives no ids. The count and range of the ids
        // are not checked here.
        if (!id) return {};
        ids.push_back(*id);
    }
    return ids;
}

std::optional<MoveRecord> MoveRecord::Parse(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::vector<std::string_view> parts = Split(text, ':');
    if (parts.size() != 2) return std::nullopt;
    MoveRecord move;
    if (parts[0] == "M") {
        move.type = DealCard;
        // "M:14" gives stack 14; an unreadable number gives 0.
        move.fromStackId = ParseInt(parts[1]).value_or(0);
    } else if (parts[0] == "T") {
        move.type = MoveCard;
        std::vector<std::string_view> numbers = Split(parts[1], '-');
        if (numbers.size() == 3) {
            std::optional<int> from = ParseInt(numbers[0]);
            std::optional<int> index = ParseInt(numbers[1]);
            std::optional<int> to = ParseInt(numbers[2]);
            // Fields are set only when all three numbers parse, so a record is never half filled.
            // A minus sign counts as a separator.
            if (from && index && to) {
                move.fromStackId = *from;
                move.fromStackIndex = *index;
                move.toStackId = *to;
            }
        }
    }
    return move;
}

std::string MoveRecord::ToString() const {
    return "type : " + std::to_string(type) + " " + std::to_string(fromStackId) + "-" +
           std::to_string(fromStackIndex) + "-" + std::to_string(toStackId);
}

std::vector<MoveRecord> LevelOriginal::GetMoveRecords() const {
    std::vector<MoveRecord> records;
    for (const std::string& text : moves)
        if (std::optional<MoveRecord> move = MoveRecord::Parse(text)) records.push_back(*move);
    return records;
}

bool LevelOriginal::operator<(const LevelOriginal& other) const {
    // Steps only break ties: rate 2 with 90 steps sorts before rate 3 with 40.
    if (difficultyRate != other.difficultyRate) return difficultyRate < other.difficultyRate;
    return steps < other.steps;
}

Level LevelOriginal::ToLevel() const {
    Level level;
    level.Code = id;
    level.Step = steps;
    for (size_t i = 0; i < cards.size(); ++i) {
        // The comma goes before every id but the first; a trailing one would add an empty piece,
        // which GetCardIds rejects.
        if (i) level.Cards += ',';
        level.Cards += std::to_string(cards[i]);
    }
    level.Active = 1;
    return level;
}

bool LevelOriginalLess(const LevelOriginal* a, const LevelOriginal* b) {
    // Testing `a` first makes two null pointers compare as equal, which sorting needs.
    if (!a) return false;
    if (!b) return true;
    return *a < *b;
}
