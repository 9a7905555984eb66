#pragma once
// The shuffle power-up: every card of the tableau, the waste and the stock gathers in the middle
// of the table, the orchestrator plays its wiggle, up to five random face-down tableau cards
// trade places with the first waste and stock cards, and every card flies back to its (new)
// place. The foundations are never touched; nothing is recorded or scored.

#include <functional>
#include <vector>

#include "engine/node.h"

class Card;
class ShareData;

class ShuffleCards {
public:
    using Callback = std::function<void()>;
    // The orchestrator's wiggle of the gathered cards; it calls the callback when it is over.
    using PlayAnim = std::function<void(const std::vector<Card*>& cards, Callback done)>;

    static constexpr int kMaxExchange = 5;
    static constexpr float kWaitBeforeAnim = 0.5f;
    static constexpr float kWaitBeforeCallback = 0.2f;

    // Shuffles the cards of `board`, gathered under `container`.
    ShuffleCards(ShareData& board, engine::Node* container) : cardsGo(container), board_(board) {}

    // tableauUpCards and tableauHideCards from the columns (bottom up, column by column),
    // mainCards from slots 11, 12, 13 and the stock (each bottom up).
    void Shuffle(std::vector<Card*> tableauUpCards, std::vector<Card*> tableauHideCards,
                 std::vector<Card*> mainCards, Callback completeCallback);
    void ReturnCards();

    // Shuffles `hidden` in place with the game's random source and swaps hidden[i] with main[i]
    // for i below min(|hidden|, |main|, 5): each card takes the other's stack, index and face.
    // Returns how many pairs were exchanged.
    static int Exchange(std::vector<Card*>& hidden, const std::vector<Card*>& main);

    engine::Node* cardsGo = nullptr;
    float durMoveToCenter = 0.3f;
    float durMoveToStack = 0.5f;
    Callback completeCallback;
    PlayAnim playShuffleAnim;

private:
    ShareData& board_;
};
