// The table scene with the shipped assets as the game starts it: the backdrop picture behind the
// cards, the tap on the felt that slides the menu bar, the back key over the start box, and the
// outlines of the empty places.

#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include <chrono>
#include <string>
#include <thread>

#include "common/temp_dir.h"
#include "engine/components.h"
#include "engine/engine.h"
#include "engine/resources.h"
#include "player/player_manager.h"
#include "player/setting_manager.h"
#include "scene_fixture.h"
#include "table/card.h"
#include "table/share_data.h"
#include "table/stack.h"
#include "ui/ui_manager.h"
#include "ui/ui_menu.h"
#include "ui/ui_menu_buttons.h"
#include "ui/ui_menu_portrait.h"
#include "ui/ui_message_box.h"
#include "ui/ui_option.h"
#include "ui/ui_start_game_box.h"
#include "ui/ui_statistics.h"
#include "ui/ui_theme.h"
#include "ui/ui_theme_backdrop.h"
#include "ui/ui_theme_card_back.h"

namespace {

// Every test starts from a seeded deal that has landed on a 720x1280 table, with the first windows
// put away. Tests send taps and keys through the headless engine, run frames so that animations
// finish, and then read the result from the views, the settings or the board. Input is only queued
// until a frame runs, so a check made straight after it would still see the old state.
class TableWiring : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so missing assets give this one
        // message instead of a trail of null widgets.
        ASSERT_TRUE(std::filesystem::is_directory(kAssets)) << kAssets << " (build the assets)";
        run_ =
            std::make_unique<SceneRun>(dir_ / "prefs.db", &deals_, 720, 1280, false, &resources_);
        ASSERT_TRUE(run_->Settle(10));
        // The first play opens the guide over the table; put it away.
        for (int i = 0; i < 4 && UIManager::Instance()->CloseTop(); ++i)
            run_->Headless().RunFor(2.0);
        run_->Headless().RunFor(1.0);
    }

    UIMenu* Menu() const { return UIManager::Instance()->GetUIView<UIMenu>(); }
    // The node a pointer at this point would reach; a test uses it to prove that nothing covers
    // the spot it is about to tap.
    engine::Node* Hit(engine::Vec2 p) {
        return run_->Headless()->GetInput().Raycast(run_->Headless()->Root(), p);
    }
    // The 1.5 s after the press let a box finish closing or opening, so callers can check
    // IsActive() right away.
    void Key(SDL_Keycode key) {
        run_->Headless()->GetInput().QueueKeyDown(key, 0, false);
        run_->Headless().RunFor(1.5);
    }

    // Declared before resources_, which is built from it; members are initialised in the order
    // they are declared.
    const std::filesystem::path kAssets = std::filesystem::path(KX_BINARY_DIR) / "assets";
    engine::Resources resources_{{kAssets}};
    FixedDeals deals_{SeededOrder(11)};
    kxtest::TempDir dir_{"kx-e2e-wiring"};
    // Declared last so that it is destroyed first: it was given pointers to deals_ and resources_
    // and a path inside dir_.
    std::unique_ptr<SceneRun> run_;
};

TEST_F(TableWiring, TheChosenBackdropIsDrawnBehindTheCards) {
    engine::Node* picture = engine::FindWithTag(UIMenu::kBgRawImageTag);
    ASSERT_NE(picture, nullptr);
    auto* raw = picture->GetComponent<engine::RawImage>();
    ASSERT_NE(raw, nullptr);
    // The picture is read and decoded on worker threads: give them real time.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Headless frames do not wait for real time, so the sleep gives the workers a chance to
    // finish. The loop ends on the texture or after 20 s.
    while (!raw->texture && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        run_->Frames(1);
    }
    // Not fatal, so the drawing order below is still checked when the picture is late.
    EXPECT_NE(raw->texture, nullptr) << "the backdrop picture never arrived";
    // Drawn first: every card of the table is a later node of the same canvas.
    engine::Node* table = engine::FindWithTag(GameController::kTableTag);
    ASSERT_NE(table, nullptr);
    // Sibling indices compare only under one parent. The picture sits one level deeper than the
    // table, so it is its holder that must be the table's sibling; without this check, index 0
    // would say nothing about the cards.
    ASSERT_EQ(picture->parent()->parent(), table->parent());
    EXPECT_EQ(picture->parent()->GetSiblingIndex(), 0);
}

TEST_F(TableWiring, AFeltTapSlidesTheMenuBarAndACardTapDoesNot) {
    UIMenu* menu = Menu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->IsActive());
    // The starting state is read rather than assumed: one tap must flip it and a second must bring
    // it back.
    const bool shown = menu->menuPortrait->showMenu;

    // Open felt between the tableau and the menu bar.
    const engine::Rect column = run_->Board().stacks[3]->node()->WorldRect();
    const engine::Vec2 felt{column.center().x, 1280.0f * 0.55f};
    // A card or button at this point would take the tap itself, and the test would then fail for a
    // reason unrelated to the menu bar.
    ASSERT_EQ(Hit(felt), engine::FindWithTag(UIMenu::kBgImageTag)) << "the felt is covered there";
    run_->Tap(felt);
    run_->Headless().RunFor(1.0);
    EXPECT_EQ(menu->menuPortrait->showMenu, !shown);
    run_->Tap(felt);
    run_->Headless().RunFor(1.0);
    EXPECT_EQ(menu->menuPortrait->showMenu, shown);

    const Card* top = run_->Board().stacks[0]->GetTopCard();
    ASSERT_NE(top, nullptr);
    // The tap may send the card to another stack, so the table settles before the flag is read.
    // After two felt taps the flag is back at its first value, which is why it is compared with
    // that.
    run_->Tap(run_->CardPoint(top));
    ASSERT_TRUE(run_->Settle());
    EXPECT_EQ(menu->menuPortrait->showMenu, shown) << "a card tap slid the menu bar";
}

TEST_F(TableWiring, TheBackKeyClosesTheStartBoxBeforeAskingToQuit) {
    // A box that does not exist yet counts as not shown, just like an inactive one.
    auto quitBoxShown = [] {
        UIMessageBox* box = UIManager::Instance()->GetUIView<UIMessageBox>();
        return box && box->IsActive();
    };
    auto* box = UIManager::Instance()->Show<UIStartGameBox>();
    ASSERT_NE(box, nullptr);
    run_->Headless().RunFor(1.0);
    ASSERT_TRUE(box->IsActive());

    // One press must do one thing: close the start box without also raising the quit question.
    // Only the second press, with the start box gone, may raise it.
    Key(SDLK_ESCAPE);
    EXPECT_FALSE(box->IsActive());
    EXPECT_FALSE(quitBoxShown());

    Key(SDLK_ESCAPE);
    EXPECT_TRUE(quitBoxShown());
}

TEST_F(TableWiring, EmptyPlacesShowTheirOutlineFromTheCardAtlas) {
    struct Case {
        StackType type;
        const char* child;
        const char* sprite;
    };
    const Case cases[] = {
        {StackType::Tableau, "Tableau", Stack::kTableauSprite},
        {StackType::Foundation, "Foundation", Stack::kFoundationSprite},
        {StackType::Main, "Main", Stack::kMainSprite},
    };
    for (const Case& c : cases) {
        int seen = 0;
        for (const Stack* s : run_->Board().stacks) {
            if (s->GetStackType() != c.type) continue;
            ++seen;
            const engine::Node* outline = s->bgGo->Find(c.child);
            ASSERT_NE(outline, nullptr) << c.child;
            // The stack's cards are not looked at: the dealt tableau columns are not empty, and
            // their outline must be active all the same.
            EXPECT_TRUE(outline->activeSelf()) << c.child;
            const auto* image = outline->GetComponent<engine::Image>();
            ASSERT_NE(image, nullptr);
            ASSERT_NE(image->sprite, nullptr) << c.child << " has no picture";
            EXPECT_EQ(image->sprite->name, c.sprite);
        }
        // Without this count, a stack type absent from the board would pass with nothing checked.
        EXPECT_GT(seen, 0) << c.child;
    }
}

}  // namespace

namespace {

TEST_F(TableWiring, AWindowResizedToTheOtherShapeTurnsTheTable) {
    engine::Screen& screen = run_->Headless()->GetScreen();
    GameManager* manager = run_->Manager();
    ASSERT_FALSE(manager->isLandscape);

    struct Step {
        int width, height;
        bool landscape;
    };
    // Each step starts from the layout the one before left, so the list covers a resize within
    // each shape and a turn in both directions.
    const Step steps[] = {
        {800, 1280, false},  // still taller than wide: the layout stays
        {1280, 720, true},   // now wider than tall
        {1600, 900, true},
        {720, 1280, false},
    };
    for (const Step& step : steps) {
        screen.SetSize(step.width, step.height);
        run_->Headless().RunFor(3.0);
        ASSERT_TRUE(run_->Settle());
        EXPECT_EQ(manager->isLandscape, step.landscape) << step.width << "x" << step.height;
        EXPECT_EQ(UIManager::Instance()->isLandscape, step.landscape)
            << step.width << "x" << step.height;
        // Every card still lies on the screen.
        for (const Card* c : run_->Board().cards) {
            // The centre is tested, so a card may overlap the edge. A card left at x = 1000 by the
            // landscape layout passes at 1280x720 but fails at 720x1280.
            const engine::Vec2 centre = c->node()->WorldRect().center();
            const bool onScreen =
                centre.x >= 0 && centre.x <= step.width && centre.y >= 0 && centre.y <= step.height;
            EXPECT_TRUE(onScreen) << c->ToString() << " off screen at " << step.width << "x"
                                  << step.height;
        }
    }
}

}  // namespace

namespace {

// The rectangle is read at the moment of the call, so let the window come to rest first, or the
// tap lands where the button used to be.
engine::Vec2 Centre(const engine::Button* button) { return button->node()->WorldRect().center(); }

TEST_F(TableWiring, TheMenusThemeButtonLeadsToTheCardBacksAndAPickTurnsEveryBackAtOnce) {
    UIMenu* menu = Menu();
    ASSERT_NE(menu, nullptr);
    run_->Tap(Centre(menu->menuButtons->themeButton));
    run_->Headless().RunFor(1.0);
    auto* theme = UIManager::Instance()->GetUIView<UITheme>();
    ASSERT_NE(theme, nullptr) << "the theme button opened nothing";
    ASSERT_TRUE(theme->IsActive());
    ASSERT_NE(theme->backStyleImage->sprite, nullptr);
    SettingManager* settings = SettingManager::Instance();
    EXPECT_EQ(theme->backStyleImage->sprite->name, settings->GetCardBackStyleId());

    run_->Tap(Centre(theme->backStyleButton));
    run_->Headless().RunFor(1.0);
    auto* picker = UIManager::Instance()->GetUIView<UICardBackStyle>();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(picker->IsActive());
    ASSERT_EQ(picker->itemDict.size(), settings->GetCardBackStyleList().size());
    const std::string picked = settings->GetCardBackStyleList().back();
    // Picking the style already in use would change nothing, and the checks below would pass
    // without the tap having worked.
    ASSERT_NE(picked, settings->GetCardBackStyleId());
    run_->Tap(picker->itemDict.at(picked)->node()->WorldRect().center());
    // No wait for a window to close: the new back must be on the cards while the picker is still
    // open.
    run_->Frames(1);

    EXPECT_EQ(settings->GetCardBackStyleId(), picked);
    for (const Card* c : run_->Board().cards) {
        ASSERT_FALSE(c->cardBackStyle.empty());
        ASSERT_NE(c->cardBackStyle.front()->sprite, nullptr);
        EXPECT_EQ(c->cardBackStyle.front()->sprite->name, picked) << c->ToString();
    }
    // The theme window under the picker must follow the pick too, not only the cards.
    EXPECT_EQ(theme->backStyleImage->sprite->name, picked);
}

TEST_F(TableWiring, ABackdropPickedIsStoredOnceItsPickerHasClosed) {
    auto* theme = UIManager::Instance()->Show<UITheme>();
    ASSERT_NE(theme, nullptr);
    run_->Headless().RunFor(1.0);
    run_->Tap(Centre(theme->backdropButton));
    run_->Headless().RunFor(1.0);
    auto* picker = UIManager::Instance()->GetUIView<UIBackdrop>();
    ASSERT_NE(picker, nullptr);
    SettingManager* settings = SettingManager::Instance();
    const std::string before = settings->GetBackdropId();
    ASSERT_EQ(picker->itemDict.size(), settings->GetBackdropList().size());
    const std::string picked = settings->GetBackdropList().back();
    ASSERT_NE(picked, before);
    auto* item = dynamic_cast<UIBackdropItem*>(picker->itemDict.at(picked));
    ASSERT_NE(item->bgImage->sprite, nullptr) << "no thumbnail for " << picked;

    run_->Tap(item->node()->WorldRect().center());
    run_->Frames(1);
    // The tap alone must leave the stored id as it was; it may change only once CloseTop() has put
    // the picker away.
    EXPECT_EQ(settings->GetBackdropId(), before);
    ASSERT_TRUE(UIManager::Instance()->CloseTop());
    run_->Headless().RunFor(1.0);
    EXPECT_EQ(settings->GetBackdropId(), picked);
}

TEST_F(TableWiring, TheOptionsStatisticsButtonShowsThePlayersRecords) {
    // Recorded before the window opens, so its texts can include this game. It is the only result
    // in a fresh preferences file, hence one win and a total score equal to the best score, 1150.
    // The 200 seconds read as 03:20, since 200 = 3 * 60 + 20.
    PlayerManager::Instance()->GetDataStatistics().Update(3, true, 88, 1150, 200, true);
    auto* options = UIManager::Instance()->Show<UIOption>();
    ASSERT_NE(options, nullptr);
    run_->Headless().RunFor(1.0);
    run_->Tap(Centre(options->statisticsButton));
    run_->Headless().RunFor(1.0);
    auto* statistics = UIManager::Instance()->GetUIView<UIStatistics>();
    ASSERT_NE(statistics, nullptr) << "the statistics button opened nothing";
    ASSERT_TRUE(statistics->IsActive());
    EXPECT_EQ(statistics->draw3Item->winText->text, "1");
    EXPECT_EQ(statistics->draw3Item->bestScoreText->text, "1150");
    EXPECT_EQ(statistics->draw3Item->bestTimeText->text, "03:20");
    EXPECT_EQ(statistics->allItem->totalScoreText->text, "1150");
}

}  // namespace
