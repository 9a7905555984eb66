// What the live table asks of the frame loop once nothing moves: no frame at all with the clock
// stopped, one frame a second while it runs, one when the automatic hint's countdown ends.
#include <gtest/gtest.h>

#include <cmath>

#include "common/temp_dir.h"
#include "foundation/kx_player_prefs.h"
#include "foundation/prefs_key.h"
#include "player/setting_manager.h"
#include "scene_fixture.h"
#include "table/game_controller.h"

namespace {

class TableFrameDemand : public ::testing::Test {
protected:
    void Start(bool autoHint) {
        run_ = std::make_unique<SceneRun>(dir_ / "prefs.db", &deals_);
        KXPlayerPrefs::SaveBool(PrefsKey::Setting_AutoHint_1, autoHint);
        // The winnable mark's background solve posts its verdict whenever it ends, which is a
        // frame asked for at a moment of its own; these cases are about the clock and the hint.
        KXPlayerPrefs::SaveBool(SettingManager::kWinIndicatorKey, false);
        ASSERT_TRUE(run_->Settle(20));
        run_->Headless().RunFor(2.0);  // the deal's last sounds
    }
    engine::Engine& Eng() { return run_->Headless().engine(); }
    // Sleeps as the window's loop does until the next due frame, then runs it.
    double SleepAndStep() {
        const engine::Engine::FrameDemand demand = Eng().Demand();
        EXPECT_FALSE(demand.now);
        if (demand.now || std::isinf(demand.wakeIn)) return demand.wakeIn;
        run_->Headless().clock().Advance(demand.wakeIn);
        Eng().Step();
        return demand.wakeIn;
    }

    kxtest::TempDir dir_{"kx-e2e-frame-demand"};
    FixedDeals deals_{SeededOrder(5)};
    std::unique_ptr<SceneRun> run_;
};

TEST_F(TableFrameDemand, ADealtTableWithTheClockStoppedAsksForNoFrame) {
    Start(false);
    ASSERT_FALSE(run_->Controller()->IsTimerRunning());
    const engine::Engine::FrameDemand demand = Eng().Demand();
    EXPECT_FALSE(demand.now);
    EXPECT_TRUE(std::isinf(demand.wakeIn)) << demand.wakeIn;
}

TEST_F(TableFrameDemand, TheRunningClockAsksForOneFrameASecondAndCountsEachOne) {
    Start(false);
    ShareData& board = run_->Board();
    run_->Tap(run_->StackPoint(board.stacks[14]));  // a draw is the first move
    ASSERT_TRUE(run_->Settle());
    ASSERT_TRUE(run_->Controller()->IsTimerRunning());
    GameScore& score = run_->Manager()->Score();
    const int64_t start = score.GetTime();
    double slept = 0.0;
    for (int second = 1; second <= 10; ++second) {
        const double wake = SleepAndStep();
        ASSERT_LE(wake, 1.0 + 1e-6);
        slept += wake;
        EXPECT_EQ(score.GetTime(), start + second);
    }
    EXPECT_LT(slept, 10.0 + 1e-3);
}

TEST_F(TableFrameDemand, TheAutomaticHintCountdownWakesTheTableWhenItEnds) {
    Start(true);
    ShareData& board = run_->Board();
    run_->Tap(run_->StackPoint(board.stacks[14]));  // a release starts the countdown
    ASSERT_TRUE(run_->Settle());
    run_->Controller()->StopTimer();
    run_->Headless().Run(1);
    const double wake = SleepAndStep();
    EXPECT_GT(wake, 10.0);
    EXPECT_LE(wake, 12.0 + 1e-6);
    // The hint pulses: the table moves and asks for every frame while it shows.
    EXPECT_NE(run_->Controller()->autoHint, nullptr);
    EXPECT_TRUE(Eng().Demand().now);
}

}  // namespace
