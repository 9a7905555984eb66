// While a screen is open over the table, the keys are that screen's: the table's shortcuts do
// nothing under it, Escape closes it. One focus frame at a time: when the last screen closes the
// interface's ring goes and the table's card frame (if it was up) comes back; a press of the
// pointer puts either away.

#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include <functional>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "engine/engine.h"
#include "engine/resources.h"
#include "foundation/msg_type.h"
#include "keys_fixture.h"
#include "play/game_logic.h"
#include "play/keyboard_play.h"
#include "play/solver_at_table.h"
#include "play/table_demo.h"
#include "table/auto_complete.h"
#include "table/klondike_rules.h"
#include "ui/ui_deal_number.h"
#include "ui/ui_focus.h"
#include "ui/ui_manager.h"
#include "ui/ui_menu.h"
#include "ui/ui_menu_buttons.h"
#include "ui/ui_message_box.h"
#include "ui/ui_option.h"
#include "ui/ui_start_game_box.h"

namespace {

class ScreenKeys : public KeysAtTable {
protected:
    ScreenKeys() : KeysAtTable("kx-e2e-screen-keys") {}
    void SetUp() override {
        KeysAtTable::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Open().empty()) << "a screen is still open over the table";
    }
    void TearDown() override {
        for (auto& [name, id] : listeners_) EventManager::Create()->RemoveListener(name, id);
    }

    // The screens open over the table, bottom first (the start box last).
    std::vector<const UIView*> Open() const {
        std::vector<const UIView*> open;
        for (const UIView* v : Ui()->viewList)
            if (v->IsActive()) open.push_back(v);
        if (const auto* box = Ui()->GetUIView<UIStartGameBox>(); box && box->IsActive())
            open.push_back(box);
        return open;
    }
    void Hear(const char* message) {
        listeners_.emplace_back(
            message, EventManager::Create()->AddListener(
                         message, [this](const Message& m) { heard_.push_back(m.name); }));
    }

    std::vector<std::string> heard_;
    std::vector<std::pair<std::string, int>> listeners_;
};

TEST_F(ScreenKeys, NoShortcutOfTheTableActsUnderAnOpenScreen) {
    for (const char* m : {MsgType::UI_Menu_NewGame, MsgType::UI_Menu_Replay, MsgType::UI_Menu_Undo,
                          MsgType::UI_Menu_Redo, MsgType::UI_Menu_Hit, MsgType::Game_AutoComplete,
                          MsgType::UI_MagicWand_Use, MsgType::UI_Shuffle_Use,
                          MsgType::UI_Menu_DealNumber, SolverAtTable::kBackToWinnableMessage})
        Hear(m);

    struct Screen {
        const char* name;
        std::function<void()> open;
    };
    const Screen screens[] = {
        {"the quit box", [this] { Key(SDLK_ESCAPE); }},
        {"the options", [this] { Ui()->Show<UIOption>(); }},
        {"the start box", [this] { Ui()->Show<UIStartGameBox>(); }},
    };
    struct Shortcut {
        const char* name;
        SDL_Keycode key;
        uint16_t mod;
    };
    const Shortcut shortcuts[] = {
        {"N", SDLK_n, 0},
        {"R", SDLK_r, 0},
        {"Ctrl+Z", SDLK_z, KMOD_LCTRL},
        {"Ctrl+Shift+Z", SDLK_z, KMOD_LCTRL | KMOD_LSHIFT},
        {"Ctrl+Y", SDLK_y, KMOD_LCTRL},
        {"H", SDLK_h, 0},
        {"A", SDLK_a, 0},
        {"W", SDLK_w, 0},
        {"S", SDLK_s, 0},
        {"B", SDLK_b, 0},
        {"D", SDLK_d, 0},
        {"Ctrl+D", SDLK_d, KMOD_LCTRL},
    };
    AutoComplete* autoComplete = run_->Controller()->GetAutoComplete();
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        auto openScreen = [&] {
            screen.open();
            run_->Headless().RunFor(0.8);
            return Open();
        };
        std::vector<const UIView*> open = openScreen();
        ASSERT_EQ(open.size(), 1u);
        for (const Shortcut& s : shortcuts) {
            SCOPED_TRACE(s.name);
            // The auto-complete key acts only while its button is offered: offer it.
            autoComplete->SetShowAutoButton(true);
            heard_.clear();
            const BoardSnapshot table = run_->Snapshot();
            Key(s.key, s.mod);
            run_->Headless().RunFor(0.2);
            EXPECT_EQ(heard_, std::vector<std::string>{}) << "the key asked the table for that";
            EXPECT_EQ(Open(), open) << "the key opened or closed a screen";
            EXPECT_FALSE(demo_->Running()) << "the key started the demo";
            EXPECT_TRUE(run_->Snapshot() == table) << "the key changed the table";
            if (Open() != open || demo_->Running()) {
                // Undo what the key did, so that the next key starts from the same screen.
                demo_->Stop();
                for (int i = 0; i < 4 && (Ui()->CloseTop() || Ui()->Close<UIStartGameBox>()); ++i)
                    run_->Headless().RunFor(1.2);
                run_->Settle(20);
                open = openScreen();
            }
        }
        // Escape is still the back key: it closes the screen.
        Key(SDLK_ESCAPE);
        run_->Headless().RunFor(1.2);
        EXPECT_TRUE(Open().empty());
    }
}

TEST_F(ScreenKeys, EscapeUnderAScreenClosesItAndKeepsAPickedUpRun) {
    Key(SDLK_DOWN);
    Key(SDLK_SPACE);
    const Card* held = keys_->HeldCard();
    ASSERT_NE(held, nullptr);
    Ui()->Show<UIOption>();
    run_->Headless().RunFor(1.2);
    EXPECT_FALSE(keys_->HeldFrame()->activeSelf()) << "the held run's frame shows over the screen";
    Key(SDLK_ESCAPE);
    run_->Headless().RunFor(1.2);
    EXPECT_TRUE(Open().empty()) << "Escape did not close the screen";
    EXPECT_EQ(keys_->HeldCard(), held);
    EXPECT_TRUE(keys_->HeldFrame()->activeSelf());
    // On the bare table, Escape puts the run back.
    Key(SDLK_ESCAPE);
    EXPECT_EQ(keys_->HeldCard(), nullptr);
    EXPECT_TRUE(Open().empty());
}

TEST_F(ScreenKeys, ClosingAScreenLeavesOneFrameAndTheArrowsToTheTable) {
    UIMenuButtons* bar = Ui()->GetUIView<UIMenu>()->menuButtons;
    ASSERT_NE(bar, nullptr);
    enum class Before { CardFrame, RingOnBars };
    struct Case {
        const char* name;
        Before before;
        std::function<void()> openAndClose;
    };
    auto tabTo = [this](const engine::Component* target) {
        for (int i = 0; i < 30 && focus_->Focused() != target; ++i) Key(SDLK_TAB);
        return focus_->Focused() == target;
    };
    const Case cases[] = {
        {"the quit box, the ring in it, closed by Escape", Before::CardFrame,
         [&] {
             Key(SDLK_ESCAPE);
             run_->Headless().RunFor(1.2);
             Key(SDLK_TAB);
             ASSERT_TRUE(focus_->RingShown());
             Key(SDLK_ESCAPE);
         }},
        {"the quit box, closed by Enter on Cancel", Before::CardFrame,
         [&] {
             Key(SDLK_ESCAPE);
             run_->Headless().RunFor(1.2);
             const UIMessageBox* box = Ui()->GetUIView<UIMessageBox>();
             ASSERT_TRUE(box && box->IsActive());
             ASSERT_TRUE(tabTo(box->cancelButton));
             Key(SDLK_RETURN);
         }},
        {"the options from the ring on the bars, closed by Escape", Before::RingOnBars,
         [&] {
             ASSERT_TRUE(tabTo(bar->settingButton));
             Key(SDLK_RETURN);
             run_->Headless().RunFor(1.2);
             ASSERT_TRUE(Ui()->GetUIView<UIOption>()->IsActive());
             Key(SDLK_ESCAPE);
         }},
        {"the quit box over the ring on the bars, closed by Escape", Before::RingOnBars,
         [&] {
             Key(SDLK_ESCAPE);
             run_->Headless().RunFor(1.2);
             Key(SDLK_ESCAPE);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        focus_->HideRing();
        keys_->HideFrame();
        if (c.before == Before::CardFrame) {
            Key(SDLK_DOWN);
            ASSERT_TRUE(keys_->FrameShown());
        } else {
            Key(SDLK_TAB);
            ASSERT_TRUE(focus_->RingShown());
            ASSERT_TRUE(OnMenuBar(focus_->Focused()));
        }
        const Stack* framed = keys_->FocusedStack();
        c.openAndClose();
        if (HasFatalFailure()) return;
        run_->Headless().RunFor(1.2);
        ASSERT_TRUE(Open().empty());
        // The ring left with the screen; the card frame is back where it was, if it was up.
        EXPECT_FALSE(focus_->RingShown()) << "the ring stayed on the bars";
        EXPECT_EQ(keys_->FrameShown(), c.before == Before::CardFrame);
        if (c.before == Before::CardFrame) {
            EXPECT_EQ(keys_->FocusedStack(), framed);
        }
        // An arrow is the card frame's, and only one frame shows.
        Key(SDLK_LEFT);
        EXPECT_TRUE(keys_->FrameShown());
        EXPECT_FALSE(focus_->RingShown());
    }
}

TEST_F(ScreenKeys, AQuickClickOnTheFeltPutsAwayTheCardFrameAsItDoesTheRing) {
    // A point on the felt below the middle column's first card.
    const engine::Rect column = run_->Board().stacks[3]->node()->WorldRect();
    const engine::Vec2 felt{column.center().x, column.yMin() - column.h * 1.5f};
    engine::Input& input = run_->Headless()->GetInput();
    // The window hands over the press and the release of a quick click in one frame.
    for (const bool ring : {false, true}) {
        SCOPED_TRACE(ring ? "the ring on the bars" : "the card frame");
        focus_->HideRing();
        keys_->HideFrame();
        Key(ring ? SDLK_TAB : SDLK_DOWN);
        ASSERT_TRUE(ring ? focus_->RingShown() : keys_->FrameShown());
        input.QueuePointerDown(felt);
        input.QueuePointerUp(felt);
        run_->Headless().Run(2);
        EXPECT_FALSE(keys_->FrameShown());
        EXPECT_FALSE(focus_->RingShown());
        EXPECT_TRUE(Open().empty()) << "the click on the felt opened a screen";
    }
}

}  // namespace
