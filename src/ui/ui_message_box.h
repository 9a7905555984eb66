#pragma once
// UIMessageBox: a text with an OK button, with yes and no (in either order), or the quit
// question. One view class, four assets: "UIMessageBoxOK", "UIMessageBoxYN", "UIMessageBoxNY"
// and "UIQuit"; each is its own view instance.
//
// The box opens and closes as every pop-up (UIPopUp). A button calls its callback from the
// data, then closes the box; clicks that arrive while the box is already closing are ignored,
// so a double click cannot run a callback twice.

#include <functional>
#include <string>

#include "ui/ui_popup.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

enum class UIMessageBoxStyle : int { OK = 0, YN = 1, NY = 2, Quit = 3 };

struct UDMessageBox {
    std::string message;
    std::function<void()> okCallback;
    std::function<void()> cancelCallback;
};

class UIMessageBox : public UIPopUp {
public:
    engine::Button* okButton = nullptr;
    engine::Button* cancelButton = nullptr;
    engine::Text* contentText = nullptr;
    UIAnimation* uiAnimation = nullptr;
    engine::Node* messageBoxTrans = nullptr;
    std::function<void()> okCallback;
    std::function<void()> cancelCallback;

    // The asset name of a style; empty for a value outside the four.
    static std::string AssetName(UIMessageBoxStyle style);
    static UIMessageBox* Show(const std::string& message, std::function<void()> ok);
    // Shows the style's asset with a UDMessageBox; nullptr (and nothing shown) for an unknown
    // style or while no UI manager exists.
    static UIMessageBox* Show(UIMessageBoxStyle style, const std::string& message,
                              std::function<void()> ok, std::function<void()> cancel);

    // Builds the view of a style under `parent` (inactive until shown).
    static engine::Node* Create(engine::Node* parent, UIMessageBoxStyle style);
    // Registers the four assets as prefabs; false when no engine resources exist.
    static bool RegisterPrefabs();

    void Init() override;
    void Refresh() override;
    void OnOkClick();
    void OnCancelClick();

private:
    int shows_ = 0;
};
