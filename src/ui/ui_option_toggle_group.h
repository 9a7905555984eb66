#pragma once
// ToggleGroupExtension: turns a radio group of switches into one "choice changed" event with
// the index of the chosen switch.
//
// It sits on the node of the group. When it starts it takes over the group's switches: their
// existing change handlers are removed and its own added, so a switch turning on raises
// onToggleChanged with the index of the first switch that is on; switches turning off raise
// nothing.

#include "engine/node.h"
#include "engine/signal.h"

namespace engine {
class ToggleGroup;
}

class ToggleGroupExtension : public engine::Component {
public:
    engine::ToggleGroup* toggleGroup = nullptr;
    engine::Signal<int> onToggleChanged;

    // The index of the first switch that is on, or -1.
    int GetFirstActiveToggleIndex() const;
    int GetToggleOnIndex() const { return GetFirstActiveToggleIndex(); }
    // Turns switch `index` on and every other off; an index past the last does nothing.
    void SetToggleOn(int index);

    void Awake() override;
    void Start() override;
};
