/*
 * Chooses what a hint shows and hands it to the table controller to draw. Both classes ask the
 * current game's hint search and fall back on the stock, but a requested hint tries `suggest`
 * first and needs a destination, while the automatic one is content with a card. A requested hint
 * stays running until the controller calls back or nothing is found; the automatic one lives on
 * the countdown in Update.
 */
#include "table/hint.h"

#include "foundation/kx_log.h"
#include "table/card.h"
#include "table/card_game.h"
#include "table/game_controller.h"
#include "table/share_data.h"
#include "table/stack.h"

std::vector<Card*> CardsFrom(Card* card) {
    std::vector<Card*> out;
    if (!card) return out;
    Stack* s = card->stack;
    if (!s) return {card};
    // A negative index skips the loop, so the run comes back empty.
    for (int i = s->GetIndexOfCard(card); i >= 0 && i < s->GetSize(); ++i)
        out.push_back(s->GetCard(i));
    return out;
}

// ---- requested hint

void Hint::Start() {
    showedFirstHint = false;
    visited.clear();
    counter = 0;
    isRunning = true;
    MoveCard();
}

void Hint::MoveCard() {
    // A suggestion with both parts is shown as it stands. One without a card means the stock; if
    // the stock has nothing to offer, or a card comes without a destination, the game's own search
    // decides.
    if (std::optional<SuggestedHint> s = suggest ? suggest() : std::nullopt) {
        if (s->card && s->destination) {
            showedFirstHint = true;
            MakeHint(s->card, s->destination);
            ++counter;
            return;
        }
        if (!s->card) {
            if (Stack* stock = MainStackHint()) {
                MakeHint(stock);
                ++counter;
                return;
            }
        }
    }
    CardGame* game = board_.currentGame;
    std::optional<CardAndStack> found = game ? game->HintTest(visited) : std::nullopt;
    Card* card = found ? found->GetCard(board_) : nullptr;
    Stack* destination = found ? found->GetStack(board_) : nullptr;
    if (card && destination) {
        showedFirstHint = true;
        MakeHint(card, destination);
        ++counter;
        return;
    }
    if (!showedFirstHint) KXLog::Info("hint cardAndStack == null!");
    Stack* stock = MainStackHint();
    if (!stock) {
        // No drawing starts on this path, so no callback would clear the flag later.
        isRunning = false;
        if (gameController) gameController->NothingToHint();
        return;
    }
    MakeHint(stock);
    ++counter;
}

void Hint::MakeHint(Card* card, Stack* destination) {
    // Noted before drawing so that a further search in the same run is given this move; Start
    // empties the list.
    visited.emplace_back(card, destination);
    gameController->HintMove(CardsFrom(card), destination, [this] { Stop(); });
}

void Hint::MakeHint(Stack* destination) {
    gameController->HintMainStack(destination, [this] { Stop(); });
}

Stack* Hint::MainStackHint() const {
    CardGame* game = board_.currentGame;
    if (!game || !game->HasMainStacks()) return nullptr;
    Stack* stock = game->GetMainStack();
    if (!stock) return nullptr;
    if (!stock->IsEmpty()) return stock;
    for (int s = klondike::kWaste1; s <= klondike::kWaste3; ++s)
        if (!board_.stacks[s]->IsEmpty()) return stock;
    return nullptr;
}

// ---- automatic hint

void HintAuto::Update(float dt) {
    if (!isRunning) return;
    timer -= dt;
    if (timer <= 0) {
        // Refilled in full, so overshoot is dropped: with 0.01 left, a dt of 0.05 gives one hint
        // and the next wait is again 12 seconds.
        timer = HINT_AUTO_TIMER;
        AutoHint();
    }
}

void HintAuto::AutoHint() {
    CardGame* game = board_.currentGame;
    std::vector<CardAndStack> none;
    std::optional<CardAndStack> found = game ? game->HintTest(none) : std::nullopt;
    if (Card* card = found ? found->GetCard(board_) : nullptr) {
        MakeHint(card);
        return;
    }
    if (Stack* s = MainStackHint()) MakeHint(s);
}

void HintAuto::MakeHint(Card* card) { gameController->HintAutoCards(CardsFrom(card)); }

void HintAuto::MakeHint(Stack* destination) { gameController->HintAutoStack(destination); }

Stack* HintAuto::MainStackHint() const {
    CardGame* game = board_.currentGame;
    if (!game || !game->HasMainStacks()) return nullptr;
    // Waste cards do not count here, unlike in Hint: with every main stack empty the result is
    // null and AutoHint shows nothing.
    const std::vector<int>& ids = game->GetMainStackIDs();
    for (auto it = ids.rbegin(); it != ids.rend(); ++it)
        if (Stack* s = board_.StackById(*it); s && !s->IsEmpty()) return s;
    return nullptr;
}
