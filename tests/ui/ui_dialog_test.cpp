// The slide in and out of dialogs, frame by frame, and the close button.

#include <algorithm>

#include "foundation/kx_log.h"
#include "presentation/sound_res.h"
#include "ui/ui_timings.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

// Steps a dialog's slide in 1/60 s frames and compares its x position with a separately written
// ease curve, then checks what changes when the slide ends. The dialogs are shown through the
// fixture's UI manager, with the table width it asks for replaced by fixed numbers. Sounds are
// counted from the fixture's list of played names. Later tests break off a running slide, tap the
// close button through input and measure the mask.
constexpr float kDt = 1.0f / 60.0f;
constexpr float kTableWidth = 800.0f;

// The slide's ease written out: a quadratic slow-down.
float OutQuad(float t) { return 1.0f - (1.0f - t) * (1.0f - t); }

class DialogTest : public UITest {
protected:
    DialogTest() {
        // The two widths differ, so a slide that used the wrong orientation's distance would miss
        // the expected position.
        manager_->gameTableWidth = [](bool landscape) { return landscape ? 1400.0f : kTableWidth; };
        RegisterDialog<HideOtherDialog>("UIOption");
    }
    HideOtherDialog* ShowOption() {
        return dynamic_cast<HideOtherDialog*>(manager_->Show("UIOption"));
    }
    int Count(const std::string& sound) const {
        return static_cast<int>(std::count(sounds_.begin(), sounds_.end(), sound));
    }
};

TEST_F(DialogTest, SlidesInFromTheLeftOfTheTableWithTheMaskHidden) {
    KXLogCapture log;
    HideOtherDialog* dialog = ShowOption();
    ASSERT_NE(dialog, nullptr);
    engine::Node* node = dialog->node();
    // No frame has run yet: the dialog must already stand one table width to the left.
    EXPECT_EQ(node->localPosition(), engine::Vec3(-kTableWidth, 0.0f, 1.0f));
    EXPECT_TRUE(dialog->IsActive());
    const int frames = static_cast<int>(ui::timing::kDialogMove / kDt);  // 18
    // Stops one frame short of the end, because the mask and the sound come only there. Halfway,
    // at k = 9, t is 0.5, the ease gives 0.75 and x is -200.
    for (int k = 1; k < frames; ++k) {
        head_.Run(1, kDt);
        SCOPED_TRACE(k);
        float t = k * kDt / ui::timing::kDialogMove;
        EXPECT_NEAR(node->localPosition().x, -kTableWidth * (1.0f - OutQuad(t)), 0.05f);
        EXPECT_FLOAT_EQ(node->localPosition().y, 0.0f);
        EXPECT_FALSE(dialog->uiMask->activeSelf());
        EXPECT_EQ(Count(SoundRes::main_menu_slide_in), 0);
    }
    // The 18th frame ends the slide; one more leaves room for rounding in the summed frame times.
    head_.Run(2, kDt);
    EXPECT_FLOAT_EQ(node->localPosition().x, 0.0f);
    EXPECT_TRUE(dialog->uiMask->activeSelf());
    EXPECT_EQ(Count(SoundRes::main_menu_slide_in), 1);
    EXPECT_TRUE(log.Contains(KXLog::Level::Debug, "OnActiveAnimComplete"));
}

TEST_F(DialogTest, SlidesOutToTheRightThenHidesAndCallsBack) {
    HideOtherDialog* dialog = ShowOption();
    int hidden = 0;
    dialog->onHideCallback = [&] { ++hidden; };
    Settle();
    dialog->Hide();
    engine::Node* node = dialog->node();
    for (int k = 1; k < 18; ++k) {
        head_.Run(1, kDt);
        SCOPED_TRACE(k);
        // Mirrors the way in: at k = 9 the ease gives 0.75, so x is 600. The node stays active
        // until the slide is over.
        EXPECT_NEAR(node->localPosition().x, kTableWidth * OutQuad(k * kDt / 0.3f), 0.05f);
        EXPECT_FALSE(dialog->uiMask->activeSelf());
        EXPECT_TRUE(node->activeSelf());
        EXPECT_EQ(hidden, 0);
    }
    Settle();
    EXPECT_FLOAT_EQ(node->localPosition().x, kTableWidth);
    EXPECT_FALSE(node->activeSelf());
    EXPECT_FALSE(dialog->IsActive());
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(Count(SoundRes::main_menu_slide_out), 1);
}

TEST_F(DialogTest, SlideDistanceFollowsTheOrientation) {
    manager_->ChangeUIOrientation(true);
    HideOtherDialog* dialog = ShowOption();
    EXPECT_FLOAT_EQ(dialog->node()->localPosition().x, -1400.0f);
}

// A new slide replaces the one running: the older one's end must not undo the newer.
TEST_F(DialogTest, InterruptedSlidesEndInTheLastRequestedState) {
    struct Case {
        const char* name;
        bool closeWhileOpening;
    };
    for (Case c : {Case{"close while opening", true}, Case{"reopen while closing", false}}) {
        SCOPED_TRACE(c.name);
        HideOtherDialog* dialog = ShowOption();
        int hidden = 0;
        dialog->onHideCallback = [&] { ++hidden; };
        // Reopening needs a fully open dialog first, so that the five frames below fall inside the
        // closing slide, about 0.08 s into its 0.3 s.
        if (!c.closeWhileOpening) {
            Settle();
            dialog->Hide();
        }
        head_.Run(5, kDt);
        if (c.closeWhileOpening) dialog->Hide();
        else manager_->Show("UIOption");
        Settle();
        EXPECT_EQ(dialog->node()->activeSelf(), !c.closeWhileOpening);
        EXPECT_EQ(dialog->IsActive(), !c.closeWhileOpening);
        EXPECT_EQ(dialog->uiMask->activeSelf(), !c.closeWhileOpening);
        EXPECT_FLOAT_EQ(dialog->node()->localPosition().x,
                        c.closeWhileOpening ? kTableWidth : 0.0f);
        // A close that was broken off by reopening must not report itself as hidden.
        EXPECT_EQ(hidden, c.closeWhileOpening ? 1 : 0);
        // The callback refers to this pass's counter, while the dialog lives on into the next
        // pass, so it is cleared before the clean-up Hide.
        dialog->onHideCallback = nullptr;
        if (dialog->IsActive()) dialog->Hide();
        Settle();
    }
}

TEST_F(DialogTest, CloseButtonTappedThroughInputHidesTheDialogButKeepsItStacked) {
    HideOtherDialog* dialog = ShowOption();
    Settle();
    engine::Node* close = dialog->node()->Find("Panel/TopBar/CloseButton");
    ASSERT_NE(close, nullptr);
    engine::Rect r = close->WorldRect();
    head_.Tap({r.x + r.w / 2, r.y + r.h / 2});
    Settle();
    EXPECT_FALSE(dialog->IsActive());
    EXPECT_EQ(manager_->viewList, std::vector<UIView*>{dialog});
    // The hidden dialog is still in the list, yet there is nothing shown for CloseTop to close.
    EXPECT_FALSE(manager_->CloseTop());
}

TEST_F(DialogTest, MaskCoversTheLargerReferenceSide) {
    manager_->maxReferenceScreenSize = [] { return 1500.0f; };
    RegisterDialog<NoneDialog>("UIDaily");
    UIView* daily = manager_->Show("UIDaily");
    EXPECT_EQ(daily->node()->Find("Mask")->RectSize(), engine::Vec2(1500.0f, 1500.0f));
}

}  // namespace
}  // namespace uitest
