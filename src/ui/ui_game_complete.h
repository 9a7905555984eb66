#pragma once
// UIGameComplete: the screen shown over the table when a game is won.
//
// It is shown with the game's UDGameScore as its data and shows the score, the moves, the time,
// the best score of the draw mode and today's best. The win picture drops in; when it has
// settled, the "today's best" badge grows in if this win is today's best, and 0.5 s later the
// "new record" badge if it is a record. The player then starts a new game or, after a daily
// challenge, goes back to the daily calendar; for a daily game the screen also records the day
// as solved and decides which reward the calendar plays (a crown, or a medal on the 10th and
// 20th solved day of a month and on the day that completes it).
//
// Node tree (prefab "Prefabs/UIGameComplete"):
//   UIGameComplete
//     Mask
//     Panel (CanvasGroup)
//       Score/Value, Moves/Value, Time/Value, Record/Value, Today/Value
//       NomalBtns/NewGameButton, DailyBtns/DailyCompleteButton
//       TodayBest, RecordBest                           the badges
//     WinImage/Stamp (UIGameCompleteAnim)

#include <functional>

#include "engine/components.h"
#include "engine/routine.h"
#include "engine/wall_clock.h"
#include "player/data_game_score.h"
#include "ui/ui_view.h"

class UIGameCompleteAnim;

// What the daily calendar is handed after a daily win: which reward animation to play.
struct UDDaily {
    engine::CivilTime date;
    bool showCrownAnim = false;
    bool showMedalAnim = false;
    // 0 for the 10th solved day of the month, 1 for the 20th, 2 for the whole month; -1 none.
    int showMedalIndex = -1;
};

// What the screen needs from the game, the player's records, the rating dialog and the ads.
// Unset hooks do nothing: no rating asked, no interstitial, no daily record.
struct UIGameCompleteHooks {
    // Whether to ask for a rating, given the total wins of both draw modes.
    std::function<bool(int totalWins)> shouldAskRating;
    // Shows the rating dialog; `onClosed` runs when the player is done with it.
    std::function<void(std::function<void()> onClosed)> showRating;
    // Shows an interstitial if one is ready and takes `onClosed` as its close callback; false
    // when none is shown (the caller then goes on at once).
    std::function<bool(std::function<void()> onClosed)> showInterstitial;
    // Analytics progress step.
    std::function<void(int step)> reportStep;
    // Sets the game state to UnStart (which posts "Game_StateChange" with 0).
    std::function<void()> setGameStateUnStart;
    // The current game's type: 0 normal, 1 daily, 2 winnable.
    std::function<int()> currentGameType;
    // Clears the game's score, time and moves.
    std::function<void()> resetGameScore;
    // The daily records: whether a day was solved, how many days of a month are solved, and
    // storing a first win's score (which also adds a crown to the all-time total).
    std::function<bool(const engine::CivilTime& day)> dailySolved;
    std::function<int(int year, int month)> dailySolvedCount;
    std::function<void(const engine::CivilTime& day, int score)> dailyStoreScore;
    // The screen's self-promotion gift icon: asked to show its ad icon on every showing, and
    // again when the window turns while the screen is up.
    std::function<void()> showGiftIcon;
};

class UIGameComplete : public UIView {
public:
    static constexpr const char* kPrefabPath = "Prefabs/UIGameComplete";
    static constexpr int kDailyType = 1;
    static constexpr int kWinnableType = 2;
    // Analytics step of a new game started from this screen.
    static constexpr int kNewGameStep = 15;
    // Panel and win picture heights for each orientation.
    static constexpr float kPanelYLandscape = -30.0f;
    static constexpr float kPanelYPortrait = 0.0f;
    static constexpr float kWinImageYLandscape = 326.0f;
    static constexpr float kWinImageYPortrait = 382.0f;
    // Badges grow to this scale over this long; the record badge follows after the pause.
    static constexpr float kBadgeScale = 0.3f;
    static constexpr float kBadgeGrow = 0.5f;
    static constexpr float kBadgePause = 0.5f;

    UIGameCompleteHooks hooks;

    engine::Text* scoreText = nullptr;
    engine::Text* moveText = nullptr;
    engine::Text* timeText = nullptr;
    engine::Text* recordScoreText = nullptr;
    engine::Text* todayText = nullptr;
    engine::Button* newGameButton = nullptr;
    engine::Button* dailyCompleteButton = nullptr;
    engine::Node* nomalBtns = nullptr;
    engine::Node* dailyBtns = nullptr;
    engine::Node* todayBestGo = nullptr;
    engine::Node* recordBestGo = nullptr;
    engine::Node* winImageTrans = nullptr;
    engine::Node* uiPanel = nullptr;
    UIGameCompleteAnim* animCallback = nullptr;
    bool soundPlay = false;
    UDDaily currentUDDaily;

    static UIGameComplete* Create(engine::Node* parent, UIGameCompleteHooks collaborators = {});
    // Registers Create under kPrefabPath and the win clip.
    static bool RegisterPrefab(UIGameCompleteHooks collaborators = {});

    UIType GetUIType() const override { return UIType::Normal; }
    UIMode GetUIMode() const override { return UIMode::None; }
    void Init() override;
    void Layout() override;
    void Active() override;
    void Refresh() override;
    void Hide() override;

    void UpdateDaily();
    void OnWinAnimCallback();
    void OnNewGameButtonClick();
    void OnDailyCompleteButtonClick();
    void StartNewGame(bool showInti);

    // The shown result; a default one when the data is not a UDGameScore.
    const UDGameScore& Score() const;
    bool IsBadgeRoutineRunning() const;

    // Days in a month of the Gregorian calendar.
    static int DaysInMonth(int year, int month);

    void OnDestroy() override;

private:
    engine::Routine BadgeRoutine(bool today, bool record);
    engine::RoutineHandle badges_;
};
