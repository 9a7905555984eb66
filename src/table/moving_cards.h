#pragma once
// The group of cards the player has picked up: a card and every card above it on its stack. It
// follows the pointer during a drag and is dropped as one recorded and scored move, or sent back.

#include <vector>

#include "engine/math.h"
#include "engine/node.h"
#include "engine/routine.h"

class Card;
class Stack;
class ShareData;

class MovingCards {
public:
    // The group of `board`, carried under `container` while it is dragged.
    MovingCards(ShareData& board, engine::Node* container);

    void Add(Card* card) { Add(card, {0, 0}); }
    void Add(Card* card, engine::Vec2 startPosition);
    bool MoveStarted() const { return moveStarted; }
    void SetMoveStarted(bool started);
    void Move(engine::Vec2 offset);
    void SetMovingCardsPosition();
    float GetPositionY(float y, int index) const { return y - spacing * index; }
    void MoveToDestination(Stack* destination, bool anim);
    void ReturnToOldPosition() { ReturnBack(); }
    void ReturnBack();
    void Reset();
    bool IsEmpty() const { return cardList.empty(); }
    bool HasCards() const { return !cardList.empty(); }
    int GetSize() const { return static_cast<int>(cardList.size()); }
    bool HasSingleCard() const { return cardList.size() < 2; }
    Card* First() const { return cardList.empty() ? nullptr : cardList.front(); }
    // The routine that refills the waste fan one frame later (the delay is not used).
    engine::Routine CheckEmptyDiscardStack(float delay);

    std::vector<Card*> cardList;
    bool moveStarted = false;
    engine::Vec2 screenPosition;
    engine::Vec2 localPosition;
    float spacing = 0;
    engine::Node* cardsGo = nullptr;

private:
    ShareData& board_;
    engine::Vec2 ToLocal(engine::Vec2 screen) const;
};
