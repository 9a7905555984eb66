/*
 * Carries a picked-up run of cards from its stack to a destination or back. Add collects the run
 * and saves the old positions, SetMoveStarted(true) hangs the cards under the container, and Move
 * then shifts just that container. Until MoveToDestination hands the run to
 * ShareData::MoveToStack, the cards still belong to their origin stack's list, which is why
 * ReturnBack has no list to repair.
 */
#include "table/moving_cards.h"

#include "table/card.h"
#include "table/card_game.h"
#include "table/share_data.h"
#include "table/stack.h"

namespace {
// The group's spacing is the face-up spacing of its stack; the drop is a normal move.
constexpr float kFoundationEffectDelay = 0.2f;
constexpr int kFoundationEffectSound = 1;
}  // namespace

MovingCards::MovingCards(ShareData& board, engine::Node* container)
    : cardsGo(container), board_(board) {}

engine::Vec2 MovingCards::ToLocal(engine::Vec2 screen) const {
    engine::Vec2 local = screen;
    // Without a parent to convert through, the screen point is used as it is.
    if (cardsGo && cardsGo->parent()) cardsGo->parent()->WorldToLocal(screen, &local);
    return local;
}

void MovingCards::Add(Card* card, engine::Vec2 startPosition) {
    screenPosition = startPosition;
    localPosition = ToLocal(startPosition);
    Stack* s = card->stack;
    spacing = s ? s->GetSpacing() : 0;
    if (!s) {
        card->SaveOldPosition();
        cardList.push_back(card);
        return;
    }
    // A card its stack does not list has index -1, and the loop then adds nothing.
    for (int i = s->GetIndexOfCard(card); i >= 0 && i < s->GetSize(); ++i) {
        Card* c = s->GetCard(i);
        c->SaveOldPosition();
        cardList.push_back(c);
    }
}

void MovingCards::SetMoveStarted(bool started) {
    moveStarted = started;
    if (started) SetMovingCardsPosition();
}

void MovingCards::SetMovingCardsPosition() {
    cardsGo->SetLocalPosition({localPosition.x, localPosition.y, 0});
    for (size_t i = 0; i < cardList.size(); ++i) {
        // The parent is set first because the position is relative to the container. With a
        // spacing of 30 the third card lies at y = -60.
        cardList[i]->SetParent(cardsGo, true);
        cardList[i]->SetPosition({0, -spacing * static_cast<float>(i), 0});
    }
}

void MovingCards::Move(engine::Vec2 offset) {
    // The total is kept in screen units and converted anew each time, so a scaled parent does not
    // distort the offset.
    screenPosition += offset;
    localPosition = ToLocal(screenPosition);
    cardsGo->SetLocalPosition({localPosition.x, localPosition.y, 0});
}

void MovingCards::MoveToDestination(Stack* destination, bool anim) {
    if (cardList.empty() || !destination) return;
    // Read before the move, which points card->stack at the destination.
    Stack* origin = cardList.front()->stack;
    const std::vector<Card*> group = cardList;
    board_.MoveToStack(group, destination, anim, ShareData::kMoveSeconds);
    CardGame* game = board_.currentGame;
    // The run has already left the origin's list here, even when animated, so the top card is the
    // one just uncovered.
    if (origin && !origin->IsEmpty() && game && origin->id <= game->GetLastTableauId() &&
        !origin->GetTopCard()->isUp)
        origin->GetTopCard()->FlipWithAnim();
    if (destination->type == StackType::Foundation)
        destination->PlayOnSiteAnimation(kFoundationEffectSound, kFoundationEffectDelay);
    if (origin && klondike::IsWaste(origin->id))
        engine::StartRoutine(CheckEmptyDiscardStack(0), cardsGo);
    cardList.clear();
}

engine::Routine MovingCards::CheckEmptyDiscardStack(float) {
    co_await engine::NextFrame();
    if (board_.currentGame) board_.currentGame->CheckEmptyDiscardStack();
}

void MovingCards::ReturnBack() {
    for (Card* c : cardList) c->ReturnToOldPosition();
    cardList.clear();
    cardsGo->SetLocalPosition({0, 0, 0});
}

// Forgets the group without sending the cards back, and clears moveStarted, which ReturnBack
// leaves as it is.
void MovingCards::Reset() {
    moveStarted = false;
    cardList.clear();
    cardsGo->SetLocalPosition({0, 0, 0});
}
