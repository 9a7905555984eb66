// The start box: what each button posts, shows and reports, the interstitial in between, the
// replay switch and the daily marker, closing by name, and the two layouts.

#include "ui/ui_start_game_box.h"
#include "foundation/event_manager.h"
#include "foundation/msg_type.h"
#include "presentation/sound_res.h"
#include "ui/ui_more_game.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

// Taps the buttons of the start box on a headless engine and checks what comes out: messages,
// opened views, click reports and sounds. The fixture's hooks and two message listeners write into
// clicks_ and posted_, which the tests clear between rounds where they would add up. Open passes
// on the current hooks, shows the box and lets the slide finish, so hooks have to be set before
// it. The box is used again from one opening to the next, and each round therefore ends with it
// closed and settled.
engine::Vec2 Centre(const engine::Node* node) { return node->WorldRect().center(); }

class StartBoxTest : public UITest {
protected:
    StartBoxTest() {
        resources_.RegisterPrefab(
            std::string("Prefabs/") + UIStartGameBox::kAssetName,
            [this](engine::Node* parent) { return UIStartGameBox::Create(parent, hooks); });
        UIMoreGame::RegisterPrefab();
        RegisterDialog<NoneDialog>("UIDaily");
        hooks.gameState = [this] { return state_; };
        hooks.reportPlayClick = [this](const std::string& click) { clicks_.push_back(click); };
        for (const char* name : {MsgType::UI_Menu_NewGame, MsgType::UI_Menu_Replay}) {
            EventManager::Create()->AddListener(
                name, [this](const Message& m) { posted_.push_back(m.name); });
        }
    }
    // Opens the box with the fixture's hooks as they are now.
    UIStartGameBox* Open() {
        // Show brings back the box made earlier, so hooks that a test sets after its first Open
        // reach the box through this line.
        if (auto* made = manager_->GetUIView<UIStartGameBox>()) made->hooks = hooks;
        auto* box = manager_->Show<UIStartGameBox>();
        Settle();
        return box;
    }
    void TapButton(engine::Button* button) {
        head_.Tap(Centre(button->node()));
        head_.Run(1);
    }

    UIStartGameBoxHooks hooks;
    // 2 is one of the two states that allow a replay, so the button test can tap ReplayButton
    // without setting a state.
    int state_ = 2;
    std::vector<std::string> clicks_, posted_;
};

TEST_F(StartBoxTest, EachButtonDoesItsActionReportsItAndClosesTheBox) {
    struct Case {
        const char* button;
        const char* posted;  // nullptr: nothing posted
        const char* shown;   // view opened, nullptr: none
        const char* click;
    };
    const Case cases[] = {
        {"NewGameButton", MsgType::UI_Menu_NewGame, nullptr, "new_game"},
        {"ReplayButton", MsgType::UI_Menu_Replay, nullptr, "replay"},
        {"DailyButton", nullptr, "UIDaily", "daily"},
        {"MoreGameButton", nullptr, "UIMoreGame", "more_game"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        posted_.clear();
        clicks_.clear();
        UIStartGameBox* box = Open();
        engine::Node* button = box->gridTrans->Find(c.button);
        ASSERT_NE(button, nullptr);
        TapButton(button->GetComponent<engine::Button>());
        EXPECT_EQ(posted_,
                  c.posted ? std::vector<std::string>{c.posted} : std::vector<std::string>{});
        EXPECT_EQ(clicks_, std::vector<std::string>{c.click});
        if (c.shown) {
            // viewDict is keyed by prefab path, as in Prefabs/UIDaily, and not by the bare view
            // name.
            auto it = manager_->viewDict.find(std::string("Prefabs/") + c.shown);
            ASSERT_NE(it, manager_->viewDict.end());
            EXPECT_TRUE(it->second->IsActive());
            // Takes away the view that the button opened, which would otherwise still be up when
            // the next case opens the box.
            manager_->CloseTop();
        }
        Settle();
        EXPECT_FALSE(box->IsActive());
    }
}

TEST_F(StartBoxTest, NewGameWaitsForTheInterstitialToCloseWhenOneIsShown) {
    std::function<void()> adClosed;
    // Keeps the callback and answers true, which tells the box that an interstitial is up and that
    // the game has to wait for it. adClosed is held by reference, so this hook must not be called
    // after the test body ends.
    hooks.showInterstitial = [&](std::function<void()> onClose) {
        adClosed = std::move(onClose);
        return true;
    };
    UIStartGameBox* box = Open();
    TapButton(box->newGameButton);
    EXPECT_TRUE(posted_.empty());
    EXPECT_TRUE(clicks_.empty());
    Settle();
    EXPECT_FALSE(box->IsActive());
    ASSERT_TRUE(adClosed);
    adClosed();
    // No frame runs between the callback and this check: the message and the report have to come
    // from within the call itself.
    EXPECT_EQ(posted_, std::vector<std::string>{MsgType::UI_Menu_NewGame});
    EXPECT_EQ(clicks_, std::vector<std::string>{"new_game"});

    // No interstitial available: the game starts at once.
    posted_.clear();
    hooks.showInterstitial = [](std::function<void()>) { return false; };
    UIStartGameBox* again = Open();
    TapButton(again->newGameButton);
    // A second tap while the box closes starts no second game.
    TapButton(again->newGameButton);
    // Two taps, one message: the first tap has already begun the close.
    EXPECT_EQ(posted_, std::vector<std::string>{MsgType::UI_Menu_NewGame});
}

TEST_F(StartBoxTest, ReplayOnlyWhileAGameIsUnderWay) {
    struct Case {
        int state;
        bool replay;
    };
    // States 1 and 2 allow a replay, 0 and 3 do not. The button is tapped in the refused states
    // too, to see that no message gets out.
    for (const Case c : {Case{0, false}, Case{1, true}, Case{2, true}, Case{3, false}}) {
        SCOPED_TRACE(c.state);
        state_ = c.state;
        posted_.clear();
        UIStartGameBox* box = Open();
        EXPECT_EQ(box->replayButton->interactable, c.replay);
        TapButton(box->replayButton);
        EXPECT_EQ(posted_.size(), c.replay ? 1u : 0u);
        box->Hide();
        Settle();
    }
}

TEST_F(StartBoxTest, DailyMarkerShowsUntilTodayIsSolved) {
    for (bool solved : {false, true}) {
        // The answer changes between two openings of the same box, so the marker has to be worked
        // out anew each time it opens.
        hooks.isTodayDailySolved = [solved] { return solved; };
        UIStartGameBox* box = Open();
        EXPECT_EQ(box->dailyTipGo->activeSelf(), !solved);
        box->Hide();
        Settle();
    }
}

TEST_F(StartBoxTest, FixedBoxStaysOffTheBackStackAndClosesByNameOrBesideTheBox) {
    UIStartGameBox* box = Open();
    EXPECT_EQ(box->node()->parent(), manager_->fixedRoot);
    EXPECT_TRUE(manager_->viewList.empty());
    // CloseTop answers false although the box is in view: it works on the back stack, which is
    // empty here, so the box has to be closed by its type.
    EXPECT_FALSE(manager_->CloseTop());
    EXPECT_TRUE(manager_->Close<UIStartGameBox>());
    Settle();
    EXPECT_FALSE(box->IsActive());
    EXPECT_EQ(std::count(sounds_.begin(), sounds_.end(), SoundRes::main_menu_slide_in), 1);
    EXPECT_EQ(std::count(sounds_.begin(), sounds_.end(), SoundRes::main_menu_slide_out), 1);

    // A tap on the table beside the box closes it too.
    Open();
    head_.Tap({20.0f, 1260.0f});
    head_.Run(1);
    Settle();
    EXPECT_FALSE(box->IsActive());
    EXPECT_TRUE(posted_.empty());
}

TEST_F(StartBoxTest, BoxTakesItsPlaceAndSizeForEachOrientation) {
    UIStartGameBox* box = Open();
    EXPECT_EQ(box->tipBoxTrans->RectSize(), engine::Vec2(510.0f, 560.0f));
    EXPECT_EQ(box->tipBoxTrans->anchoredPosition, engine::Vec2(0.0f, 217.0f));
    EXPECT_EQ(box->tipBogGrid->constraintCount, 2);
    manager_->ChangeUIOrientation(true);
    // Read straight after the orientation change with no frame in between, so the open box has to
    // take its new layout during that call.
    EXPECT_EQ(box->tipBoxTrans->RectSize(), engine::Vec2(1000.0f, 360.0f));
    EXPECT_EQ(box->tipBoxTrans->anchoredPosition, engine::Vec2(0.0f, 160.0f));
    EXPECT_EQ(box->tipBogGrid->spacing, engine::Vec2(50.0f, 10.0f));
    EXPECT_EQ(box->tipBogGrid->padding.top, 30.0f);
    EXPECT_EQ(box->tipBogGrid->constraintCount, 4);
    // Four buttons side by side inside the box.
    const engine::Rect boxRect = box->tipBoxTrans->WorldRect();
    for (engine::Button* b :
         {box->newGameButton, box->replayButton, box->dailyButton, box->winningDealButton}) {
        // The half unit on either side leaves room for rounding in the scaled rectangles.
        const engine::Rect r = b->node()->WorldRect();
        EXPECT_GE(r.x, boxRect.x - 0.5f);
        EXPECT_LE(r.x + r.w, boxRect.x + boxRect.w + 0.5f);
    }
}

}  // namespace
}  // namespace uitest
