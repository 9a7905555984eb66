// The daily challenge from the calendar to the table: picking a day and pressing play deals that
// day's deal of the shipped library, the same one on every run, and another day's deal is
// another.

#include <gtest/gtest.h>

#include <filesystem>

#include "common/temp_dir.h"
#include "engine/resources.h"
#include "engine/wall_clock.h"
#include "play/level_manager.h"
#include "player/setting_manager.h"
#include "scene_fixture.h"
#include "ui/ui_daily.h"
#include "ui/ui_daily_day_item.h"
#include "ui/ui_manager.h"

namespace {

struct DailyDeal {
    BoardSnapshot board;
    int code = 0;
    bool operator==(const DailyDeal&) const = default;
};

class DailyGame : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::is_directory(kAssets)) << kAssets << " (build the assets)";
        engine::SetWallClock(&clock_);
    }
    void TearDown() override { engine::SetWallClock(nullptr); }

    // A fresh player opens the calendar, taps the day of this month and presses play.
    DailyDeal PlayDay(int day) {
        const kxtest::TempDir dir("kx-e2e-daily");
        SceneRun run(dir / "prefs.db", LevelManager::DealSource(), 720, 1280, false, &resources_);
        // The loading cover brings the deal library up in the game; here it comes up at once.
        LevelManager::Create();
        EXPECT_TRUE(run.Settle(10));
        // The first play opens the guide over the table; put it away.
        for (int i = 0; i < 4 && UIManager::Instance()->CloseTop(); ++i) run.Headless().RunFor(2.0);
        auto* daily = static_cast<UIDaily*>(UIManager::Instance()->Show(UIDaily::kAssetName));
        if (!daily) {
            ADD_FAILURE() << "the calendar is not registered";
            return {};
        }
        run.Headless().RunFor(1.0);
        const engine::CivilTime date{2024, 3, day, 0, 0, 0};
        UIDailyDayItem* cell = daily->FindCell(date);
        if (!cell) {
            ADD_FAILURE() << "no cell for day " << day;
            return {};
        }
        run.Tap(cell->node()->WorldRect().center());
        run.Frames(1);
        EXPECT_EQ(daily->selectedDate, cell);
        run.Tap(daily->playButton->node()->WorldRect().center());
        EXPECT_TRUE(run.Settle(20));
        run.Headless().RunFor(1.0);

        GameLogic* logic = run.Manager()->Logic();
        EXPECT_EQ(logic->GetGameType(), GameType::Daily);
        EXPECT_EQ(logic->GetDateTime(), date);
        const int difficulty = SettingManager::Instance()->GetDifficulty();
        const std::optional<LevelDeal> expected =
            LevelManager::DealSource()->Daily(difficulty, date);
        EXPECT_TRUE(expected);
        if (expected) {
            EXPECT_EQ(logic->GetLevelCode(), expected->code);
            EXPECT_EQ(logic->GetRandomCardIds(), expected->cardIds);
        }
        EXPECT_FALSE(daily->IsActive());
        return {run.Snapshot(), logic->GetLevelCode()};
    }

    const std::filesystem::path kAssets = std::filesystem::path(KX_BINARY_DIR) / "assets";
    engine::Resources resources_{{kAssets}};
    engine::ManualWallClock clock_{{2024, 3, 20, 9, 0, 0}};
};

TEST_F(DailyGame, PickingADayAndPressingPlayDealsThatDaysLibraryDealOnEveryRun) {
    const DailyDeal first = PlayDay(5);
    const DailyDeal again = PlayDay(5);
    const DailyDeal other = PlayDay(6);
    EXPECT_NE(first.code, 0);
    EXPECT_EQ(first, again);
    EXPECT_NE(first.code, other.code);
    EXPECT_NE(first.board, other.board);
}

}  // namespace
