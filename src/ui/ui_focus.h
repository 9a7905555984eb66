#pragma once
// Keyboard focus over the screens: Tab and Shift+Tab step through the buttons and switches of
// the top screen (the topmost shown view of the back stack, else the start box, else the bars),
// the arrow keys move to the nearest one in their direction, Enter or Space presses it. A ring
// drawn over the interface shows where the focus is; it appears with the first of those keys
// and goes away when the pointer is pressed, and when the last screen over the table closes (the
// keys go back to the table's own focus frame; Tab or F6 brings the ring to the bars again).
// Escape stays the back key of the table.
//
// A key is used once. A part of the game that acts on a key as it arrives (a listener of
// engine::Input::onKeyDown: the Enter that closes the deal-number box, the key that stops the
// demo) spends it there (SpendArrivingKey), and the parts that read the frame's keys later, in
// their updates (this ring, the table's keyboard play), take only the keys left (UnspentKeys).

#include <functional>
#include <vector>

#include "engine/input.h"
#include "engine/node.h"

class UIManager;

class UIFocus : public engine::Component {
public:
    static constexpr float kRingThickness = 4.0f;
    static constexpr float kRingMargin = 4.0f;

    // The manager whose screens it walks (the one on the same node when unset).
    UIManager* manager = nullptr;
    // Keys another part of the game takes before the ring sees them (the card table's keyboard
    // play while no dialog is open); unset, the ring has every key.
    std::function<bool(const engine::KeyEvent& key)> keyTakenElsewhere;

    void Start() override;
    void Update(float dt) override;

    // The buttons and switches of the top screen, in the order Tab visits them.
    std::vector<engine::Component*> Focusables() const;
    // The one with the focus; null while the ring is hidden or nothing can take it.
    engine::Component* Focused() const { return visible_ ? focused_ : nullptr; }
    bool RingShown() const;
    // No dialog, message or start box is open: the ring walks the bars over the table.
    bool OnBars() const;
    // A screen is open over the table (ScreenOverTable of the manager).
    bool ScreenOpen() const;

    // The moves the keys make, for the frame's keys and for tests.
    void Next(bool backwards);
    enum class Direction { Left, Right, Up, Down };
    void Move(Direction direction);
    void Press();
    // Puts the ring away until the next key, as a press of the pointer does.
    void HideRing();

private:
    engine::Node* Scope() const;
    // Keeps the focus on something of the current screen; shows or hides the ring.
    void Settle();
    void PlaceRing();
    void MakeRing();

    engine::Component* focused_ = nullptr;
    engine::Node* scope_ = nullptr;
    bool visible_ = false;
    engine::Node* ring_ = nullptr;
};

// A screen lies over the table and has the keys: a dialog, a message box, the win screen, the
// start box (a passing toast is none). The table's own keys wait meanwhile.
bool ScreenOverTable(const UIManager& manager);

// Spends the key that `input` is delivering now (call from its onKeyDown listeners).
void SpendArrivingKey(const engine::Input& input);
// The keys of the frame that no listener spent, in the order they came.
std::vector<engine::KeyEvent> UnspentKeys(const engine::Input& input);

// How well `to` answers a move from `from` towards `direction`: the distance along it, with the
// distance off it counted twice, so the nearest in line scores lowest; infinity when `to` does
// not lie that way.
float DirectionScore(engine::Vec2 from, engine::Vec2 to, UIFocus::Direction direction);
