// The loading cover: its count, the order of the work done on the way, and its timings.

#include <string>
#include <vector>

#include "foundation/event_manager.h"
#include "foundation/msg_type.h"
#include "ui/ui_loading_scene.h"
#include "ui/ui_timings.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

// Builds the cover with each service step replaced by a recorder. The steps, the backdrop message
// and the final callback all write to events_, so one list shows both their order and the
// percentage on screen at that moment.
class LoadingTest : public UITest {
protected:
    LoadingTest() {
        EXPECT_TRUE(UILoadingScene::RegisterPrefab());
        engine::Node* node = ui::InstantiatePrefab(UILoadingScene::kPrefabPath, manager_->uiRoot);
        cover_ = node ? node->GetComponent<UILoadingScene>() : nullptr;
        // A constructor cannot use ASSERT, which returns from the function. The null is left for
        // SetUp, where a fatal failure keeps the test body from running on it.
        if (!cover_) return;  // SetUp reports it
        // Makes a recorder for one step. Text() is read when the step runs, not when the recorder
        // is made, which gives entries such as "sound@20%".
        auto note = [this](const char* what) {
            return [this, what] { events_.push_back(std::string(what) + "@" + Text()); };
        };
        cover_->steps.createSoundManager = note("sound");
        cover_->steps.createSettingManager = note("settings");
        cover_->steps.createPlayerManager = note("player");
        cover_->steps.createLevelManager = note("levels");
        cover_->steps.initSdk = note("sdk");
        cover_->steps.reportLoaded = note("report");
        cover_->loadComplete = [this] {
            // Writes a different entry if the callback comes before the cover is hidden, so a
            // wrong order shows up in the event list.
            events_.push_back(cover_->IsShow() ? "complete while shown" : "complete");
            completedAt_ = head_.clock().Seconds();
        };
        // The backdrop change travels as a message and not as a step, so it needs a listener to
        // take its place in the same list.
        EventManager::Create()->AddListener(MsgType::UI_Backdrop_Changed, [this](const Message& m) {
            events_.push_back(std::string("backdrop(") + (m.Get<bool>(true) ? "fade" : "no fade") +
                              ")@" + Text());
        });
        // Starts from a rate other than 60, so the later check for 60 proves that loading changed
        // it.
        head_->SetTargetFrameRate(30);
    }
    std::string Text() const { return cover_->textLoading->text; }
    void SetUp() override { ASSERT_NE(cover_, nullptr); }

    UILoadingScene* cover_ = nullptr;
    std::vector<std::string> events_;
    double completedAt_ = -1.0;
};

TEST_F(LoadingTest, CountsUpCreatingTheServicesInOrderAndHidesBeforeCallingBack) {
    cover_->Show();
    const double start = head_.clock().Seconds();
    std::vector<int> seen;
    double logoShownAt = -1.0, hundredAt = -1.0;
    // The cap of 600 frames, ten seconds at 60 a second, ends the loop if the cover never
    // finishes; the assertion after it then reports this.
    for (int frame = 0; frame < 600 && completedAt_ < 0; ++frame) {
        head_.Run(1);
        if (logoShownAt < 0 && cover_->logo->activeSelf()) logoShownAt = head_.clock().Seconds();
        // Sampled once a frame while the cover is shown, with repeats dropped, so the list holds
        // each change in order and would reveal a step backwards.
        if (cover_->IsShow() && (seen.empty() || seen.back() != cover_->Percent()))
            seen.push_back(cover_->Percent());
        if (hundredAt < 0 && cover_->Percent() == 100) hundredAt = head_.clock().Seconds();
    }
    ASSERT_GE(completedAt_, 0.0) << "the cover never finished";
    EXPECT_EQ(head_->GetTime().targetFrameRate, 60);

    // Never backwards, every value of the count shown, ending at 100.
    std::vector<int> expected = {0, 15, 20, 30, 35, 50, 55, 65, 75, 78, 81};
    // From 81 on the count moves by ones: 82 to 100 adds 19 values to the 11 above, 30 in all.
    for (int p = 82; p <= 100; ++p) expected.push_back(p);
    EXPECT_EQ(seen, expected);

    // The player step runs at 40%, a value absent from the sampled list: the count passes 40 and
    // reaches 50 within the same frame.
    EXPECT_EQ(events_, (std::vector<std::string>{"sound@20%", "settings@30%", "player@40%",
                                                 "backdrop(no fade)@75%", "levels@75%", "sdk@78%",
                                                 "report@100%", "complete"}));
    EXPECT_FALSE(cover_->IsShow());

    // The logo comes 0.3 s after the start (the first frame starts the cover).
    EXPECT_NEAR(logoShownAt - start, 1.0 / 60 + ui::timing::kLogoDelay, 1.5 / 60);
    // 0.5 s pass between 100% and the end.
    EXPECT_NEAR(completedAt_ - hundredAt, ui::timing::kLoadingAfter100, 1.5 / 60);
}

TEST_F(LoadingTest, WithoutALogoAnimationItStillLoads) {
    // Both go, so nothing can tell the cover that the logo has finished; loading has to go on
    // without that signal.
    cover_->logoAnim = nullptr;
    cover_->animCallback = nullptr;
    cover_->Show();
    head_.RunFor(3.0);
    EXPECT_FALSE(cover_->IsShow());
    EXPECT_EQ(events_.back(), "complete");
}

TEST_F(LoadingTest, ProgressBarFollowsTheCount) {
    cover_->Show();
    // The three logo phases and 0.2 s more, which brings the cover to where the count has left
    // zero.
    head_.RunFor(ui::timing::kLogoDelay + ui::timing::kLogoAppear + ui::timing::kLogoHold + 0.2);
    // At zero the width check below would also pass for a bar that never moves.
    ASSERT_GT(cover_->Percent(), 0);
    engine::Node* fill = cover_->progressFill->node();
    const float track = fill->parent()->RectSize().x;
    EXPECT_NEAR(fill->RectSize().x, track * cover_->Percent() / 100.0f, 1e-3f);
}

}  // namespace
}  // namespace uitest
