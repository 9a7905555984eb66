// A key does one thing: the Enter that the deal-number box takes, or the key that stops the demo,
// is not also taken by the interface's ring (which would wake on the menu bar) or by the table's
// keyboard play (which would pick up a card). The next key works as always.

#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include <functional>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "engine/engine.h"
#include "engine/resources.h"
#include "keys_fixture.h"
#include "play/game_logic.h"
#include "play/keyboard_play.h"
#include "play/table_demo.h"
#include "ui/ui_deal_number.h"
#include "ui/ui_focus.h"
#include "ui/ui_manager.h"
#include "ui/ui_menu.h"

namespace {

class SpentKeys : public KeysAtTable {
protected:
    SpentKeys() : KeysAtTable("kx-e2e-spent-keys") {}

    UIDealNumber* OpenDealNumber() {
        Key(SDLK_d, KMOD_LCTRL);
        run_->Headless().RunFor(0.6);
        UIDealNumber* box = Ui()->GetUIView<UIDealNumber>();
        return box && box->IsActive() ? box : nullptr;
    }
    bool DealNumberOpen() const {
        const UIDealNumber* box = Ui()->GetUIView<UIDealNumber>();
        return box && box->IsActive();
    }
};

TEST_F(SpentKeys, AKeyThatClosedTheDealBoxOrStoppedTheDemoWakesNoRingAndMovesNoCard) {
    struct Case {
        std::string name;
        bool tableFrameFirst;  // the table's keyboard frame is shown before
        std::function<void()> act;
        bool boxStaysOpen = false;
        bool deals = false;  // a new deal is on the table after it
    };
    std::vector<Case> cases;
    // The demo first: it needs the winnable deal the table starts with.
    const std::pair<SDL_Keycode, const char*> stops[] = {
        {SDLK_RETURN, "Enter"}, {SDLK_SPACE, "Space"}, {SDLK_TAB, "Tab"}, {SDLK_RIGHT, "Right"}};
    for (bool frameFirst : {false, true})
        for (const auto& stop : stops)
            cases.push_back({std::string(stop.second) + " that stops the demo", frameFirst,
                             [this, key = stop.first] {
                                 Key(SDLK_d);
                                 ASSERT_TRUE(demo_->Running());
                                 Key(key);
                                 EXPECT_FALSE(demo_->Running());
                             }});
    cases.push_back({"Enter on the empty field (the box says why and stays)", false,
                     [&] {
                         UIDealNumber* box = OpenDealNumber();
                         ASSERT_NE(box, nullptr);
                         Key(SDLK_RETURN);
                         EXPECT_EQ(box->ShownProblem(), DealNumberEntry::Problem::Empty);
                     },
                     true});
    for (bool frameFirst : {false, true})
        cases.push_back({"Enter that deals the typed number", frameFirst,
                         [&] {
                             ASSERT_NE(OpenDealNumber(), nullptr);
                             Key(SDLK_4, 0, "4");
                             Key(SDLK_2, 0, "2");
                             Key(SDLK_RETURN);
                             ASSERT_TRUE(run_->Settle(10));
                             EXPECT_EQ(run_->Manager()->Logic()->GetDealNumber(), 42u);
                         },
                         false, true});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + (c.tableFrameFirst ? ", the table's frame shown" : ""));
        focus_->HideRing();
        keys_->HideFrame();
        if (c.tableFrameFirst) {
            Key(SDLK_DOWN);
            ASSERT_TRUE(keys_->FrameShown());
        }
        const int steps = run_->Manager()->Score().GetStep();
        const Stack* framed = keys_->FocusedStack();
        c.act();
        if (HasFatalFailure()) return;
        run_->Headless().RunFor(0.5);
        ASSERT_EQ(DealNumberOpen(), c.boxStaysOpen);
        EXPECT_FALSE(focus_->RingShown())
            << "the spent key showed the ring"
            << (OnMenuBar(focus_->Focused()) ? " on the menu bar" : "");
        EXPECT_EQ(keys_->HeldCard(), nullptr) << "the spent key picked up a card";
        if (!c.deals) {
            EXPECT_EQ(run_->Manager()->Score().GetStep(), steps) << "the spent key made a move";
            EXPECT_EQ(keys_->FrameShown(), c.tableFrameFirst);
            if (c.tableFrameFirst) {
                EXPECT_EQ(keys_->FocusedStack(), framed);
            }
        }

        // The next key does its work: an arrow wakes the ring in the open box; on the table it
        // shows the frame, and Tab (with the frame hidden) the ring on the menu bar.
        focus_->HideRing();
        if (c.boxStaysOpen) {
            Key(SDLK_DOWN);
            EXPECT_TRUE(focus_->RingShown());
            EXPECT_FALSE(OnMenuBar(focus_->Focused()));
            Key(SDLK_ESCAPE);
            run_->Headless().RunFor(1.0);
            ASSERT_FALSE(DealNumberOpen());
        } else {
            keys_->HideFrame();
            Key(SDLK_RIGHT);
            EXPECT_TRUE(keys_->FrameShown());
            EXPECT_FALSE(focus_->RingShown());
            keys_->HideFrame();
            Key(SDLK_TAB);
            EXPECT_TRUE(focus_->RingShown());
            EXPECT_TRUE(OnMenuBar(focus_->Focused()));
        }
    }
}

}  // namespace
