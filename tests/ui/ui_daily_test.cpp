// The daily calendar: the month laid out from the injected clock (month ends, leap years, the
// previous month and January's December), which days are playable and which one is selected,
// the medal bar's thresholds, the selected day's colour-tagged state, playing a day, the
// reward after a win, the medal tip box and the two layouts.

#include "ui/ui_daily.h"

#include <map>
#include <tuple>

#include "engine/wall_clock.h"
#include "foundation/msg_type.h"
#include "presentation/i18n_manager.h"
#include "ui/ui_animation.h"
#include "ui/ui_daily_day_item.h"
#include "ui/ui_daily_rewards.h"
#include "ui/ui_message_box_text.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

using Day = std::tuple<int, int, int>;

// Fixture whose record of solved days is a plain map. The view's hooks read that map each time
// they are called, so a test can change scores_ or the clock and then reopen the view, or call one
// of its update methods, to see the effect. Deals and pending interstitials are captured in
// members instead of being acted on.
class DailyTest : public UITest {
protected:
    // Members are constructed before this body runs, so handing out the address of clock_ and
    // capturing this are valid here. The view is not built yet: only its factory is registered,
    // and Hooks() is called when the factory runs.
    DailyTest() {
        engine::SetWallClock(&clock_);
        UseEnglishTexts(texts_);
        UIDailyDayItem::RegisterPrefab();
        ui::RegisterDailyRewardClips();
        resources_.RegisterPrefab(
            std::string("Prefabs/") + UIDaily::kAssetName,
            [this](engine::Node* parent) { return UIDaily::Create(parent, Hooks()); });
        // Keeps every deal message rather than the last one, so a test can tell one deal from two
        // and can check that none was sent yet.
        EventManager::Create()->AddListener(MsgType::UI_Menu_DailyGame, [this](const Message& m) {
            dealt_.push_back(m.Get<engine::CivilTime>({}));
        });
    }
    // The global wall clock points at a member, so it is cleared before clock_ is destroyed.
    ~DailyTest() override { engine::SetWallClock(nullptr); }

    // The hooks capture this, so a view holding them must not call them after the fixture is gone.
    UIDailyHooks Hooks() {
        UIDailyHooks h;
        // A day without a record scores 0, which the calendar takes as unsolved.
        h.dayScore = [this](int y, int m, int d) {
            auto it = scores_.find({y, m, d});
            return it == scores_.end() ? 0 : it->second;
        };
        // Counts the days of one month whose score is above 0, while totalCrown below counts every
        // entry of every month. With 4 days in March and 2 in February this gives 4 for March and
        // totalCrown gives 6.
        h.completeCount = [this](int y, int m) {
            int n = 0;
            for (const auto& [day, score] : scores_)
                if (std::get<0>(day) == y && std::get<1>(day) == m && score > 0) ++n;
            return n;
        };
        h.totalCrown = [this] { return static_cast<int>(scores_.size()); };
        // False means that no ad is shown: the callback is dropped and the caller has to go on by
        // itself. True means that the caller must wait, and the test decides when the ad closes by
        // running pendingAd_.
        h.showInterstitial = [this](std::function<void()> onClose) {
            if (!adShown_) return false;
            pendingAd_ = std::move(onClose);
            return true;
        };
        return h;
    }
    // The hour is deliberately not midnight, so a deal stamped 0:00 cannot have taken its time
    // from the clock.
    void Today(int y, int m, int d) { clock_.Set({y, m, d, 15, 30, 0}); }
    // Both ends are included, so from equal to to solves a single day. Existing records are
    // overwritten and days outside the range are kept.
    void Solve(int y, int m, int from, int to) {
        for (int d = from; d <= to; ++d) scores_[{y, m, d}] = 100 + d;
    }
    // Runs half a second after showing the view. Tests that time a reward have to add this 0.5 s
    // to their own waits. Without data the view opens as a plain calendar with no reward.
    UIDaily* Open(std::any data = {}) {
        auto* view = static_cast<UIDaily*>(manager_->Show("UIDaily", std::move(data)));
        head_.RunFor(0.5);
        return view;
    }
    static std::string Key(const engine::Text* text) {
        auto* bound = text->node()->GetComponent<I18NText>();
        return bound ? bound->key : std::string();
    }
    static engine::Vec2 Centre(const engine::Node* n) { return n->WorldRect().center(); }
    // Sends a real tap to the middle of the node instead of calling its handler, so a disabled
    // button or an unplayable cell gets the chance to ignore it. The extra frame lets the result
    // take effect before the test looks.
    void Tap(const engine::Node* n) {
        head_.Tap(Centre(n));
        head_.Run(1);
    }

    engine::ManualWallClock clock_{{2024, 3, 15, 15, 30, 0}};
    engine::Resources texts_{
        std::vector<std::filesystem::path>{std::filesystem::path(KX_SOURCE_DIR) / "assets"}};
    // Score by date. A missing key means unsolved, and erasing a key makes the day unsolved again.
    std::map<Day, int> scores_;
    std::vector<engine::CivilTime> dealt_;
    bool adShown_ = false;
    std::function<void()> pendingAd_;
};

// What the calendar shows of a month: the shown cells' days by index, the playable ones, the
// selected one.
struct MonthView {
    // Index of the cell holding the 1st. The columns start on Sunday, so it equals the weekday of
    // the 1st, with 0 for Sunday; -1 means that no cell is shown.
    int firstIndex = -1;
    int shown = 0;
    int lastPlayableDay = 0;
    int playable = 0;
};
// Collects the summary and checks on the way what holds for any month: a hidden cell is not
// clickable, the days run on without gaps from the first shown cell, and uiBefore is active
// exactly on the clickable cells. In March 2024 the 1st sits at index 5, so index 35 must hold day
// 35 - 5 + 1 = 31.
MonthView Look(const UIDaily& view) {
    MonthView v;
    for (int h = 0; h < UIDaily::kCellCount; ++h) {
        const UIDailyDayItem* cell = view.dayItemList[h];
        if (!cell->IsShown()) {
            EXPECT_FALSE(cell->clickable) << cell->ToString();
            continue;
        }
        if (v.firstIndex < 0) v.firstIndex = h;
        EXPECT_EQ(cell->day, h - v.firstIndex + 1);
        ++v.shown;
        EXPECT_EQ(cell->uiBefore->activeSelf(), cell->clickable) << cell->ToString();
        if (cell->clickable) {
            ++v.playable;
            v.lastPlayableDay = cell->day;
        }
    }
    return v;
}

// Walks through month lengths and first weekdays by moving the clock. The expected number of
// playable days is simply today's day of the month: 1 on the 1st of March, 31 on the 31st.
TEST_F(DailyTest, TheMonthStartsOnItsWeekdayAndOnlyDaysUpToTodayArePlayable) {
    struct Case {
        engine::CivilTime today;
        int firstWeekday;  // 0 Sunday
        int days;
        const char* title;
    };
    // No case falls in the month after the one before it, whose calendar would go on showing
    // the month it showed last.
    const Case cases[] = {
        {{2024, 2, 29}, 4, 29, "February"},  // leap day, Thursday the 1st
        {{2023, 2, 28}, 3, 28, "February"},  // no leap day, Wednesday the 1st
        {{2024, 3, 1}, 5, 31, "March"},      // the day after a leap day
        {{2024, 3, 31}, 5, 31, "March"},
        {{2024, 9, 1}, 0, 30, "September"},  // Sunday the 1st: the first cell
        {{2024, 4, 30}, 1, 30, "April"},
        {{2026, 8, 31}, 6, 31, "August"},    // Saturday the 1st: six rows are needed
        {{2025, 1, 1}, 3, 31, "January"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.today.year << "-" << c.today.month << "-" << c.today.day);
        Today(c.today.year, c.today.month, c.today.day);
        UIDaily* view = Open();
        ASSERT_NE(view, nullptr);
        // Six rows of seven. August 2026 needs them all: 6 empty cells before the 1st and 31 days
        // make 37, two more than five rows hold.
        ASSERT_EQ(view->dayItemList.size(), 42u);
        const MonthView v = Look(*view);
        EXPECT_EQ(v.firstIndex, c.firstWeekday);
        EXPECT_EQ(v.shown, c.days);
        EXPECT_EQ(v.playable, c.today.day);
        EXPECT_EQ(v.lastPlayableDay, c.today.day);
        EXPECT_EQ(view->monthTitleText->text, c.title);
        EXPECT_EQ(view->ShowingMonth(), std::pair(c.today.year, c.today.month));
        // Nothing solved: the latest playable day, today, is selected and marked as today.
        ASSERT_NE(view->selectedDate, nullptr);
        EXPECT_TRUE(view->selectedDate->Equal(c.today));
        EXPECT_TRUE(view->selectedDate->uiTodayIcon->activeSelf());
        EXPECT_TRUE(view->selectedDate->uiNewTipGo->activeSelf());
        // The current month is the latest one offered, so only the way back is open.
        EXPECT_FALSE(view->nextMonthButton->interactable);
        EXPECT_TRUE(view->preMonthButton->interactable);
        view->Hide();
        Settle();
    }
}

TEST_F(DailyTest, ThePreviousMonthIsWhollyPlayableAndJanuaryGoesBackToDecember) {
    struct Case {
        engine::CivilTime today;
        int year, month, firstWeekday, days;
        const char* title;
    };
    // Two cases have a 31st as today and a shorter month before it. Carrying the day over instead
    // of working from the month would give a 31st of February or of April.
    const Case cases[] = {
        {{2025, 1, 10}, 2024, 12, 0, 31, "December"},
        {{2024, 3, 2}, 2024, 2, 4, 29, "February"},
        {{2023, 3, 31}, 2023, 2, 3, 28, "February"},
        {{2024, 5, 31}, 2024, 4, 1, 30, "April"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Today(c.today.year, c.today.month, c.today.day);
        UIDaily* view = Open();
        Tap(view->preMonthButton->node());
        EXPECT_EQ(view->ShowingMonth(), std::pair(c.year, c.month));
        const MonthView v = Look(*view);
        EXPECT_EQ(v.firstIndex, c.firstWeekday);
        EXPECT_EQ(v.shown, c.days);
        EXPECT_EQ(v.playable, c.days);
        EXPECT_EQ(view->monthTitleText->text, c.title);
        ASSERT_NE(view->selectedDate, nullptr);
        // Nothing is solved and the whole month lies in the past, so the latest unsolved day is
        // the month's last one.
        EXPECT_TRUE(view->selectedDate->Equal({c.year, c.month, c.days}));
        EXPECT_EQ(view->selectedDate->year, c.year);
        // Today's marker belongs to the current month only.
        for (const UIDailyDayItem* cell : view->dayItemList)
            EXPECT_FALSE(cell->uiNewTipGo->activeSelf()) << cell->ToString();
        EXPECT_TRUE(view->nextMonthButton->interactable);
        // Only one month back is offered, so the two buttons swap roles: next is open and previous
        // is closed.
        EXPECT_FALSE(view->preMonthButton->interactable);
        EXPECT_FALSE(view->preMonthImage->activeSelf());
        // A second tap on the disabled button changes nothing; next goes back to this month.
        Tap(view->preMonthButton->node());
        EXPECT_EQ(view->ShowingMonth(), std::pair(c.year, c.month));
        Tap(view->nextMonthButton->node());
        EXPECT_EQ(view->ShowingMonth(), std::pair(c.today.year, c.today.month));
        view->Hide();
        Settle();
    }
    // January is the one month that also steps the year back; December must stay in its own year.
    EXPECT_EQ(UIDaily::PreviousMonth(2025, 1), std::pair(2024, 12));
    EXPECT_EQ(UIDaily::PreviousMonth(2025, 12), std::pair(2025, 11));
}

// Solves the 1st to the 15th except the 7th and the 9th. The selection must take the later gap,
// the 9th, and not the 7th, nor the unsolved 16th, which is still in the future.
TEST_F(DailyTest, TheLatestUnsolvedPlayableDayIsSelectedOrTheLastPlayableWhenAllAreSolved) {
    Today(2024, 3, 15);
    Solve(2024, 3, 1, 15);
    scores_.erase({2024, 3, 7});
    scores_.erase({2024, 3, 9});
    Solve(2024, 3, 20, 20);  // a future day's record cannot make it playable
    UIDaily* view = Open();
    EXPECT_TRUE(view->selectedDate->Equal({2024, 3, 9}));
    for (int d : {1, 8, 15}) EXPECT_TRUE(view->FindCell({2024, 3, d})->IsShowCrown()) << d;
    for (int d : {7, 9, 16}) EXPECT_FALSE(view->FindCell({2024, 3, d})->IsShowCrown()) << d;
    // Today is solved: no today marker.
    EXPECT_FALSE(view->FindCell({2024, 3, 15})->uiNewTipGo->activeSelf());

    // A tap on a later day of this month is ignored; one on a playable day selects it.
    Tap(view->FindCell({2024, 3, 16})->node());
    EXPECT_TRUE(view->selectedDate->Equal({2024, 3, 9}));
    Tap(view->FindCell({2024, 3, 3})->node());
    EXPECT_TRUE(view->selectedDate->Equal({2024, 3, 3}));
    // Each active ring adds 1. A cell that kept its ring after the selection moved from the 9th to
    // the 3rd would make the sum 2.
    int rings = 0;
    for (const UIDailyDayItem* cell : view->dayItemList) rings += cell->uiTodayIcon->activeSelf();
    EXPECT_EQ(rings, 1);
    view->Hide();
    Settle();

    // Fills both gaps and rewrites the 8th, so no unsolved day is left up to today. The choice
    // then falls back to the last playable day, the 15th, even though it is solved.
    Solve(2024, 3, 7, 9);
    view = Open();
    EXPECT_TRUE(view->selectedDate->Equal({2024, 3, 15}));
}

// Each medal is tried one day below its goal and exactly on it. The third goal follows the length
// of the month: 28 wins complete February 2023 but not February 2024, which needs 29.
TEST_F(DailyTest, TheMedalsComeAtTenTwentyAndEveryDayOfTheMonth) {
    struct Case {
        int year, month, won;
        bool medals[3];
    };
    const Case cases[] = {
        {2023, 2, 9, {false, false, false}}, {2023, 2, 10, {true, false, false}},
        {2023, 2, 19, {true, false, false}}, {2023, 2, 20, {true, true, false}},
        {2023, 2, 27, {true, true, false}},  {2023, 2, 28, {true, true, true}},
        {2024, 2, 28, {true, true, false}},  {2024, 2, 29, {true, true, true}},
        {2024, 3, 30, {true, true, false}},  {2024, 3, 31, {true, true, true}},
        {2024, 4, 30, {true, true, true}},
    };
    Today(2024, 3, 31);
    UIDaily* view = Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << " won " << c.won);
        // The month's wins are counted from the map, so days left from the case before would raise
        // the count: 31 days of March would hide that only 30 were won.
        scores_.clear();
        Solve(c.year, c.month, 1, c.won);
        // Called directly with the year and month, so the bar can be checked for months that the
        // calendar itself would not offer on 31 March 2024.
        view->UpdateMetalBar(c.year, c.month);
        const int days = engine::DaysInMonth(c.year, c.month);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(view->medalCompleteIcon[i]->activeSelf(), c.medals[i]) << "medal " << i;
        // The bar's right anchor is the share of the month won, for example 10 / 28, about 0.357,
        // and 1 when every day is won.
        EXPECT_FLOAT_EQ(view->medalSlider->anchorMax.x, static_cast<float>(c.won) / days);
        EXPECT_EQ(view->medalDaysText->text, std::to_string(days));
    }
}

// The state is checked twice: as the markup with its colour tag, and as the displayed text, which
// must have the tag removed and its colour applied to the text component.
TEST_F(DailyTest, TheSelectedDayShowsItsColourTaggedStateTheCrownsAndPlayOrReplay) {
    Today(2024, 3, 15);
    Solve(2024, 3, 1, 4);
    Solve(2024, 2, 1, 2);
    UIDaily* view = Open();
    EXPECT_EQ(view->statisticsTitleText->text, "March 15");
    EXPECT_EQ(view->statisticsStateMarkup, "<color=#ff001e>Not solved</color>");
    EXPECT_EQ(view->statisticsStateText->text, "Not solved");
    EXPECT_EQ(view->statisticsStateText->color, engine::Color::FromRGBA8(0xff, 0x00, 0x1e));
    // Crowns are totalled over all months: 4 days in March and 2 in February.
    EXPECT_EQ(view->statisticsTotalText->text, "6");
    EXPECT_TRUE(view->playButton->node()->activeSelf());
    EXPECT_FALSE(view->replayButton->node()->activeSelf());
    EXPECT_TRUE(view->statisticsStateImages[0]->activeSelf());
    EXPECT_FALSE(view->statisticsStateImages[1]->activeSelf());

    Tap(view->FindCell({2024, 3, 2})->node());
    EXPECT_EQ(view->statisticsTitleText->text, "March 2");
    // The trailing space belongs to the text and has to survive the removal of the tag.
    EXPECT_EQ(view->statisticsStateMarkup, "<color=#e8e8e8>Solved </color>");
    EXPECT_EQ(view->statisticsStateText->text, "Solved ");
    EXPECT_EQ(view->statisticsStateText->color, engine::Color::FromRGBA8(0xe8, 0xe8, 0xe8));
    EXPECT_FALSE(view->playButton->node()->activeSelf());
    EXPECT_TRUE(view->replayButton->node()->activeSelf());
    EXPECT_FALSE(view->statisticsStateImages[0]->activeSelf());
    EXPECT_TRUE(view->statisticsStateImages[1]->activeSelf());

    // The statistics are refreshed by hand after the change of language. The month's name is
    // looked up under its number as the key, here "3".
    I18NManager::Instance()->Table().SetCurrentLanguage("German");
    view->UpdateStatisticsInfo(2024, 3, 15);
    EXPECT_EQ(view->statisticsTitleText->text, ui::Localized("3") + " 15");
    EXPECT_EQ(view->statisticsStateMarkup,
              "<color=#ff001e>" + ui::Localized("daily.unsolved") + "</color>");
    // Makes sure that the German text really differs; a fallback to English would let the
    // comparison above pass without showing anything.
    EXPECT_NE(ui::Localized("daily.unsolved"), "Not solved");
}

// Only 10 February is solved, so that day offers replay and the March days offer play. Each is
// tried with and without an ad in between.
TEST_F(DailyTest, PlayAndReplayDealTheSelectedDayAtMidnightAfterAnyInterstitial) {
    Today(2024, 3, 15);
    Solve(2024, 2, 10, 10);
    struct Case {
        bool previousMonth;
        int day;
        bool ad;
        const char* button;
    };
    // The February cases come last because the view reopens on the month it showed last; a March
    // case after them would look for its day in the wrong month.
    const Case cases[] = {
        {false, 15, false, "PlayButton"},
        {false, 4, true, "PlayButton"},
        {true, 10, false, "ReplayButton"},
        {true, 10, true, "ReplayButton"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.button << " day " << c.day << " ad " << c.ad);
        dealt_.clear();
        adShown_ = c.ad;
        UIDaily* view = Open();
        // In the last case the view is already on February when it opens, so this tap lands on the
        // disabled button and changes nothing.
        if (c.previousMonth) Tap(view->preMonthButton->node());
        const int month = c.previousMonth ? 2 : 3;
        Tap(view->FindCell({2024, month, c.day})->node());
        engine::Node* button =
            view->node()->Find(std::string("Panel/VerticalLayout/InfoBlock/") + c.button);
        ASSERT_NE(button, nullptr);
        // Being active in the hierarchy proves that the day's state brought up the expected one of
        // the two buttons.
        ASSERT_TRUE(button->activeInHierarchy());
        Tap(button);
        if (c.ad) {
            // While the ad is open nothing may be dealt; the deal comes only from the close
            // callback.
            EXPECT_TRUE(dealt_.empty());
            ASSERT_TRUE(pendingAd_);
            pendingAd_();
            // Cleared so that a callback left from this case cannot satisfy the check in a later
            // one.
            pendingAd_ = nullptr;
        }
        ASSERT_EQ(dealt_.size(), 1u);
        EXPECT_EQ(dealt_[0], (engine::CivilTime{2024, month, c.day, 0, 0, 0}));
        Settle();
        // Dealing closes the calendar by itself; the test never hides it.
        EXPECT_FALSE(view->IsActive());
    }
}

TEST_F(DailyTest, ReopeningShowsTheMonthShownLastInThisRun) {
    Today(2024, 3, 15);
    UIDaily* view = Open();
    Tap(view->preMonthButton->node());
    view->Hide();
    Settle();
    view = Open();
    EXPECT_EQ(view->ShowingMonth(), std::pair(2024, 2));
    EXPECT_TRUE(view->nextMonthButton->interactable);
    view->Hide();
    Settle();
    // Two months later the remembered month is no longer offered: the current one is shown.
    Today(2024, 5, 2);
    // In May only May and April can be shown, so the remembered February gives way to the current
    // month.
    view = Open();
    EXPECT_EQ(view->ShowingMonth(), std::pair(2024, 5));
}

// Follows a reward through its stages: the overlay plays while the won day still shows its number,
// then the crown replaces the number with the cell's own clip, and last the reward ends.
TEST_F(DailyTest, AWinPlaysTheCrownOrTheMedalThenTheCellGetsItsCrown) {
    struct Case {
        UDDaily reward;
        bool medal;
    };
    const Case cases[] = {
        {{{2024, 3, 12}, true, false, -1}, false},
        {{{2024, 3, 10}, false, true, 0}, true},
        {{{2024, 3, 15}, true, true, 2}, true},  // the medal wins when both are flagged
    };
    Today(2024, 3, 15);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reward.date.day);
        // The win is on record before the view opens, as it is after a real game. The cell would
        // therefore show its crown at once if the reward did not hold it back.
        Solve(2024, 3, c.reward.date.day, c.reward.date.day);
        UIDaily* view = Open(c.reward);
        UIDailyDayItem* cell = view->FindCell(c.reward.date);
        ASSERT_NE(cell, nullptr);
        EXPECT_TRUE(view->IsRewardPlaying());
        EXPECT_FALSE(cell->IsShowCrown());
        EXPECT_TRUE(cell->uiNumber->node()->activeSelf());
        // Exactly one of the two overlays is active, never both.
        EXPECT_EQ(view->getMetalAnim->node()->activeSelf(), c.medal);
        EXPECT_EQ(view->getCrownAnim->node()->activeSelf(), !c.medal);
        if (c.medal) {
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(view->getMetalAnim->medals[i]->activeSelf(),
                          i == c.reward.showMedalIndex);
        }
        // Open has already run 0.5 s, so this reaches 3.1 s. The overlay is gone by then, but the
        // reward still counts as playing while the cell's clip runs; 1.1 s more, at 4.2 s, it is
        // over.
        head_.RunFor(2.6);  // just past 3 s after the opening
        EXPECT_FALSE(view->getMetalAnim->node()->activeSelf());
        EXPECT_FALSE(view->getCrownAnim->node()->activeSelf());
        EXPECT_TRUE(cell->IsShowCrown());
        EXPECT_FALSE(cell->uiNumber->node()->activeSelf());
        EXPECT_TRUE(cell->ani->IsPlaying());
        head_.RunFor(1.1);
        EXPECT_FALSE(view->IsRewardPlaying());
        EXPECT_TRUE(view->FindCell(c.reward.date)->IsShowCrown());
        // Shown again without a reward: nothing plays.
        view->Hide();
        Settle();
        view = Open();
        EXPECT_FALSE(view->IsRewardPlaying());
        view->Hide();
        Settle();
    }
}

TEST_F(DailyTest, AWinInAMonthNotShownPlaysTheOverlayAndLeavesTheCellsAlone) {
    Today(2024, 3, 2);
    // Opened and closed once so that March is the month shown last before the win in February
    // arrives.
    UIDaily* view = Open();
    view->Hide();
    Settle();
    Solve(2024, 2, 28, 28);
    view = Open(UDDaily{{2024, 2, 28}, true, false, -1});
    // The reward's date does not switch the calendar: the crown plays over March, which has no
    // cell for 28 February.
    EXPECT_EQ(view->ShowingMonth(), std::pair(2024, 3));
    EXPECT_TRUE(view->getCrownAnim->node()->activeSelf());
    head_.RunFor(4.0);
    EXPECT_FALSE(view->IsRewardPlaying());
    EXPECT_EQ(view->ShowingMonth(), std::pair(2024, 3));
    // Closing in the middle of a reward stops it and hides the overlay.
    view->Hide();
    Settle();
    view = Open(UDDaily{{2024, 3, 1}, false, true, 1});
    EXPECT_TRUE(view->getMetalAnim->node()->activeSelf());
    view->Hide();
    // Checked straight after Hide, with no frame run in between, so the reward has to be stopped
    // by Hide itself and not by a closing animation.
    EXPECT_FALSE(view->IsRewardPlaying());
    EXPECT_FALSE(view->getMetalAnim->node()->activeSelf());
}

// The goal text differs for each medal, while the progress line is the same for all three, since
// it counts the month's wins against its length.
TEST_F(DailyTest, AMedalTapShowsItsGoalAndTheMonthsProgressInTheTipBox) {
    Today(2024, 3, 15);
    Solve(2024, 3, 1, 3);
    UIDaily* view = Open();
    UIMedalTipBox* tip = view->medalTipBox;
    EXPECT_FALSE(tip->IsShown());
    struct Case {
        int medal;
        const char* state;
    };
    for (const Case& c : {Case{0, "Solve 10 days this month"}, Case{1, "Solve 20 days this month"},
                          Case{2, "Solve every day of this month"}}) {
        SCOPED_TRACE(c.medal);
        Tap(view->medalButtons[c.medal]->node());
        EXPECT_TRUE(tip->IsShown());
        EXPECT_EQ(tip->stateText->text, c.state);
        EXPECT_EQ(tip->progressText->text, "3 of 31 days solved");
        head_.RunFor(0.5);
        // Half a second is enough for the opening clip to bring the box to its full size.
        EXPECT_EQ(tip->box->localScale.x, 1.0f);
        // A tap beside the box closes it once its clip has played.
        head_.Tap(tip->node()->WorldRect().min() + engine::Vec2{10.0f, 10.0f});
        head_.Run(1);
        // One frame after the tap the tip is still up because its closing clip has only begun; it
        // is hidden within the next half second.
        EXPECT_TRUE(tip->IsShown());
        head_.RunFor(0.5);
        EXPECT_FALSE(tip->IsShown());
    }
}

// Switches the open view to landscape and then to portrait, so the second case also shows that the
// landscape placement is fully undone.
TEST_F(DailyTest, EachOrientationPlacesThePanelAndMovesTheBlocks) {
    Today(2024, 3, 15);
    UIDaily* view = Open();
    struct Case {
        bool landscape;
        engine::Vec2 position, size;
        float medalY, statisticsY;
    };
    for (const Case& c : {Case{true, {0, 0}, {1250, 700}, -55, -215},
                          Case{false, {0, 10}, {660, 1150}, 17, -140}}) {
        SCOPED_TRACE(c.landscape);
        manager_->ChangeUIOrientation(c.landscape);
        EXPECT_TRUE(view->node()->activeSelf());
        EXPECT_EQ(view->uiPanel->anchoredPosition, c.position);
        EXPECT_EQ(view->uiPanel->sizeDelta, c.size);
        engine::Node* holder = c.landscape ? view->horizontalLayout : view->verticalLayout;
        // The same blocks are moved from one holder to the other, rather than each layout having
        // its own copies, so references to them stay valid across a rotation.
        for (engine::Node* block : view->layoutTrans) EXPECT_EQ(block->parent(), holder);
        EXPECT_EQ(view->calendarBackground->activeSelf(), !c.landscape);
        EXPECT_EQ(view->medalTrans->anchoredPosition.y, c.medalY);
        EXPECT_EQ(view->statisticsTrans->anchoredPosition.y, c.statisticsY);
        // The cells stay inside the panel.
        const engine::Rect panel = view->uiPanel->WorldRect();
        // Cells that are hidden this month are measured as well, so the whole grid of six rows has
        // to fit.
        for (const UIDailyDayItem* cell : view->dayItemList) {
            const engine::Rect r = cell->node()->WorldRect();
            EXPECT_GE(r.xMin(), panel.xMin());
            EXPECT_LE(r.xMax(), panel.xMax());
            EXPECT_GE(r.yMin(), panel.yMin());
            EXPECT_LE(r.yMax(), panel.yMax());
        }
    }
}

}  // namespace
}  // namespace uitest
