/*
 * Builds the outline of one hint, places it over a run of cards or a stack, and plays it out on a
 * timed routine. Create makes the nodes, then one of the Show methods sizes the frame and starts a
 * routine on the object's own node. Both routines end in Finish, which destroys that node, so an
 * object serves a single hint and must not be used after its callback has run.
 */
#include "table/hint_cards.h"

#include "engine/tween.h"
#include "table/card.h"
#include "table/stack.h"

HintCards* HintCards::Create(ShareData& board, engine::Node* parent, engine::Vec3 position) {
    engine::Node* n = parent->AddChild("HintCards");
    n->SetLocalPosition(position);
    n->localScale = {1, 1};
    HintCards* h = n->AddComponent<HintCards>(board);
    h->cardsTrans = n->AddChild("Cards");
    h->hintTrans = n->AddChild("Frame");
    h->hintTrans->SetSize(kFrameSize);
    // Bottom, top, left, right: each edge stretched along one side of the frame.
    const engine::Vec2 mins[4] = {{0, 0}, {0, 1}, {0, 0}, {1, 0}};
    const engine::Vec2 maxs[4] = {{1, 0}, {1, 1}, {0, 1}, {1, 1}};
    // A zero size leaves that axis to the anchors, so the bottom edge spans the frame's width and
    // is 6 high. Each pivot sits on the edge's own side, which makes the 6 units grow inwards.
    const engine::Vec2 sizes[4] = {{0, kEdge}, {0, kEdge}, {kEdge, 0}, {kEdge, 0}};
    for (int i = 0; i < 4; ++i) {
        engine::Node* e = h->hintTrans->AddChild("Edge");
        e->anchorMin = mins[i];
        e->anchorMax = maxs[i];
        e->pivot = mins[i];
        e->sizeDelta = sizes[i];
        e->anchoredPosition = {0, 0};
        auto* img = e->AddComponent<engine::Image>();
        img->raycastTarget = false;
        img->color = kFrameColor;
        h->edges.push_back(img);
    }
    h->hintImage = h->edges.front();
    // The frame is drawn behind the card copies.
    h->hintTrans->SetAsFirstSibling();
    return h;
}

void HintCards::Hide() {
    shown_ = false;
    cardsTrans->SetActive(false);
    hintTrans->SetActive(false);
}

float HintCards::SpacingOf(const Card* card) {
    const Stack* s = card->stack;
    // The whole node is scaled by Card::scale, so table distances are divided by it first. A scale
    // not yet set counts as 1 to avoid dividing by zero.
    const float scale = Card::scale > 0 ? Card::scale : 1.0f;
    return s ? s->GetSpacing() / scale : 0.0f;
}

void HintCards::FrameRun(const std::vector<Card*>& cards) {
    const float spacing = cards.empty() ? 0.0f : SpacingOf(cards.front());
    // The run is longer than one card by a spacing for each further card. Three cards 30 apart
    // give b = 60, a frame 138 + 60 + 20 = 218 high, and a centre at (2 - 60) / 2 = -29, since the
    // run hangs down from its first card.
    const float b = spacing * static_cast<float>(cards.size() > 0 ? cards.size() - 1 : 0);
    hintTrans->SetSize({kFrameSize.x, kFrameSize.y + b + kFrameMargin});
    hintTrans->SetLocalPosition({0, (2 - b) * 0.5f, 1});
    node()->localScale = {Card::scale, Card::scale};
    if (!cards.empty()) node()->SetLocalPosition(cards.front()->GetHintPosition());
}

void HintCards::FrameStack(Stack* stack) {
    hintTrans->SetSize({kFrameSize.x, kFrameSize.y + kFrameMargin});
    node()->localScale = {Card::scale, Card::scale};
    node()->SetLocalPosition(stack->GetHintCardPosition());
}

void HintCards::StartFade() {
    // The loop has no end of its own. A pass lasts 1.5 seconds, so the 3 second hold shows two.
    for (engine::Image* img : edges)
        engine::ColorTo(img, engine::Color{1, 1, 1, 0}, kAutoFadeSeconds)
            ->SetLoops(-1, engine::LoopType::Restart)
            ->SetTarget(hintTrans);
}

void HintCards::Finish(Callback& callback) {
    Hide();
    // The callback runs while the node still exists; destroying it has to come last.
    if (callback) callback();
    engine::Destroy(node());
}

void HintCards::ShowMoveCards(const std::vector<Card*>& cards, Stack* destination,
                              Callback callback) {
    const float spacing = cards.empty() ? 0.0f : SpacingOf(cards.front());
    for (size_t i = 0; i < cards.size(); ++i) {
        Card* copy = Card::Create(board_, cardsTrans);
        copy->Set(cards[i]->Id(), cards[i]->Rank(), cards[i]->Color(), cards[i]->Style());
        copy->Flip(true, false);
        // Same spacing as FrameRun uses, so copies and outline match: at 30 apart they sit at 0,
        // -30 and -60.
        copy->SetPosition({0, -spacing * static_cast<float>(i), 0});
        copy->SetShadowActive(false);
        // Copies are for looking at only; presses go to the real cards.
        for (engine::Image* img : copy->node()->GetComponentsInChildren<engine::Image>(true))
            img->raycastTarget = false;
        copies.push_back(copy);
    }
    FrameRun(cards);
    engine::StartRoutine(MoveCardsRoutine(destination, std::move(callback)), node());
}

engine::Routine HintCards::MoveCardsRoutine(Stack* destination, Callback callback) {
    co_await engine::Wait(kCardHintDelay);
    // Moving the parent node carries the copies and the frame together. With no destination they
    // stay put, but the waits and the callback still happen after 0.2 + 1.0 + 0.5 = 1.7 seconds.
    if (destination) engine::MoveLocal(node(), destination->GetHintCardPosition(), kCardHintSlide);
    co_await engine::Wait(kCardHintSlide + kCardHintHold);
    Finish(callback);
}

// The callback is taken by value because the routine outlives the Show call that started it.
engine::Routine HintCards::HoldRoutine(float seconds, Callback callback) {
    co_await engine::Wait(seconds);
    Finish(callback);
}

void HintCards::ShowMainStack(Stack* stack, Callback callback) {
    FrameStack(stack);
    engine::StartRoutine(HoldRoutine(kStockHintSeconds, std::move(callback)), node());
}

void HintCards::ShowAutoCards(const std::vector<Card*>& cards, Callback callback) {
    // These are the real cards on the table, as no copies are made for an automatic hint.
    for (Card* c : cards) c->SetShadowActive(false);
    FrameRun(cards);
    StartFade();
    engine::StartRoutine(HoldRoutine(kAutoHintSeconds, std::move(callback)), node());
}

void HintCards::ShowAutoMainStack(Stack* stack, Callback callback) {
    FrameStack(stack);
    StartFade();
    engine::StartRoutine(HoldRoutine(kAutoHintSeconds, std::move(callback)), node());
}
