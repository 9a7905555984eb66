#pragma once
// LongPress: a button held down for a while does something else than its tap. Put on the
// button's node: once the button has been pressed for `seconds` (unscaled time), `onLongPress`
// runs, and the release that follows is not taken as a tap.

#include <functional>

#include "engine/components.h"

namespace ui {

class LongPress : public engine::Component {
public:
    static constexpr double kDefaultSeconds = 0.6;

    double seconds = kDefaultSeconds;
    std::function<void()> onLongPress;

    // Adds the long press to the node of `button`.
    static LongPress* Attach(engine::Button* button, std::function<void()> action,
                             double seconds = kDefaultSeconds);

    void Update(float dt) override;
    bool Fired() const { return fired_; }

private:
    engine::Button* button_ = nullptr;
    double pressedAt_ = -1.0;
    bool fired_ = false;
    bool wasInteractable_ = true;
};

}  // namespace ui
