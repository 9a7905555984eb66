/*
 * Translates between the live table and the solver's notation. ToPosition copies the stacks,
 * rebuilds the waste and normalizes the result; ToTableMove parses a move's text and finds its
 * card through that same position, then returns the live card and stacks without moving anything.
 */
#include "play/solver_bridge.h"

#include <algorithm>
#include <vector>

#include "solver/rules.h"
#include "table/card.h"
#include "table/share_data.h"
#include "table/stack.h"

namespace solverbridge {

solver::Position ToPosition(const ShareData& board, int draw) {
    solver::Position p;
    p.draw = draw == 3 ? 3 : 1;
    std::vector<solver::Card> waste;
    const int stacks = std::min<int>(static_cast<int>(board.stacks.size()), solver::kStacks);
    for (int s = 0; s < stacks; ++s) {
        const Stack* stack = board.stacks[s];
        if (!stack) continue;
        for (const Card* c : stack->cardList) {
            if (!c) continue;
            p.stacks[s].push_back({static_cast<solver::Card>(c->Id()), c->isUp});
        }
    }
    // Oldest first: the older cards' slot, then the one before the playable card, then it.
    for (int s : {solver::kWasteOlder, solver::kWasteMiddle, solver::kWastePlayable}) {
        // If slot 13 holds A and B, slot 12 C and slot 11 D, the waste becomes A, B, C, D. The
        // slots are emptied as they are read, so that SetWaste can lay the fan out anew without
        // duplicates.
        for (const solver::PlacedCard& c : p.stacks[s]) waste.push_back(c.id);
        p.stacks[s].clear();
    }
    solver::SetWaste(p, waste);
    solver::Normalize(p);
    return p;
}

solver::Position ToPosition(const ShareData& board) {
    return ToPosition(board, board.GetGameDifficulty());
}

std::optional<TableMove> ToTableMove(const ShareData& board, const solver::Position& position,
                                     std::string_view move) {
    const std::optional<solver::ParsedMove> parsed = solver::ParseMove(move);
    if (!parsed) return std::nullopt;
    TableMove result;
    if (parsed->tap) {
        Stack* stock = board.StackById(solver::kStock);
        if (!stock) return std::nullopt;
        result.stockTap = true;
        result.source = stock;
        // Tapping an empty stock turns the waste over, so no card is named and the stock is its
        // own destination.
        if (stock->IsEmpty()) {
            result.destination = stock;
        } else {
            result.card = stock->cardList.back();
            result.destination = board.StackById(solver::kWastePlayable);
            if (!result.destination) return std::nullopt;
        }
        return result;
    }
    if (parsed->from < 0 || parsed->from >= solver::kStacks || parsed->to < 0 ||
        parsed->to >= solver::kStacks)
        return std::nullopt;
    // The index counts within the solver's stack, whose waste fan may be divided differently from
    // the table's. The card is therefore looked up here by id, and the board is asked only for
    // that id.
    const std::vector<solver::PlacedCard>& from = position.stacks[parsed->from];
    if (parsed->index < 0 || parsed->index >= static_cast<int>(from.size())) return std::nullopt;
    Card* card = board.CardById(from[parsed->index].id);
    Stack* destination = board.StackById(parsed->to);
    if (!card || !card->stack || !destination) return std::nullopt;
    // The source is the stack the card really lies on, which for a waste card can differ from the
    // slot the move names.
    result.source = card->stack;
    result.card = card;
    result.destination = destination;
    return result;
}

std::optional<TableMove> ToTableMove(const ShareData& board, std::string_view move) {
    return ToTableMove(board, ToPosition(board), move);
}

}  // namespace solverbridge
