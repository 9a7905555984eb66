// Turning the table: a window turned while a card is held or while the deal is in flight, and
// the orchestrator's answer to a device turn for each layout choice.

#include <gtest/gtest.h>

#include <string>

#include "common/temp_dir.h"
#include "engine/engine.h"
#include "foundation/event_manager.h"
#include "foundation/msg_type.h"
#include "scene_fixture.h"
#include "table/card.h"
#include "table/card_game.h"
#include "table/share_data.h"
#include "table/stack.h"

namespace {

// Every card lies where its stack's layout puts it: laying the table out again moves nothing,
// and each card is held by the stack it belongs to and lies on the screen.
void ExpectEveryCardOnItsStack(SceneRun& run, bool landscape, const std::string& what) {
    ShareData& board = run.Board();
    std::vector<engine::Vec3> before;
    for (const Card* c : board.cards) before.push_back(c->node()->WorldPosition());
    if (landscape) run.Controller()->ChangeLandscapeLayout();
    else run.Controller()->ChangePortraitLayout();
    run.Frames(2);
    const engine::Screen& screen = run.Headless()->GetScreen();
    for (size_t i = 0; i < board.cards.size(); ++i) {
        const Card* c = board.cards[i];
        const engine::Vec3 after = c->node()->WorldPosition();
        EXPECT_NEAR(before[i].x, after.x, 0.5f) << what << ": " << c->ToString();
        EXPECT_NEAR(before[i].y, after.y, 0.5f) << what << ": " << c->ToString();
        ASSERT_NE(c->stack, nullptr) << what << ": " << c->ToString();
        EXPECT_GE(c->stack->GetIndexOfCard(c), 0) << what << ": " << c->ToString();
        EXPECT_TRUE(c->IsIdel()) << what << ": " << c->ToString();
        const engine::Vec2 centre = c->node()->WorldRect().center();
        EXPECT_TRUE(centre.x >= 0 && centre.x <= screen.width() && centre.y >= 0 &&
                    centre.y <= screen.height())
            << what << ": " << c->ToString() << " off screen";
    }
}

class Turn : public ::testing::Test {
protected:
    void SetUp() override {
        run_ = std::make_unique<SceneRun>(dir_ / "prefs.db", &deals_);
        ASSERT_TRUE(run_->Settle(20));
        run_->Headless().RunFor(1.0);
    }
    // Turns the window to the other shape and waits for the table to follow it.
    void TurnWindow(int width, int height) { run_->Headless()->GetScreen().SetSize(width, height); }
    void Finish() {
        ASSERT_TRUE(run_->Settle(20));
        run_->Headless().RunFor(3.0);
        ASSERT_TRUE(run_->Settle(20));
    }

    FixedDeals deals_{SeededOrder(5)};
    kxtest::TempDir dir_{"kx-e2e-turn"};
    std::unique_ptr<SceneRun> run_;
};

TEST_F(Turn, CardsHeldOrInFlightDuringATurnLandOnTheirStacksInTheNewLayout) {
    struct Case {
        const char* name;
        bool duringDeal;  // otherwise while a card is held in a drag
        int width, height;
        bool landscape;
    };
    const Case cases[] = {
        {"mid-drag to landscape", false, 1280, 720, true},
        {"mid-drag back to portrait", false, 720, 1280, false},
        {"mid-deal to landscape", true, 1280, 720, true},
        {"mid-deal back to portrait", true, 720, 1280, false},
    };
    for (const Case& c : cases) {
        engine::Input& in = run_->Headless()->GetInput();
        if (c.duringDeal) {
            EventManager::Instance()->PostMessage(MsgType::UI_Menu_NewGame);
            run_->Frames(6);
            ASSERT_TRUE(run_->Board().currentGame->IsAutoPlay()) << c.name << ": no deal in flight";
            TurnWindow(c.width, c.height);
            Finish();
        } else {
            const Card* held = run_->Board().stacks[6]->GetTopCard();
            ASSERT_NE(held, nullptr);
            const engine::Vec2 from = run_->CardPoint(held);
            in.QueuePointerDown(from);
            run_->Frames(1);
            for (int i = 1; i <= 4; ++i) {
                in.QueuePointerMove({from.x - 20.0f * i, from.y + 15.0f * i});
                run_->Frames(1);
            }
            TurnWindow(c.width, c.height);
            // The turn waits for the held card: keep dragging meanwhile.
            for (int i = 0; i < 60; ++i) {
                in.QueuePointerMove({from.x - 80.0f + i, from.y + 60.0f});
                run_->Frames(1);
            }
            in.QueuePointerUp({from.x - 20.0f, from.y + 60.0f});
            run_->Frames(1);
            Finish();
        }
        ASSERT_EQ(run_->Manager()->isLandscape, c.landscape) << c.name;
        ExpectEveryCardOnItsStack(*run_, c.landscape, c.name);
    }
}

TEST_F(Turn, ADeviceTurnFollowsTheLayoutChoice) {
    using engine::DeviceOrientation;
    using engine::ScreenOrientation;
    struct Case {
        const char* name;
        int choice;
        DeviceOrientation device;
        ScreenOrientation screen;  // afterwards
        bool landscape;            // the table's layout afterwards
    };
    const Case cases[] = {
        {"portrait, turned upside down", GameManager::kPortrait,
         DeviceOrientation::PortraitUpsideDown, ScreenOrientation::PortraitUpsideDown, false},
        // A change of layout is not followed: the screen stays upside down.
        {"portrait, turned to landscape", GameManager::kPortrait, DeviceOrientation::LandscapeLeft,
         ScreenOrientation::PortraitUpsideDown, false},
        {"portrait, laid flat", GameManager::kPortrait, DeviceOrientation::FaceUp,
         ScreenOrientation::PortraitUpsideDown, false},
        {"follow, turned to landscape", GameManager::kAuto, DeviceOrientation::LandscapeRight,
         ScreenOrientation::LandscapeRight, true},
        {"follow, turned back", GameManager::kAuto, DeviceOrientation::Portrait,
         ScreenOrientation::Portrait, false},
    };
    engine::Screen& screen = run_->Headless()->GetScreen();
    for (const Case& c : cases) {
        run_->Manager()->orientationChoice = [choice = c.choice] { return choice; };
        run_->Manager()->OnDeviceOrientationChange(c.device);
        Finish();
        EXPECT_EQ(screen.orientation(), c.screen) << c.name;
        EXPECT_EQ(run_->Manager()->isLandscape, c.landscape) << c.name;
        ExpectEveryCardOnItsStack(*run_, c.landscape, c.name);
    }
    // While the table plays by itself a turn is ignored.
    run_->Manager()->orientationChoice = [] { return GameManager::kAuto; };
    EventManager::Instance()->PostMessage(MsgType::UI_Menu_NewGame);
    run_->Frames(6);
    ASSERT_TRUE(run_->Board().currentGame->IsAutoPlay());
    run_->Manager()->OnDeviceOrientationChange(DeviceOrientation::LandscapeLeft);
    Finish();
    EXPECT_FALSE(run_->Manager()->isLandscape);
    EXPECT_EQ(screen.orientation(), ScreenOrientation::Portrait);
}

}  // namespace
