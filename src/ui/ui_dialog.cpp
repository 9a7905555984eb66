/*
 * Slides a dialog's whole node across the table, keeping the running tween in move_. Active puts
 * the node one table width to the left and slides it to 0; Hide slides it on to one width on the
 * right. The method given to SlideTo runs when the slide ends, and only the one for hiding
 * deactivates the node and reports it hidden.
 */
#include "ui/ui_dialog.h"

#include "engine/components.h"
#include "engine/engine.h"
#include "foundation/kx_log.h"
#include "presentation/sound_res.h"
#include "ui/ui_manager.h"
#include "ui/ui_timings.h"

void UIDialog::Init() {
    uiMask = node()->Find("Mask");
    uiPanel = node()->Find("Panel");
    if (engine::Node* close = node()->Find("Panel/TopBar/CloseButton"))
        if (auto* button = close->GetComponent<engine::Button>())
            button->onClick.AddListener([this] { OnCloseButtonClick(); });
    if (UIManager* manager = Manager()) SetupMask(manager->MaxReferenceScreenSize());
}

void UIDialog::Layout() {
    if (IsLandscape()) PlacePanel(kLandscapePanelPos, kLandscapePanelSize);
    else PlacePanel(kPortraitPanelPos, kPortraitPanelSize);
}

void UIDialog::PlacePanel(engine::Vec2 position, engine::Vec2 size) {
    if (!uiPanel) return;
    uiPanel->anchoredPosition = position;
    uiPanel->SetSize(size);
}

static float TableWidth(const UIView& view) {
    UIManager* manager = view.Manager();
    // Without a manager the width is 0: the dialog stays in place, but the slide still runs and
    // its end method is still called.
    return manager ? manager->GameTableWidth() : 0.0f;
}

void UIDialog::Active() {
    UIView::Active();
    if (uiMask) uiMask->SetActive(false);
    node()->SetLocalPosition({-TableWidth(*this), 0.0f, 1.0f});
    SlideTo(0.0f, &UIDialog::OnActiveAnimComplete);
}

void UIDialog::Hide() {
    OnClose();
    if (uiMask) uiMask->SetActive(false);
    SlideTo(TableWidth(*this), &UIDialog::OnHideAnimComplete);
}

void UIDialog::SlideTo(float x, void (UIDialog::*onEnd)()) {
    // Without this a dialog closed while it slides in (or shown again while it slides out)
    // would be finished by the older slide: shown and then hidden, or the other way round.
    if (move_) move_->Kill(false);
    // Starts from the current place, so a dialog closed halfway in, say at -400, moves on from
    // there without a jump.
    engine::Vec3 from = node()->localPosition();
    move_ = engine::MoveLocal(node(), {x, from.y, from.z}, moveDuration);
    move_->SetEase(ui::timing::kDialogMoveEase)->SetTarget(node())->OnComplete([this, onEnd] {
        // Copies first: dropping the tween may free this very callback.
        UIDialog* self = this;
        auto end = onEnd;
        // Cleared before the end method runs, so a slide started by that method is not thrown away
        // here.
        self->move_.reset();
        (self->*end)();
    });
}

bool UIDialog::IsMoving() const { return move_ && move_->IsActive(); }

void UIDialog::OnActiveAnimComplete() {
    if (uiMask) uiMask->SetActive(true);
    KXLog::Debug("OnActiveAnimComplete");
    if (UIManager* manager = Manager()) manager->PlaySound(SoundRes::main_menu_slide_in);
}

void UIDialog::OnHideAnimComplete() {
    KXLog::Debug("OnHideAnimComplete");
    if (UIManager* manager = Manager()) manager->PlaySound(SoundRes::main_menu_slide_out);
    node()->SetActive(false);
    // The state is already inactive when the callback runs, so the callback sees a hidden dialog.
    isActived = false;
    SafeOnHideCallback();
}

void UIDialog::OnDestroy() {
    // The tween's callback holds `this`, so it must not outlive the dialog.
    if (move_) move_->Kill(false);
    move_.reset();
}
