// Dealing by number on the whole table scene: the window title names the deal, Ctrl+D opens the
// box, letters typed into it are refused there (and are no shortcuts), and the number typed is
// dealt in the current draw mode.

#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include "common/temp_dir.h"
#include "engine/engine.h"
#include "engine/resources.h"
#include "play/game_logic.h"
#include "scene_fixture.h"
#include "ui/ui_deal_number.h"
#include "ui/ui_manager.h"
#include "ui/ui_message_box.h"

namespace {

// A key as the keyboard gives it: the press, then the text it types (if any).
void Press(SceneRun& run, SDL_Keycode key, uint16_t mod = 0, const char* text = nullptr) {
    run.Headless()->GetInput().QueueKeyDown(key, mod, false);
    if (text) run.Headless()->GetInput().QueueText(text);
    run.Headless().Run(2);
}

}  // namespace

TEST(DealNumberScene, CtrlDDealsTheTypedNumberAndTheTitleNamesEachDeal) {
    const kxtest::TempDir dir("kx-e2e-deal");
    const std::filesystem::path assets = std::filesystem::path(KX_BINARY_DIR) / "assets";
    ASSERT_TRUE(std::filesystem::is_directory(assets)) << assets << " (build the assets)";
    // The screens (and their texts) come with the built assets.
    engine::Resources resources{{assets}};
    FixedDeals deals(SeededOrder(3));
    SceneRun run(dir / "prefs.db", &deals, 720, 1280, false, &resources);
    ASSERT_TRUE(run.Settle(20));
    // The first deal's guide and the store notice go first.
    for (int i = 0; i < 4 && UIManager::Instance()->CloseTop(); ++i) run.Headless().RunFor(2.0);
    const engine::Screen& screen = run.Headless()->GetScreen();
    GameManager* m = run.Manager();
    ASSERT_EQ(m->Logic()->GetLevelCode(), 4242);
    EXPECT_EQ(screen.Title(), "Solitaire - Library deal 4242");

    Press(run, SDLK_d, KMOD_LCTRL);
    run.Headless().RunFor(0.6);
    UIDealNumber* box = UIManager::Instance()->GetUIView<UIDealNumber>();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->IsActive());

    // N would ask to throw the game away; in the box it is only a refused letter.
    Press(run, SDLK_n, 0, "n");
    EXPECT_EQ(box->ShownProblem(), DealNumberEntry::Problem::NotADigit);
    const auto* question = UIManager::Instance()->GetUIView<UIMessageBox>();
    EXPECT_TRUE(!question || !question->IsActive()) << "a letter typed into the box was a key";
    for (const char* digit : {"7", "7", "7"}) Press(run, SDLK_7, 0, digit);
    Press(run, SDLK_RETURN);
    ASSERT_TRUE(run.Settle(10));
    EXPECT_FALSE(box->IsActive());

    EXPECT_EQ(m->Logic()->GetDealNumber(), 777u);
    EXPECT_EQ(m->Logic()->GetGameType(), GameType::Normal);
    EXPECT_EQ(m->Logic()->GetRandomCardIds(), GameLogic::DealOrder(777));
    EXPECT_EQ(screen.Title(), "Solitaire - Deal 777");
    EXPECT_TRUE(m->Logic()->IsGamePlayStete());
}
