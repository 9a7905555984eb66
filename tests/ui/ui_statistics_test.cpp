// The statistics dialog: the three columns with the sum record, the reset behind its yes/no
// question, and the panel of each orientation.

#include <algorithm>
#include <map>

#include "ui/ui_message_box.h"
#include "ui/ui_statistics.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

// Opens the statistics dialog over two records held by the fixture, for difficulties 1 and 3, and
// compares the texts of its three columns with expected rows. The hooks read and reset records_,
// so a test changes the data there and sees the result through Figures. The reset test goes
// through the message box and answers it both ways. The last two tests measure the panel and its
// lines in portrait and then in landscape, switching while the dialog is open.
engine::Vec2 Centre(const engine::Node* node) { return node->WorldRect().center(); }

// The arguments are all int, so a swapped pair compiles without complaint: after the difficulty
// the score is the fifth figure, the time in seconds the sixth and the total score the last.
SuitStatistics Record(int difficulty, int played, int won, int streak, int steps, int score,
                      int time, int total) {
    SuitStatistics s;
    s.difficulty = difficulty;
    s.gamePlayed = played;
    s.gameWin = won;
    s.winningStreak = streak;
    s.lastGameResult = true;
    s.bestSteps = steps;
    s.bestScore = score;
    s.bestTime = time;
    s.totalScore = total;
    return s;
}

// The eight figures of a column, in display order.
std::vector<std::string> Figures(const UIStatisticsItem* item) {
    std::vector<std::string> out;
    for (const engine::Text* t :
         {item->gameTimeText, item->winText, item->continuousWinText, item->winRateText,
          item->bestStepText, item->bestScoreText, item->totalScoreText, item->bestTimeText})
        out.push_back(t ? t->text : "<none>");
    return out;
}

class StatisticsTest : public UITest {
protected:
    StatisticsTest() {
        UIMessageBox::RegisterPrefabs();
        records_[1] = Record(1, 12, 7, 3, 98, 1210, 184, 6200);
        records_[3] = Record(3, 3, 2, 1, 120, 900, 3725, 1500);
        UIStatisticsHooks hooks;
        // at() throws for a difficulty other than 1 or 3, so the sum column has to be worked out
        // from these two records and cannot be asked for.
        hooks.statistics = [this](int difficulty) { return records_.at(difficulty); };
        hooks.resetStatistics = [this] {
            ++resets_;
            for (auto& [mode, record] : records_) record = Record(mode, 0, 0, 0, 0, 0, 0, 0);
        };
        // The local hooks end with the constructor, so the factory keeps its own copy; the
        // callbacks in it still reach the fixture's records.
        resources_.RegisterPrefab(
            std::string("Prefabs/") + UIStatistics::kAssetName,
            [hooks](engine::Node* parent) { return UIStatistics::Create(parent, hooks); });
    }
    UIStatistics* Open() {
        auto* view = manager_->Show<UIStatistics>();
        Settle();
        return view;
    }
    void TapButton(engine::Button* button) {
        ASSERT_NE(button, nullptr);
        head_.Tap(Centre(button->node()));
        head_.Run(1);
    }

    std::map<int, SuitStatistics> records_;
    int resets_ = 0;
};

// 7 won of 12 is 58.3%, and 184 s is 3 minutes 4 seconds, 03:04. In the next row 3725 s is 1 hour,
// 2 minutes and 5 seconds, and the hours then go in front.
const std::vector<std::string> kDraw1 = {"12", "7", "3", "58.3%", "98", "1210", "6200", "03:04"};
const std::vector<std::string> kDraw3 = {"3", "2", "1", "66.7%", "120", "900", "1500", "01:02:05"};
// Played, won and total score add up; streak and bests of a sum mean nothing and stay 0.
const std::vector<std::string> kAll = {"15", "9", "0", "60.0%", "0", "0", "7700", "00:00"};
// With no game played there is nothing to divide by, and the rate is a plain 0% without the
// decimal that 60.0% has.
const std::vector<std::string> kZeros = {"0", "0", "0", "0%", "0", "0", "0", "00:00"};

TEST_F(StatisticsTest, ShowsBothModesAndTheirSumAndReadsThemAgainOnEachShowing) {
    UIStatistics* view = Open();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetUIMode(), UIMode::None);
    EXPECT_EQ(Figures(view->allItem), kAll);
    EXPECT_EQ(Figures(view->draw1Item), kDraw1);
    EXPECT_EQ(Figures(view->draw3Item), kDraw3);

    manager_->CloseTop();
    Settle();
    // Changed while the dialog is closed, so the new figures prove a fresh read: 12 + 5 is 17
    // played, and 9 won of 17 is 52.9%.
    records_[3] = Record(3, 5, 2, 1, 120, 900, 3725, 1500);
    Open();
    EXPECT_EQ(Figures(view->draw3Item)[0], "5");
    EXPECT_EQ(Figures(view->allItem)[0], "17");
    EXPECT_EQ(Figures(view->allItem)[3], "52.9%");
}

TEST_F(StatisticsTest, ResetAsksFirstYesResetsAndShowsZerosNoKeepsEverything) {
    struct Case {
        bool yes;
        int resets;
        std::vector<std::string> draw1, all;
    };
    // No has to come first: it leaves the records and resets_ as they were for the second round,
    // which again expects 0 resets before the answer.
    const Case cases[] = {{false, 0, kDraw1, kAll}, {true, 1, kZeros, kZeros}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yes ? "yes" : "no");
        UIStatistics* view = Open();
        TapButton(view->resetButton);
        // Nothing happens before the answer.
        EXPECT_EQ(resets_, 0);
        auto* box = manager_->GetUIView<UIMessageBox>();
        ASSERT_NE(box, nullptr);
        Settle();
        ASSERT_TRUE(box->IsActive());
        EXPECT_EQ(box->node()->name, "UIMessageBoxYN");
        // No translation tables here: the text is the key itself.
        EXPECT_EQ(box->contentText->text, UIStatistics::kResetConfirmKey);
        TapButton(c.yes ? box->okButton : box->cancelButton);
        Settle();
        EXPECT_FALSE(box->IsActive());
        EXPECT_TRUE(view->IsActive());
        EXPECT_EQ(resets_, c.resets);
        // The dialog stayed open behind the question, so after a yes it has to show the new
        // figures without being opened again.
        EXPECT_EQ(Figures(view->draw1Item), c.draw1);
        EXPECT_EQ(Figures(view->allItem), c.all);
        manager_->CloseTop();
        Settle();
    }
}

TEST_F(StatisticsTest, PanelTakesEachOrientationsPlace) {
    UIStatistics* view = Open();
    EXPECT_EQ(view->uiPanel->RectSize(), UIStatistics::kPortraitSize);
    EXPECT_EQ(view->uiPanel->anchoredPosition, UIStatistics::kPortraitPos);
    manager_->ChangeUIOrientation(true);
    EXPECT_EQ(view->uiPanel->RectSize(), UIStatistics::kLandscapeSize);
    EXPECT_EQ(view->uiPanel->anchoredPosition, UIStatistics::kLandscapePos);
}

// The figures' lines reach down to the Reset button in either orientation: no band of empty
// panel under the last line, and the line clear of the button.
TEST_F(StatisticsTest, TheLinesFillThePanelDownToTheResetButton) {
    UIStatistics* view = Open();
    for (bool landscape : {false, true}) {
        SCOPED_TRACE(landscape ? "landscape" : "portrait");
        manager_->ChangeUIOrientation(landscape);
        // World size over layout size of the panel. Dividing by it turns the gap into layout
        // units, so the same limits of 10 and 40 hold in both orientations.
        const float scale = view->uiPanel->WorldRect().w / view->uiPanel->RectSize().x;
        const engine::Rect grid = view->gridTrans->WorldRect();
        const engine::Rect reset = view->resetButton->node()->WorldRect();
        // y grows downwards or upwards depending on the engine: measure the gap either way.
        const float gap = std::max(grid.yMin() - reset.yMax(), reset.yMin() - grid.yMax()) / scale;
        // Overlapping rectangles make both differences negative, so an overlap fails here just as
        // a thin gap does.
        EXPECT_GE(gap, 10.0f);
        EXPECT_LE(gap, 40.0f);
        const engine::Node* names = view->gridTrans->Find("Names");
        ASSERT_NE(names, nullptr);
        for (const auto& line : names->children()) {
            const engine::Rect r = line->WorldRect();
            EXPECT_FALSE(r.yMin() < reset.yMax() && reset.yMin() < r.yMax()) << line->name;
        }
    }
}

}  // namespace
}  // namespace uitest
