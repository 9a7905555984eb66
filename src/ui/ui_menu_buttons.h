#pragma once
// UIMenuButtons: the five main buttons of the menu bar (start, hint, undo, settings, theme).
//
// Hint and undo only post their messages; the table decides whether they can run. Start,
// settings and theme open screens and are refused while the game plays by itself (cards being
// dealt or auto-completed), so that no screen opens over an animation that moves every card.

#include "engine/components.h"
#include "engine/node.h"

class UIMenu;

class UIMenuButtons : public engine::Component {
public:
    engine::Button* startButton = nullptr;
    engine::Button* hitButton = nullptr;
    engine::Button* undoButton = nullptr;
    engine::Button* settingButton = nullptr;
    engine::Button* themeButton = nullptr;
    // The menu this bar belongs to: its hooks answer whether the game plays by itself.
    UIMenu* menu = nullptr;

    void OnStartButtonClick();
    void OnHitButtonClick();
    void OnUndoButtonClick();
    void OnSettingButtonClick();
    void OnThemeButtonClick();

    void Start() override;

private:
    bool wired_ = false;
};
