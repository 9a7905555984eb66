/*
 * Turns key presses into moves on the card table and draws two frames that show the focus and the
 * held run. The state is a place, an index within a column and an optional hold; cards stay where
 * they lie until the controller accepts a drop. Each update first lets the pointer hide the frame,
 * then drops a hold that no longer matches the table, then handles the keys, and finally places
 * both frames again. Lookups by place index the stacks directly, so the actions check for a game
 * first.
 */
#include "play/keyboard_play.h"

#include <SDL_keycode.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/components.h"
#include "engine/engine.h"
#include "table/card.h"
#include "table/card_game.h"
#include "table/game_controller.h"
#include "table/klondike_rules.h"
#include "table/share_data.h"
#include "table/stack.h"
#include "ui/ui_focus.h"

namespace {

// The focus in the yellow of the interface's ring; a held run in a light blue, so the two
// frames tell apart when they meet.
constexpr engine::Color kFocusColor = engine::Color::FromRGBA8(255, 204, 0);
constexpr engine::Color kHeldColor = engine::Color::FromRGBA8(80, 200, 255);

// The places the focus visits, in no particular order: where they sit decides the way.
constexpr int kPlaces[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, klondike::kWaste1, klondike::kStock};

bool IsArrow(SDL_Keycode key) {
    return key == SDLK_LEFT || key == SDLK_RIGHT || key == SDLK_UP || key == SDLK_DOWN;
}

bool IsPress(SDL_Keycode key) {
    return key == SDLK_SPACE || key == SDLK_RETURN || key == SDLK_KP_ENTER;
}

bool IsTableau(int place) { return place >= 0 && place <= klondike::kLastTableau; }

engine::Rect Union(engine::Rect a, engine::Rect b) {
    const engine::Vec2 lo{std::min(a.xMin(), b.xMin()), std::min(a.yMin(), b.yMin())};
    const engine::Vec2 hi{std::max(a.xMax(), b.xMax()), std::max(a.yMax(), b.yMax())};
    return engine::Rect::FromMinMax(lo, hi);
}

// Cards in a column overlap, so the run's outline is the union of its card rectangles. `from` must
// be a valid index in the stack.
engine::Rect RunRect(const Stack* stack, int from) {
    engine::Rect r = stack->GetCard(from)->node()->WorldRect();
    for (int i = from + 1; i < stack->GetSize(); ++i)
        r = Union(r, stack->GetCard(i)->node()->WorldRect());
    return r;
}

}  // namespace

void KeyboardPlay::Start() {
    focusFrame_ = MakeFrame("KeyboardFocusFrame", kFocusColor);
    heldFrame_ = MakeFrame("KeyboardHeldFrame", kHeldColor);
}

void KeyboardPlay::OnDestroy() {
    // Leaves the ring no callback that could outlive this component.
    if (focus) focus->keyTakenElsewhere = nullptr;
}

// Builds a frame from four bars anchored to its edges, so resizing the frame node alone stretches
// them. The top bar, for example, spans the full width with no extra size and is 5 thick; its
// pivot on the edge makes it grow inward.
engine::Node* KeyboardPlay::MakeFrame(const char* name, engine::Color color) {
    engine::Node* frame = node()->AddChild(name);
    const float t = kFrameThickness;
    struct Side {
        const char* name;
        engine::Vec2 anchorMin, anchorMax, pivot, size;
    };
    const Side sides[] = {{"Top", {0, 1}, {1, 1}, {0.5f, 1}, {0, t}},
                          {"Bottom", {0, 0}, {1, 0}, {0.5f, 0}, {0, t}},
                          {"Left", {0, 0}, {0, 1}, {0, 0.5f}, {t, 0}},
                          {"Right", {1, 0}, {1, 1}, {1, 0.5f}, {t, 0}}};
    for (const Side& s : sides) {
        engine::Node* bar = frame->AddChild(s.name);
        bar->anchorMin = s.anchorMin;
        bar->anchorMax = s.anchorMax;
        bar->pivot = s.pivot;
        bar->sizeDelta = s.size;
        bar->anchoredPosition = {0, 0};
        auto* image = bar->AddComponent<engine::Image>();
        image->color = color;
        // The bars lie over the cards and must not catch the pointer meant for them.
        image->raycastTarget = false;
    }
    frame->SetActive(false);
    return frame;
}

bool KeyboardPlay::OnTable() const { return !focus || !focus->ScreenOpen(); }

bool KeyboardPlay::HasGame() const {
    if (takesInput && !takesInput()) return false;
    // The size check covers the direct indexing by place up to the stock.
    return controller && controller->currentGame &&
           static_cast<int>(controller->Board().stacks.size()) > klondike::kStock;
}

bool KeyboardPlay::FrameShown() const { return focusFrame_ && focusFrame_->activeSelf(); }

// F6 is not among these keys; Update handles it before asking here.
bool KeyboardPlay::TakesKey(const engine::KeyEvent& key) const {
    if (!OnTable() || !HasGame()) return false;
    if (shown_) return IsArrow(key.key) || IsPress(key.key) || key.key == SDLK_TAB;
    // The first arrow shows the frame, unless the ring is already walking the bars.
    return IsArrow(key.key) && !(focus && focus->RingShown());
}

Stack* KeyboardPlay::PlaceStack(int place) const {
    const std::vector<Stack*>& stacks = controller->Board().stacks;
    if (place != klondike::kWaste1) return stacks[place];
    // The lowest waste slot that holds a card stands for the whole waste; with all three empty it
    // is the first slot.
    for (int w = klondike::kWaste1; w <= klondike::kWaste3; ++w)
        if (!stacks[w]->IsEmpty()) return stacks[w];
    return stacks[klondike::kWaste1];
}

engine::Rect KeyboardPlay::PlaceRect(int place) const {
    // A column answers with its own node rather than its top card, so the centre used to pick a
    // direction doesn't shift as the column grows.
    const Stack* stack = PlaceStack(place);
    if (const Card* top = stack->GetTopCard(); top && !IsTableau(place))
        return top->node()->WorldRect();
    return stack->node()->WorldRect();
}

Stack* KeyboardPlay::FocusedStack() const { return HasGame() ? PlaceStack(place_) : nullptr; }

Card* KeyboardPlay::FocusedCard() const {
    const Stack* stack = FocusedStack();
    if (!stack || stack->IsEmpty()) return nullptr;
    // While a run is held a column is only a place to drop on, so its top card is the focus and
    // index_ is ignored.
    if (!IsTableau(place_) || held_) return stack->GetTopCard();
    const int first = stack->GetFirstUpCardPos();
    if (first < 0) return stack->GetTopCard();
    // index_ may be stale or the maximum int. With six cards face up from index 3, the maximum
    // gives 5 and a leftover 1 gives 3.
    return stack->GetCard(std::clamp(index_, first, stack->GetSize() - 1));
}

engine::Rect KeyboardPlay::FocusRect() const {
    const Stack* stack = FocusedStack();
    const Card* card = FocusedCard();
    // Reads the stack unchecked, so call this only while HasGame is true.
    if (!card) return stack->node()->WorldRect();
    return RunRect(stack, stack->GetIndexOfCard(card));
}

void KeyboardPlay::ShowFrame() {
    if (!HasGame()) return;
    shown_ = true;
    if (focus) focus->HideRing();
    PlaceFrames();
}

void KeyboardPlay::HideFrame() {
    shown_ = false;
    // Hiding also gives up the hold; the cards never moved, so nothing has to be put back on the
    // table.
    held_.reset();
    PlaceFrames();
}

void KeyboardPlay::Move(Direction direction) {
    if (!HasGame()) return;
    if (!shown_) {
        ShowFrame();
        return;
    }
    // Along a column's face-up run first.
    if (IsTableau(place_) && !held_ &&
        (direction == Direction::Up || direction == Direction::Down)) {
        const Stack* stack = FocusedStack();
        const Card* card = FocusedCard();
        const int at = card ? stack->GetIndexOfCard(card) : -1;
        const int first = stack->GetFirstUpCardPos();
        // Up goes to a lower index, deeper in the stack. With face-up cards at 3 to 5, Up visits
        // 5, 4 and 3; the next Up fails this test and falls through to the search for another
        // place.
        if (direction == Direction::Up && at > first && first >= 0) {
            index_ = at - 1;
            PlaceFrames();
            return;
        }
        if (direction == Direction::Down && at >= 0 && at < stack->GetSize() - 1) {
            index_ = at + 1;
            PlaceFrames();
            return;
        }
    }
    // Then to the nearest place that way.
    const engine::Vec2 from = PlaceRect(place_).center();
    int best = -1;
    float bestScore = std::numeric_limits<float>::max();
    for (int place : kPlaces) {
        if (place == place_) continue;
        const float score = DirectionScore(from, PlaceRect(place).center(), direction);
        // The strict comparison keeps the earlier entry of kPlaces on a tie. If no place scores
        // below the maximum, best stays -1 and the focus doesn't move.
        if (score < bestScore) {
            bestScore = score;
            best = place;
        }
    }
    if (best >= 0) {
        place_ = best;
        index_ = std::numeric_limits<int>::max();  // a column is entered at its top card
    }
    PlaceFrames();
}

void KeyboardPlay::Press() {
    if (!HasGame()) return;
    if (!shown_) {
        ShowFrame();
        return;
    }
    // With a run held, the stock is treated as a drop target like any other place instead of
    // drawing.
    if (place_ == klondike::kStock && !held_) {
        Draw();
        return;
    }
    Stack* stack = FocusedStack();
    if (!held_) {
        Card* card = FocusedCard();
        // A run can be picked up only from a face-up card at rest, while the controller is not
        // busy updating the game.
        if (!card || !card->isUp || !card->IsIdel() || controller->IsUpdateGamePlay()) return;
        if (!controller->currentGame->AddCardToMovementTest(card)) {
            controller->Shake(card);
            return;
        }
        // Records where the run lies as well as its first card, so ForgetStaleHold can notice when
        // something else moves it.
        held_ = Held{card, card->stack, card->stack->GetIndexOfCard(card)};
        PlaceFrames();
        return;
    }
    // Pressing on the run's own stack cancels the hold without trying a drop.
    if (stack == held_->stack) {
        PutBack();
        return;
    }
    Card* card = held_->card;
    // A refused drop keeps the hold, so the player can try another place. The shake is skipped
    // while the card or the game is busy.
    if (controller->DropRun(card, stack)) {
        held_.reset();
        // The focus now sits on the stack that took the run; the maximum index selects its top
        // card.
        index_ = std::numeric_limits<int>::max();
    } else if (card->IsIdel() && !controller->IsUpdateGamePlay()) {
        controller->Shake(card);
    }
    PlaceFrames();
}

void KeyboardPlay::Draw() {
    if (!HasGame()) return;
    held_.reset();
    // Hints stop before the tap and the automatic hint starts again after it.
    controller->StopAllHint();
    controller->TapMainStack();
    controller->StartAutoHint();
    PlaceFrames();
}

bool KeyboardPlay::PutBack() {
    // Under an open screen the back key is the screen's: the run stays held for its return.
    if (!held_ || !OnTable()) return false;
    // Clearing the record is enough, since a held run is still in its stack. The result tells the
    // caller whether there was a run to put back.
    held_.reset();
    PlaceFrames();
    return true;
}

void KeyboardPlay::ForgetStaleHold() {
    if (!held_) return;
    const Held& h = *held_;
    // Any difference in stack, index or face means the table changed under the hold, for example
    // through an undo.
    if (h.card->stack != h.stack || h.stack->GetIndexOfCard(h.card) != h.index || !h.card->isUp)
        held_.reset();
}

void KeyboardPlay::Frame(engine::Node* frame, bool show, engine::Rect rect, float margin) {
    if (!frame) return;
    if (frame->activeSelf() != show) frame->SetActive(show);
    if (!show) return;
    // Moves the frame to the end of its siblings, so it draws over them.
    frame->SetAsLastSibling();
    engine::Vec2 lo, hi;
    if (!node()->WorldToLocal({rect.xMin(), rect.yMin()}, &lo) ||
        !node()->WorldToLocal({rect.xMax(), rect.yMax()}, &hi))
        return;
    frame->anchorMin = frame->anchorMax = {0.5f, 0.5f};
    frame->pivot = {0.5f, 0.5f};
    // The margin counts on both sides: a run 100 wide with margin 3 gives a frame 106 wide.
    frame->SetSize({hi.x - lo.x + 2 * margin, hi.y - lo.y + 2 * margin});
    frame->SetLocalPosition({(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, 0});
}

void KeyboardPlay::PlaceFrames() {
    // Nothing to frame: the frames stay hidden without asking the ring where the keys are (it
    // looks through the interface for that, which is not free every frame).
    const bool table = (shown_ || held_.has_value()) && HasGame() && OnTable();
    // An open screen hides the held frame but leaves held_ set, so the frame returns when the
    // screen closes.
    const bool held = table && held_.has_value();
    // The focus bars reach from 2 inside the cards to 3 outside. The held margin of 8 puts its
    // bars from 3 to 8 outside, so the two frames nest around the same run without overlapping.
    Frame(heldFrame_, held, held ? RunRect(held_->stack, held_->index) : engine::Rect{},
          kFrameMargin + kFrameThickness);
    Frame(focusFrame_, table && shown_, table && shown_ ? FocusRect() : engine::Rect{},
          kFrameMargin);
}

void KeyboardPlay::Update(float) {
    engine::Input& input = engine::Current().GetInput();
    // The pointer takes over: the frame goes until the next arrow key (a quick click may have
    // come and gone within the frame).
    if ((input.IsPointerDown() || input.WasPointerPressedThisFrame()) && shown_) HideFrame();
    // Must come before the keys, or Press could drop a run that has moved since it was picked up.
    ForgetStaleHold();
    const auto keys = UnspentKeys(input);
    if (!keys.empty() && OnTable() && HasGame()) {
        for (const engine::KeyEvent& k : keys) {
            if (k.key == SDLK_F6 && !k.repeat) {
                // The keys go over to the bars' ring, or come back from it.
                if (shown_) {
                    HideFrame();
                    if (focus) focus->Next(false);
                } else {
                    ShowFrame();
                }
                continue;
            }
            if (!TakesKey(k)) continue;
            switch (k.key) {
                case SDLK_LEFT: Move(Direction::Left); break;
                case SDLK_RIGHT: Move(Direction::Right); break;
                case SDLK_UP: Move(Direction::Up); break;
                case SDLK_DOWN: Move(Direction::Down); break;
                case SDLK_TAB:
                    // Key repeat moves the focus with the arrows, but a key held down draws or
                    // presses only once.
                    if (!k.repeat) Draw();
                    break;
                default:
                    if (!k.repeat) Press();
                    break;
            }
        }
    }
    // Runs on every update, so the frames follow cards in motion and hide when a screen opens.
    PlaceFrames();
}
