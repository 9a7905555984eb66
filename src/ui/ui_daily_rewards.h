#pragma once
// The reward overlays of the daily challenge calendar and the medal tip box.
//
// UIGetCrown covers the calendar with a large crown that grows in ("AM_GetCrown") after a day
// is won for the first time; UIGetMedal does the same with one of the month's three medals
// ("AM_GetMedal"): index 0 for ten won days, 1 for twenty, 2 for the whole month. The calendar
// decides how long they stay. UIMedalTipBox is a small box that tells a medal's goal and the
// month's progress; it grows in with "AM_MedalTipBox_OP" and shrinks away with
// "AM_MedalTipBox_Close", then hides.

#include <array>
#include <string>

#include "engine/components.h"
#include "engine/node.h"

class UIAnimation;

class UIGetCrown : public engine::Component {
public:
    static constexpr const char* kClip = "AM_GetCrown";
    engine::Node* picture = nullptr;
    UIAnimation* anim = nullptr;

    // An overlay stretched over `parent`, hidden.
    static UIGetCrown* Create(engine::Node* parent);
    // Shows the overlay and plays its clip from the start.
    void Show();
    void Hide();
};

class UIGetMedal : public engine::Component {
public:
    static constexpr const char* kClip = "AM_GetMedal";
    static constexpr int kMedalCount = 3;
    engine::Node* picture = nullptr;
    std::array<engine::Node*, kMedalCount> medals{};
    UIAnimation* anim = nullptr;

    static UIGetMedal* Create(engine::Node* parent);
    // Shows only the medal of this index (0..2), then plays the clip; another index shows none.
    void Show(int index);
    void Hide();
};

class UIMedalTipBox : public engine::Component {
public:
    static constexpr const char* kOpenClip = "AM_MedalTipBox_OP";
    static constexpr const char* kCloseClip = "AM_MedalTipBox_Close";
    engine::Node* box = nullptr;
    engine::Text* stateText = nullptr;
    engine::Text* progressText = nullptr;
    UIAnimation* anim = nullptr;

    // A box over `parent` whose background tap closes it, hidden.
    static UIMedalTipBox* Create(engine::Node* parent);
    void Show(const std::string& state, const std::string& progress);
    // Plays the closing clip, then hides the box.
    void Hide();
    bool IsShown() const;
};

namespace ui {
// The three medal pictures of the atlas, by medal index.
const char* MedalSprite(int index);
// Registers the overlay and tip box clips (done by the calendar's prefab).
void RegisterDailyRewardClips();
}  // namespace ui
