#pragma once
// UIPopUp: the opening and closing of the pop-up boxes (message boxes, rating, more games,
// gift dialogs, the start box).
//
// Opening sets the box's scale to (0, 0, 1) (unless scaleBoxFromZero is off, as for the start
// box), runs UIView::Active() and plays the opening clip on the box. Closing plays the closing
// clip, waits 0.5 s, then hides the node and clears isActived; onHideCallback is not called.
// Showing the view again during that wait cancels the pending hide.

#include <string>

#include "engine/routine.h"
#include "ui/ui_animation.h"
#include "ui/ui_view.h"

class UIPopUp : public UIView {
public:
    // The animated box; the view's own node when not set.
    engine::Node* box = nullptr;
    std::string openClip = ui::AnimClips::MessageBoxOpen;
    std::string closeClip = ui::AnimClips::MessageBoxClose;
    bool scaleBoxFromZero = true;
    // Sounds played with the clips; empty for none.
    std::string openSound;
    std::string closeSound;

    UIType GetUIType() const override { return UIType::PopUp; }
    void Active() override;
    void Hide() override;
    // Whether the close wait is running.
    bool IsClosing() const;

private:
    engine::Routine CloseAfterClip();
    engine::Node* Box() const { return box ? box : node(); }
    UIAnimation* Animator();
    engine::RoutineHandle closing_;
};
