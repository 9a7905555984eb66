#pragma once
// UIDialog: a full-screen dialog that slides in from the left of the table and out to the
// right. Its node has the children "Mask" (a dimming square behind the panel, hidden while the
// dialog moves) and "Panel" (the dialog's box), and optionally a button
// "Panel/TopBar/CloseButton" that closes it.

#include <memory>

#include "engine/math.h"
#include "engine/tween.h"
#include "ui/ui_view.h"

class UIDialog : public UIView {
public:
    engine::Node* uiMask = nullptr;
    engine::Node* uiPanel = nullptr;
    float moveDuration = 0.3f;

    // Panel placement for the two orientations; dialogs with other sizes override Layout().
    static constexpr engine::Vec2 kLandscapePanelPos{0.0f, 0.0f};
    static constexpr engine::Vec2 kLandscapePanelSize{1150.0f, 650.0f};
    static constexpr engine::Vec2 kPortraitPanelPos{0.0f, -30.0f};
    static constexpr engine::Vec2 kPortraitPanelSize{650.0f, 1000.0f};

    UIType GetUIType() const override { return UIType::Normal; }
    UIMode GetUIMode() const override { return UIMode::HideOther; }
    void Init() override;
    void Layout() override;
    void Active() override;
    void Hide() override;
    virtual void OnClose() {}
    virtual void OnActiveAnimComplete();
    virtual void OnHideAnimComplete();

    void OnCloseButtonClick() { Hide(); }
    // Whether a slide (in or out) is running.
    bool IsMoving() const;

    void OnDestroy() override;

protected:
    void PlacePanel(engine::Vec2 position, engine::Vec2 size);

private:
    // Starts a slide of the local x to `x`; a slide still running is stopped where it is.
    void SlideTo(float x, void (UIDialog::*onEnd)());
    std::shared_ptr<engine::Tween> move_;
};
