/*
 * Funnels the switches of a ToggleGroup into one signal that carries the chosen index. Awake finds
 * the group on the same node and must run before Start, which installs the listeners; without a
 * group the other methods do nothing or answer -1.
 */
#include "ui/ui_option_toggle_group.h"

#include "engine/components.h"
#include "foundation/kx_log.h"

void ToggleGroupExtension::Awake() {
    toggleGroup = node()->GetComponent<engine::ToggleGroup>();
    if (!toggleGroup) KXLog::Error("ToggleGroup is null!");
}

void ToggleGroupExtension::Start() {
    if (!toggleGroup) return;
    for (engine::Toggle* toggle : toggleGroup->toggles()) {
        toggle->onValueChanged.RemoveAllListeners();
        toggle->onValueChanged.AddListener([this](bool on) {
            if (on) onToggleChanged.Invoke(GetFirstActiveToggleIndex());
        });
    }
}

int ToggleGroupExtension::GetFirstActiveToggleIndex() const {
    if (!toggleGroup) return -1;
    const auto& toggles = toggleGroup->toggles();
    for (size_t i = 0; i < toggles.size(); ++i)
        if (toggles[i]->isOn()) return static_cast<int>(i);
    return -1;
}

void ToggleGroupExtension::SetToggleOn(int index) {
    if (!toggleGroup || index < 0) return;
    const auto toggles = toggleGroup->toggles();
    if (index >= static_cast<int>(toggles.size())) return;
    // The others go off first because the listener reports the lowest index that is on, which
    // could otherwise be an earlier switch.
    for (size_t i = 0; i < toggles.size(); ++i)
        if (static_cast<int>(i) != index) toggles[i]->SetIsOn(false);
    toggles[index]->SetIsOn(true);
}
