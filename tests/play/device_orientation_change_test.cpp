// The window watcher: its polling interval, the confirmation of a turn, the lock and the game
// being away, with the screen readings given by the test.

#include <gtest/gtest.h>

#include <vector>

#include "engine/headless.h"
#include "play/device_orientation_change.h"

namespace {

using engine::DeviceOrientation;

class Watcher : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Node* n = head_->CreateNode("Watcher");
        watcher_ = n->AddComponent<DeviceOrientationChange>();
        watcher_->readDeviceOrientation = [this] { return device_; };
        watcher_->readScreenSize = [this] { return size_; };
        watcher_->OnOrientationChange.AddListener(
            [this](DeviceOrientation d) { reported_.push_back(d); });
        watcher_->OnResolutionChange.AddListener([this](float w, float h) {
            sizes_.push_back({w, h});
        });
        head_.Run(1);
    }

    engine::HeadlessEngine head_;
    DeviceOrientationChange* watcher_ = nullptr;
    DeviceOrientation device_ = DeviceOrientation::Portrait;
    engine::Vec2 size_{720, 1280};
    std::vector<DeviceOrientation> reported_;
    std::vector<engine::Vec2> sizes_;
};

TEST_F(Watcher, ATurnThatStaysIsReportedOnceAndEachChangeLengthensThePolling) {
    EXPECT_FLOAT_EQ(DeviceOrientationChange::CheckDelay, 0.15f);
    device_ = DeviceOrientation::LandscapeLeft;
    size_ = {1280, 720};
    head_.RunFor(1.0);
    ASSERT_EQ(reported_, std::vector<DeviceOrientation>{DeviceOrientation::LandscapeLeft});
    ASSERT_EQ(sizes_.size(), 1u);
    EXPECT_EQ(sizes_[0].x, 1280);
    EXPECT_FLOAT_EQ(DeviceOrientationChange::CheckDelay, 0.25f);

    device_ = DeviceOrientation::Portrait;
    head_.RunFor(1.0);
    EXPECT_EQ(reported_.size(), 2u);
    EXPECT_FLOAT_EQ(DeviceOrientationChange::CheckDelay, 0.35f);

    // Lying flat reports nothing and shortens the interval again.
    device_ = DeviceOrientation::FaceUp;
    head_.RunFor(1.0);
    EXPECT_EQ(reported_.size(), 2u);
    EXPECT_FLOAT_EQ(DeviceOrientationChange::CheckDelay, 0.15f);
}

TEST_F(Watcher, NothingIsReportedWhenTheTurnGoesBackBeforeItsConfirmationLockedOrAway) {
    struct Case {
        const char* name;
        bool turnBack, lock, away;
    };
    const Case cases[] = {
        {"turned back within 0.1 s", true, false, false},
        {"locked", false, true, false},
        {"game away", false, false, true},
    };
    for (const Case& c : cases) {
        reported_.clear();
        device_ = DeviceOrientation::Portrait;
        watcher_->lockOrientation = false;
        watcher_->SetGameAppear();
        head_.RunFor(0.5);
        reported_.clear();
        // Turn right after a poll, so that the confirmation is pending when the test looks.
        watcher_->Poll();
        watcher_->lockOrientation = c.lock;
        if (c.away) watcher_->SetGameDisappear();
        device_ = DeviceOrientation::PortraitUpsideDown;
        if (c.turnBack) {
            watcher_->Poll();
            head_.RunFor(0.05);
            device_ = DeviceOrientation::Portrait;
        }
        head_.RunFor(0.1);
        EXPECT_TRUE(reported_.empty()) << c.name;
        if (!c.lock) {
            // The turn is not lost: the watcher sees it on its next polls once the game is back.
            watcher_->SetGameAppear();
            device_ = DeviceOrientation::PortraitUpsideDown;
            head_.RunFor(1.0);
            EXPECT_EQ(reported_.size(), 1u) << c.name;
        }
    }
}

TEST_F(Watcher, APausedGameIsAwayUntilItResumes) {
    head_->SetPaused(true);
    EXPECT_TRUE(watcher_->gameDisappear);
    head_->SetPaused(false);
    EXPECT_FALSE(watcher_->gameDisappear);
}

}  // namespace
