// What a launch shows: the first one deals a winnable game once the loading cover is done, a
// later one restores the game in progress or leaves the table empty.

#include <gtest/gtest.h>

#include <functional>

#include "common/temp_dir.h"
#include "engine/wall_clock.h"
#include "foundation/event_manager.h"
#include "foundation/kx_log.h"
#include "foundation/kx_player_prefs.h"
#include "foundation/msg_type.h"
#include "foundation/prefs_key.h"
#include "player/data_login_gift.h"
#include "player/player_manager.h"
#include "scene_fixture.h"
#include "table/share_data.h"
#include "ui/ui_loading_scene.h"

namespace {

int CardsOnTableau(const SceneRun& run) {
    int n = 0;
    for (int s = 0; s <= 6; ++s) n += run.Board().stacks[s]->GetSize();
    return n;
}

}  // namespace

TEST(Launch, FirstLaunchDealsAfterTheLoadingCoverAndLaterLaunchesNeverDealByThemselves) {
    const kxtest::TempDir dir("kx-e2e-launch");
    FixedDeals deals(SeededOrder(5));
    {
        SceneRun run(dir / "prefs.db", &deals, 720, 1280, true);
        ASSERT_NE(run.Scene().loading, nullptr);
        run.Frames(3);
        EXPECT_TRUE(run.Scene().loading->IsShow());
        EXPECT_EQ(CardsOnTableau(run), 0) << "nothing is dealt under the cover";
        run.Headless().RunFor(15.0);
        EXPECT_FALSE(run.Scene().loading->IsShow());
        ASSERT_TRUE(run.Settle(10));
        EXPECT_EQ(CardsOnTableau(run), 28);
        EXPECT_EQ(run.Manager()->Logic()->GetGameType(), GameType::Winnable);
        EXPECT_EQ(PlayerManager::Create()->PlayTime, 1);
        // Leaving with nothing in progress.
        run.Manager()->Logic()->SetGameState(GameState::UnStart);
        run.Headless()->SetPaused(true);
    }
    {
        SceneRun run(dir / "prefs.db", &deals, 720, 1280, true);
        run.Headless().RunFor(15.0);
        ASSERT_TRUE(run.Settle(10));
        EXPECT_FALSE(run.Scene().loading->IsShow());
        EXPECT_EQ(CardsOnTableau(run), 0);
        EXPECT_EQ(run.Manager()->Logic()->GetGameState(), GameState::UnStart);
        EXPECT_FALSE(run.Manager()->CanReplayGame());
    }
}

TEST(Launch, AGameInProgressIsOnTheTableBeforeTheCoverCloses) {
    const kxtest::TempDir dir("kx-e2e-restore-under-cover");
    FixedDeals deals(SeededOrder(5));
    BoardSnapshot dealt;
    {
        SceneRun run(dir / "prefs.db", &deals);
        ASSERT_TRUE(run.Settle(20));
        dealt = run.Snapshot();
        run.Headless()->SetPaused(true);
    }
    SceneRun run(dir / "prefs.db", &deals, 720, 1280, true);
    run.Frames(3);
    ASSERT_TRUE(run.Scene().loading->IsShow());
    EXPECT_EQ(run.Snapshot(), dealt);
    EXPECT_TRUE(run.Manager()->CanReplayGame());
}

TEST(Launch, AWinStoresStateThreeSoTheNextLaunchStartsEmpty) {
    const kxtest::TempDir dir("kx-e2e-after-win");
    FixedDeals deals(SeededOrder(5));
    {
        SceneRun run(dir / "prefs.db", &deals);
        ASSERT_TRUE(run.Settle(20));
        run.Headless()->SetPaused(true);  // a full save of the game in progress
        run.Headless()->SetPaused(false);
        // Finish the game by rule: every card onto its foundation, then the move notice.
        for (int rank = 0; rank < 13; ++rank)
            for (int suit = 0; suit < 4; ++suit) {
                Card* c = run.Board().cards[suit * 13 + rank];
                c->RemoveFromCurrentStack();
                run.Board().stacks[7 + suit]->AddCard(c);
                c->Flip(true, false);
            }
        EventManager::Create()->PostMessage(MsgType::Game_Card_Move);
        run.Settle();
        ASSERT_TRUE(run.Manager()->Logic()->IsWin());
        EXPECT_EQ(KXPlayerPrefs::GetInt(PrefsKey::GameData_State, -1), 3);
        // The process dies here: no pause, no quit.
    }
    SceneRun run(dir / "prefs.db", &deals);
    ASSERT_TRUE(run.Settle(5));
    EXPECT_EQ(CardsOnTableau(run), 0);
    EXPECT_EQ(run.Manager()->Logic()->GetGameState(), GameState::UnStart);
}

TEST(Launch, TheDailyWandGiftComesOnceADayNeverOnTheFirstPlayNorWithTheWandOptionOff) {
    const kxtest::TempDir dir("kx-e2e-gift");
    FixedDeals deals(SeededOrder(5));
    engine::ManualWallClock clock({2024, 3, 10, 12, 0, 0});
    engine::SetWallClock(&clock);
    auto launch = [&](const std::function<void(engine::Preferences&)>& before) {
        if (before) {
            engine::Preferences prefs(dir / "prefs.db");
            before(prefs);
            prefs.Save();
        }
        SceneRun run(dir / "prefs.db", &deals);
        int gifts = 0;
        run.Manager()->hooks.showMagicWandGift = [&gifts](const DataGift& g) {
            EXPECT_EQ(g.rewardType, RewardType::MagicWand);
            ++gifts;
        };
        EXPECT_TRUE(run.Settle(20));
        const int wands = PlayerManager::Create()->MagicWandCount;
        run.Headless()->SetPaused(true);
        return std::make_pair(gifts, wands);
    };
    auto lastGiftYesterday = [](engine::Preferences& p) {
        p.SetString(DataLoginGift::Prefs_LoginGift_LastDate, "2024-03-09");
    };
    const auto first = launch(lastGiftYesterday);
    EXPECT_EQ(first.first, 0) << "first play";
    const auto second = launch(lastGiftYesterday);
    EXPECT_EQ(second.first, 1);
    EXPECT_EQ(second.second, first.second + 1);
    const auto third = launch(nullptr);
    EXPECT_EQ(third.first, 0) << "already given today";
    clock.Advance(86400);
    const auto fourth =
        launch([](engine::Preferences& p) { p.SetInt(PrefsKey::Setting_MagicWand, 0); });
    EXPECT_EQ(fourth.first, 0) << "the wand option is off";
    engine::SetWallClock(nullptr);
}

TEST(Launch, ADamagedSavedGameIsReplacedByANewDealThatCanDealAgain) {
    const kxtest::TempDir dir("kx-e2e-damaged");
    FixedDeals deals(SeededOrder(5));
    {
        SceneRun run(dir / "prefs.db", &deals);
        ASSERT_TRUE(run.Settle(20));
        run.Headless()->SetPaused(true);
    }
    {
        engine::Preferences prefs(dir / "prefs.db");
        prefs.SetString(PrefsKey::GameData_Stacks, "[[1,2],[3");
        prefs.Save();
    }
    KXLogCapture log;
    SceneRun run(dir / "prefs.db", &deals);
    ASSERT_TRUE(run.Settle(20));
    EXPECT_TRUE(log.Contains(KXLog::Level::Warning, "a new deal replaces it"));
    EXPECT_EQ(CardsOnTableau(run), 28) << "a new deal, never an empty or partial table";
    EXPECT_TRUE(run.Manager()->Logic()->IsGamePlayStete());
    EventManager::Create()->PostMessage(MsgType::UI_Menu_Replay);
    run.Settle(20);
    EventManager::Create()->PostMessage(MsgType::UI_Menu_NewGame);
    ASSERT_TRUE(run.Settle(20));
    EXPECT_EQ(CardsOnTableau(run), 28);
    EXPECT_TRUE(run.Manager()->Logic()->IsGamePlayStete());
}
