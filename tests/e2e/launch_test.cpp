// What a launch shows: the first one deals a winnable game once the loading cover is done, a
// later one restores the game in progress or leaves the table empty.

#include <SDL_keycode.h>
#include <gtest/gtest.h>

#include <functional>

#include "common/temp_dir.h"
#include "engine/input.h"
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
#include "table/stack.h"
#include "ui/ui_loading_scene.h"

namespace {

int CardsOnTableau(const SceneRun& run) {
    int n = 0;
    // Before the table is built there are no stacks yet.
    const std::vector<Stack*>& stacks = run.Board().stacks;
    for (size_t s = 0; s <= 6 && s < stacks.size(); ++s)
        if (stacks[s]) n += stacks[s]->GetSize();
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

namespace {

// Keys of every kind the table answers (new game, replay, hint, demo, power-ups, the keyboard
// frame, back) and taps where the stock and the felt lie, all queued for the next frame.
void PressEverything(SceneRun& run) {
    engine::Input& input = run.Headless()->GetInput();
    for (SDL_Keycode key : {SDLK_n, SDLK_r, SDLK_h, SDLK_d, SDLK_s, SDLK_w, SDLK_b, SDLK_RIGHT,
                            SDLK_TAB, SDLK_RETURN, SDLK_ESCAPE})
        input.QueueKeyDown(key, 0, false);
    run.Headless().Tap({720.0f * 0.93f, 1280.0f * 0.85f});
    run.Headless().Tap({360.0f, 640.0f});
}

// Frames while the cover shows, with everything pressed before each and `everyFrame` after each
// that ends with the cover still up; answers how many ran.
int PressUnderTheCover(SceneRun& run, const std::function<void()>& everyFrame) {
    int frames = 0;
    // The cover shows from the first frame on.
    while ((frames == 0 || run.Scene().loading->IsShow()) && frames < 15 * 60) {
        PressEverything(run);
        run.Frames(1);
        ++frames;
        if (run.Scene().loading->IsShow()) everyFrame();
    }
    return frames;
}

}  // namespace

TEST(Launch, KeysAndTapsUnderTheCoverLeaveTheTableToTheStartUp) {
    const kxtest::TempDir dir("kx-e2e-input-under-cover");
    FixedDeals deals(SeededOrder(5));
    int quitAsked = 0;
    auto askedToQuit = [&quitAsked](SceneRun& run) {
        run.Manager()->hooks.showQuitDialog = [&quitAsked](const std::string&,
                                                           std::function<void()>) { ++quitAsked; };
    };
    BoardSnapshot dealt;
    {
        // First launch: from its first frame on, the table is pressed in every frame the cover
        // shows, also before the table is built.
        SceneRun run(dir / "prefs.db", &deals, 720, 1280, true);
        askedToQuit(run);
        const int frames = PressUnderTheCover(run, [&run] {
            EXPECT_EQ(CardsOnTableau(run), 0) << "nothing is dealt under the cover";
            EXPECT_FALSE(run.Headless()->QuitRequested());
        });
        EXPECT_GT(frames, 60);
        ASSERT_FALSE(run.Scene().loading->IsShow());
        ASSERT_TRUE(run.Settle(10));
        EXPECT_EQ(CardsOnTableau(run), 28);
        EXPECT_EQ(run.Manager()->Logic()->GetGameType(), GameType::Winnable);
        EXPECT_EQ(run.Manager()->Score().GetStep(), 0) << "no move was made by the keys";
        dealt = run.Snapshot();
        run.Headless()->SetPaused(true);
    }
    {
        // A later launch: the restored game is not touched from under the cover.
        SceneRun run(dir / "prefs.db", &deals, 720, 1280, true);
        askedToQuit(run);
        PressUnderTheCover(run, [] {});
        ASSERT_TRUE(run.Settle(10));
        EXPECT_EQ(run.Snapshot(), dealt);
        EXPECT_EQ(run.Manager()->Score().GetStep(), 0);
        run.Headless()->SetPaused(true);
    }
    EXPECT_EQ(quitAsked, 0);
    // Once the cover is gone the keys are the table's again.
    SceneRun run(dir / "prefs.db", &deals, 720, 1280, true);
    askedToQuit(run);
    run.Headless().RunFor(15.0);
    ASSERT_FALSE(run.Scene().loading->IsShow());
    run.Headless()->GetInput().QueueKeyDown(SDLK_ESCAPE, 0, false);
    run.Frames(2);
    EXPECT_EQ(quitAsked, 1);
}

TEST(Launch, LeavingInAnyOfTheCoversFirstFramesKeepsTheStoredGame) {
    const kxtest::TempDir dir("kx-e2e-leave-under-cover");
    FixedDeals deals(SeededOrder(5));
    BoardSnapshot dealt;
    {
        SceneRun run(dir / "prefs.db", &deals);
        ASSERT_TRUE(run.Settle(20));
        dealt = run.Snapshot();
        run.Headless()->SetPaused(true);
    }
    // The table comes up in steps behind the cover: leaving (the app pauses the scene as it
    // quits) between any two of them stores nothing over the game in progress.
    for (int frames = 1; frames <= 6; ++frames) {
        SCOPED_TRACE(frames);
        {
            SceneRun run(dir / "prefs.db", &deals, 720, 1280, true);
            run.Frames(frames);
            ASSERT_TRUE(run.Scene().loading->IsShow());
            if (frames == 1) {
                EXPECT_EQ(run.Board().currentGame, nullptr) << "the first frame is the cover's";
            }
            run.Headless()->SetPaused(true);
        }
        SceneRun run(dir / "prefs.db", &deals, 720, 1280, true);
        run.Frames(6);
        EXPECT_TRUE(run.Manager()->IsSetUp());
        EXPECT_EQ(run.Snapshot(), dealt);
    }
}
