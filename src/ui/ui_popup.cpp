/*
 * Plays a pop-up's opening and closing clips and hides its node once the closing wait is over.
 * Hide starts that wait as a routine and keeps its handle in closing_, through which Active can
 * cancel it.
 */
#include "ui/ui_popup.h"

#include "engine/engine.h"
#include "ui/ui_manager.h"
#include "ui/ui_timings.h"

UIAnimation* UIPopUp::Animator() {
    engine::Node* target = Box();
    auto* animation = target->GetComponent<UIAnimation>();
    return animation ? animation : target->AddComponent<UIAnimation>();
}

void UIPopUp::Active() {
    if (closing_) {
        engine::StopRoutine(closing_);
        closing_ = {};
    }
    if (scaleBoxFromZero) Box()->localScale = {0.0f, 0.0f};
    UIView::Active();
    Animator()->Play(openClip);
    if (UIManager* manager = Manager(); manager && !openSound.empty())
        manager->PlaySound(openSound);
}

void UIPopUp::Hide() {
    Animator()->Play(closeClip);
    if (UIManager* manager = Manager(); manager && !closeSound.empty())
        manager->PlaySound(closeSound);
    // A repeated Hide starts the wait afresh; the earlier routine would otherwise hide the node
    // before the new clip's wait is over.
    if (closing_) engine::StopRoutine(closing_);
    closing_ = engine::StartRoutine(CloseAfterClip(), node());
}

bool UIPopUp::IsClosing() const {
    return closing_ && engine::HasCurrent() && engine::Current().Routines().IsRunning(closing_);
}

engine::Routine UIPopUp::CloseAfterClip() {
    co_await engine::Wait(ui::timing::kPopUpCloseWait);
    closing_ = {};
    node()->SetActive(false);
    isActived = false;
}
