#pragma once
// UIWinMark: the small mark beside the top bar that says whether the game on the table can
// still be won: a green "can be won", an orange "cannot be won", or nothing (while the solver
// thinks, when it could not decide, or when the mark is turned off).
//
// It lives under the top bar's root and follows it: below the strip's right end in portrait,
// below the score block in landscape. Once per frame it asks its hook what to show.

#include <functional>
#include <string>

#include "engine/components.h"
#include "engine/node.h"

class UITop;

class UIWinMark : public engine::Component {
public:
    enum class State { kNothing, kCanWin, kCannotWin };
    static constexpr engine::Vec2 kSize{200.0f, 34.0f};
    static constexpr float kGap = 6.0f;

    // What to show now; unset shows nothing.
    std::function<State()> state;

    engine::Node* pill = nullptr;
    engine::Image* background = nullptr;
    engine::Text* label = nullptr;
    UITop* top = nullptr;

    // The mark under the top bar `top`.
    static UIWinMark* Create(UITop* top, std::function<State()> state);

    void LateUpdate(float dt) override;
    State Showing() const { return showing_; }

private:
    void Show(State s);
    void Place();
    State showing_ = State::kNothing;
    bool shown_ = false;
};
