// Pop-up boxes: growing from nothing, the close wait, and named clips.

#include "ui/ui_popup.h"
#include "foundation/kx_log.h"
#include "presentation/sound_res.h"
#include "ui/ui_animation.h"
#include "ui/ui_timings.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

// Shows a small box through the UI manager and follows its opening and closing over engine time,
// then plays clips on a UIAnimation directly. PopUpTest registers a prefab whose root holds a node
// named "Box" and a TestBox, which hands that node to the pop-up as the part to animate. The tests
// step the clock with Run and RunFor to look at moments in between, and use Settle to reach the
// end of a movement. The two clip tests need no box and use the plain UITest fixture.
class TestBox : public UIPopUp {
public:
    void Init() override { box = node()->Find("Box"); }
};

class PopUpTest : public UITest {
protected:
    PopUpTest() {
        resources_.RegisterPrefab("Prefabs/UIMessageBoxOK", [](engine::Node* parent) {
            engine::Node* root = parent->AddChild("UIMessageBoxOK");
            ui::Stretch(root);
            // The name has to match the one TestBox::Init looks for, and the panel is made before
            // the component, so it is there whenever Init runs.
            ui::MakePanel(root, "Box", {560.0f, 360.0f});
            root->AddComponent<TestBox>();
            return root;
        });
    }
    // Gives null if the view shown is not a TestBox. After a first opening it returns the same
    // view again.
    TestBox* Open() { return dynamic_cast<TestBox*>(manager_->Show("UIMessageBoxOK")); }
};

TEST_F(PopUpTest, BoxGrowsFromNothingToFullSize) {
    TestBox* view = Open();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->node()->parent(), manager_->popupRoot);
    // Checked before any frame has run: Show itself must set the scale to zero, or the box would
    // appear at full size for a frame.
    EXPECT_EQ(view->box->localScale, engine::Vec2(0.0f, 0.0f));
    EXPECT_TRUE(view->IsActive());
    head_.Run(3);
    EXPECT_GT(view->box->localScale.x, 0.0f);
    Settle();
    EXPECT_NEAR(view->box->localScale.x, 1.0f, 1e-5f);
    EXPECT_NEAR(view->box->localScale.y, 1.0f, 1e-5f);
}

TEST_F(PopUpTest, ClosesHalfASecondAfterItsClipWithoutTheHideCallback) {
    TestBox* view = Open();
    int hidden = 0;
    view->onHideCallback = [&] { ++hidden; };
    Settle();
    ASSERT_TRUE(manager_->CloseTop());
    // Stops 0.05 seconds before the wait ends; the 0.1 below then goes 0.05 seconds past it. The
    // box has to stay up until the first moment and be gone by the second.
    head_.RunFor(ui::timing::kPopUpCloseWait - 0.05);
    EXPECT_TRUE(view->node()->activeSelf());
    EXPECT_TRUE(view->IsActive());
    head_.RunFor(0.1);
    EXPECT_FALSE(view->node()->activeSelf());
    EXPECT_FALSE(view->IsActive());
    EXPECT_EQ(hidden, 0);
}

TEST_F(PopUpTest, ShowingAgainDuringTheCloseWaitKeepsItOpen) {
    TestBox* view = Open();
    Settle();
    view->Hide();
    head_.RunFor(0.2);
    EXPECT_TRUE(view->IsClosing());
    EXPECT_EQ(Open(), view);
    // Lets enough time pass for the earlier close to have ended, so a close that was not cancelled
    // would hide the box here.
    Settle();
    EXPECT_TRUE(view->node()->activeSelf());
    EXPECT_TRUE(view->IsActive());
    EXPECT_NEAR(view->box->localScale.x, 1.0f, 1e-5f);
}

TEST_F(PopUpTest, StartBoxStyleKeepsItsScaleAndPlaysItsSounds) {
    TestBox* view = Open();
    // The first opening and closing are over before the style changes, and no sounds are set yet,
    // so sounds_ later holds just the two of the new style.
    view->Hide();
    Settle();
    view->scaleBoxFromZero = false;
    view->openClip = ui::AnimClips::TipBoxOpen;
    view->closeClip = ui::AnimClips::TipBoxClose;
    view->openSound = SoundRes::main_menu_slide_in;
    view->closeSound = SoundRes::main_menu_slide_out;
    // Set by hand, because with scaleBoxFromZero off the opening leaves the scale as it finds it.
    view->box->localScale = {1.0f, 1.0f};
    const engine::Vec2 rest = view->box->anchoredPosition;
    Open();
    // Looks at every one of 30 frames, since a scale that dipped and came back would not show at
    // the end.
    for (int i = 0; i < 30; ++i) {
        head_.Run(1);
        EXPECT_EQ(view->box->localScale, engine::Vec2(1.0f, 1.0f));
    }
    EXPECT_EQ(view->box->anchoredPosition, rest);
    view->Hide();
    Settle();
    EXPECT_EQ(view->box->anchoredPosition, rest);  // ready for the next opening
    EXPECT_EQ(sounds_, (std::vector<std::string>{SoundRes::main_menu_slide_in,
                                                 SoundRes::main_menu_slide_out}));
}

TEST_F(UITest, UnknownClipIsReportedAndEndsAtOnce) {
    engine::Node* node = manager_->popupRoot->AddChild("Box");
    auto* animation = node->AddComponent<UIAnimation>();
    int ended = 0;
    animation->onAnimEnd = [&] { ++ended; };
    KXLogCapture log;
    animation->Play("AM_UI_NoSuchClip");
    // The end is raised within Play, with no frame run, so code that waits for onAnimEnd is not
    // left hanging by a wrong name.
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(log.Contains(KXLog::Level::Warning, "AM_UI_NoSuchClip"));
    EXPECT_FALSE(animation->IsPlaying());
}

TEST_F(UITest, RegisteredClipRaisesItsEndOnceWhenItEnds) {
    ui::AnimClips::Register("AM_Test_Slide", [](engine::Node* target) {
        return engine::MoveAnchored(target, {100.0f, 0.0f}, 0.25f);
    });
    engine::Node* node = manager_->popupRoot->AddChild("Box");
    auto* animation = node->AddComponent<UIAnimation>();
    int ended = 0;
    animation->onAnimEnd = [&] { ++ended; };
    animation->Play("AM_Test_Slide");
    // The clip lasts 0.25 seconds: at 0.2 it is still playing, and at 0.3 it has ended once.
    head_.RunFor(0.2);
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(animation->IsPlaying());
    head_.RunFor(0.1);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(node->anchoredPosition, engine::Vec2(100.0f, 0.0f));
    // A stopped clip raises nothing.
    animation->Play("AM_Test_Slide");
    animation->Stop();
    Settle();
    // Settle gives the stopped clip time to reach its end, so a count still at 1 shows that Stop
    // cancelled it.
    EXPECT_EQ(ended, 1);
}

}  // namespace
}  // namespace uitest
