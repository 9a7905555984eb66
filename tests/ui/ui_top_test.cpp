// The top bar: texts follow the game score every frame in the current orientation's group,
// stay as they are while no score exists, and the landscape block moves to the stock's side.

#include <optional>

#include "ui/ui_top.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

// The bar is already shown when a test starts. Its hooks read these members on every call, so a
// test changes score or leftHand and then runs a frame or turns the layout to see the effect.
class TopTest : public UITest {
protected:
    TopTest() {
        UITopHooks hooks;
        hooks.currentScore = [this] { return score; };
        hooks.isLeftHand = [this] { return leftHand; };
        manager_->gameTableWidth = [](bool landscape) { return landscape ? 1280.0f : 720.0f; };
        EXPECT_TRUE(UITop::RegisterPrefab(hooks));
        top = manager_->Show<UITop>();
    }

    // Reads either group whether it is visible or not, so a test can also check that the hidden
    // one was left alone.
    std::vector<std::string> Texts(bool landscape) const {
        if (landscape) return {top->lScoreText->text, top->lTimeText->text, top->lStepText->text};
        return {top->pScoreText->text, top->pTimeText->text, top->pStepText->text};
    }

    std::optional<UITopScore> score;
    bool leftHand = false;
    UITop* top = nullptr;
};

TEST_F(TopTest, TextsOfTheCurrentOrientationFollowTheScoreEachFrame) {
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->GetUIType(), UIType::Fixed);
    // A fixed view is not entered in viewList.
    EXPECT_TRUE(manager_->viewList.empty());
    // No game score yet: the texts keep their start values.
    head_.Run(2);
    EXPECT_EQ(Texts(false), (std::vector<std::string>{"0", "00:00", "0"}));

    score = UITopScore{250, "01:07", 18};
    head_.Run(1);
    EXPECT_EQ(Texts(false), (std::vector<std::string>{"250", "01:07", "18"}));
    // The score goes down here, so the text must copy the value and not merely climb.
    score->score = 245;
    score->time = "01:08";
    head_.Run(1);
    EXPECT_EQ(Texts(false), (std::vector<std::string>{"245", "01:08", "18"}));
    EXPECT_TRUE(top->protrait->activeSelf());
    EXPECT_FALSE(top->landspace->activeSelf());

    manager_->ChangeUIOrientation(true);
    // Changed after the turn, so the two groups now differ: 19 in landscape, 18 left in portrait.
    score->steps = 19;
    head_.Run(1);
    EXPECT_FALSE(top->protrait->activeSelf());
    EXPECT_TRUE(top->landspace->activeSelf());
    EXPECT_EQ(Texts(true), (std::vector<std::string>{"245", "01:08", "19"}));
    // The hidden portrait texts are left alone.
    EXPECT_EQ(Texts(false)[2], "18");

    // Losing the score keeps the last texts; they do not return to their start values.
    score.reset();
    head_.Run(1);
    EXPECT_EQ(Texts(true), (std::vector<std::string>{"245", "01:08", "19"}));
}

TEST_F(TopTest, LandscapeBlockSitsOnTheStockSide) {
    struct Case {
        bool leftHand;
        float menuWidth;
        float x;
    };
    const float w = UITop::kLandscapeSize.x;  // 230
    // On the right the block sits at -10 less the menu width, so 40 gives -50. On the left it is
    // 230 - 1280 + 30 = -1020, and a menu of 40 moves it to -980, in both cases away from the
    // edge.
    const Case cases[] = {
        {false, 0.0f, -10.0f},
        {true, 0.0f, w - 1280.0f + 30.0f},
        {false, 40.0f, -50.0f},
        {true, 40.0f, w - 1280.0f + 70.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.leftHand << " " << c.menuWidth);
        leftHand = c.leftHand;
        top->hooks.menuLandscapeWidth = [&c] { return c.menuWidth; };
        const float y = top->landspace->anchoredPosition.y;
        // The position is worked out on this change, so hand and menu width are set before it.
        // Turning back to portrait at the end lets the next case trigger it again.
        manager_->ChangeUIOrientation(true);
        EXPECT_FLOAT_EQ(top->landspace->anchoredPosition.x, c.x);
        EXPECT_FLOAT_EQ(top->landspace->anchoredPosition.y, y);
        manager_->ChangeUIOrientation(false);
    }
}

}  // namespace
}  // namespace uitest
