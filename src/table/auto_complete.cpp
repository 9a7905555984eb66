/*
 * Runs the finishing moves as one routine on the owner node. Each pass asks the game for a card
 * that fits a foundation and sends it there, or else taps the stock, then tests for a win.
 * isRunning spans the whole run: it blocks a second Start, and Card::Test reads it to let
 * face-down cards through to the rules. Every exit of the routine clears it.
 */
#include "table/auto_complete.h"

#include "foundation/event_manager.h"
#include "foundation/kx_log.h"
#include "foundation/msg_type.h"
#include "table/card.h"
#include "table/card_game.h"
#include "table/game_controller.h"
#include "table/share_data.h"
#include "table/stack.h"

namespace {
// A deal never needs more stock taps in a row than twice the cards that can be on the stock and
// waste (one pass to draw, one to recycle); past that nothing can fit and auto-complete stops
// instead of tapping forever.
constexpr int kMaxTapsWithoutMove = 2 * 52;
}  // namespace

void AutoComplete::Start() {
    if (isRunning) return;
    isRunning = true;
    showAutoButton = false;
    AutoStart();
}

void AutoComplete::AutoStart() {
    if (CardGame* game = board_.currentGame) game->SetAutoPlay(true);
    if (play_) play_->PlayerStep(10);
    engine::StartRoutine(DoAutoAction(), owner_);
}

// False when the game names no move, or names a card or stack id the board does not hold; nothing
// has been changed by then, so the caller can go on to the stock.
bool AutoComplete::MoveOneCard() {
    CardGame* game = board_.currentGame;
    std::optional<CardAndStack> next = game->AutoCompletePhaseTwo();
    Card* card = next ? next->GetCard(board_) : nullptr;
    Stack* foundation = next ? next->GetStack(board_) : nullptr;
    if (!card || !foundation) return false;
    card->node()->SetAsLastSibling();
    if (play_) play_->AddStep();
    // Score while card->stack still names the pile being left; RemoveFromCurrentStack clears that
    // pointer.
    if (board_.gameScore) board_.gameScore->Move({card}, {foundation});
    card->RemoveFromCurrentStack();
    foundation->node()->SetAsLastSibling();
    foundation->AddCardWithAnim(
        card,
        [foundation, game] {
            foundation->UpdateShadows();
            foundation->PlayOnSiteAnimation(0, 0);
            game->TestAfterMove();
        },
        kFlightSeconds);
    return true;
}

engine::Routine AutoComplete::DoAutoAction() {
    CardGame* game = board_.currentGame;
    int tapsWithoutMove = 0;
    while (game) {
        if (MoveOneCard()) {
            // The limit counts taps in a row, so each placed card starts the count afresh.
            tapsWithoutMove = 0;
            co_await engine::Wait(kInterval);
        } else {
            Stack* stock = game->GetMainStack();
            if (!stock || stock->IsEmpty() || ++tapsWithoutMove > kMaxTapsWithoutMove) {
                std::string board;
                // Lists every pile for the log: " |3: 12 #40" is stack 3 holding card 12 face up
                // and card 40 face down.
                for (const Stack* st : board_.stacks) {
                    board += " |" + std::to_string(st->id) + ":";
                    for (const Card* c : st->cardList)
                        board += (c->isUp ? " " : " #") + std::to_string(c->Id());
                }
                KXLog::Error("AutoComplete: no card fits and the stock cannot help; stopped.{}",
                             board);
                break;
            }
            if (game->MainStackTouch() != 0) {
                if (play_) play_->AddStep();
                game->TestAfterMove();
            }
        }
        if (play_) play_->TestIfWon();
        // This path leaves by co_return, so it must clear the flag and auto-play itself; the lines
        // after the loop serve the other exits.
        if (play_ && play_->IsWin()) {
            isRunning = false;
            game->SetAutoPlay(false);
            play_->PlayerStep(11);
            co_await engine::Wait(kInterval);
            play_->PlayerStep(12);
            play_->PlayerStep(13);
            if (EventManager* bus = EventManager::Instance())
                bus->PostMessage(MsgType::Game_Card_Move);
            co_return;
        }
    }
    isRunning = false;
    if (game) game->SetAutoPlay(false);
}
