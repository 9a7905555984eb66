/*
 * Runs Klondike on the live table: it creates the stacks and cards, lays them out for the visible
 * room, deals, and works the stock and the waste fan. Questions of legality, hints, points and
 * winning go to the pure rules, which read the board through LiveBoard and hand back stack ids.
 * InitCardAndStack must come first, since layout and deal use the stacks and the table node it
 * sets. Moves made here skip the normal undo record where several belong together, and are then
 * recorded as one.
 */
#include "table/klondike.h"

#include <algorithm>
#include <cmath>

#include "engine/routine.h"
#include "foundation/event_manager.h"
#include "foundation/kx_log.h"
#include "foundation/msg_type.h"
#include "table/card.h"
#include "table/moving_cards.h"

using namespace klondike;

klondike::TestContext Klondike::Context() const {
    // With no group of moving cards the single-group flag is true, so a test made outside a drag
    // treats the card as moving alone.
    return {board_.autoComplete && board_.autoComplete->IsRunning(),
            !board_.movingCards || board_.movingCards->HasSingleCard()};
}

Klondike::Klondike(ShareData& board) : CardGame(board) {
    SetNumberOfDecks(cardid::kDeckSize);
    SetNumberOfStacks(kStackCount);
    SetTableauStackIDs({0, 1, 2, 3, 4, 5, 6});
    SetFoundationStackIDs({7, 8, 9, 10});
    SetDiscardStackIDs({kWaste1, kWaste2, kWaste3});
    SetMainStackIDs({kStock});
    SetMixingCardsPlayMode(rules::ALTERNATING_COLOR);
}

bool Klondike::IsDrawThree() const { return board_.GetGameDifficulty() == ShareData::DIFFICULTY_3; }

void Klondike::InitCardAndStack(engine::Node* parent) {
    tableNode_ = parent;
    for (int i = 0; i < kStackCount; ++i) {
        Stack* s = Stack::Create(board_, parent);
        s->SetId(i);
        // The id doubles as the index, which S() and the ids returned by the rules depend on.
        board_.stacks[i] = s;
    }
    for (int i = 0; i < cardid::kDeckSize; ++i) {
        Card* c = Card::Create(board_, parent);
        c->node()->SetActive(false);
        // Ids run suit by suit: card 27 gets rank 27 % 13 + 1 = 2 and the suit entry 27 / 13 = 2.
        c->Set(i, i % 13 + 1, cardDrawablesOrder[(i % 52) / 13], 0);
        board_.cards[i] = c;
    }
}

void Klondike::SetStacks(bool isLandscape) {
    // The largest cards that fit the part of the table the window shows, clear of the
    // interface over it (a window resized after the start shows more or less than the table).
    const layout::TableRoom room = Room(isLandscape);
    // Kept for WindowChangedSinceLayout, which compares sizes only; the covering areas are not
    // part of it.
    laidOutRoom_ = {room.width, room.height};
    layout_ = layout::FitTable(room, isLandscape, board_.IsLeftHand());
    ApplyCardWidth(layout_.cardWidth);
    KXLog::Debug("spacing: {}", layout_.gap);
    for (int i = 0; i < kStackCount; ++i) {
        const StackPlacement& p = layout_.stacks[i];
        S(i)->node()->SetLocalPosition({static_cast<float>(p.x), static_cast<float>(p.y), 1});
        S(i)->SetStyle(p.type);
    }
    // Both branches leave slot 1 in front of slot 2 and slot 2 in front of slot 3, because the
    // last node moved wins its end of the order. They differ in whether the fan goes behind the
    // other nodes or in front of them.
    if (layout_.wasteOrdering == WasteOrdering::SendToBack11_12_13) {
        for (int s : {kWaste1, kWaste2, kWaste3}) S(s)->node()->SetAsFirstSibling();
    } else {
        for (int s : {kWaste3, kWaste2, kWaste1}) S(s)->node()->SetAsLastSibling();
    }
}

bool Klondike::WindowChangedSinceLayout(bool isLandscape) const {
    const layout::TableRoom room = Room(isLandscape);
    // Before the first SetStacks the stored size is 0 by 0, so any real room counts as changed.
    return std::pair{room.width, room.height} != laidOutRoom_;
}

layout::TableRoom Klondike::Room(bool isLandscape) const {
    layout::TableRoom room;
    room.width = board_.GetGameTableWidth(isLandscape);
    room.height = board_.GetGameTableHeight(isLandscape);
    // A column squeezed as far as it goes: six face-down cards and twelve face-up ones on them.
    room.columnRoom =
        static_cast<int>(std::ceil(12 * Stack::kMinCoveredSpacing +
                                   6 * Stack::kMinCoveredFaceDownSpacing + Stack::kCoverMargin));
    const engine::Node* scene = tableNode_ ? tableNode_->parent() : nullptr;
    if (!scene) return room;
    // World rectangles in the table's coordinates, rounded outwards.
    auto local = [this](const engine::Rect& r) -> std::optional<layout::TableBox> {
        // Both corners are converted and then sorted with min and max, so the box stays valid even
        // if an axis is flipped. A failed conversion gives no box, and the caller ignores that
        // rectangle.
        engine::Vec2 a, b;
        if (!tableNode_->WorldToLocal({r.xMin(), r.yMin()}, &a) ||
            !tableNode_->WorldToLocal({r.xMax(), r.yMax()}, &b))
            return std::nullopt;
        return layout::TableBox{static_cast<int>(std::floor(std::min(a.x, b.x))),
                                static_cast<int>(std::floor(std::min(a.y, b.y))),
                                static_cast<int>(std::ceil(std::max(a.x, b.x))),
                                static_cast<int>(std::ceil(std::max(a.y, b.y)))};
    };
    // Without a usable window rectangle the board's own table size stands and the covers are not
    // asked for.
    const engine::Rect shown = scene->WorldRect();
    if (shown.w <= 0 || shown.h <= 0) return room;
    if (const auto box = local(shown)) {
        // The room is centred on the table's origin: its smaller half on each axis.
        room.width = 2 * std::min(-box->xMin, box->xMax);
        // A window reaching from -300 to 340 gives 600, not 640, as a centred layout can use only
        // the shorter side twice.
        room.height = 2 * std::min(-box->yMin, box->yMax);
    }
    if (board_.coveringAreas)
        for (const engine::Rect& r : board_.coveringAreas())
            if (r.w > 0 && r.h > 0)
                if (const auto box = local(r)) room.covers.push_back(*box);
    return room;
}

void Klondike::DealCards() {
    // Held until the end of DealCardsAction, which releases it.
    SetAutoPlay(true);
    engine::StartRoutine(DealCardsAction(), tableNode_);
}

engine::Routine Klondike::DealCardsAction() {
    // The column farthest from the stock ends up last among the siblings, and so in front: column
    // 6 for the left hand, column 0 for the right.
    if (board_.IsLeftHand()) {
        for (int c = 0; c <= kLastTableau; ++c) S(c)->node()->SetAsLastSibling();
    } else {
        for (int c = kLastTableau; c >= 0; --c) S(c)->node()->SetAsLastSibling();
    }
    Stack* stock = S(kStock);
    for (int r = 0; r <= kLastTableau; ++r) {
        // Pass r starts at column r, so column c gets c + 1 cards: 7 + 6 + ... + 1 = 28 dealt, and
        // 24 of the 52 stay in the stock.
        for (int c = r; c <= kLastTableau; ++c) {
            Card* card = stock->GetTopCard();
            if (!card) break;
            card->RemoveFromCurrentStack();
            S(c)->AddCardWithAnim(card, nullptr, kDealMoveSeconds);
            // Much shorter than the 0.2 second flight, so many cards are in the air at once.
            co_await engine::Wait(kDealInterval);
        }
    }
    co_await engine::Wait(kDealFlipDelay);
    for (int c = 0; c <= kLastTableau; ++c)
        if (Card* top = S(c)->GetTopCard()) top->FlipUp(true);
    co_await engine::Wait(kDealFlipSeconds);
    board_.UpdateStackSpacing();
    // Auto play is released and the state set before the message goes out, so its listeners find a
    // table ready for play.
    SetAutoPlay(false);
    if (board_.gameLogic) board_.gameLogic->SetGameState(GameState::Playing);
    if (EventManager* bus = EventManager::Instance()) bus->PostMessage(MsgType::Game_Deal_Complete);
}

Stack* Klondike::DoubleTapTest(Card* card) {
    if (!card->stack) return nullptr;
    // The leading :: reaches the pure rule instead of this method. The answer is an optional id
    // because 0 is a real stack, the first column.
    const auto dest = ::klondike::DoubleTapTest(LiveBoard{board_}, card->stack->id,
                                                card->GetIndexOnStack(), Context());
    return dest ? S(*dest) : nullptr;
}

bool Klondike::CardTest(const Stack* stack, const Card* card) {
    return ::klondike::CardTest(LiveBoard{board_}, stack->id, card->Id(), Context().singleGroup);
}

bool Klondike::AddCardToMovementGameTest(Card* card) {
    return !card->stack ||
           ::klondike::AddCardToMovementGameTest(LiveBoard{board_}, card->stack->id);
}

int Klondike::OnMainStackTouch() {
    Stack* stock = S(kStock);
    Stack* w1 = S(kWaste1);
    Stack* w2 = S(kWaste2);
    Stack* w3 = S(kWaste3);
    if (stock->IsEmpty()) {
        if (w1->IsEmpty() && w2->IsEmpty() && w3->IsEmpty()) return kNothing;
        std::vector<Card*> list;
        // Slot 1 holds the latest card and slot 3 the oldest, so going through them top down lists
        // the waste from newest to oldest.
        for (Stack* w : {w1, w2, w3})
            for (int i = w->GetSize() - 1; i >= 0; --i) {
                Card* c = w->GetCard(i);
                c->Flip(false, false);
                list.push_back(c);
            }
        board_.MoveToStack(list, stock, ShareData::OPTION_REVERSED_RECORD, true,
                           ShareData::kMoveSeconds);
        if (board_.gameScore) board_.gameScore->ReduceScore(0);
        return kRecycled;
    }

    std::vector<Card*> cards;
    std::vector<Stack*> origins;
    auto shift = [&](Stack* from, Stack* to) {
        // The loop relies on MoveToStack taking the card off `from` at once. Nothing is recorded
        // here, since the whole draw becomes one entry at the end.
        while (!from->IsEmpty()) {
            Card* c = from->GetTopCard();
            cards.push_back(c);
            origins.push_back(from);
            board_.MoveToStack(c, to, ShareData::OPTION_NO_RECORD, true, ShareData::kDrawSeconds);
        }
    };
    if (IsDrawThree()) {
        const int n = std::min(3, stock->GetSize());
        // Slot 2 is emptied before slot 1, which keeps the older card lower in slot 3. When just
        // one card is left to draw, slot 1 moves to slot 2 instead, so the fan still shows three.
        shift(w2, w3);
        shift(w1, n == 1 ? w2 : w3);
        std::reverse(cards.begin(), cards.end());
        std::reverse(origins.begin(), origins.end());
        for (int k = n; k >= 1; --k) {
            Card* c = stock->GetTopCard();
            // The last card drawn lands in slot 1, the top of the fan. With two left, they go to
            // slots 2 and 1.
            Stack* to = k == 3 ? w3 : (k == 2 ? w2 : w1);
            board_.MoveToStack(c, to, ShareData::OPTION_NO_RECORD, true, ShareData::kDrawSeconds);
            cards.push_back(c);
            origins.push_back(stock);
        }
    } else {
        shift(w2, w3);
        shift(w1, w2);
        std::reverse(cards.begin(), cards.end());
        std::reverse(origins.begin(), origins.end());
        Card* c = stock->GetTopCard();
        cards.push_back(c);
        origins.push_back(stock);
        board_.MoveToStack(c, w1, ShareData::OPTION_NO_RECORD, true, ShareData::kDrawSeconds);
        if (!c->isUp) c->Flip(true, false);
    }
    for (Stack* w : {w3, w2, w1}) w->node()->SetAsLastSibling();
    // The shifted cards are reversed twice and keep their order, the drawn ones once. Shifts a, b
    // and draws c1, c2, c3 are recorded as c3, c2, c1, a, b. The origins get the same treatment,
    // so each index still pairs a card with where it came from.
    std::reverse(cards.begin(), cards.end());
    std::reverse(origins.begin(), origins.end());
    if (board_.recordList) board_.recordList->Add(cards, origins);
    return kDrawn;
}

bool Klondike::WinTest() { return ::klondike::WinTest(LiveBoard{board_}); }

// The visited list is ignored, so an unchanged table gives the same hint again.
std::optional<CardAndStack> Klondike::HintTest(std::vector<CardAndStack>&) {
    return ::klondike::HintTest(LiveBoard{board_}, Context());
}

int Klondike::AddPointsToScore(const std::vector<Card*>& cards, const std::vector<int>& originIDs,
                               const std::vector<int>& destinationIDs, bool) {
    if (cards.empty() || originIDs.empty() || destinationIDs.empty()) return 0;
    // A run is scored once, by the first origin and destination, however many cards it holds.
    return ::klondike::AddPointsToScore(originIDs[0], destinationIDs[0]);
}

void Klondike::TestAfterMove() {
    if (board_.gameLogic && board_.gameLogic->IsWin()) return;
    CheckEmptyDiscardStack();
}

void Klondike::CheckEmptyDiscardStack() {
    DoCheckEmptyDiscardStack(S(kWaste1), S(kWaste2), S(kWaste3));
}

void Klondike::DoCheckEmptyDiscardStack(Stack* d1, Stack* d2, Stack* d3) {
    // Nothing to close up while slots 1 and 2 are both filled; slot 3 is the pile behind them.
    if (!d2->IsEmpty() && !d1->IsEmpty()) return;
    std::vector<Card*> cards;
    std::vector<Stack*> origins;
    auto move = [&](Stack* from, Stack* to) {
        Card* c = from->GetTopCard();
        cards.push_back(c);
        origins.push_back(from);
        board_.MoveToStack(c, to, ShareData::OPTION_NO_RECORD, true, ShareData::kMoveSeconds);
    };
    // Slot 2 has to move first to make room for the top card of slot 3. After slot 1 is played
    // from 1, 1 and 5 cards, the slots hold 1, 1 and 4.
    if (!d2->IsEmpty()) move(d2, d1);
    if (!d3->IsEmpty()) move(d3, d2);
    // Nothing shifted: no layer, so an undo never meets an empty record.
    if (cards.empty()) return;
    std::reverse(cards.begin(), cards.end());
    std::reverse(origins.begin(), origins.end());
    // Joined to the entry of the move that opened the gap, so both are undone together.
    if (board_.recordList) board_.recordList->AddToLastEntry(cards, origins);
}

bool Klondike::AutoCompleteStartTest() {
    return ::klondike::AutoCompleteStartTest(LiveBoard{board_}, IsDrawThree());
}

std::optional<CardAndStack> Klondike::AutoCompletePhaseTwo() {
    return ::klondike::AutoCompletePhaseTwo(LiveBoard{board_});
}
