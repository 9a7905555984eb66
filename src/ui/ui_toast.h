#pragma once
// UIToast: a short text over the table that goes away by itself.
//
// The hide is scheduled when a toast appears, with that toast's delay. A second toast while one
// is shown replaces the text and the callback but keeps the first toast's timer. Hide() hides
// the view and then calls the callback; a toast closed early (by the back key) cancels its
// timer, so the callback runs once.

#include <functional>
#include <string>

#include "engine/routine.h"
#include "ui/ui_view.h"

namespace engine {
class Text;
}

struct UDToast {
    std::string message;
    float delay = 1.5f;
    std::function<void()> callback;
};

class UIToast : public UIView {
public:
    static constexpr size_t UIToastTextLengthLimit = 300;
    static constexpr float kDefaultDelay = 1.5f;
    static constexpr const char* kAssetName = "UIToast";

    engine::Text* messageText = nullptr;
    // The area the toast sits at the bottom of; its offsets follow the orientation.
    engine::Node* panelTrans = nullptr;
    // The bubble behind the text.
    engine::Node* bubble = nullptr;
    float delayHide = kDefaultDelay;
    std::function<void()> callback;

    static UIToast* Show(const std::string& message);
    static UIToast* Show(const std::string& message, float delay);
    // Nothing is shown for an empty message or while no UI manager exists.
    static UIToast* Show(const std::string& message, float delay, std::function<void()> callback);

    static engine::Node* Create(engine::Node* parent);
    static bool RegisterPrefab();

    UIType GetUIType() const override { return UIType::PopUp; }
    void Refresh() override;
    void Layout() override;
    void Active() override;
    void Hide() override;

private:
    engine::Routine HideLater(float delay);
    engine::RoutineHandle pendingHide_;
};
