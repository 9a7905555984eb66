#pragma once
// One pointer (mouse or a single touch) and the keyboard.
//
// The backend queues events; the engine dispatches them at the start of the next frame.
// A press goes to the topmost node under the pointer: canvases by sortOrder (highest first),
// inside a canvas in reverse drawing order. Only active nodes count, and only those with a
// raycastTarget Graphic or a pointer handler; a CanvasGroup with blocksRaycasts off hides its
// subtree, a Mask clips its children. Each event goes to the first node, from the hit one up
// the parent chain, that has a handler for it.
//
// A drag starts once the pointer is dragThreshold pixels or more away from the press. On
// release PointerUp comes before EndDrag; a click (press and release on the same node) is
// delivered only when no drag started.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <SDL_keycode.h>

#include "engine/math.h"
#include "engine/node.h"
#include "engine/signal.h"

namespace engine {

struct PointerEventData {
    Vec2 position;                          // screen point now
    Vec2 pressPosition;                     // screen point of the press
    Vec2 delta;                             // movement since the previous pointer event
    Node* pointerPress = nullptr;           // node that took the press (or the click)
    Node* pointerDrag = nullptr;            // node that takes the drag
    Node* pointerCurrentRaycast = nullptr;  // topmost node under the pointer now
    bool dragging = false;
    bool eligibleForClick = false;
    int clickCount = 0;  // 2 for a double click
    int button = 0;      // 0 left, 1 right, 2 middle
};

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& e) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& e) = 0;
};
class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& e) = 0;
};
class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& e) = 0;
};

struct KeyEvent {
    SDL_Keycode key = SDLK_UNKNOWN;
    uint16_t mod = 0;  // SDL_Keymod bits
    bool repeat = false;
};

class Input {
public:
    // ---- queued by the backend (screen points: window pixels, origin bottom left, y up)
    void QueuePointerDown(Vec2 point, int button = 0);
    void QueuePointerMove(Vec2 point);
    void QueuePointerUp(Vec2 point, int button = 0);
    void QueueKeyDown(SDL_Keycode key, uint16_t mod = 0, bool repeat = false);
    // Text the keyboard typed (UTF-8), after the key press that made it.
    void QueueText(std::string utf8);

    // The input phase: delivers everything queued, in order. `root` is the scene root and
    // `time` the frame's unscaled time (for double clicks).
    void Dispatch(Node* root, double time);

    // Topmost hit node under a screen point, or nullptr.
    Node* Raycast(Node* root, Vec2 point) const;

    // Pixels a press must travel to become a drag, until the game sets it from the screen's dpi.
    float dragThreshold = 10.0f;
    // No effect: one pointer only. Kept so the game can set it.
    bool multiTouchEnabled = true;
    // When false, queued pointer events are dropped (keys still arrive).
    bool pointerEnabled = true;

    // ---- keyboard and back key (Escape or the Android back key)
    Signal<const KeyEvent&> onKeyDown;
    // The typed text, one call per text event; TextThisFrame is all of it in the last input phase.
    Signal<const std::string&> onText;
    const std::string& TextThisFrame() const { return textThisFrame_; }
    Signal<> onBack;
    bool IsBackPressedThisFrame() const { return backThisFrame_; }
    bool GetKeyDown(SDL_Keycode key) const;
    const std::vector<KeyEvent>& KeysDownThisFrame() const { return keysThisFrame_; }

    // ---- pointer state
    bool IsPointerDown() const { return down_; }
    // A press began in the last input phase, even one released in that phase too (a quick
    // click whose press and release the window delivered together).
    bool WasPointerPressedThisFrame() const { return pressedThisFrame_; }
    // Events are waiting for the next input phase.
    bool HasQueued() const { return !queue_.empty(); }
    Vec2 PointerPosition() const { return position_; }
    // The press in progress (valid while IsPointerDown()).
    const PointerEventData& CurrentPress() const { return press_; }
    // Forgets the press in progress (e.g. when its node goes away) without sending events.
    void CancelPress();
    // Called by the engine for nodes about to be freed: clears references to them.
    void Forget(const Node* node);

private:
    enum class Kind { Down, Move, Up, Key, Text };
    struct Event {
        Kind kind;
        Vec2 point;
        int button = 0;
        KeyEvent key;
        std::string text;
    };
    void Down(Node* root, Vec2 p, int button, double time);
    void Move(Node* root, Vec2 p);
    void Up(Node* root, Vec2 p, int button);
    void Key(const KeyEvent& k);

    std::vector<Event> queue_;
    std::vector<KeyEvent> keysThisFrame_;
    std::string textThisFrame_;
    bool backThisFrame_ = false;
    bool down_ = false;
    bool pressedThisFrame_ = false;
    Vec2 position_{};
    PointerEventData press_;
    Node* lastClickNode_ = nullptr;
    double lastClickTime_ = -1.0;
    int lastClickCount_ = 0;
};

// The first active and enabled component implementing Handler on `node` or up its parents.
template <class Handler>
Handler* FindHandler(Node* node, Node** where = nullptr) {
    for (Node* n = node; n; n = n->parent()) {
        for (auto& c : n->components()) {
            if (!c->isActiveAndEnabled()) continue;
            if (auto* h = dynamic_cast<Handler*>(c.get())) {
                if (where) *where = n;
                return h;
            }
        }
    }
    return nullptr;
}

}  // namespace engine
