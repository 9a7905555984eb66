// The options dialog and the language picker: what each switch writes and posts, what Refresh
// shows, the doors to other screens, the interstitial after closing, and the language choice.

#include <algorithm>

#include "foundation/event_manager.h"
#include "foundation/msg_type.h"
#include "presentation/i18n_manager.h"
#include "ui/ui_languages.h"
#include "ui/ui_message_box.h"
#include "ui/ui_option.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

// Taps through the options dialog and the language picker and checks what reaches the outside:
// settings written, messages posted, hooks called and screens opened. OptionTest gives the dialog
// a RecordingSettings, hooks that count or collect, and listeners that note posted messages; a
// test opens the dialog, taps, and compares these records with the exact list it expects, so an
// extra call fails as much as a missing one. Hooks have to be set before Open, which hands them to
// the dialog. LanguagesTest builds on the same fixture, so the picker can be tested with the
// options dialog beneath it.
engine::Vec2 Centre(const engine::Node* node) { return node->WorldRect().center(); }

// Settings kept in memory; every write is recorded as "Name(value)".
class RecordingSettings : public IUIOptionSettings {
public:
    // The expected values in the switch test start from these defaults: a first tap turns sound
    // off, so it writes SetSound(0), and turns hints on, so it writes SetAutoHint(1).
    bool autoHint = false, leftHand = false, sound = true, notification = true, magicWand = true,
         autoBackdrop = false;
    int difficulty = 1, orientation = 0;
    // The same language that LanguagesTest makes current, so the stored and the current one agree
    // unless a test sets another here.
    std::string language = "English";
    // Kept in the order of the calls, repeats included, so a test can check order and number at
    // once.
    std::vector<std::string> writes;

    bool IsAutoHint() const override { return autoHint; }
    // The assignment in the argument stores the value and passes it on; as an int, true is
    // recorded as 1.
    void SetAutoHint(bool on) override { Write("SetAutoHint", autoHint = on); }
    int GetDifficulty() const override { return difficulty; }
    void SetDifficulty(int d) override { Write("SetDifficulty", difficulty = d); }
    bool IsLeftHand() const override { return leftHand; }
    void SetLeftHand(bool on) override { Write("SetLeftHand", leftHand = on); }
    bool IsPlaySound() const override { return sound; }
    void SetSound(bool on) override { Write("SetSound", sound = on); }
    bool GetNotification() const override { return notification; }
    void SetNotification(bool on) override { Write("SetNotification", notification = on); }
    bool IsMagicWanbOpen() const override { return magicWand; }
    void SetMagicWanbOpen(bool on) override { Write("SetMagicWanbOpen", magicWand = on); }
    bool IsAutoBackdrop() const override { return autoBackdrop; }
    bool winIndicator = true, solverHint = false;
    bool IsWinIndicator() const override { return winIndicator; }
    void SetWinIndicator(bool on) override { Write("SetWinIndicator", winIndicator = on); }
    bool IsSolverHint() const override { return solverHint; }
    void SetSolverHint(bool on) override { Write("SetSolverHint", solverHint = on); }
    // Like the stored setting: the answer is always portrait, whatever was written.
    int GetScreenOrientation() const override { return 0; }
    void SetScreenOrientation(int o) override { Write("SetScreenOrientation", orientation = o); }
    std::string GetLanguage() const override { return language; }

private:
    void Write(const char* name, int value) {
        writes.push_back(std::string(name) + "(" + std::to_string(value) + ")");
    }
};

class OptionTest : public UITest {
protected:
    // Registers what the tests may show, then connects the hooks and listeners to the record
    // lists. All of it is in place before a test body can open anything.
    OptionTest() {
        // The factory reads hooks when the dialog is made, not here, so hooks set further down or
        // in a test body still reach the first dialog.
        resources_.RegisterPrefab(
            std::string("Prefabs/") + UIOption::kAssetName,
            [this](engine::Node* parent) { return UIOption::Create(parent, &settings_, hooks); });
        UILanguages::RegisterPrefab(&settings_);
        UIMessageBox::RegisterPrefabs();
        // The statistics and guide screens are plain dialogs of the fixture, because these tests
        // check that they open and what data they get, not what they show.
        RegisterDialog<NoneDialog>("UIStatistics");
        RegisterDialog<HideOtherDialog>("UITipGuide");
        hooks.muteAdSound = [this] { ++adMutes_; };
        hooks.enableNotifications = [this](bool on) { notifications_.push_back(on); };
        hooks.reportMagicWandSwitch = [this](bool on) { reports_.push_back(on); };
        for (const char* name :
             {MsgType::UI_Setting_AutoHint_Changed, MsgType::UI_Setting_LeftHand_Changed,
              MsgType::UI_MagicWand_Refresh, MsgType::UI_Setting_Orientation_Changed}) {
            // A message with data is noted as name=value, such as the orientation message with 1,
            // and one without as the bare name. The data is read as an int, so a listened message
            // with another type would need its own branch.
            EventManager::Create()->AddListener(name, [this](const Message& m) {
                posted_.push_back(m.HasData() ? m.name + "=" + std::to_string(m.Get<int>())
                                              : m.name);
            });
        }
    }
    // Opens the dialog with the fixture's hooks as they are now.
    UIOption* Open() {
        // The manager keeps the dialog after closing and shows it again, so the factory does not
        // run a second time. Hooks changed between two openings have to be handed to the existing
        // dialog before Show; on the first opening there is none yet and the factory passes them.
        if (auto* made = manager_->GetUIView<UIOption>()) made->hooks = hooks;
        auto* view = manager_->Show<UIOption>();
        Settle();
        return view;
    }
    // The tap goes to a point on the screen and not to the node itself, so the dialog must be open
    // and at rest. The frame after it lets the effect of the tap show.
    void Tap(const engine::Node* node) {
        head_.Tap(Centre(node));
        head_.Run(1);
    }
    // Leaves notifications_ and reports_ alone: the switch test collects them over its whole loop
    // and compares them at the end.
    void ClearRecords() {
        settings_.writes.clear();
        posted_.clear();
        adMutes_ = 0;
    }

    RecordingSettings settings_;
    // Shared by the factory and Open, so a test changes the dialog's hooks by changing this before
    // it opens the dialog.
    UIOptionHooks hooks;
    std::vector<std::string> posted_;
    std::vector<bool> notifications_, reports_;
    int adMutes_ = 0;
};

TEST_F(OptionTest, EachSwitchWritesItsSettingAndPostsItsMessage) {
    struct Case {
        // A pointer to member, so the table can name the switches before a dialog exists;
        // view->*c.toggle finds the switch later.
        ui::UIToggleSwitch* UIOption::*toggle;
        const char* write;    // nullptr: no setting written
        const char* message;  // nullptr: nothing posted
    };
    // From the stored state: hints off, draw one, right hand, sound on, notifications on,
    // power-ups on, automatic backdrop off, the winnable mark on, the solver's hints off. A tap
    // flips each switch.
    const Case cases[] = {
        {&UIOption::hintToggle, "SetAutoHint(1)", MsgType::UI_Setting_AutoHint_Changed},
        {&UIOption::difficultyToggle, "SetDifficulty(3)", nullptr},
        {&UIOption::leftHandToggle, "SetLeftHand(1)", MsgType::UI_Setting_LeftHand_Changed},
        {&UIOption::soundToggle, "SetSound(0)", nullptr},
        {&UIOption::notificationToggle, "SetNotification(0)", nullptr},
        {&UIOption::magicWandOpenToggle, "SetMagicWanbOpen(0)", MsgType::UI_MagicWand_Refresh},
        {&UIOption::aotuBackdropToggle, nullptr, nullptr},
        {&UIOption::winIndicatorToggle, "SetWinIndicator(0)", nullptr},
        {&UIOption::solverHintToggle, "SetSolverHint(1)", nullptr},
    };
    // One dialog serves all the cases, so each switch is tapped once and the others keep the state
    // their own tap gave them.
    UIOption* view = Open();
    for (const Case& c : cases) {
        ui::UIToggleSwitch* sw = view->*c.toggle;
        SCOPED_TRACE(sw->node()->name);
        // Without this the writes of earlier switches would still be in the lists compared below.
        ClearRecords();
        const bool before = sw->toggle->isOn();
        Tap(sw->node());
        EXPECT_NE(sw->toggle->isOn(), before);
        // For a case without a setting the expected list is empty, so the automatic backdrop
        // switch has to turn without writing anything.
        EXPECT_EQ(settings_.writes,
                  c.write ? std::vector<std::string>{c.write} : std::vector<std::string>{});
        EXPECT_EQ(posted_,
                  c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    }
    // One entry each: the hook is called by the tap, with the new state, and not by the opening or
    // by the taps on other switches.
    EXPECT_EQ(notifications_, std::vector<bool>{false});
    EXPECT_EQ(reports_, std::vector<bool>{false});
    // RecordingSettings has no setter for the backdrop, so the tap changes the switch on the
    // screen and leaves the stored value.
    EXPECT_EQ(settings_.autoBackdrop, false);
}

TEST_F(OptionTest, DrawThreeSwitchStoresThreeWhenOnAndOneWhenOff) {
    UIOption* view = Open();
    Tap(view->difficultyToggle->node());
    Tap(view->difficultyToggle->node());
    // The setting is the number of cards and not 0 or 1. From the stored 1 the first tap turns the
    // switch on and writes 3, the second turns it off and writes 1.
    EXPECT_EQ(settings_.writes, (std::vector<std::string>{"SetDifficulty(3)", "SetDifficulty(1)"}));
}

TEST_F(OptionTest, RefreshShowsTheStoredSettingsWithoutWritingThem) {
    // Each value is the opposite of its default, so a switch that was not refreshed from the
    // settings cannot pass by chance.
    settings_.autoHint = true;
    settings_.difficulty = 3;
    settings_.leftHand = true;
    settings_.sound = false;
    settings_.notification = false;
    settings_.magicWand = false;
    settings_.autoBackdrop = true;
    settings_.winIndicator = false;
    settings_.solverHint = true;
    UIOption* view = Open();
    EXPECT_TRUE(view->hintToggle->toggle->isOn());
    EXPECT_TRUE(view->difficultyToggle->toggle->isOn());
    EXPECT_TRUE(view->leftHandToggle->toggle->isOn());
    EXPECT_FALSE(view->soundToggle->toggle->isOn());
    EXPECT_FALSE(view->notificationToggle->toggle->isOn());
    EXPECT_FALSE(view->magicWandOpenToggle->toggle->isOn());
    EXPECT_TRUE(view->aotuBackdropToggle->toggle->isOn());
    EXPECT_FALSE(view->winIndicatorToggle->toggle->isOn());
    EXPECT_TRUE(view->solverHintToggle->toggle->isOn());
    // Refresh has to set the switches without raising their change handlers; otherwise opening the
    // dialog would write back what it had just read and post messages for changes nobody made.
    EXPECT_TRUE(settings_.writes.empty());
    EXPECT_TRUE(posted_.empty());
    // Sound is off: the ad library is kept quiet too.
    EXPECT_EQ(adMutes_, 1);
}

TEST_F(OptionTest, OnlySwitchingSoundOffMutesTheAdLibrary) {
    UIOption* view = Open();
    // Opening with sound on must not mute, or the counts below would start from the wrong number.
    ASSERT_EQ(adMutes_, 0);
    Tap(view->soundToggle->node());  // off
    EXPECT_EQ(adMutes_, 1);
    Tap(view->soundToggle->node());  // on again
    EXPECT_EQ(adMutes_, 1);
    EXPECT_EQ(settings_.writes, (std::vector<std::string>{"SetSound(0)", "SetSound(1)"}));
}

TEST_F(OptionTest, ButtonsOpenTheirScreens) {
    // Pairs a button, again as a pointer to member, with the name of the view it has to open.
    struct Case {
        engine::Button* UIOption::*button;
        const char* view;
    };
    const Case cases[] = {
        {&UIOption::languageButton, "UILanguages"},
        {&UIOption::statisticsButton, "UIStatistics"},
        {&UIOption::guideButton, "UITipGuide"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        // Opened anew in each round, because the round before closed every view.
        UIOption* view = Open();
        Tap((view->*c.button)->node());
        // Views are kept under their prefab path, so the name alone would not be found.
        auto it = manager_->viewDict.find(std::string("Prefabs/") + c.view);
        ASSERT_NE(it, manager_->viewDict.end());
        EXPECT_TRUE(it->second->IsActive());
        // The end of viewList is the view on top, so the new screen has to lie above the options
        // dialog and not just exist.
        EXPECT_EQ(manager_->viewList.back(), it->second);
        Settle();
        // CloseTop answers false when it has nothing left to close, which ends the loop after the
        // opened screen and the options beneath it.
        while (manager_->CloseTop()) {}
        Settle();
    }
    // The guide opened from here is in its options style.
    const auto* guide = manager_->viewDict.at("Prefabs/UITipGuide");
    // The view and its data are still there after closing. DataAs is checked for null before the
    // value is read, since a guide opened without an int would give none.
    ASSERT_NE(guide->DataAs<int>(), nullptr);
    EXPECT_EQ(*guide->DataAs<int>(), UIOption::kGuideStyleOption);
}

TEST_F(OptionTest, QuitRowOnlyOnAndroidAndItsYesQuits) {
    UIOption* view = Open();
    // The hooks start without isAndroid, so the first opening has to hide the row.
    EXPECT_FALSE(view->quitCellGo->activeSelf());
    manager_->CloseTop();
    Settle();

    int quits = 0;
    // Changed after the first opening: the same dialog has to decide again about the row each time
    // it opens.
    hooks.isAndroid = true;
    hooks.quitGame = [&] { ++quits; };
    view = Open();
    ASSERT_TRUE(view->quitCellGo->activeSelf());
    Tap(view->quitGameButton->node());
    Settle();
    // The cast gives null if the view on top is not a message box, and the ASSERT below stops the
    // test before it is used.
    auto* quit = dynamic_cast<UIMessageBox*>(manager_->viewList.back());
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->node()->name, "UIQuit");
    // OptionTest loads no language table, so the expected text is the key itself.
    EXPECT_EQ(quit->contentText->text, "option.quitGame");
    Tap(quit->cancelButton->node());
    Settle();
    EXPECT_EQ(quits, 0);
    Tap(view->quitGameButton->node());
    Settle();
    // quit still points to the box from the first tap. This relies on the manager keeping the
    // closed box and showing the same one again.
    Tap(quit->okButton->node());
    EXPECT_EQ(quits, 1);
}

TEST_F(OptionTest, EveryNthOpeningAsksForAnInterstitialAfterTheDialogHasClosed) {
    // n is the answer of showIntiAfterOption and opened that of openOptionCount; asks says whether
    // closing should request an interstitial.
    struct Case {
        int n, opened;
        bool asks;
    };
    // The dialog asks when n is above zero, opened is above zero and n divides opened: 4 openings
    // with n = 2 ask, 3 do not. The edge cases are those where division alone would mislead or
    // fail: n = 0 cannot divide, 0 % 3 is 0 but nothing was opened, and 2 % -1 is 0 but a negative
    // n asks for nothing.
    const Case cases[] = {{0, 4, false}, {2, 4, true}, {2, 3, false},
                          {3, 0, false}, {1, 1, true}, {-1, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "n=" << c.n << " opened=" << c.opened);
        int asks = 0;
        // Set before Open, which passes them on to the dialog that earlier rounds may have made.
        hooks.showIntiAfterOption = [&] { return c.n; };
        hooks.openOptionCount = [&] { return c.opened; };
        hooks.requestInterstitial = [&] { ++asks; };
        Open();
        ASSERT_TRUE(manager_->CloseTop());
        EXPECT_EQ(asks, 0);  // not while it slides out
        Settle();
        // The request comes once the closing has ended, so it is counted after Settle and not
        // right after CloseTop.
        EXPECT_EQ(asks, c.asks ? 1 : 0);
    }
}

TEST_F(OptionTest, OrientationChoiceStoresAndPostsOnlyWhenItDiffers) {
    UIOption* view = Open();
    // The stored orientation reads as 0, so choosing 0 is no change and must leave both lists
    // empty.
    view->OnOrientationChanged(0);
    EXPECT_TRUE(settings_.writes.empty());
    EXPECT_TRUE(posted_.empty());
    view->OnOrientationChanged(1);
    EXPECT_EQ(settings_.writes, std::vector<std::string>{"SetScreenOrientation(1)"});
    // Unlike the switch messages, this one carries the new value, hence the "=1" behind its name.
    EXPECT_EQ(posted_, std::vector<std::string>{
                           std::string(MsgType::UI_Setting_Orientation_Changed) + "=1"});
}

TEST_F(OptionTest, RowsStayInsideThePanelInBothOrientations) {
    // Brings the quit row into view, so the panel is checked with its fullest set of rows.
    hooks.isAndroid = true;
    for (bool landscape : {false, true}) {
        SCOPED_TRACE(landscape);
        manager_->ChangeUIOrientation(landscape);
        UIOption* view = Open();
        const engine::Rect panel = view->uiPanel->WorldRect();
        // A copy, so adding the button rows does not change the dialog's own list.
        std::vector<engine::Node*> rows = view->switchRows;
        rows.insert(rows.end(), view->buttonRows.begin(), view->buttonRows.end());
        for (engine::Node* row : rows) {
            // y is the lower edge and y + h the upper one. In a panel that starts at 100 and is
            // 1000 high, a row may lie from 100 up to 1004, which is 100 + 1000 - 96.
            const engine::Rect r = row->WorldRect();
            EXPECT_GE(r.x, panel.x) << row->name;
            EXPECT_LE(r.x + r.w, panel.x + panel.w) << row->name;
            EXPECT_GE(r.y, panel.y) << row->name;
            EXPECT_LE(r.y + r.h, panel.y + panel.h - 96.0f) << row->name;  // below the top bar
        }
        manager_->CloseTop();
        Settle();
    }
}

TEST_F(OptionTest, TheGiftIconIsAskedAgainWhenTheWindowTurnsWhileTheDialogIsUp) {
    // Like the ad placements' icon: it offers a campaign only in the portrait layout, and
    // only when asked.
    engine::Node* icon = nullptr;
    int asks = 0;
    hooks.showGiftIcon = [this, &icon, &asks] {
        ++asks;
        // Looked up through the manager, because the hook already runs during Open, before the
        // test has a pointer to the dialog.
        UIOption* view = manager_->GetUIView<UIOption>();
        // Made on the first call and used again after it, so later calls turn the same icon on or
        // off.
        if (!icon) icon = view->uiPanel->AddChild("GiftIcon");
        icon->SetActive(!manager_->isLandscape);
    };
    UIOption* view = Open();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(asks, 1);  // once per opening
    EXPECT_TRUE(icon->activeInHierarchy());
    manager_->ChangeUIOrientation(true);
    head_.Run(1);
    // The count goes 1 for the opening, 2 for the turn to landscape, 3 for the turn back, stays 3
    // for a turn while closed, and reaches 4 with the next opening.
    EXPECT_EQ(asks, 2);
    // activeSelf looks at the icon's own flag, so this holds only if the hook ran again and turned
    // it off; a hidden parent would not be enough.
    EXPECT_FALSE(icon->activeSelf()) << "the portrait-only icon stayed up in landscape";
    manager_->ChangeUIOrientation(false);
    head_.Run(1);
    EXPECT_TRUE(icon->activeInHierarchy());
    // Turning while the dialog is closed asks nothing; the next opening asks once.
    manager_->CloseTop();
    Settle();
    manager_->ChangeUIOrientation(true);
    EXPECT_EQ(asks, 3);
    Open();
    EXPECT_EQ(asks, 4);
    EXPECT_FALSE(icon->activeSelf());
    // The same dialog was shown again, so the counts above come from one dialog throughout.
    EXPECT_EQ(view, manager_->GetUIView<UIOption>());
}

// ---- the language picker

class LanguagesTest : public OptionTest {
protected:
    // Runs after the constructor of OptionTest, which has already registered the picker and the
    // options dialog. Two short tables are enough, since the tests read a single translated label.
    LanguagesTest() {
        I18NManager* i18n = I18NManager::Create();
        i18n->Table().LoadTable("English",
                                R"({"option.language":"Language","option.sound":"Sound"})");
        i18n->Table().LoadTable("French", R"({"option.language":"Langue","option.sound":"Son"})");
        i18n->Table().SetCurrentLanguage("English");
        // Added after English was made current, so changes_ starts empty and holds just what a
        // test causes.
        i18n->Table().onLanguageChanged.AddListener(
            [this](const std::string& l) { changes_.push_back(l); });
    }
    UILanguages* OpenPicker() {
        auto* view = manager_->Show<UILanguages>();
        Settle();
        return view;
    }
    // at() throws when the picker has no item for the language, so a wrong name ends the test
    // instead of adding an empty entry.
    void Pick(UILanguages* view, const std::string& language) {
        Tap(view->itemDict.at(language)->node());
    }
    // An item counts when its selected flag is set and its image is on view. If the two disagree,
    // it is missing from the list and the comparison fails.
    std::vector<std::string> Marked(UILanguages* view) const {
        std::vector<std::string> marked;
        for (auto& [id, item] : view->itemDict)
            if (item->selected && item->selectedImage->node()->activeSelf()) marked.push_back(id);
        return marked;
    }
    std::vector<std::string> changes_;
};

TEST_F(LanguagesTest, OneItemPerLanguageInOrderWithTheStoredOneMarked) {
    // Differs from the current language, English, so the test shows that the mark follows the
    // settings and not I18NManager.
    settings_.language = "German";
    UILanguages* view = OpenPicker();
    // Checked with ASSERT, because the loop below takes children by index and needs one for each
    // language.
    ASSERT_EQ(view->gridTrans->childCount(), I18NManager::suportLanguages.size());
    for (size_t i = 0; i < I18NManager::suportLanguages.size(); ++i) {
        const std::string& language = I18NManager::suportLanguages[i];
        // The child at place i must be language i, which checks the order on the screen; itemDict
        // is searched by name and could not show it.
        engine::Node* node = view->gridTrans->GetChild(i);
        EXPECT_EQ(node->name, language);
        EXPECT_EQ(view->itemDict.at(language)->titleText->text,
                  I18NManager::Create()->GetSuportLanguageDesc(language));
    }
    EXPECT_EQ(Marked(view), std::vector<std::string>{"German"});
    EXPECT_EQ(view->currentSelectedId, "German");
}

TEST_F(LanguagesTest, PickingMovesTheMarkAndClosingSwitchesTheLanguage) {
    UIOption* options = Open();
    UILanguages* view = OpenPicker();
    // The picker does not hide the options beneath it.
    EXPECT_TRUE(options->IsActive());
    Pick(view, "French");
    EXPECT_EQ(Marked(view), std::vector<std::string>{"French"});
    EXPECT_TRUE(changes_.empty());  // nothing changes before closing
    ASSERT_TRUE(manager_->CloseTop());
    // No frame runs after CloseTop, so the switch happens within the call itself and not when the
    // picker has gone.
    EXPECT_EQ(changes_, std::vector<std::string>{"French"});
    EXPECT_EQ(I18NManager::Create()->GetLanguage(), "French");
    // The options dialog beneath already speaks the new language.
    auto* label =
        options->soundToggle->node()->parent()->Find("Label")->GetComponent<engine::Text>();
    // "Son" is the entry for option.sound in the French table loaded by the fixture; English would
    // give "Sound".
    EXPECT_EQ(label->text, "Son");
}

TEST_F(LanguagesTest, PickingAnotherAndThenTheStoredOneAgainChangesNothing) {
    UILanguages* view = OpenPicker();
    // Picking alone has no effect on the language, so Japanese needs no table here.
    Pick(view, "Japanese");
    Pick(view, "English");
    EXPECT_EQ(Marked(view), std::vector<std::string>{"English"});
    ASSERT_TRUE(manager_->CloseTop());
    Settle();
    // Closing compares the last pick with the stored language. The detour over Japanese ends at
    // English again, so no change may be announced.
    EXPECT_TRUE(changes_.empty());
    EXPECT_EQ(I18NManager::Create()->GetLanguage(), "English");
}

}  // namespace
}  // namespace uitest
