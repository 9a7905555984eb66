// Toasts: when they go away, what a second toast keeps, the length limit and the layout.

#include "ui/ui_toast.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

// Registers the toast prefab, then lets the tests show toasts through the static UIToast::Show and
// move time on by hand. View gives null until a first toast has been shown.
class ToastTest : public UITest {
protected:
    ToastTest() { UIToast::RegisterPrefab(); }
    UIToast* View() const { return manager_->GetUIView<UIToast>(); }
};

TEST_F(ToastTest, HidesAfterItsDelayAndThenCallsBack) {
    struct Case {
        float delay;
    };
    for (const Case c : {Case{UIToast::kDefaultDelay}, Case{0.5f}, Case{3.0f}}) {
        SCOPED_TRACE(c.delay);
        int calls = 0;
        UIToast* toast = UIToast::Show("Saved", c.delay, [&] { ++calls; });
        ASSERT_NE(toast, nullptr);
        EXPECT_EQ(toast->messageText->text, "Saved");
        // Looks at both sides of the delay: for 0.5 the toast is still there at 0.4 and gone at
        // 0.6.
        head_.RunFor(c.delay - 0.1);
        EXPECT_TRUE(toast->IsActive());
        EXPECT_EQ(calls, 0);
        head_.RunFor(0.2);
        EXPECT_FALSE(toast->IsActive());
        EXPECT_FALSE(toast->node()->activeSelf());
        EXPECT_EQ(calls, 1);
        // Running on for more than another full delay shows that the callback does not repeat.
        head_.RunFor(c.delay + 1.0);
        EXPECT_EQ(calls, 1);
    }
}

TEST_F(ToastTest, SecondToastReplacesTextAndCallbackButKeepsTheFirstTimer) {
    int first = 0, second = 0;
    UIToast::Show("One", 2.0f, [&] { ++first; });
    head_.RunFor(1.0);
    UIToast* toast = UIToast::Show("Two", 5.0f, [&] { ++second; });
    EXPECT_EQ(toast->messageText->text, "Two");
    // In all 2.1 seconds have passed, just over the first toast's 2.0 and well short of the 6.0 at
    // which a new timer of 5.0 would end. The callback that runs is still the second one.
    head_.RunFor(1.1);
    EXPECT_FALSE(toast->IsActive());
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    // A toast shown after that one has gone starts its own timer.
    UIToast::Show("Three", 1.0f);
    head_.RunFor(0.9);
    EXPECT_TRUE(toast->IsActive());
    head_.RunFor(0.2);
    EXPECT_FALSE(toast->IsActive());
}

TEST_F(ToastTest, EmptyMessageShowsNothingAndLongOnesAreCut) {
    EXPECT_EQ(UIToast::Show(""), nullptr);
    // Checked before any other toast, as the next one creates the view.
    EXPECT_EQ(View(), nullptr);
    const std::string longText = std::string(300, 'a') + "b";
    UIToast* toast = UIToast::Show(longText);
    ASSERT_NE(toast, nullptr);
    // The text is 301 characters long and its last one is the "b", so the cut falls right after
    // 300. The next toast, with exactly 300, stays whole.
    EXPECT_EQ(toast->messageText->text, std::string(300, 'a'));
    UIToast::Show(std::string(300, 'c'));
    EXPECT_EQ(toast->messageText->text, std::string(300, 'c'));
}

TEST_F(ToastTest, TheBubbleGrowsWithTheTextsWidthNotItsBytes) {
    // Closes each toast after measuring, so no bubble is measured on top of an earlier one. A
    // failed Show is reported and gives 0.
    auto height = [this](const std::string& text) {
        UIToast* toast = UIToast::Show(text);
        EXPECT_NE(toast, nullptr);
        const float h = toast ? toast->bubble->sizeDelta.y : 0.0f;
        manager_->CloseTop();
        Settle();
        return h;
    };
    std::string latin, cyrillic, japanese;
    for (int i = 0; i < 30; ++i) {
        latin += "ab";
        cyrillic += "аб";  // two bytes a letter
    }
    for (int i = 0; i < 30; ++i) japanese += "役";  // three bytes, about two letters wide
    const float oneLine = height("ok");
    // Both texts have 60 letters, but 60 bytes against 120, so a height worked out from bytes
    // would differ. The 30 wide characters below fill about the same width with 90 bytes.
    EXPECT_EQ(height(latin), height(cyrillic));
    EXPECT_EQ(height(latin), height(japanese));
    EXPECT_GT(height(latin + latin + latin), oneLine);
}

TEST_F(ToastTest, ClosedByTheBackKeyCallsBackOnceAndItsTimerIsDropped) {
    int calls = 0;
    UIToast* toast = UIToast::Show("Bye", 1.0f, [&] { ++calls; });
    head_.Run(2);
    ASSERT_TRUE(manager_->CloseTop());
    // Inactive straight after CloseTop, without any frames being run.
    EXPECT_FALSE(toast->IsActive());
    EXPECT_EQ(calls, 1);
    head_.RunFor(2.0);
    // The time of the dropped timer has passed by now, and it must not call back a second time.
    EXPECT_EQ(calls, 1);
    // Shown again, it gets a fresh timer of its own delay.
    UIToast::Show("Again", 1.0f);
    head_.RunFor(0.5);
    EXPECT_TRUE(toast->IsActive());
}

TEST_F(ToastTest, AreaKeepsItsMarginsInBothOrientations) {
    UIToast* toast = UIToast::Show("Hi");
    head_.Run(1);
    engine::Rect portrait = toast->panelTrans->WorldRect();
    EXPECT_NEAR(portrait.x, 50.0f, 0.5f);
    // 50 is kept free on each side, which leaves 620 of 720.
    EXPECT_NEAR(portrait.w, 720.0f - 100.0f, 0.5f);
    EXPECT_NEAR(portrait.y, 300.0f, 0.5f);
    manager_->ChangeUIOrientation(true);
    engine::Rect landscape = toast->panelTrans->WorldRect();
    EXPECT_NEAR(landscape.x, 200.0f, 0.5f);
    // Only the layout is switched and the screen stays 720 wide, so margins of 200 on each side
    // leave 320.
    EXPECT_NEAR(landscape.w, 720.0f - 400.0f, 0.5f);
    EXPECT_NEAR(landscape.y, 200.0f, 0.5f);
}

}  // namespace
}  // namespace uitest
