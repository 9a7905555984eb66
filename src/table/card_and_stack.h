#pragma once
// A (card, destination stack) pair named by ids: the answer of the rules' move searches.

#include <cstdint>
#include <string>

class Card;
class Stack;
class ShareData;

struct CardAndStack {
    int32_t cardId = -1;
    int32_t stackId = -1;

    CardAndStack() = default;
    CardAndStack(int32_t card, int32_t stack) : cardId(card), stackId(stack) {}
    CardAndStack(const Card* card, const Stack* stack);

    // Look the ids up on a board; nullptr for an id it does not hold.
    Card* GetCard(const ShareData& board) const;
    Stack* GetStack(const ShareData& board) const;
    int32_t GetStackId() const { return stackId; }

    // "[CardAndStack] card = {0} , stackId = {1}"
    std::string ToString() const;
    bool operator==(const CardAndStack&) const = default;
};
