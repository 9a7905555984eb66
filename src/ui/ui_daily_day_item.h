#pragma once
// UIDailyDayItem: one cell of the daily challenge calendar.
//
// A cell shows a day number over a background: the "playable" picture for a day that may be
// played, a greyed one otherwise. A won day shows its crown in place of the number. The
// selection ring (uiTodayIcon) marks the selected day and the small red marker (uiNewTipGo)
// marks today while it is unsolved. A cell outside the month hides its content and takes no
// taps. "AM_DataGetCrown" is the crown's own clip: it drops in and settles, the number hidden.
//
// Node tree (prefab "Prefabs/UIDailyDayItem"):
//   UIDailyDayItem (Button)
//     Layout                      uiLayout: the visible content
//       Locked, Before            backgrounds (Before: uiBefore, the playable one)
//       TodayIcon                 uiTodayIcon
//       Number                    uiNumber
//       Crown                     uiIconCrown
//       NewTip                    uiNewTipGo

#include <functional>
#include <memory>
#include <string>

#include "engine/components.h"
#include "engine/node.h"
#include "engine/wall_clock.h"

class UIAnimation;

class UIDailyDayItem : public engine::Component {
public:
    static constexpr const char* kPrefabPath = "Prefabs/UIDailyDayItem";
    static constexpr const char* kCrownClip = "AM_DataGetCrown";
    static constexpr engine::Vec2 kSize{84.0f, 72.0f};

    engine::Text* uiNumber = nullptr;
    engine::Node* uiIconCrown = nullptr;
    engine::Node* uiTodayIcon = nullptr;
    engine::Node* uiBefore = nullptr;
    engine::Node* uiNewTipGo = nullptr;
    engine::Node* uiLayout = nullptr;
    UIAnimation* ani = nullptr;
    int year = 0;
    int month = 0;
    int day = 0;
    bool clickable = false;
    std::function<void(UIDailyDayItem*)> onItemClick;

    static engine::Node* Create(engine::Node* parent);
    // Registers Create under kPrefabPath and the crown clip.
    static bool RegisterPrefab();
    static void RegisterClip();

    // Shows the cell as this day: number, crown or not, selection ring, playable background
    // (the cell takes taps only when playable).
    void Set(int y, int m, int d, bool crown, bool selected, bool playable);
    // Shows or hides the cell's content (a cell outside the month shows nothing).
    void Show(bool show);
    void ShowNewTip(bool show);
    // The crown in place of the number; `animate` plays "AM_DataGetCrown".
    void ShowCrown(bool show, bool animate);
    void HideCrowns() { ShowCrown(false, false); }
    void SetSelected(bool selected);
    void SetClickable(bool value) { clickable = value; }
    bool IsShowCrown() const;
    bool IsShown() const;
    // The cell is shown and shows this year, month and day.
    bool Equal(const engine::CivilTime& date) const;
    void OnItemClick();
    std::string ToString() const;
};
