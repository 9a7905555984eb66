#pragma once
// The two hints. A requested hint (Hint) shows copies of the cards that can move sliding to
// their destination, or points at the stock when only drawing or recycling helps. The automatic
// hint (HintAuto) frames the movable cards, or the stock, after 12 seconds without a touch, and
// again every 12 seconds until it is stopped. Both ask the rules' hint search and draw through
// the table controller.

#include <functional>
#include <optional>
#include <vector>

#include "table/card_and_stack.h"

class Card;
class Stack;
class GameController;
class ShareData;

// A move a requested hint shows instead of the rules' choice: `card` with the cards above it
// going to `destination`, or, with no card, a tap on the stock.
struct SuggestedHint {
    Card* card = nullptr;
    Stack* destination = nullptr;
};

class Hint {
public:
    static constexpr int MAX_NUMBER_OF_HINTS = 1;

    // Asked first by every requested hint; unset or nothing: the rules' hint search decides.
    // The play layer answers with the solver's next move of a winning line when that setting
    // is on.
    std::function<std::optional<SuggestedHint>()> suggest;

    Hint(ShareData& board, GameController* controller)
        : gameController(controller), board_(board) {}

    void Start();
    void MoveCard();
    void MakeHint(Card* card, Stack* destination);
    void MakeHint(Stack* destination);
    // The stock when it holds cards; the stock again when it is empty but a waste slot holds a
    // card (recycling helps); otherwise none.
    Stack* MainStackHint() const;
    void Stop() { isRunning = false; }
    bool IsRunning() const { return isRunning; }
    bool StopCondition() const { return counter >= MAX_NUMBER_OF_HINTS; }

    bool isRunning = false;
    int counter = 0;
    bool showedFirstHint = false;
    std::vector<CardAndStack> visited;
    GameController* gameController = nullptr;

private:
    ShareData& board_;
};

class HintAuto {
public:
    static constexpr float HINT_AUTO_TIMER = 12.0f;

    HintAuto(ShareData& board, GameController* controller)
        : gameController(controller), board_(board) {}

    void Start() {
        isRunning = true;
        timer = HINT_AUTO_TIMER;
    }
    void Stop() { isRunning = false; }
    // The countdown: a hint each time it runs out, then it starts over.
    void Update(float dt);
    void AutoHint();
    void MakeHint(Card* card);
    void MakeHint(Stack* destination);
    // The last main stack that holds cards (an empty stock gives none).
    Stack* MainStackHint() const;

    GameController* gameController = nullptr;
    float timer = HINT_AUTO_TIMER;
    bool isRunning = false;

private:
    ShareData& board_;
};

// The card and every card above it on its stack, bottom first.
std::vector<Card*> CardsFrom(Card* card);
