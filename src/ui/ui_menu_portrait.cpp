/*
 * Moves the bar and the power-up group in and out, places the bar's buttons for either hand, and
 * runs the start button's pulse and the auto-complete button. SetMenuState and ShowStartAnim each
 * keep their running tween in a member and end it before starting another. OnDestroy ends both and
 * drops the bus handler.
 */
#include "ui/ui_menu_portrait.h"

#include "foundation/kx_log.h"
#include "foundation/msg_type.h"
#include "ui/ui_view.h"

namespace {

// Tweens one coordinate of a node's local position, leaving the others where they are then.
std::shared_ptr<engine::Tween> MoveLocalAxis(engine::Node* node, int axis, float to,
                                             float duration) {
    // Reads the position when asked instead of keeping a copy, so a change made to the other axis
    // during the slide is preserved.
    auto get = [node, axis] {
        engine::Vec3 p = node->localPosition();
        return axis == 0 ? p.x : p.y;
    };
    auto set = [node, axis](float value) {
        engine::Vec3 p = node->localPosition();
        (axis == 0 ? p.x : p.y) = value;
        node->SetLocalPosition(p);
    };
    return engine::To(get, set, to, duration, node);
}

}  // namespace

void UIMenuPortrait::Start() {
    if (wired_) return;
    wired_ = true;
    if (autoCompleteButton)
        autoCompleteButton->onClick.AddListener([this] { OnAutoCompleteClick(); });
    listeners_.Add(MsgType::UI_Menu_State, [this](const Message& m) {
        const bool show = m.Get<bool>(true);
        KXLog::Info("HandleMenuState: {}", show);
        SetMenuState(show);
    });
    LayoutMenuButtons();
}

void UIMenuPortrait::OnDestroy() {
    listeners_.Clear();
    // The tweens work on nodes of this menu, so they must not outlive it.
    if (slide_) slide_->Kill();
    StopPulse();
}

void UIMenuPortrait::SetMenuState(bool show) {
    showMenu = show;
    // Ends a slide still under way, so two tweens do not pull the same nodes in opposite
    // directions. The new one starts from wherever the bar is.
    if (slide_) slide_->Kill();
    auto sequence = engine::NewSequence();
    sequence->SetTarget(node());
    if (buttonsGo) {
        sequence->Join(MoveLocalAxis(buttonsGo, 1, show ? kBarShownY : kBarHiddenY, kSlideDuration)
                           ->SetEase(kSlideEase));
    }
    if (magicGo) {
        // The group moves along y in landscape and along x in portrait; the bar moves along y in
        // both.
        const bool landscape = view && view->IsLandscape();
        auto move =
            landscape
                ? MoveLocalAxis(magicGo, 1, show ? kMagicLandscapeShownY : kMagicLandscapeHiddenY,
                                kSlideDuration)
                : MoveLocalAxis(magicGo, 0, show ? kMagicPortraitShownX : kMagicPortraitHiddenX,
                                kSlideDuration);
        sequence->Join(move->SetEase(kSlideEase));
    }
    slide_ = sequence;
}

void UIMenuPortrait::LayoutMenuButtons() {
    const bool left = isLeftHand && isLeftHand();
    const auto& xs = left ? portraitButtonPosLeft : portraitButtonPosRight;
    // Stops at the shorter of the two lists, so a button without a table entry keeps its place.
    for (size_t i = 0; i < buttonsRight.size() && i < xs.size(); ++i)
        if (buttonsRight[i]) buttonsRight[i]->anchoredPosition = {xs[i], 0.0f};
}

void UIMenuPortrait::ShowAutoComplete(bool active) {
    // Ignored while the menu is hidden; Layout reads the hook itself and sets the button on the
    // next show.
    if (!autoCompleteButton || !node()->activeInHierarchy()) return;
    autoCompleteButton->node()->SetActive(active);
}

void UIMenuPortrait::OnAutoCompleteClick() {
    // Hidden before the message goes out, so a second tap cannot request it again.
    if (autoCompleteButton) autoCompleteButton->node()->SetActive(false);
    ui::menukit::Post(MsgType::Game_AutoComplete);
}

void UIMenuPortrait::StopPulse() {
    if (pulse_) pulse_->Kill();
    pulse_.reset();
    // A pulse may be cut off halfway, so the scale is put back to 1; otherwise the icon would stay
    // enlarged.
    if (startAnim) startAnim->localScale = {1.0f, 1.0f};
}

void UIMenuPortrait::ShowStartAnim(int state) {
    StopPulse();
    // Only state 0 pulses. The old pulse has been stopped by then, so repeated calls do not stack.
    if (state != 0 || !startAnim) return;
    const engine::Vec2 big{kStartPulseScale, kStartPulseScale};
    auto sequence = engine::NewSequence();
    sequence
        ->Append(engine::Scale(startAnim, big, kStartPulseHalf)->SetEase(engine::Ease::InOutSine))
        ->Append(engine::Scale(startAnim, {1.0f, 1.0f}, kStartPulseHalf)
                     ->SetEase(engine::Ease::InOutSine))
        ->AppendInterval(kStartPulsePause)
        ->SetLoops(-1);
    // Grow, shrink and pause form one loop, tied to the icon's node as its target.
    sequence->SetTarget(startAnim);
    pulse_ = sequence;
}
