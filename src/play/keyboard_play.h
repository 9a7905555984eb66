#pragma once
// Playing the cards from the keyboard. While no dialog is open, the first arrow key shows a
// focus frame on the table; the arrows move it between the places (the seven columns, the four
// foundations, the waste and the stock, by where they sit on the screen) and Up and Down move it
// along a column's face-up run. Space or Enter picks up the run from the focused card (a second
// frame marks it) and drops it on the focused place through the table controller's drag path,
// so a keyboard move has the animation, sound, score and undo record of a dragged one; on the
// stock they draw, as Tab does. Escape puts a picked-up run back (GameManager asks PutBack before
// its back key). F6 hands the keys to the interface's ring on the bars and back; a press of the
// pointer hides the frame until the next arrow key.

#include <functional>
#include <limits>
#include <optional>

#include "engine/input.h"
#include "engine/node.h"
#include "ui/ui_focus.h"

class Card;
class Stack;
class GameController;
class UIFocus;

class KeyboardPlay : public engine::Component {
public:
    static constexpr float kFrameThickness = 5.0f;
    static constexpr float kFrameMargin = 3.0f;

    // The table it plays on, and the interface's ring it shares the keys with (null without
    // an interface: then the table has them all).
    GameController* controller = nullptr;
    UIFocus* focus = nullptr;
    // Whether the table is the player's yet (set up, not under the loading cover); unset: it is.
    std::function<bool()> takesInput;

    void Start() override;
    void Update(float dt) override;
    void OnDestroy() override;

    // The table takes this key now (the ring leaves it alone).
    bool TakesKey(const engine::KeyEvent& key) const;
    // Puts a picked-up run back where it lies; true when one was held (never while a screen is
    // open over the table: the run waits hidden under it).
    bool PutBack();

    using Direction = UIFocus::Direction;
    // The keys' actions, for the frame's keys and for tests.
    void ShowFrame();
    void HideFrame();
    void Move(Direction direction);
    // Space or Enter: picks up, drops, or draws on the stock.
    void Press();
    // Tab: draws from the stock (a held run is put back first).
    void Draw();

    // ---- what it shows
    bool FrameShown() const;
    // The focused place (the waste is its playable slot) and card (null on an empty place).
    Stack* FocusedStack() const;
    Card* FocusedCard() const;
    // The first card of the picked-up run; null when nothing is held.
    Card* HeldCard() const { return held_ ? held_->card : nullptr; }
    engine::Node* FocusFrame() const { return focusFrame_; }
    engine::Node* HeldFrame() const { return heldFrame_; }

private:
    struct Held {
        Card* card = nullptr;
        Stack* stack = nullptr;
        int index = 0;
    };
    // No screen is open over the table (ScreenOverTable).
    bool OnTable() const;
    bool HasGame() const;
    // The place of a stack id: the waste's three slots are one place.
    Stack* PlaceStack(int place) const;
    engine::Rect PlaceRect(int place) const;
    // The cards the focus frame surrounds: the run from the focused card up, or the top card
    // while a run is held.
    engine::Rect FocusRect() const;
    void ForgetStaleHold();
    void PlaceFrames();
    engine::Node* MakeFrame(const char* name, engine::Color color);
    void Frame(engine::Node* frame, bool show, engine::Rect rect, float margin);

    bool shown_ = false;
    int place_ = 0;  // a tableau, foundation or stock id, or the first waste slot
    int index_ = std::numeric_limits<int>::max();  // a column's focused card; out of range: its top
    std::optional<Held> held_;
    engine::Node* focusFrame_ = nullptr;
    engine::Node* heldFrame_ = nullptr;
};
