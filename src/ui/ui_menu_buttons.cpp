/*
 * Connects the five bar buttons to their actions once, in Start. Hint and undo post a bus message,
 * while start, settings and theme ask the menu's manager to show a screen, unless the game is
 * playing by itself. The menu pointer supplies both the manager and the hooks; without it no
 * screen opens.
 */
#include "ui/ui_menu_buttons.h"

#include "foundation/kx_log.h"
#include "foundation/msg_type.h"
#include "ui/ui_manager.h"
#include "ui/ui_menu.h"
#include "ui/ui_menu_kit.h"

namespace {

void ShowView(const UIMenu* menu, const char* name) {
    // A screen that cannot be shown is reported; the menu and the table carry on.
    UIManager* manager = menu ? menu->Manager() : nullptr;
    // A missing menu or manager is passed over silently; only a refusal by Show is logged.
    if (manager && !manager->Show(name))
        KXLog::Error("[UI] the menu's screen {} cannot be shown; the table carries on", name);
}

void Run(const std::function<void()>& hook) {
    if (hook) hook();
}

}  // namespace

void UIMenuButtons::Start() {
    // Keeps a repeated Start from adding a second listener to each button.
    if (wired_) return;
    wired_ = true;
    const std::pair<engine::Button*, void (UIMenuButtons::*)()> wiring[] = {
        {startButton, &UIMenuButtons::OnStartButtonClick},
        {hitButton, &UIMenuButtons::OnHitButtonClick},
        {undoButton, &UIMenuButtons::OnUndoButtonClick},
        {settingButton, &UIMenuButtons::OnSettingButtonClick},
        {themeButton, &UIMenuButtons::OnThemeButtonClick},
    };
    // The button pointers are read now, so they must be set before Start. The handler is copied
    // under its own name because C++17 lambdas cannot capture a structured binding directly.
    for (auto [button, handler] : wiring)
        if (button) button->onClick.AddListener([this, handler = handler] { (this->*handler)(); });
}

void UIMenuButtons::OnStartButtonClick() {
    if ((menu && menu->IsAutoPlay())) return;
    ShowView(menu, "UIStartGameBox");
}

void UIMenuButtons::OnHitButtonClick() { ui::menukit::Post(MsgType::UI_Menu_Hit); }

void UIMenuButtons::OnUndoButtonClick() { ui::menukit::Post(MsgType::UI_Menu_Undo); }

void UIMenuButtons::OnSettingButtonClick() {
    if ((menu && menu->IsAutoPlay())) return;
    ShowView(menu, "UIOption");
    if (!menu) return;
    // The counter and the report run even if the screen could not be shown.
    Run(menu->hooks.addOpenOption);
    Run(menu->hooks.reportOptionClick);
}

void UIMenuButtons::OnThemeButtonClick() {
    if ((menu && menu->IsAutoPlay())) return;
    if (menu) Run(menu->hooks.addOpenTheme);
    ShowView(menu, "UITheme");
}
