/*
 * Lets the keyboard work the interface through a ring drawn around one focused button or toggle.
 * Scope picks the part of the interface that has the keys, and the controls found under it form
 * the list that Next and Move step through. Update maps the frame's unspent keys to those steps or
 * to Press. Settle has to run before focused_ is used, because the control may have vanished since
 * the last frame; Next, Move and Press therefore begin with it, and Update ends with it. Handlers
 * that use a key themselves mark it with SpendArrivingKey, a record that counts for one input and
 * one frame.
 */
#include "ui/ui_focus.h"

#include <SDL_keycode.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/components.h"
#include "engine/engine.h"
#include "ui/ui_manager.h"
#include "ui/ui_start_game_box.h"
#include "ui/ui_toast.h"

namespace {

// Bright enough to show on the felt, the dark bars and the light dialogs alike.
constexpr engine::Color kRingColor = engine::Color::FromRGBA8(255, 204, 0);
// A button as large as most of the screen is a tap-beside-to-close area, not a choice.
constexpr float kLargestShare = 0.8f;

// A toggle's flag covers only itself, so the groups around it are asked separately. A null pointer
// or any other component gives false.
bool Takes(const engine::Component* c) {
    if (const auto* button = dynamic_cast<const engine::Button*>(c))
        return button->enabled() && button->IsInteractable();
    if (const auto* toggle = dynamic_cast<const engine::Toggle*>(c))
        return toggle->enabled() && toggle->interactable &&
               engine::GroupsAllowInteraction(toggle->node());
    return false;
}

void Collect(engine::Node* n, engine::Vec2 screen, std::vector<engine::Component*>& out) {
    // Leaving here skips the whole subtree, so nothing inside an inactive or faded-out panel can
    // get the focus.
    if (!n->activeSelf() || engine::GroupAlpha(n) <= 0.01f) return;
    for (const auto& component : n->components()) {
        engine::Component* c = component.get();
        if (!Takes(c)) continue;
        const engine::Rect r = n->WorldRect();
        if (r.w <= 1.0f || r.h <= 1.0f) continue;  // folded away
        // Both sides have to be large: on a screen of 1000 by 600, a button of 850 by 500 is left
        // out, but a bar of 900 by 100 stays.
        if (r.w >= screen.x * kLargestShare && r.h >= screen.y * kLargestShare) continue;
        out.push_back(c);
        // A node enters the list once, even if it carries two usable components.
        break;
    }
    // A parent comes before its children and siblings keep their order, which makes this the order
    // Tab follows.
    for (const auto& child : n->children()) Collect(child.get(), screen, out);
}

std::vector<engine::Component*> FocusablesUnder(engine::Node* root) {
    std::vector<engine::Component*> out;
    // Collect looks at a node's own active flag and goes downwards, so inactive ancestors have to
    // be ruled out here.
    if (root && root->activeInHierarchy()) Collect(root, engine::Current().GetScreen().size(), out);
    return out;
}

engine::Node* Bar(engine::Node* ring, const char* name, engine::Vec2 anchorMin,
                  engine::Vec2 anchorMax, engine::Vec2 pivot, engine::Vec2 size) {
    engine::Node* bar = ring->AddChild(name);
    bar->anchorMin = anchorMin;
    bar->anchorMax = anchorMax;
    bar->pivot = pivot;
    // Along the stretched axis a size of 0 means the full length of the ring; the other value is
    // the bar's thickness. The pivot on the outer edge keeps the bar inside the ring.
    bar->sizeDelta = size;
    bar->anchoredPosition = {0, 0};
    auto* image = bar->AddComponent<engine::Image>();
    image->color = kRingColor;
    image->raycastTarget = false;
    return bar;
}

// The keys spent in the current frame of one input: their places among the frame's keys, with
// the keys themselves, so that nothing spent in another frame or engine can match.
struct SpentKeys {
    const engine::Input* input = nullptr;
    uint64_t frame = 0;
    std::vector<std::pair<size_t, engine::KeyEvent>> keys;
};
thread_local SpentKeys g_spent;

uint64_t FrameNow() { return engine::HasCurrent() ? engine::Current().GetTime().frameCount : 0; }

bool Same(const engine::KeyEvent& a, const engine::KeyEvent& b) {
    return a.key == b.key && a.mod == b.mod && a.repeat == b.repeat;
}

}  // namespace

bool ScreenOverTable(const UIManager& manager) {
    // Toasts do not count as screens, so one passing by leaves the keys with the table.
    for (const UIView* view : manager.viewList)
        if (view->IsActive() && !dynamic_cast<const UIToast*>(view)) return true;
    const auto* box = manager.GetUIView<UIStartGameBox>();
    return box && box->IsActive();
}

// Takes the last key of the frame's list as the one arriving, so call it while that key is being
// handled; later another key may be last.
void SpendArrivingKey(const engine::Input& input) {
    const std::vector<engine::KeyEvent>& keys = input.KeysDownThisFrame();
    if (keys.empty()) return;
    const uint64_t frame = FrameNow();
    // A record from another frame or input is replaced, not extended.
    if (g_spent.input != &input || g_spent.frame != frame) g_spent = {&input, frame, {}};
    g_spent.keys.emplace_back(keys.size() - 1, keys.back());
}

// With Enter and Tab down in one frame and Enter spent, only Tab is returned. The place is
// compared as well as the key, so of two equal presses only the spent one is removed.
std::vector<engine::KeyEvent> UnspentKeys(const engine::Input& input) {
    const std::vector<engine::KeyEvent>& keys = input.KeysDownThisFrame();
    if (g_spent.input != &input || g_spent.frame != FrameNow() || g_spent.keys.empty()) return keys;
    std::vector<engine::KeyEvent> left;
    for (size_t i = 0; i < keys.size(); ++i) {
        const bool spent =
            std::any_of(g_spent.keys.begin(), g_spent.keys.end(),
                        [&](const auto& s) { return s.first == i && Same(s.second, keys[i]); });
        if (!spent) left.push_back(keys[i]);
    }
    return left;
}

void UIFocus::Start() {
    if (!manager) manager = node()->GetComponent<UIManager>();
    MakeRing();
}

void UIFocus::MakeRing() {
    if (ring_) return;
    // Above the three layers of the interface.
    ring_ = node()->AddChild("FocusRing");
    ring_->SetAsLastSibling();
    const float t = kRingThickness;
    Bar(ring_, "Top", {0, 1}, {1, 1}, {0.5f, 1}, {0, t});
    Bar(ring_, "Bottom", {0, 0}, {1, 0}, {0.5f, 0}, {0, t});
    Bar(ring_, "Left", {0, 0}, {0, 1}, {0, 0.5f}, {t, 0});
    Bar(ring_, "Right", {1, 0}, {1, 1}, {1, 0.5f}, {t, 0});
    ring_->SetActive(false);
}

engine::Node* UIFocus::Scope() const {
    if (!manager) return nullptr;
    // Goes from the back of the list, where the topmost view is. A view with nothing to focus,
    // such as a plain message, is passed over and the one below keeps the keys.
    for (auto it = manager->viewList.rbegin(); it != manager->viewList.rend(); ++it)
        if ((*it)->IsActive() && !FocusablesUnder((*it)->node()).empty()) return (*it)->node();
    if (auto* box = manager->GetUIView<UIStartGameBox>(); box && box->IsActive())
        return box->node();
    return manager->fixedRoot;
}

std::vector<engine::Component*> UIFocus::Focusables() const { return FocusablesUnder(Scope()); }

bool UIFocus::RingShown() const { return ring_ && ring_->activeSelf(); }

bool UIFocus::OnBars() const { return !manager || Scope() == manager->fixedRoot; }

bool UIFocus::ScreenOpen() const { return manager && ScreenOverTable(*manager); }

void UIFocus::Settle() {
    engine::Node* scope = Scope();
    const std::vector<engine::Component*> list = FocusablesUnder(scope);
    // Only addresses are compared, so this works even if the focused control has already been
    // destroyed.
    const bool held = std::find(list.begin(), list.end(), focused_) != list.end();
    // The last screen over the table closed: the keys go back to the table, the ring away.
    if (manager && scope_ && scope_ != manager->fixedRoot && scope == manager->fixedRoot)
        visible_ = false;
    // A new screen on top starts at its first choice.
    if (scope != scope_ || !held) focused_ = list.empty() ? nullptr : list.front();
    // Updated last, because both tests above compare the new scope with the previous one.
    scope_ = scope;
    PlaceRing();
}

void UIFocus::PlaceRing() {
    if (!ring_) return;
    const bool show = visible_ && focused_;
    if (ring_->activeSelf() != show) ring_->SetActive(show);
    if (!show) return;
    // Done at each placing, so nodes added to the root later do not cover the ring.
    ring_->SetAsLastSibling();
    const engine::Rect r = focused_->node()->WorldRect();
    engine::Vec2 lo, hi;
    // The control may sit under a node with another scale, so its corners are brought into this
    // node's space. Corners at (-100, -20) and (100, 20) give a size of 200 + 2m by 40 + 2m around
    // (0, 0).
    if (!node()->WorldToLocal({r.xMin(), r.yMin()}, &lo) ||
        !node()->WorldToLocal({r.xMax(), r.yMax()}, &hi))
        return;
    const float m = kRingMargin;
    ring_->anchorMin = ring_->anchorMax = {0.5f, 0.5f};
    ring_->pivot = {0.5f, 0.5f};
    ring_->SetSize({hi.x - lo.x + 2 * m, hi.y - lo.y + 2 * m});
    ring_->SetLocalPosition({(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, 0});
}

void UIFocus::Next(bool backwards) {
    Settle();
    const std::vector<engine::Component*> list = FocusablesUnder(scope_);
    if (list.empty()) return;
    // With the ring hidden, the first Tab only reveals the current choice; the next one moves it.
    if (!visible_) {
        visible_ = true;
    } else {
        auto it = std::find(list.begin(), list.end(), focused_);
        const size_t at = it == list.end() ? 0 : static_cast<size_t>(it - list.begin());
        const size_t n = list.size();
        // Wraps at both ends: with three controls, backwards from 0 gives (0 + 3 - 1) % 3 = 2.
        // Adding n first keeps the unsigned value from going below zero.
        focused_ = list[backwards ? (at + n - 1) % n : (at + 1) % n];
    }
    PlaceRing();
}

// The lower score wins, and distance to the side counts double. Going right from (0, 0), a control
// at (100, 0) scores 100 and one at (60, 30) scores 120, so the straight one is taken.
float DirectionScore(engine::Vec2 from, engine::Vec2 to, UIFocus::Direction direction) {
    using Direction = UIFocus::Direction;
    const float dx = to.x - from.x, dy = to.y - from.y;
    float along = 0, across = 0;
    switch (direction) {
        case Direction::Left: along = -dx, across = std::fabs(dy); break;
        case Direction::Right: along = dx, across = std::fabs(dy); break;
        case Direction::Up: along = dy, across = std::fabs(dx); break;
        case Direction::Down: along = -dy, across = std::fabs(dx); break;
    }
    // A control level with the start or behind it gets infinity and cannot be chosen.
    if (along <= 1.0f) return std::numeric_limits<float>::infinity();
    return along + 2.0f * across;
}

void UIFocus::Move(Direction direction) {
    Settle();
    if (!visible_ || !focused_) {
        visible_ = focused_ != nullptr;
        PlaceRing();
        return;
    }
    const engine::Vec2 from = focused_->node()->WorldRect().center();
    engine::Component* best = nullptr;
    // Infinity is not below this start value, so with nothing in that direction the focus stays
    // where it is. On a tie the earlier control in the list wins.
    float bestScore = std::numeric_limits<float>::max();
    for (engine::Component* c : FocusablesUnder(scope_)) {
        if (c == focused_) continue;
        const float score = DirectionScore(from, c->node()->WorldRect().center(), direction);
        if (score < bestScore) {
            bestScore = score;
            best = c;
        }
    }
    if (best) focused_ = best;
    PlaceRing();
}

void UIFocus::Press() {
    Settle();
    // A key never presses a control the player cannot see marked: with the ring hidden, the first
    // press only shows it.
    if (!visible_ || !focused_) {
        visible_ = focused_ != nullptr;
        PlaceRing();
        return;
    }
    auto* handler = dynamic_cast<engine::IPointerClickHandler*>(focused_);
    if (!handler) return;
    engine::PointerEventData e;
    // Imitates a tap on the middle of the control, so its usual click handling runs.
    e.position = e.pressPosition = focused_->node()->WorldRect().center();
    e.pointerPress = focused_->node();
    e.eligibleForClick = true;
    e.clickCount = 1;
    // Stays the last step: the click may close the screen and destroy the focused control.
    handler->OnPointerClick(e);
}

void UIFocus::HideRing() {
    visible_ = false;
    PlaceRing();
}

void UIFocus::Update(float) {
    engine::Input& input = engine::Current().GetInput();
    // The pointer takes over: the ring goes until the next key.
    if (input.IsPointerDown() || input.WasPointerPressedThisFrame()) HideRing();
    for (const engine::KeyEvent& k : UnspentKeys(input)) {
        // An optional hook that can claim a key before the ring acts on it.
        if (keyTakenElsewhere && keyTakenElsewhere(k)) continue;
        switch (k.key) {
            case SDLK_TAB: Next((k.mod & KMOD_SHIFT) != 0); break;
            case SDLK_LEFT: Move(Direction::Left); break;
            case SDLK_RIGHT: Move(Direction::Right); break;
            case SDLK_UP: Move(Direction::Up); break;
            case SDLK_DOWN: Move(Direction::Down); break;
            case SDLK_RETURN:
            case SDLK_KP_ENTER:
            case SDLK_SPACE:
                // Holding Enter or Space presses once, while held arrows and Tab keep moving the
                // ring.
                if (!k.repeat) Press();
                break;
            default: break;
        }
    }
    // Runs without any key too, so the ring follows a control that moves and leaves one that goes
    // away.
    Settle();
}
