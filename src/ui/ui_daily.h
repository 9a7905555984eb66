#pragma once
// UIDaily: the daily challenge calendar. It shows the current month or the one before as six
// rows of seven day cells (Sunday first), the month's medal bar and, for the selected day, its
// state, the crowns won in all and a play (or replay) button that deals that day's deal.
//
// In the current month only the days up to today may be played; in the previous month every
// day. Opening selects the latest unsolved playable day (the last playable day when all are
// solved). Opened with a UDDaily after a daily win, it plays the reward: the crown overlay, or
// the medal overlay for the 10th and 20th won day of a month and the day that completes it,
// then the day's cell gets its crown.
//
// Node tree (prefab "Prefabs/UIDaily"):
//   UIDaily
//     Mask
//     Panel
//       TopBar/Title, TopBar/CloseButton
//       CalendarBackground                        shown in portrait only
//       HorizontalLayout, VerticalLayout          hold the two blocks for each orientation
//         CalendarBlock
//           MonthBar/PreMonthButton, MonthBar/Title, MonthBar/NextMonthButton
//           Weekdays/Day0..Day6
//           CalendarGrid/UIDailyDayItem x 42
//         InfoBlock
//           MedalBlock/Track/Fill, MedalBlock/Medal0..2, MedalBlock/Days
//           StatisticsBlock/Title, State, StateImage0..1, Total
//           PlayButton, ReplayButton
//       UIGetCrown, UIGetMedal, UIMedalTipBox     overlays, hidden

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/components.h"
#include "engine/routine.h"
#include "engine/wall_clock.h"
#include "ui/ui_dialog.h"
#include "ui/ui_game_complete.h"

class UIDailyDayItem;
class UIGetCrown;
class UIGetMedal;
class UIMedalTipBox;

// What the calendar reads from the daily records and asks of the ad placements. Unset hooks
// read as nothing won, no crowns and no interstitial.
struct UIDailyHooks {
    // Today's date; the engine's wall clock when unset.
    std::function<engine::CivilTime()> today;
    // The score with which a day was first won (0: not won).
    std::function<int(int year, int month, int day)> dayScore;
    // Days of a month won.
    std::function<int(int year, int month)> completeCount;
    // Crowns won in all months.
    std::function<int()> totalCrown;
    // The month the calendar showed last in this run ({0, 0} before the first), and the
    // record of it.
    std::function<std::pair<int, int>()> showingMonth;
    std::function<void(int year, int month)> setShowingMonth;
    // Shows an interstitial that runs `onClose` when it closes; false when none is shown.
    std::function<bool(std::function<void()> onClose)> showInterstitial;
};

class UIDaily : public UIDialog {
public:
    static constexpr const char* kAssetName = "UIDaily";
    static constexpr int kRows = 6;
    static constexpr int kColumns = 7;
    static constexpr int kCellCount = kRows * kColumns;
    static constexpr int kMedalCount = 3;
    // Won days of a month that earn its first and second medal; the third takes every day.
    static constexpr int kFirstMedalDays = 10;
    static constexpr int kSecondMedalDays = 20;
    // Colour tags around the selected day's state.
    static constexpr const char* kUnsolvedOpen = "<color=#ff001e>";
    static constexpr const char* kSolvedOpen = "<color=#e8e8e8>";
    static constexpr const char* kColorClose = "</color>";

    static constexpr engine::Vec2 kLandscapePanelPos{0.0f, 0.0f};
    static constexpr engine::Vec2 kLandscapePanelSize{1250.0f, 700.0f};
    // High enough that the Play button at its foot stays clear of the banner under it.
    static constexpr engine::Vec2 kPortraitPanelPos{0.0f, 10.0f};
    static constexpr engine::Vec2 kPortraitPanelSize{660.0f, 1150.0f};
    static constexpr float kLandscapeMedalY = -55.0f;
    static constexpr float kLandscapeStatisticsY = -215.0f;
    static constexpr float kPortraitMedalY = 17.0f;
    static constexpr float kPortraitStatisticsY = -140.0f;

    UIDailyHooks hooks;

    engine::Node* horizontalLayout = nullptr;
    engine::Node* verticalLayout = nullptr;
    std::vector<engine::Node*> layoutTrans;
    engine::Node* calendarBackground = nullptr;
    engine::Node* calendarGrid = nullptr;
    engine::Node* medalTrans = nullptr;
    engine::Node* statisticsTrans = nullptr;
    engine::Button* nextMonthButton = nullptr;
    engine::Button* preMonthButton = nullptr;
    engine::Node* nextMonthImage = nullptr;
    engine::Node* preMonthImage = nullptr;
    engine::Text* monthTitleText = nullptr;
    engine::Text* statisticsTitleText = nullptr;
    engine::Text* statisticsStateText = nullptr;
    engine::Text* statisticsTotalText = nullptr;
    std::array<engine::Node*, 2> statisticsStateImages{};  // unsolved, solved
    engine::Button* replayButton = nullptr;
    engine::Button* playButton = nullptr;
    engine::Text* medalDaysText = nullptr;
    engine::Node* medalSlider = nullptr;  // the bar's fill: its right anchor is the won share
    std::array<engine::Node*, kMedalCount> medalCompleteIcon{};
    std::array<engine::Button*, kMedalCount> medalButtons{};
    UIGetCrown* getCrownAnim = nullptr;
    UIGetMedal* getMetalAnim = nullptr;
    UIMedalTipBox* medalTipBox = nullptr;

    std::vector<UIDailyDayItem*> dayItemList;
    UIDailyDayItem* selectedDate = nullptr;
    // The state text as set, with its colour tags (the text shows it in that colour).
    std::string statisticsStateMarkup;

    static engine::Node* Create(engine::Node* parent, UIDailyHooks collaborators = {});
    // Registers the calendar, its day cell and their clips.
    static bool RegisterPrefab(UIDailyHooks collaborators = {});

    UIMode GetUIMode() const override { return UIMode::None; }
    void Init() override;
    void Refresh() override;
    void Layout() override;
    void OnClose() override;
    void OnDestroy() override;

    void ShowMonthCalendar(int year, int month);
    void UpdateMetalBar(int year, int month);
    void UpdateStatisticsInfo(int year, int month, int day);
    void SetSelectedData(UIDailyDayItem* cell);
    void OnNextBtnClick();
    void OnPreBtnClick();
    void OnDayItemClick(UIDailyDayItem* cell);
    void OnDailyPlayBtnClick();
    void OnDailyRePlayBtnClick();
    // Opens the tip box of a medal: its goal and the shown month's progress.
    void OnMedalClick(int index);

    std::pair<int, int> ShowingMonth() const { return {showingYear_, showingMonth_}; }
    bool IsRewardPlaying() const;
    // The shown cell of that day, or nullptr.
    UIDailyDayItem* FindCell(const engine::CivilTime& date) const;
    // The month before (December of the year before in January).
    static std::pair<int, int> PreviousMonth(int year, int month);

private:
    engine::CivilTime Today() const;
    int DayScore(int year, int month, int day) const;
    void SetMonthButtons(bool showingCurrent);
    void PlaySelected();
    engine::Routine RewardRoutine(UDDaily reward);
    void StopReward();

    int showingYear_ = 0;
    int showingMonth_ = 0;
    engine::RoutineHandle reward_;
};
