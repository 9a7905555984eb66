// ToggleGroupExtension: one choice event per switch turned on, with the chosen index.

#include "ui/ui_option_toggle_group.h"
#include "foundation/kx_log.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

// Builds a group of three toggles with a ToggleGroupExtension on the group's node and checks that
// each choice, by tap or by code, is reported once with the index of the chosen toggle. Build has
// to run first in the tests that use the group: it adds toggles, old handlers and the extension,
// then runs a frame so the extension can start. The last test leaves the group out.
class ToggleGroupTest : public UITest {
protected:
    // A radio group of three switches side by side, the second one on.
    void Build() {
        root_ = manager_->normalRoot->AddChild("Orientation");
        root_->SetSize({600.0f, 100.0f});
        auto* group = root_->AddComponent<engine::ToggleGroup>();
        for (int i = 0; i < 3; ++i) {
            engine::Node* node = root_->AddChild("Choice" + std::to_string(i));
            node->SetSize({180.0f, 80.0f});
            // The centres lie at -200, 0 and 200. With a width of 180 this leaves gaps of 20, so a
            // tap on one centre cannot hit a neighbour.
            node->anchoredPosition = {-200.0f + 200.0f * static_cast<float>(i), 0.0f};
            node->AddComponent<engine::Image>();
            auto* toggle = node->AddComponent<engine::Toggle>();
            // Set before the listener is added, so the starting state is not counted as a call.
            toggle->SetIsOn(i == 1, false);
            toggle->SetGroup(group);
            // Added before the extension starts, which is expected to remove such handlers; the
            // count must stay 0 even after a tap.
            toggle->onValueChanged.AddListener([this](bool) { ++oldHandlerCalls_; });
            toggles_.push_back(toggle);
        }
        extension_ = root_->AddComponent<ToggleGroupExtension>();
        extension_->onToggleChanged.AddListener([this](int index) { chosen_.push_back(index); });
        head_.Run(1);  // Start
    }
    engine::Node* root_ = nullptr;
    std::vector<engine::Toggle*> toggles_;
    ToggleGroupExtension* extension_ = nullptr;
    std::vector<int> chosen_;
    int oldHandlerCalls_ = 0;
};

TEST_F(ToggleGroupTest, TappingASwitchRaisesItsIndexOnceAndOldHandlersAreGone) {
    Build();
    EXPECT_EQ(extension_->GetToggleOnIndex(), 1);
    head_.Tap(toggles_[2]->node()->WorldRect().center());
    head_.Run(1);
    EXPECT_EQ(chosen_, std::vector<int>{2});  // the switch turning off raised nothing
    EXPECT_EQ(extension_->GetFirstActiveToggleIndex(), 2);
    EXPECT_EQ(oldHandlerCalls_, 0);
}

TEST_F(ToggleGroupTest, SetToggleOnTurnsOneOnAndTheRestOffAndIgnoresIndicesPastTheEnd) {
    Build();
    struct Case {
        int index;
        int on;
    };
    // Toggle 0 is turned on, 3 is past the end and leaves 0 on, 2 moves the choice, and -1 leaves
    // 2 on.
    for (const Case c : {Case{0, 0}, Case{3, 0}, Case{2, 2}, Case{-1, 2}}) {
        extension_->SetToggleOn(c.index);
        EXPECT_EQ(extension_->GetToggleOnIndex(), c.on) << c.index;
        int onCount = 0;
        for (auto* t : toggles_) onCount += t->isOn() ? 1 : 0;
        EXPECT_EQ(onCount, 1);
    }
    // Ignored indices raise no event, so two entries come from four calls.
    EXPECT_EQ(chosen_, (std::vector<int>{0, 2}));
}

TEST_F(ToggleGroupTest, WithoutAGroupItSaysSoAndAnswersNoChoice) {
    KXLogCapture log;
    auto* extension =
        manager_->normalRoot->AddChild("Lonely")->AddComponent<ToggleGroupExtension>();
    head_.Run(1);
    EXPECT_TRUE(log.Contains(KXLog::Level::Error, "ToggleGroup is null!"));
    EXPECT_EQ(extension->GetToggleOnIndex(), -1);
    // Nothing is compared after this; the call just has to return when there is no group to act
    // on.
    extension->SetToggleOn(0);
}

}  // namespace
}  // namespace uitest
