#include "ui/ui_long_press.h"

#include "engine/engine.h"

namespace ui {

LongPress* LongPress::Attach(engine::Button* button, std::function<void()> action, double seconds) {
    if (!button) return nullptr;
    auto* press = button->node()->AddComponent<LongPress>();
    press->button_ = button;
    press->onLongPress = std::move(action);
    press->seconds = seconds;
    return press;
}

void LongPress::Update(float) {
    if (!button_) return;
    const double now = engine::Current().GetTime().unscaledTime;
    if (fired_) {
        // Released: the click of this release was refused; the button takes taps again.
        if (!button_->IsPressed()) {
            button_->interactable = wasInteractable_;
            fired_ = false;
            pressedAt_ = -1.0;
        }
        return;
    }
    if (!button_->IsPressed()) {
        pressedAt_ = -1.0;
        return;
    }
    if (pressedAt_ < 0.0) pressedAt_ = now;
    if (now - pressedAt_ < seconds) return;
    fired_ = true;
    wasInteractable_ = button_->interactable;
    button_->interactable = false;
    if (onLongPress) onLongPress();
}

}  // namespace ui
