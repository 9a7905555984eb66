/*
 * Holds what card games share: the stack id ranges, card sizing, and move services built on the
 * rules. The setters come first, because the range tests and stack getters read the ids they
 * store. LiveBoard presents the live stacks to the shared rule functions as plain ids and face
 * flags. The move searches combine those rules with the game's own CardTest and DoubleTapTest and
 * answer with a card and stack pair.
 */
#include "table/card_game.h"

#include <algorithm>

#include "foundation/kx_log.h"
#include "table/card.h"
#include "table/klondike_layout.h"
#include "table/moving_cards.h"

// ---- LiveBoard

int LiveBoard::Size(int s) const { return board.stacks[s]->GetSize(); }
// Neither index is checked, and the stack slot must already be filled.
int LiveBoard::Id(int s, int i) const { return board.stacks[s]->cardList[i]->Id(); }
bool LiveBoard::Up(int s, int i) const { return board.stacks[s]->cardList[i]->isUp; }

// ---- configuration

void CardGame::SetNumberOfDecks(int number) { board_.cards.assign(number, nullptr); }
// The slots start as null pointers, which is why the layout loops below test each entry.
void CardGame::SetNumberOfStacks(int number) { board_.stacks.assign(number, nullptr); }

// Only the last id is kept; FoundationStacksContain uses it as its lower bound, so foundation ids
// must follow the tableau ids.
void CardGame::SetTableauStackIDs(const std::vector<int>& ids) {
    if (!ids.empty()) lastTableauID = ids.back();
}

void CardGame::SetFoundationStackIDs(const std::vector<int>& ids) {
    foundationStackIDs = ids;
    hasFoundationStacks = true;
    if (!ids.empty()) lastFoundationID = ids.back();
}

void CardGame::SetDiscardStackIDs(const std::vector<int>& ids) {
    discardStackIDs = ids;
    hasDiscardStacks = true;
    if (!ids.empty()) firstDiscardStackID = ids.front();
}

// The first main stack is also where cards are dealt from. An empty list leaves both ids as they
// were.
void CardGame::SetMainStackIDs(const std::vector<int>& ids) {
    mainStackIDs = ids;
    hasMainStacks = true;
    if (!ids.empty()) dealFromID = firstMainStackID = ids.front();
}

void CardGame::SetDirections(const std::vector<int>& codes) {
    std::vector<Stack::SpacingDirection> d;
    for (int c : codes) {
        switch (c) {
            case 1: d.push_back(Stack::SpacingDirection::DOWN); break;
            case 2: d.push_back(Stack::SpacingDirection::UP); break;
            case 3: d.push_back(Stack::SpacingDirection::LEFT); break;
            case 4: d.push_back(Stack::SpacingDirection::RIGHT); break;
            default: d.push_back(Stack::SpacingDirection::NONE); break;
        }
    }
    directions = std::move(d);
}

// All four values are checked before the assignment, so a throw leaves the previous order in
// place.
void CardGame::SetCardFamilies(int p1, int p2, int p3, int p4) {
    for (int p : {p1, p2, p3, p4})
        if (p < 1 || p > 4) throw CardGameConfigError("Card families can be between 1 and 4");
    cardDrawablesOrder = {p1, p2, p3, p4};
}

bool CardGame::FoundationStacksContain(int id) const {
    if (!hasFoundationStacks) return false;
    if (lastTableauID == -1) throw CardGameConfigError("No last tableau stack specified");
    // With tableau ids ending at 6 and foundation ids 7 to 10, id 6 is outside and ids 7 to 10 are
    // inside.
    return id > lastTableauID && id <= lastFoundationID;
}

bool CardGame::DiscardStacksContain(int id) const {
    // The range ends just before the first main stack, so SetMainStackIDs must have run too. With
    // discard 11 and main 12, only 11 matches.
    return hasDiscardStacks && id >= firstDiscardStackID && id < firstMainStackID;
}

// There is no upper bound, so the main stacks must have the highest ids.
bool CardGame::MainStacksContain(int id) const { return hasMainStacks && id >= firstMainStackID; }

// ---- queries

Stack* CardGame::GetMainStack() const {
    // An id of -1 counts as not configured, just like an empty list.
    if (mainStackIDs.empty() || mainStackIDs[0] == -1)
        throw CardGameConfigError("No main stack specified");
    return board_.stacks[mainStackIDs[0]];
}

int CardGame::GetLastTableauId() const {
    if (lastTableauID == -1) throw CardGameConfigError("No last tableau stack specified");
    return lastTableauID;
}

Stack* CardGame::GetLastTableauStack() const { return board_.stacks[GetLastTableauId()]; }

Stack* CardGame::GetDiscardStack() const {
    if (firstDiscardStackID == -1) throw CardGameConfigError("No discard stack specified");
    return board_.stacks[firstDiscardStackID];
}

Stack* CardGame::GetDealStack() const { return board_.StackById(dealFromID); }

// ---- layout

void CardGame::SetUpCardWidth(bool isLandscape, int portraitValue, int landscapeValue) {
    const int d = isLandscape ? landscapeValue : portraitValue;
    ApplyCardWidth(layout::CardWidth(board_.GetGameTableWidth(isLandscape), d));
}

// Each value feeds the next: width gives scale, scale gives height. The cards and stacks are then
// resized to match.
void CardGame::ApplyCardWidth(int width) {
    Card::width = width;
    Card::scale = layout::CardScale(Card::width);
    Card::height = layout::CardHeight(Card::scale);
    for (Card* c : board_.cards)
        if (c) c->node()->localScale = {Card::scale, Card::scale};
    for (Stack* s : board_.stacks) {
        if (!s) continue;
        s->SetBgImageScale({Card::scale, Card::scale});
        s->node()->SetSize({static_cast<float>(Card::width), static_cast<float>(Card::height)});
    }
    KXLog::Debug("card width: {},height : {}", Card::width, Card::height);
}

int CardGame::SetUpHorizontalSpacing(bool isLandscape, int numberOfCards, int divider) const {
    const int w = board_.GetGameTableWidth(isLandscape);
    // Integer division of the free width. For a table of 1000 and 7 cards of 100, divider 8 gives
    // 300 / 8 = 37; divider 4 gives 75, which the return below cuts to 50, half a card.
    const int g = divider == 0 ? 0 : (w - numberOfCards * Card::width) / divider;
    KXLog::Debug("spacing: {}", g);
    return std::min(g, Card::width / 2);
}

void CardGame::ApplyDirectionBorders(bool isLandscape) {
    for (Stack* s : board_.stacks)
        if (s) s->SetSpacingMax(isLandscape);
}

// ---- rule services

bool CardGame::CanCardBePlaced(const Stack* stack, const Card* card, PlayMode mode,
                               PlayMode3 direction, bool wrap) const {
    // Any card passes on an empty stack here, so a game that restricts what may open an empty pile
    // must test that itself.
    if (stack->IsEmpty()) return true;
    return rules::CanCardBePlaced(stack->GetTopCard()->Id(), card->Id(), mode, direction, wrap);
}

bool CardGame::TestCardsUpToTop(const Stack* stack, int index, PlayMode mode) const {
    // LiveBoard indexes board_.stacks with this id, so a stack's id must equal its position in
    // that list.
    return ::klondike::TestCardsUpToTop(LiveBoard{board_}, stack->id, index, mode);
}

// Tells whether a move would only trade one parent card for an equal one. A six moved from the
// seven of hearts to the seven of diamonds matches by value and by colour, but not by family. The
// card underneath must be face up to count.
bool CardGame::SameCardOnOtherStack(const Card* card, const Stack* otherStack,
                                    PlayMode2 mode2) const {
    if (!card->stack || otherStack->IsEmpty()) return false;
    const int i = card->GetIndexOnStack();
    const Card* below = card->stack->GetCard(i - 1);
    if (!below || !below->isUp) return false;
    const Card* t = otherStack->GetTopCard();
    switch (mode2) {
        case rules::SAME_VALUE: return below->Rank() == t->Rank();
        case rules::SAME_VALUE_AND_FAMILY:
            return below->Rank() == t->Rank() && below->Color() == t->Color();
        case rules::SAME_VALUE_AND_COLOR:
            return below->Rank() == t->Rank() && cardid::SameColour(below->Color(), t->Color());
        default: return false;
    }
}

std::optional<CardAndStack> CardGame::DoubleTap(Card* card) {
    if (Stack* dest = DoubleTapTest(card)) return CardAndStack(card, dest);
    return std::nullopt;
}

// Tries the face-up cards from the deepest one towards the top and returns the first that fits a
// pile with cards. The first fit on an empty pile is only remembered, and is used when nothing
// better turns up.
std::optional<CardAndStack> CardGame::DoubleTap(Stack* stack) {
    std::optional<CardAndStack> empty;
    const int first = stack->GetFirstUpCardPos();
    if (first < 0) return std::nullopt;
    for (int i = first; i < stack->GetSize(); ++i) {
        Card* card = stack->GetCard(i);
        if (!AddCardToMovementGameTest(card)) continue;
        Stack* dest = DoubleTapTest(card);
        if (!dest) continue;
        if (!dest->IsEmpty()) return CardAndStack(card, dest);
        if (!empty) empty = CardAndStack(card, dest);
    }
    return empty;
}

bool CardGame::TestIfMainStackTouched(float x, float y) const {
    if (!hasMainStacks) return false;
    for (int id : mainStackIDs) {
        const Stack* s = board_.StackById(id);
        if (s && s->node()->WorldRect().Contains({x, y})) return true;
    }
    return false;
}

std::optional<CardAndStack> CardGame::HintTest() {
    // Each call starts with an empty list, so no search is influenced by an earlier one.
    std::vector<CardAndStack> visited;
    visited.reserve(3);
    return HintTest(visited);
}

std::optional<CardAndStack> CardGame::FindBestSequenceToMoveToEmptyStack(PlayMode playMode) {
    Stack* empty = nullptr;
    // There is no early exit, so the last empty stack among ids 0 to 9 becomes the target.
    for (int i = 0; i <= 9 && i < static_cast<int>(board_.stacks.size()); ++i)
        if (board_.stacks[i]->IsEmpty()) empty = board_.stacks[i];
    if (!empty) return std::nullopt;
    Card* best = nullptr;
    int bestLength = 0;
    for (int j = 0; j <= 9 && j < static_cast<int>(board_.stacks.size()); ++j) {
        Stack* s = board_.stacks[j];
        if (s->IsEmpty() || FoundationStacksContain(j)) continue;
        const int first = s->GetFirstUpCardPos();
        if (first < 0) continue;
        int index = first;
        while (index < s->GetSize() && !TestCardsUpToTop(s, index, playMode)) ++index;
        // A run starting at index 0 is the whole pile; moving it would only exchange one empty
        // pile for another.
        if (index >= s->GetSize() || index == 0) continue;
        Card* c = s->GetCard(index);
        if (!CardTest(empty, c)) continue;
        // Counts the cards from the run's start to the top: 8 cards with the run starting at index
        // 5 give 3.
        const int length = s->GetSize() - index;
        // The strict comparison keeps the first pile found when two runs are equally long.
        if (length > bestLength) {
            bestLength = length;
            best = c;
        }
    }
    // Refuses to send the run back to a pile it recently left, which would make hints go round in
    // circles. No shorter run is tried instead.
    if (!best || MovementDoneRecently(best, empty)) return std::nullopt;
    return CardAndStack(best, empty);
}

bool CardGame::MovementDoneRecently(const Card* card, const Stack* destination) const {
    // Without a record list there is no history, and the answer is false.
    return board_.recordList &&
           board_.recordList->MovedRecentlyFrom(card->Id(), destination->id, kRecentMoves);
}

void CardGame::DealNewGame() {
    DealCards();
    Load();
}
