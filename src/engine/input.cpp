/*
 * Turns queued pointer, key and text events into calls on scene components and signals. The Queue
 * methods append to queue_, and Dispatch() drains it in order, first resetting the per-frame key,
 * text and press records. Down() picks the press and drag nodes by raycast and stores them in
 * press_; Move() and Up() then work from those stored nodes. Because press_ and lastClickNode_
 * hold raw node pointers, Forget() must run before a node is freed.
 */
#include "engine/input.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "engine/components.h"
#include "engine/node.h"

namespace engine {

namespace {

constexpr double kDoubleClickSeconds = 0.3;

// The handler of this exact node (events after the press go to the node that took it).
template <class H>
H* HandlerOn(Node* node) {
    // There is no climb to the parents here: a press or drag owner that has since been destroyed
    // or deactivated just gets no event.
    if (!node || node->IsDestroyed() || !node->activeInHierarchy()) return nullptr;
    for (auto& c : node->components())
        if (c->isActiveAndEnabled())
            if (auto* h = dynamic_cast<H*>(c.get())) return h;
    return nullptr;
}

bool IsHitTarget(const Node* n) {
    for (auto& c : n->components()) {
        if (!c->isActiveAndEnabled()) continue;
        Component* p = c.get();
        if (auto* g = dynamic_cast<Graphic*>(p); g && g->raycastTarget) return true;
        if (dynamic_cast<IPointerDownHandler*>(p) || dynamic_cast<IPointerUpHandler*>(p) ||
            dynamic_cast<IPointerClickHandler*>(p) || dynamic_cast<IBeginDragHandler*>(p) ||
            dynamic_cast<IDragHandler*>(p) || dynamic_cast<IEndDragHandler*>(p))
            return true;
    }
    return false;
}

bool Contains(const Node* n, Vec2 point) {
    Vec2 local;
    return n->WorldToLocal(point, &local) && n->LocalRect().Contains(local);
}

Node* HitSubtree(Node* n, Vec2 point) {
    if (!n->activeSelf() || n->IsDestroyed()) return nullptr;
    if (auto* g = n->GetComponent<CanvasGroup>(); g && g->enabled() && !g->blocksRaycasts)
        return nullptr;
    if (auto* m = n->GetComponent<Mask>(); m && m->enabled() && !Contains(n, point)) return nullptr;
    // The children come before n itself, and a child may be hit outside n's rectangle unless a
    // Mask has ruled the point out above.
    auto& kids = n->children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        if (Node* hit = HitSubtree(it->get(), point)) return hit;
    if (IsHitTarget(n) && Contains(n, point)) return n;
    return nullptr;
}

template <class F>
void Guarded(const char* what, F&& f) {
    // An exception derived from std::exception is logged and stops here, so one failing handler
    // does not keep later events from being delivered.
    try {
        f();
    } catch (const std::exception& e) {
        spdlog::error("A {} handler failed: {}", what, e.what());
    }
}

}  // namespace

void Input::QueuePointerDown(Vec2 point, int button) {
    queue_.push_back({Kind::Down, point, button, {}, {}});
}
void Input::QueuePointerMove(Vec2 point) { queue_.push_back({Kind::Move, point, 0, {}, {}}); }
void Input::QueuePointerUp(Vec2 point, int button) {
    queue_.push_back({Kind::Up, point, button, {}, {}});
}
void Input::QueueKeyDown(SDL_Keycode key, uint16_t mod, bool repeat) {
    queue_.push_back({Kind::Key, {}, 0, KeyEvent{key, mod, repeat}, {}});
}

void Input::QueueText(std::string utf8) {
    if (!utf8.empty()) queue_.push_back({Kind::Text, {}, 0, {}, std::move(utf8)});
}

Node* Input::Raycast(Node* root, Vec2 point) const {
    if (!root) return nullptr;
    struct Layer {
        int order;
        int index;
        Node* node;
    };
    std::vector<Layer> layers;
    auto& kids = root->children();
    for (size_t i = 0; i < kids.size(); ++i) {
        Node* k = kids[i].get();
        auto* canvas = k->GetComponent<Canvas>();
        layers.push_back({canvas ? canvas->sortOrder : 0, static_cast<int>(i), k});
    }
    // Sort orders 0, 5, 5 at indices 0, 1, 2 are tried as 2, 1, 0: on a tie the later child wins.
    // A child without a Canvas counts as order 0.
    std::sort(layers.begin(), layers.end(), [](const Layer& a, const Layer& b) {
        return a.order != b.order ? a.order > b.order : a.index > b.index;
    });
    if (!root->activeSelf()) return nullptr;
    for (auto& l : layers)
        if (Node* hit = HitSubtree(l.node, point)) return hit;
    return nullptr;
}

void Input::Dispatch(Node* root, double time) {
    keysThisFrame_.clear();
    textThisFrame_.clear();
    backThisFrame_ = false;
    pressedThisFrame_ = false;
    // The queue is taken over whole, so an event queued by a handler waits for the next Dispatch()
    // and cannot disturb this loop.
    auto events = std::move(queue_);
    queue_.clear();
    if (!pointerEnabled && down_) CancelPress();  // a press cut off by disabling is forgotten
    for (auto& e : events) {
        switch (e.kind) {
            case Kind::Down:
                if (pointerEnabled) Down(root, e.point, e.button, time);
                break;
            case Kind::Move:
                if (pointerEnabled) Move(root, e.point);
                break;
            case Kind::Up:
                if (pointerEnabled) Up(root, e.point, e.button);
                break;
            case Kind::Key: Key(e.key); break;
            case Kind::Text:
                textThisFrame_ += e.text;
                Guarded("text", [&] { onText.Invoke(e.text); });
                break;
        }
    }
}

void Input::Down(Node* root, Vec2 p, int button, double time) {
    if (down_) return;  // one pointer: a second button while pressed is ignored
    down_ = true;
    pressedThisFrame_ = true;
    position_ = p;
    press_ = {};
    press_.position = press_.pressPosition = p;
    press_.button = button;
    press_.eligibleForClick = true;
    Node* hit = Raycast(root, p);
    press_.pointerCurrentRaycast = hit;

    Node* pressNode = nullptr;
    // The press goes to the nearest node with a down handler; only without one does the nearest
    // click handler's node stand in, so that Up() can still match the click.
    IPointerDownHandler* down = FindHandler<IPointerDownHandler>(hit, &pressNode);
    if (!down) FindHandler<IPointerClickHandler>(hit, &pressNode);
    press_.pointerPress = pressNode;
    FindHandler<IDragHandler>(hit, &press_.pointerDrag);

    // Presses on one node at 1.0, 1.2 and 1.4 s count 1, 2 and 3, since each gap is under 0.3 s; a
    // longer gap or another node starts again at 1.
    if (pressNode && pressNode == lastClickNode_ && time - lastClickTime_ < kDoubleClickSeconds)
        press_.clickCount = lastClickCount_ + 1;
    else press_.clickCount = 1;
    lastClickNode_ = pressNode;
    lastClickTime_ = time;
    lastClickCount_ = press_.clickCount;

    if (down) Guarded("pointer down", [&] { down->OnPointerDown(press_); });
}

void Input::Move(Node* root, Vec2 p) {
    Vec2 delta = p - position_;
    position_ = p;
    if (!down_) return;
    press_.delta = delta;
    press_.position = p;
    press_.pointerCurrentRaycast = Raycast(root, p);
    // Squared lengths avoid a square root: with a threshold of 10, an offset of (6, 8) gives 36 +
    // 64 = 100 and starts the drag.
    if (press_.pointerDrag && !press_.dragging &&
        (p - press_.pressPosition).SqrLength() >= dragThreshold * dragThreshold) {
        press_.dragging = true;
        press_.eligibleForClick = false;
        if (auto* h = HandlerOn<IBeginDragHandler>(press_.pointerDrag))
            Guarded("begin drag", [&] { h->OnBeginDrag(press_); });
        // A drag taken by another node than the pressed one ends the press there.
        if (press_.pointerPress && press_.pointerPress != press_.pointerDrag) {
            if (auto* h = HandlerOn<IPointerUpHandler>(press_.pointerPress))
                Guarded("pointer up", [&] { h->OnPointerUp(press_); });
            // With the press node cleared, Up() sends no second pointer up.
            press_.pointerPress = nullptr;
        }
    }
    if (press_.dragging && press_.pointerDrag)
        if (auto* h = HandlerOn<IDragHandler>(press_.pointerDrag))
            Guarded("drag", [&] { h->OnDrag(press_); });
}

void Input::Up(Node* root, Vec2 p, int button) {
    if (!down_ || button != press_.button) return;
    press_.delta = p - position_;
    position_ = p;
    press_.position = p;
    Node* current = Raycast(root, p);
    press_.pointerCurrentRaycast = current;
    // The handlers get a copy, and the press is cleared first, so inside them IsPointerDown() is
    // already false and a call to CancelPress() leaves e intact.
    PointerEventData e = press_;
    down_ = false;
    press_ = {};

    if (e.pointerPress)
        if (auto* h = HandlerOn<IPointerUpHandler>(e.pointerPress))
            Guarded("pointer up", [&] { h->OnPointerUp(e); });
    Node* clickNode = nullptr;
    // The click target is looked up again from the node under the release point and must be the
    // press node. Releasing on a child without its own click handler still counts, as the search
    // climbs to the parent.
    FindHandler<IPointerClickHandler>(current, &clickNode);
    if (e.eligibleForClick && e.pointerPress && clickNode == e.pointerPress)
        if (auto* h = HandlerOn<IPointerClickHandler>(e.pointerPress))
            Guarded("pointer click", [&] { h->OnPointerClick(e); });
    if (e.dragging && e.pointerDrag)
        if (auto* h = HandlerOn<IEndDragHandler>(e.pointerDrag))
            Guarded("end drag", [&] { h->OnEndDrag(e); });
}

void Input::Key(const KeyEvent& k) {
    // Recorded before the signal fires, so a listener already sees the key in GetKeyDown().
    keysThisFrame_.push_back(k);
    Guarded("key", [&] { onKeyDown.Invoke(k); });
    if ((k.key == SDLK_ESCAPE || k.key == SDLK_AC_BACK) && !k.repeat) {
        backThisFrame_ = true;
        Guarded("back key", [&] { onBack.Invoke(); });
    }
}

bool Input::GetKeyDown(SDL_Keycode key) const {
    return std::any_of(keysThisFrame_.begin(), keysThisFrame_.end(),
                       [key](const KeyEvent& k) { return k.key == key; });
}

void Input::CancelPress() {
    down_ = false;
    press_ = {};
}

void Input::Forget(const Node* node) {
    // Only addresses are compared. Dropping the drag node also ends the drag, so no end drag
    // follows, but down_ stays set.
    if (press_.pointerPress == node) press_.pointerPress = nullptr;
    if (press_.pointerDrag == node) {
        press_.pointerDrag = nullptr;
        press_.dragging = false;
    }
    if (press_.pointerCurrentRaycast == node) press_.pointerCurrentRaycast = nullptr;
    if (lastClickNode_ == node) lastClickNode_ = nullptr;
}

}  // namespace engine
