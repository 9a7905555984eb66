/*
 * Gathers the given cards in the centre, trades some of them between stacks, and flies them back.
 * The trade changes the stack lists at once, while the cards are still on their way to the centre,
 * so the return flight simply sends each card to where its stack now lists it. Sequences and the
 * optional wiggle callback link the steps in time.
 */
#include "table/shuffle_cards.h"

#include <algorithm>

#include "engine/routine.h"
#include "engine/tween.h"
#include "foundation/kx_log.h"
#include "foundation/kx_utils.h"
#include "table/card.h"
#include "table/share_data.h"
#include "table/stack.h"

namespace {

void Gather(Card* c, engine::Node* container, float duration) {
    c->SetShadowActive(false);
    c->SaveOldPosition();
    c->node()->SetParent(container, true);
    // Shows the back during the gathering; MoveBackWithAnim later restores the picture from isUp.
    c->ShowCardBack(true);
    c->MoveToPosition({0, 0, 0}, nullptr, duration);
}

std::string Describe(const Card* c) {
    return c->ToString() + " stack " + std::to_string(c->GetStackId()) + " index " +
           std::to_string(c->GetIndexOnStack());
}

}  // namespace

int ShuffleCards::Exchange(std::vector<Card*>& hidden, const std::vector<Card*>& main) {
    // The shortest limit wins: 7 hidden and 3 main cards give 3 exchanges.
    const int n =
        std::min({static_cast<int>(hidden.size()), static_cast<int>(main.size()), kMaxExchange});
    KXLog::Info("exchangedCount:{}", n);
    // Just the hidden side is random; the main cards are taken from the front of their list.
    KX::Utils::Shuffle(&hidden);
    for (int i = 0; i < n; ++i) {
        Card* a = hidden[i];
        Card* b = main[i];
        KXLog::Debug("-- {} <-> {}", Describe(a), Describe(b));
        // Stack, index and face of both cards are read first because ReplaceCard overwrites them.
        // If a is face down at index 1 of column 4 and b face up at index 0 of slot 11, a ends
        // face up in slot 11 and b face down in column 4.
        Stack* sa = a->stack;
        Stack* sb = b->stack;
        const int ia = sa->GetIndexOfCard(a);
        const int ib = sb->GetIndexOfCard(b);
        const bool upA = a->isUp;
        const bool upB = b->isUp;
        sb->ReplaceCard(ib, a, upB);
        sa->ReplaceCard(ia, b, upA);
        KXLog::Debug("== {} <-> {}", Describe(a), Describe(b));
    }
    return n;
}

void ShuffleCards::Shuffle(std::vector<Card*> up, std::vector<Card*> hidden,
                           std::vector<Card*> main, Callback callback) {
    KXLog::Info("Shuffle-->");
    completeCallback = std::move(callback);
    for (Card* c : main) Gather(c, cardsGo, durMoveToCenter);
    for (Card* c : up) Gather(c, cardsGo, durMoveToCenter);
    for (Card* c : hidden) Gather(c, cardsGo, durMoveToCenter);

    // Copied before Exchange reorders hidden, so the wiggle gets the cards in their incoming
    // order.
    std::vector<Card*> all = up;
    all.insert(all.end(), main.begin(), main.end());
    all.insert(all.end(), hidden.begin(), hidden.end());
    Exchange(hidden, main);

    auto seq = engine::NewSequence();
    // 0.3 s of gathering plus 0.5 s of rest: the next step starts after 0.8 s.
    seq->AppendInterval(durMoveToCenter + kWaitBeforeAnim);
    seq->AppendCallback([this, all] {
        // Gather switched the shadows off, so each stack sets them again once the return has
        // started.
        auto after = [this] {
            ReturnCards();
            for (Stack* s : board_.stacks)
                if (s) s->UpdateShadows();
        };
        if (playShuffleAnim) playShuffleAnim(all, after);
        else after();
    });
    seq->SetTarget(cardsGo);
}

void ShuffleCards::ReturnCards() {
    // The foundations are left out, and a stack must exist at each index visited here.
    for (int s = 0; s <= klondike::kLastTableau; ++s)
        board_.stacks[s]->MoveBackWithAnim(nullptr, durMoveToStack);
    for (int s = klondike::kWaste1; s <= klondike::kStock; ++s)
        board_.stacks[s]->MoveBackWithAnim(nullptr, durMoveToStack);
    auto seq = engine::NewSequence();
    // This waits 0.2 s while the flight back takes 0.5 s, so the callback comes before the cards
    // land.
    seq->AppendInterval(kWaitBeforeCallback);
    seq->AppendCallback([this] {
        // Calling a copy lets the callback start another shuffle, which replaces completeCallback,
        // without destroying the function being run.
        Callback cb = completeCallback;
        if (cb) cb();
    });
    seq->SetTarget(cardsGo);
}
