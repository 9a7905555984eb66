/*
 * Plays a position by always following the first hint and turns the outcome into a difficulty
 * number. Each round of PlayPlain makes the move Hint finds, or draws when there is none, until
 * the game is won, stuck, repeating or out of steps. DifficultyRate combines that result with the
 * length of a solution.
 */
#include "solver/difficulty.h"

#include <algorithm>
#include <unordered_set>

#include "solver/rules.h"

namespace solver {
namespace {

std::string Fingerprint(const Position& p) {
    std::string s;
    s.reserve(80);
    for (int i = 0; i < kStacks; ++i) {
        // Ids stay below 52, so a face-up card becomes 64 to 115 and cannot be mistaken for a
        // face-down card or for the separator, which is 124.
        for (const PlacedCard& c : p.stacks[i])
            s.push_back(static_cast<char>(c.id + (c.up ? 64 : 0)));
        s.push_back('|');
    }
    return s;
}

// The table's hint: the first move in hint order, or nothing.
std::optional<ParsedMove> Hint(const Position& p) {
    for (int i = 0; i < kTableaux; ++i) {
        const auto& col = p.stacks[i];
        if (col.empty()) continue;
        int low = 0;
        while (low < static_cast<int>(col.size()) && !col[low].up) ++low;
        if (low < static_cast<int>(col.size())) {
            int f = col[low].id;
            // A king already at the bottom would only trade one empty column for another, and
            // offering that would keep later hints from being reached.
            bool kingAtBottom = RankOf(f) == 13 && low == 0;
            if (!kingAtBottom && RankOf(f) != 1) {
                for (int j = 0; j < kTableaux; ++j)
                    if (j != i && Accepts(p, j, f, static_cast<int>(col.size()) - low))
                        return ParsedMove{false, i, low, j};
            }
        }
        const PlacedCard& t = col.back();
        if (t.up)
            for (int f = kFirstFoundation; f < kFirstFoundation + kFoundations; ++f)
                if (Accepts(p, f, t.id, 1))
                    return ParsedMove{false, i, static_cast<int>(col.size()) - 1, f};
    }
    // Only the first waste slot that holds a card is tried, columns before foundations.
    for (int slot : {kWastePlayable, kWasteMiddle, kWasteOlder}) {
        const auto& w = p.stacks[slot];
        if (w.empty()) continue;
        for (int to = 0; to < kFirstFoundation + kFoundations; ++to)
            if (Accepts(p, to, w.back().id, 1))
                return ParsedMove{false, slot, static_cast<int>(w.size()) - 1, to};
        break;
    }
    return std::nullopt;
}

}  // namespace

PlainPlay PlayPlain(const Position& start, int maxSteps) {
    Position p = start;
    Normalize(p);
    PlainPlay result;
    std::unordered_set<std::string> seen;
    while (result.steps < maxSteps) {
        if (IsWon(p)) {
            result.won = true;
            return result;
        }
        // Hint depends on the position alone, so a repeated position would replay the same moves
        // forever.
        if (!seen.insert(Fingerprint(p)).second) return result;  // going round in circles
        auto hint = Hint(p);
        ParsedMove m = hint ? *hint : ParsedMove{true, 0, 0, 0};
        if (!ApplyMove(p, m)) return result;  // stuck: no hint and nothing to draw
        ++result.steps;
    }
    return result;
}

int DifficultyRate(const PlainPlay& plain, int solutionSteps) {
    // The cap keeps won games below 1000 and thus below lost ones: 120 plain steps and a solution
    // of 100 give 110, or 1100 if not won.
    if (plain.won) return std::min(999, (plain.steps + solutionSteps) / 2);
    return 1000 + solutionSteps;
}

}  // namespace solver
