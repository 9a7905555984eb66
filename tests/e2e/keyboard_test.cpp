// Working the screens without the mouse: Tab and the arrows move a ring over the top screen's
// buttons and switches, Enter presses the one under it, Escape closes the top screen.

#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include <functional>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "engine/components.h"
#include "engine/engine.h"
#include "engine/resources.h"
#include "player/setting_manager.h"
#include "scene_fixture.h"
#include "ui/ui_daily.h"
#include "ui/ui_focus.h"
#include "ui/ui_languages.h"
#include "ui/ui_manager.h"
#include "ui/ui_menu.h"
#include "ui/ui_menu_buttons.h"
#include "ui/ui_menu_portrait.h"
#include "ui/ui_message_box.h"
#include "ui/ui_more_game.h"
#include "ui/ui_option.h"
#include "ui/ui_start_game_box.h"
#include "ui/ui_statistics.h"
#include "ui/ui_theme.h"
#include "ui/ui_theme_backdrop.h"
#include "ui/ui_theme_card_back.h"
#include "ui/ui_theme_card_front.h"
#include "ui/ui_tip_guide.h"
#include "ui/ui_widgets.h"

namespace {

// Drives the real interface with queued key events and checks where the focus lands, which screens
// open or close and which switches flip. Setup builds a fresh run on a temporary store, closes the
// screens that greet a first start and fetches the focus component that the tests then read. The
// tests share one pattern: a key is queued, the engine is run so that it takes effect, and the
// state is read afterwards. Longer runs follow actions that open or close a screen, so a check
// placed before such a run would see the old state.
class Keyboard : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::is_directory(kAssets)) << kAssets << " (build the assets)";
        run_ =
            std::make_unique<SceneRun>(dir_ / "prefs.db", &deals_, 720, 1280, false, &resources_);
        ASSERT_TRUE(run_->Settle(10));
        // CloseTop answers false once nothing is left to close, which ends the loop early; the cap
        // of four stops a screen that keeps coming back from hanging the setup.
        for (int i = 0; i < 4 && Ui()->CloseTop(); ++i) run_->Headless().RunFor(2.0);
        run_->Headless().RunFor(1.0);
        focus_ = Ui()->node()->GetComponent<UIFocus>();
        ASSERT_NE(focus_, nullptr);
    }

    UIManager* Ui() const { return UIManager::Instance(); }
    // Queuing alone changes nothing: the run afterwards lets the engine take the key, so callers
    // can read the focus straight after this returns.
    void Key(SDL_Keycode key, uint16_t mod = 0) {
        run_->Headless()->GetInput().QueueKeyDown(key, mod, false);
        run_->Headless().Run(2);
    }
    // Tabs until the ring is on `target` (at most once round the screen); then Enter.
    ::testing::AssertionResult TabToAndPress(const engine::Component* target, const char* what) {
        // Success means that Enter was sent with the ring on the target, not that the button did
        // anything; callers check the effect themselves.
        if (!target) return ::testing::AssertionFailure() << what << " does not exist";
        // Counted once, before the first Tab. With 5 focusable items count is 6 and the loop
        // allows 7 presses, enough to pass every item before giving up. A target that already has
        // the focus gets Enter without any Tab.
        const size_t count = focus_->Focusables().size() + 1;
        for (size_t i = 0; i <= count && focus_->Focused() != target; ++i) Key(SDLK_TAB);
        if (focus_->Focused() != target)
            return ::testing::AssertionFailure() << "Tab never reaches " << what;
        Key(SDLK_RETURN);
        run_->Headless().RunFor(1.2);
        return ::testing::AssertionSuccess();
    }
    // Climbs from the component's node through its parents, so a button nested at any depth
    // counts, as does the view's own node. A null component, meaning nothing is focused, gives
    // false.
    bool Within(const engine::Component* c, const UIView* view) const {
        for (const engine::Node* n = c ? c->node() : nullptr; n; n = n->parent())
            if (n == view->node()) return true;
        return false;
    }

    const std::filesystem::path kAssets = std::filesystem::path(KX_BINARY_DIR) / "assets";
    // Built from kAssets, so it must stay declared after it: members are initialised in
    // declaration order.
    engine::Resources resources_{{kAssets}};
    FixedDeals deals_{SeededOrder(3)};
    kxtest::TempDir dir_{"kx-e2e-keys"};
    // Holds pointers to deals_ and resources_ and keeps its store in dir_. Declared after all
    // three, it is destroyed before them.
    std::unique_ptr<SceneRun> run_;
    // Borrowed from the interface's node, not owned here.
    UIFocus* focus_ = nullptr;
};

TEST_F(Keyboard, EveryDialogOpensFromTheKeysAndEscapeClosesTheTopOne) {
    using Step = std::function<const engine::Component*()>;
    auto menu = [this] { return Ui()->GetUIView<UIMenu>()->menuButtons; };
    // The targets are functions because a button such as languageButton is reached through a
    // screen that an earlier press opens; each is looked up just before its own press.
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, Step>> presses;
        std::function<UIView*()> opened;
    };
    const Case cases[] = {
        {"options",
         {{"settings", [&] { return menu()->settingButton; }}},
         [this] { return Ui()->GetUIView<UIOption>(); }},
        {"languages",
         {{"settings", [&] { return menu()->settingButton; }},
          {"language", [this] { return Ui()->GetUIView<UIOption>()->languageButton; }}},
         [this] { return Ui()->GetUIView<UILanguages>(); }},
        {"statistics",
         {{"settings", [&] { return menu()->settingButton; }},
          {"statistics", [this] { return Ui()->GetUIView<UIOption>()->statisticsButton; }}},
         [this] { return Ui()->GetUIView<UIStatistics>(); }},
        {"guide",
         {{"settings", [&] { return menu()->settingButton; }},
          {"guide", [this] { return Ui()->GetUIView<UIOption>()->guideButton; }}},
         [this] { return Ui()->GetUIView<UITipGuide>(); }},
        {"theme",
         {{"theme", [&] { return menu()->themeButton; }}},
         [this] { return Ui()->GetUIView<UITheme>(); }},
        {"backdrops",
         {{"theme", [&] { return menu()->themeButton; }},
          {"backdrop", [this] { return Ui()->GetUIView<UITheme>()->backdropButton; }}},
         [this] { return Ui()->GetUIView<UIBackdrop>(); }},
        {"card faces",
         {{"theme", [&] { return menu()->themeButton; }},
          {"card face", [this] { return Ui()->GetUIView<UITheme>()->frontStyleButton; }}},
         [this] { return Ui()->GetUIView<UICardFrontStyle>(); }},
        {"card backs",
         {{"theme", [&] { return menu()->themeButton; }},
          {"card back", [this] { return Ui()->GetUIView<UITheme>()->backStyleButton; }}},
         [this] { return Ui()->GetUIView<UICardBackStyle>(); }},
        {"start box",
         {{"start", [&] { return menu()->startButton; }}},
         [this] { return Ui()->GetUIView<UIStartGameBox>(); }},
        {"daily",
         {{"start", [&] { return menu()->startButton; }},
          {"daily", [this] { return Ui()->GetUIView<UIStartGameBox>()->dailyButton; }}},
         [this] { return Ui()->GetUIView<UIDaily>(); }},
        {"more games",
         {{"start", [&] { return menu()->startButton; }},
          {"more games", [this] { return Ui()->GetUIView<UIStartGameBox>()->winningDealButton; }}},
         [this] { return Ui()->GetUIView<UIMoreGame>(); }},
    };
    // All cases share one table, so each has to leave it bare for the next, whose first press is
    // on the menu bar.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [what, target] : c.presses) ASSERT_TRUE(TabToAndPress(target(), what));
        UIView* opened = c.opened();
        ASSERT_NE(opened, nullptr);
        ASSERT_TRUE(opened->IsActive());
        // The ring is shown, over a choice of the screen that just opened.
        Key(SDLK_TAB);
        EXPECT_TRUE(focus_->RingShown());
        EXPECT_TRUE(Within(focus_->Focused(), opened));
        // Escape closes that screen, and again until the table is bare.
        Key(SDLK_ESCAPE);
        run_->Headless().RunFor(1.2);
        // Reads the view after it has closed, so this relies on closing a view without destroying
        // it.
        EXPECT_FALSE(opened->IsActive());
        // The start box is closed by type when CloseTop finds nothing to close. A two-press case
        // such as languages can still have the options open here.
        for (int i = 0; i < 3 && (Ui()->CloseTop() || Ui()->Close<UIStartGameBox>()); ++i)
            run_->Headless().RunFor(1.2);
    }
}

TEST_F(Keyboard, TheQuitBoxTakesTheFocusAndEnterOnCancelKeepsTheGame) {
    Key(SDLK_ESCAPE);  // nothing open: the back key asks whether to quit
    run_->Headless().RunFor(1.2);
    UIMessageBox* box = Ui()->GetUIView<UIMessageBox>();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->IsActive());
    Key(SDLK_TAB);
    EXPECT_TRUE(Within(focus_->Focused(), box));
    // Enter must act on the box's own button, so the next two checks cover both halves: the box is
    // gone and no quit was requested.
    ASSERT_TRUE(TabToAndPress(box->cancelButton, "cancel"));
    EXPECT_FALSE(box->IsActive());
    EXPECT_FALSE(run_->Headless()->QuitRequested());
}

TEST_F(Keyboard, ArrowsTabAndEnterWorkTheOptionsSwitchesAndThePointerHidesTheRing) {
    UIMenuButtons* bar = Ui()->GetUIView<UIMenu>()->menuButtons;
    ASSERT_FALSE(focus_->RingShown());
    ASSERT_TRUE(TabToAndPress(bar->settingButton, "settings"));
    UIOption* options = Ui()->GetUIView<UIOption>();
    ASSERT_TRUE(options->IsActive());

    // Down from the first switch reaches the next row's switch; Enter flips it.
    ui::UIToggleSwitch* first = options->hintToggle;
    ui::UIToggleSwitch* second = options->difficultyToggle;
    ASSERT_TRUE(first && second);
    // Not TabToAndPress, whose Enter would already flip the switch. The assertion below catches
    // running out of the 30 presses.
    for (size_t i = 0; i < 30 && focus_->Focused() != first->toggle; ++i) Key(SDLK_TAB);
    ASSERT_EQ(focus_->Focused(), first->toggle);
    Key(SDLK_DOWN);
    EXPECT_EQ(focus_->Focused(), second->toggle);
    Key(SDLK_UP);
    EXPECT_EQ(focus_->Focused(), first->toggle);
    // The starting value is read rather than assumed, so the test holds whichever way the switch
    // begins. Enter flips it and Space flips it back.
    const bool before = first->toggle->isOn();
    Key(SDLK_RETURN);
    EXPECT_NE(first->toggle->isOn(), before);
    Key(SDLK_SPACE);
    EXPECT_EQ(first->toggle->isOn(), before);
    // Shift+Tab goes back the way Tab came.
    Key(SDLK_TAB);
    // Kept to prove that Tab really moved: if both Tab and Shift+Tab did nothing, the focus would
    // still be on the first switch and the check on the way back would pass.
    const engine::Component* after = focus_->Focused();
    Key(SDLK_TAB, KMOD_LSHIFT);
    EXPECT_EQ(focus_->Focused(), first->toggle);
    EXPECT_NE(after, first->toggle);

    // The ring sits on the focused switch.
    const engine::Rect ring = Ui()->node()->Find("FocusRing")->WorldRect();
    const engine::Rect knob = first->toggle->node()->WorldRect();
    // The focus is back on the first switch by now, so its rectangle is the one to compare. Centre
    // and width are checked, leaving room for a margin around the switch.
    EXPECT_TRUE(ring.Contains(knob.center()));
    EXPECT_GE(ring.w, knob.w);

    // The press and the release get a run each, so the engine handles them one after the other.
    run_->Headless()->GetInput().QueuePointerDown({5, 5});
    run_->Headless().Run(2);
    run_->Headless()->GetInput().QueuePointerUp({5, 5});
    run_->Headless().Run(2);
    EXPECT_FALSE(focus_->RingShown());
}

}  // namespace
