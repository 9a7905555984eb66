/*
 * Carries out solver moves by queuing pointer input, one step a frame, and then waiting for the
 * table to rest. Play resolves the move text to cards and stacks, aims, runs Tap or Drag and then
 * Settle, and judges a drag by where the card lies afterwards. The routines run over many frames,
 * so the board and the ok pointer must outlive them.
 */
#include "play/pointer_moves.h"

#include <optional>

#include "engine/engine.h"
#include "play/solver_bridge.h"
#include "table/card.h"
#include "table/card_game.h"
#include "table/share_data.h"
#include "table/stack.h"

namespace {

engine::Input& In() { return engine::Current().GetInput(); }
// Unscaled, so a slowed or paused game does not stretch the limit in Settle.
double Now() { return engine::Current().GetTime().unscaledTime; }

}  // namespace

bool PointerMoves::Busy() const {
    bool busy = !board_.currentGame || board_.currentGame->IsAutoPlay() ||
                board_.currentGame->IsMovingCard();
    for (const Card* c : board_.cards) busy = busy || (c && !c->IsIdel());
    return busy;
}

engine::Routine PointerMoves::Settle() const {
    const double end = Now() + kSettleSeconds;
    // Queued input needs a frame to act; asking Busy at once could find the table still at rest
    // and end the wait early.
    co_await engine::NextFrame();
    while (Busy() && Now() < end) co_await engine::NextFrame();
    co_await engine::NextFrame();
}

engine::Vec2 PointerMoves::CardPoint(const Card* card) {
    const engine::Rect r = card->node()->WorldRect();
    if (card->IsTopCard()) return r.center();
    // A covered card is pressed 4 units inside its yMax edge, because its middle may lie under
    // other cards.
    return {r.center().x, r.yMax() - 4.0f};
}

engine::Routine PointerMoves::Tap(engine::Vec2 point) {
    pressing_ = true;
    In().QueuePointerDown(point);
    co_await engine::NextFrame();
    In().QueuePointerUp(point);
    co_await engine::NextFrame();
    pressing_ = false;
}

engine::Routine PointerMoves::Drag(engine::Vec2 from, engine::Vec2 to) {
    pressing_ = true;
    In().QueuePointerDown(from);
    co_await engine::NextFrame();
    for (int i = 1; i <= kDragSteps; ++i) {
        // Step 3 of 6 is halfway, and step 6 gives t = 1, so the pointer is already at the goal
        // when it is released.
        const float t = static_cast<float>(i) / kDragSteps;
        In().QueuePointerMove({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
        co_await engine::NextFrame();
    }
    In().QueuePointerUp(to);
    co_await engine::NextFrame();
    pressing_ = false;
}

engine::Routine PointerMoves::Play(std::string move, bool* ok) {
    *ok = false;
    const std::optional<solverbridge::TableMove> m = solverbridge::ToTableMove(board_, move);
    if (!m) co_return;
    if (m->stockTap) {
        // An empty stock has no card to aim at, so the stack itself is tapped.
        engine::Vec2 point = m->source->node()->WorldRect().center();
        if (m->card) point = m->card->node()->WorldRect().center();
        co_await Tap(point);
        co_await Settle();
        *ok = true;
        co_return;
    }
    const Card* card = m->card;
    const Stack* target = m->destination;
    // Noted before the drag, since landing is judged by the pile having grown as well as by the
    // card's stack.
    const size_t before = target->cardList.size();
    const engine::Vec2 press = CardPoint(card);
    const engine::Vec2 centre = card->node()->WorldRect().center();
    engine::Vec2 goal = target->node()->WorldRect().center();
    if (const Card* top = target->GetTopCard()) goal = top->node()->WorldRect().center();
    // Keeps the grip's offset from the card's centre. Pressed at y 146 with its centre at 100, a
    // card bound for 200 is released at 246, so its centre meets the goal.
    const engine::Vec2 release{press.x + goal.x - centre.x, press.y + goal.y - centre.y};
    co_await Drag(press, release);
    co_await Settle();
    *ok = card->stack == target && target->cardList.size() > before;
}
