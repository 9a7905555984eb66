// The theme dialog and its three pickers: a backdrop applied only once its picker has closed,
// card backs and faces applied at once with the theme icon following the message, the grids,
// the automatic backdrop switch and the interstitial after every n-th opening.

#include <map>
#include <set>

#include "foundation/event_manager.h"
#include "foundation/msg_type.h"
#include "ui/ui_theme.h"
#include "ui/ui_theme_backdrop.h"
#include "ui/ui_theme_card_back.h"
#include "ui/ui_theme_card_front.h"
#include "ui/ui_widgets.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

// The node is dereferenced straight away, so a caller must rule out null first, as Tap does.
engine::Vec2 Centre(const engine::Node* node) { return node->WorldRect().center(); }

// The theme settings as the screens see them, with a record of every write.
struct Settings {
    std::vector<std::string> backdrops{"felt", "wood", "night"};
    std::string backdrop = "felt";
    bool autoBackdrop = true;
    // The picker test compares the grid's children with this vector, so the sequence counts and
    // not only the membership.
    std::vector<std::string> backs{"Card-Back-BG-01", "Card-Back-BG-02", "Card-Back-BG-03"};
    std::string back = "Card-Back-BG-01";
    int front = 0;
    // One entry per setter call, such as "backdrop night" or "auto off". Tests compare the whole
    // list, so a repeated or extra write fails them just as a missing one does.
    std::vector<std::string> writes;
};

// Wires the dialog and its pickers to settings_ through hooks. A tap goes in as input, the view
// calls a hook, the hook changes settings_ and logs the write, and the messages sent out are
// collected in posted_. A test can thus tell apart what was stored, what was announced and what is
// drawn.
class ThemeTest : public UITest {
protected:
    ThemeTest() {
        // The hooks read settings_ at the moment they are called, so a test can change a field
        // between two openings and the next opening sees the new value.
        UIThemeHooks theme;
        theme.backdropId = [this] { return settings_.backdrop; };
        theme.cardBackStyleId = [this] { return settings_.back; };
        theme.cardFrontStyleName = [this] { return FrontName(settings_.front); };
        theme.backdropSprite = [this](const std::string& id) { return Picture(id); };
        theme.cardSprite = [this](const std::string& name) { return Picture(name); };
        theme.showIntiAfterTheme = [this] { return showIntiAfterTheme_; };
        theme.openThemeCount = [this] { return openTheme_; };
        theme.showInterstitial = [this] { interstitials_.push_back(openTheme_); };

        UIBackdropHooks backdrop;
        backdrop.backdropList = [this] { return settings_.backdrops; };
        backdrop.backdropId = [this] { return settings_.backdrop; };
        backdrop.setBackdropId = [this](const std::string& id) {
            settings_.backdrop = id;
            settings_.writes.push_back("backdrop " + id);
        };
        backdrop.isAutoBackdrop = [this] { return settings_.autoBackdrop; };
        backdrop.setAutoBackdrop = [this](bool on) {
            settings_.autoBackdrop = on;
            settings_.writes.push_back(on ? "auto on" : "auto off");
        };
        // Dialog and picker share one picture source, so the same id gives both the same sprite
        // pointer.
        backdrop.backdropSprite = theme.backdropSprite;
        // The flag becomes part of the record, which makes a close that stored nothing visible
        // too: "felt kept" against "night changed".
        backdrop.reportThemeClick = [this](const std::string& id, bool changed) {
            themeClicks_.push_back(id + (changed ? " changed" : " kept"));
        };

        UICardBackStyleHooks back;
        back.cardBackStyleList = [this] { return settings_.backs; };
        back.cardBackStyleId = [this] { return settings_.back; };
        back.setCardBackStyleId = [this](const std::string& name) {
            settings_.back = name;
            settings_.writes.push_back("back " + name);
        };
        back.cardSprite = theme.cardSprite;

        UICardFrontStyleHooks front;
        front.cardFrontStyleList = [] { return std::vector<int>{0, 1}; };
        front.cardFrontStyleId = [this] { return settings_.front; };
        front.setCardFrontStyleId = [this](int style) {
            settings_.front = style;
            settings_.writes.push_back("front " + std::to_string(style));
        };
        front.cardFrontStyleName = FrontName;
        front.cardSprite = theme.cardSprite;

        // Each factory captures its hooks by copy, because these locals end with the constructor
        // while the views are created later, on the first Show.
        Register(UITheme::kAssetName,
                 [theme](engine::Node* p) { return UITheme::Create(p, theme); });
        Register(UIBackdrop::kAssetName,
                 [backdrop](engine::Node* p) { return UIBackdrop::Create(p, backdrop); });
        Register(UICardBackStyle::kAssetName,
                 [back](engine::Node* p) { return UICardBackStyle::Create(p, back); });
        Register(UICardFrontStyle::kAssetName,
                 [front](engine::Node* p) { return UICardFrontStyle::Create(p, front); });
        // The grid items bring a complete path of their own, so they bypass Register, which would
        // put "Prefabs/" in front.
        resources_.RegisterPrefab(UIBackdropItem::kPrefabPath, UIBackdropItem::Create);
        resources_.RegisterPrefab(UICardBackStyleItem::kPrefabPath, UICardBackStyleItem::Create);
        resources_.RegisterPrefab(UICardFrontStyleItem::kPrefabPath, UICardFrontStyleItem::Create);

        for (const char* name : {MsgType::UI_Backdrop_Changed, MsgType::Game_CardBackStyleChange,
                                 MsgType::Game_CardFrontStyleChange}) {
            EventManager::Instance()->AddListener(name, [this](const Message& m) {
                // A message that carries true is recorded with a suffix, as in
                // "UI_Backdrop_Changed true"; the card messages are expected by their bare name.
                posted_.push_back(m.name + (m.Get<bool>(false) ? " true" : ""));
            });
        }
    }

    // Style 1 gives Card-Style-02 and any other number Card-Style-01. Being static, it can be
    // passed directly as the front picker's name hook.
    static std::string FrontName(int style) {
        return style == 1 ? "Card-Style-02" : "Card-Style-01";
    }
    // One picture per name; names listed in missing_ have none.
    std::shared_ptr<engine::Sprite> Picture(const std::string& name) {
        // This comes before the cache lookup, so a name added to missing_ gives null even if its
        // picture was already made.
        if (missing_.count(name)) return nullptr;
        // The reference is to the map's own slot, empty on first use, so filling it below stores
        // the sprite. Later calls return the same pointer, which is why tests can compare sprites
        // by identity.
        auto& sprite = pictures_[name];
        if (!sprite) {
            sprite = std::make_shared<engine::Sprite>();
            sprite->name = name;
        }
        return sprite;
    }
    void Register(const char* asset, std::function<engine::Node*(engine::Node*)> factory) {
        resources_.RegisterPrefab(std::string("Prefabs/") + asset, std::move(factory));
    }
    // Opens the theme dialog as the menu's theme button does.
    UITheme* OpenTheme() {
        // Counted before Show, so a hook called during this opening or its close sees the number
        // of this opening, starting at 1.
        ++openTheme_;
        auto* view = manager_->Show<UITheme>();
        Settle();
        return view;
    }
    void Tap(engine::Node* node) {
        // A failed ASSERT leaves only this helper; the test is marked as failed but the caller
        // carries on.
        ASSERT_NE(node, nullptr);
        head_.Tap(Centre(node));
        // One frame delivers the tap without finishing a close animation. Callers that need the
        // end state call Settle afterwards.
        head_.Run(1);
    }
    // Works for the theme dialog and the pickers alike, as they share this node path. It returns
    // only after the close has settled, so a test that looks at the middle of a close taps the
    // button itself.
    void TapClose(UIDialog* dialog) {
        Tap(dialog->node()->Find("Panel/TopBar/CloseButton"));
        Settle();
    }
    // Opens the theme dialog and, through the cell, the picker T.
    template <class T>
    T* OpenPicker(engine::Button* UITheme::*cell) {
        // The cell is a pointer to a member of UITheme, applied to the dialog just opened, so one
        // helper serves all three buttons.
        UITheme* theme = OpenTheme();
        Tap((theme->*cell)->node());
        Settle();
        EXPECT_FALSE(theme->IsActive());
        T* picker = manager_->GetUIView<T>();
        // ASSERT cannot be used in a function that returns a value, so a null picker may be
        // returned here and callers check for it.
        EXPECT_TRUE(picker && picker->IsActive());
        return picker;
    }
    // An item counts only if its flag and its visible marker agree. All matches are returned, so
    // two marked items fail a comparison with a single id.
    static std::vector<std::string> Marked(const UIThemePicker* picker) {
        std::vector<std::string> ids;
        for (const auto& [id, item] : picker->itemDict)
            if (item->selected && item->selectedImage->node()->activeSelf()) ids.push_back(id);
        return ids;
    }

    Settings settings_;
    std::map<std::string, std::shared_ptr<engine::Sprite>> pictures_;
    std::set<std::string> missing_;
    std::vector<std::string> posted_, themeClicks_;
    // Openings per interstitial. The default of 0 turns the request off, which keeps it out of the
    // tests that do not set it.
    int showIntiAfterTheme_ = 0;
    int openTheme_ = 0;
    // Holds the opening number at the time of each request, so {3, 6} tells when it was asked for
    // and not just how often.
    std::vector<int> interstitials_;
};

TEST_F(ThemeTest, ShowingSetsTheThreeIconsAndAMissingPictureKeepsTheOldOne) {
    UITheme* theme = OpenTheme();
    ASSERT_NE(theme, nullptr);
    EXPECT_EQ(theme->GetUIMode(), UIMode::HideOther);
    EXPECT_EQ(theme->backdropImage->sprite, Picture("felt"));
    EXPECT_EQ(theme->frontStyleImage->sprite, Picture("Card-Style-01"));
    EXPECT_EQ(theme->backStyleImage->sprite, Picture("Card-Back-BG-01"));

    // Closing first makes the next OpenTheme a new showing, which is when the icons are read
    // again.
    manager_->CloseTop();
    Settle();
    settings_.back = "Card-Back-BG-09";
    missing_.insert("Card-Back-BG-09");
    settings_.front = 1;
    // The earlier theme pointer is used again below, so the test relies on the view being kept
    // between showings. Back 09 has no picture and the icon stays at 01, yet the face icon still
    // moves on to 02.
    OpenTheme();
    EXPECT_EQ(theme->backStyleImage->sprite, Picture("Card-Back-BG-01"));
    EXPECT_EQ(theme->frontStyleImage->sprite, Picture("Card-Style-02"));
}

TEST_F(ThemeTest, PickersListTheSettingsChoicesInOrderWithTheStoredOneMarked) {
    // The second back is stored before opening, so a picker that simply marked its first item
    // would fail.
    settings_.back = "Card-Back-BG-02";
    auto* backs = OpenPicker<UICardBackStyle>(&UITheme::backStyleButton);
    ASSERT_NE(backs, nullptr);
    std::vector<std::string> order;
    // The children are named after their ids. Walking them checks the order in the grid, which the
    // lookup by id in itemDict would not show.
    for (auto& child : backs->gridTrans->children()) order.push_back(child->name);
    EXPECT_EQ(order, settings_.backs);
    EXPECT_EQ(Marked(backs), std::vector<std::string>{"Card-Back-BG-02"});
    auto* item = dynamic_cast<UICardBackStyleItem*>(backs->itemDict.at("Card-Back-BG-03"));
    EXPECT_EQ(item->bgImage->sprite, Picture("Card-Back-BG-03"));
    TapClose(backs);

    auto* faces = OpenPicker<UICardFrontStyle>(&UITheme::frontStyleButton);
    ASSERT_NE(faces, nullptr);
    // Face styles are numbers in the settings but decimal strings as item ids.
    EXPECT_EQ(Marked(faces), std::vector<std::string>{"0"});
    // Each face item shows only the preview of its own style.
    for (int style : {0, 1}) {
        auto* face = dynamic_cast<UICardFrontStyleItem*>(faces->itemDict.at(std::to_string(style)));
        ASSERT_EQ(face->styles.size(), 2u);
        // Both previews hold a picture, even the hidden one: for style 0, styles[0] is active with
        // Card-Style-01 and styles[1] is inactive with Card-Style-02.
        for (int shown : {0, 1}) {
            EXPECT_EQ(face->styles[shown]->node()->activeSelf(), shown == style);
            EXPECT_EQ(face->styles[shown]->sprite, Picture(FrontName(shown)));
        }
    }
}

TEST_F(ThemeTest, BackdropIsAppliedOnlyWhenItsPickerHasFinishedClosing) {
    auto* picker = OpenPicker<UIBackdrop>(&UITheme::backdropButton);
    ASSERT_NE(picker, nullptr);
    UITheme* theme = manager_->GetUIView<UITheme>();
    Tap(picker->itemDict.at("night")->node());
    // The mark moves at once, while the choice is only held by the picker: no write and no message
    // yet.
    EXPECT_EQ(Marked(picker), std::vector<std::string>{"night"});
    EXPECT_TRUE(settings_.writes.empty());
    EXPECT_TRUE(posted_.empty());

    Tap(picker->node()->Find("Panel/TopBar/CloseButton"));
    head_.Run(3);
    // Makes sure the close is still running after the three frames; otherwise the next check would
    // not prove that the write waits for its end.
    ASSERT_TRUE(picker->IsMoving());
    EXPECT_TRUE(settings_.writes.empty());
    Settle();
    // Exact lists, so a second write or message during the close would fail here.
    EXPECT_EQ(settings_.writes, std::vector<std::string>{"backdrop night"});
    EXPECT_EQ(posted_, std::vector<std::string>{"UI_Backdrop_Changed true"});
    EXPECT_EQ(themeClicks_, std::vector<std::string>{"night changed"});
    // The hidden theme dialog followed the message.
    EXPECT_EQ(theme->backdropImage->sprite, Picture("night"));
}

TEST_F(ThemeTest, BackdropPickedAndThenTheStoredOneAgainChangesNothing) {
    auto* picker = OpenPicker<UIBackdrop>(&UITheme::backdropButton);
    ASSERT_NE(picker, nullptr);
    Tap(picker->itemDict.at("wood")->node());
    Tap(picker->itemDict.at("felt")->node());
    // The choice went from felt to wood and back. Only the last one is compared with the stored id
    // on closing, so wood leaves no trace, but the click is still reported, as kept.
    TapClose(picker);
    EXPECT_TRUE(settings_.writes.empty());
    EXPECT_TRUE(posted_.empty());
    EXPECT_EQ(themeClicks_, std::vector<std::string>{"felt kept"});

    // A backdrop changed elsewhere (the automatic change) is what the picker starts from next.
    settings_.backdrop = "night";
    picker = OpenPicker<UIBackdrop>(&UITheme::backdropButton);
    EXPECT_EQ(Marked(picker), std::vector<std::string>{"night"});
    // Had the picker held on to "felt" from the last round, this close would write it over
    // "night".
    TapClose(picker);
    EXPECT_TRUE(settings_.writes.empty());
    EXPECT_EQ(themeClicks_.back(), "night kept");
}

TEST_F(ThemeTest, AutomaticBackdropSwitchShowsTheSettingAndWritesItsChange) {
    auto* picker = OpenPicker<UIBackdrop>(&UITheme::backdropButton);
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->aotuBackdropToggle->toggle->isOn());
    // Setting the toggle to the stored value must not count as a user's change, or merely opening
    // the picker would write.
    EXPECT_TRUE(settings_.writes.empty());
    Tap(picker->aotuBackdropToggle->node());
    // Unlike the backdrop itself, the switch is written while the picker is still open.
    EXPECT_EQ(settings_.writes, std::vector<std::string>{"auto off"});
    TapClose(picker);

    // Changed behind the picker's back. The next showing must turn the toggle from off to on again
    // without logging a write, so the list stays at its one entry.
    settings_.autoBackdrop = true;
    picker = OpenPicker<UIBackdrop>(&UITheme::backdropButton);
    EXPECT_TRUE(picker->aotuBackdropToggle->toggle->isOn());
    EXPECT_EQ(settings_.writes, std::vector<std::string>{"auto off"});
}

TEST_F(ThemeTest, CardBackAndFaceApplyAtOnceAndTheThemeIconFollowsTheMessage) {
    // The member pointers let one loop drive both pickers. The id that is picked and the picture
    // expected can differ: face "1" is stored as "front 1" and drawn as Card-Style-02.
    struct Case {
        const char* name;
        engine::Button* UITheme::*cell;
        engine::Image* UITheme::*icon;
        const char* pick;
        const char* write;
        const char* message;
        const char* picture;
    };
    const Case cases[] = {
        {"back", &UITheme::backStyleButton, &UITheme::backStyleImage, "Card-Back-BG-03",
         "back Card-Back-BG-03", MsgType::Game_CardBackStyleChange, "Card-Back-BG-03"},
        {"face", &UITheme::frontStyleButton, &UITheme::frontStyleImage, "1", "front 1",
         MsgType::Game_CardFrontStyleChange, "Card-Style-02"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases run in one fixture, so the logs of the first must be emptied before the
        // second.
        settings_.writes.clear();
        posted_.clear();
        UITheme* theme = OpenTheme();
        Tap((theme->*c.cell)->node());
        Settle();
        // The picker's concrete type changes with the case, so it is taken as the last view shown
        // and used through its base class.
        UIView* shown = manager_->viewList.back();
        auto* picker = dynamic_cast<UIThemePicker*>(shown);
        ASSERT_NE(picker, nullptr);
        Tap(picker->itemDict.at(c.pick)->node());
        // Checked with the picker still open, so the write, the message and the icon of the hidden
        // dialog all come before any close.
        EXPECT_EQ(settings_.writes, std::vector<std::string>{c.write});
        EXPECT_EQ(posted_, std::vector<std::string>{c.message});
        EXPECT_EQ(Marked(picker), std::vector<std::string>{c.pick});
        EXPECT_EQ((theme->*c.icon)->sprite, Picture(c.picture));
        // The same item again, and the close, add nothing.
        Tap(picker->itemDict.at(c.pick)->node());
        TapClose(picker);
        EXPECT_EQ(settings_.writes.size(), 1u);
        EXPECT_EQ(posted_.size(), 1u);
        // The click report is wired to the backdrop picker only.
        EXPECT_TRUE(themeClicks_.empty());
    }
}

TEST_F(ThemeTest, EveryThirdOpeningAsksForAnInterstitialWhenTheDialogHasClosed) {
    showIntiAfterTheme_ = 3;
    // Odd openings end with the close button and even ones with a cell, so of the two openings
    // that are due, 3 covers the first way and 6 the second.
    for (int opening = 1; opening <= 6; ++opening) {
        SCOPED_TRACE(opening);
        UITheme* theme = OpenTheme();
        if (opening % 2 == 0) {
            // A cell click closes the dialog too.
            Tap(theme->backStyleButton->node());
            head_.Run(3);
            // The close is still running, so only earlier openings count: (4 - 1) / 3 = 1 and (6 -
            // 1) / 3 = 1. The sixth opening's own request comes with the Settle below.
            EXPECT_EQ(interstitials_.size(), static_cast<size_t>((opening - 1) / 3));
            Settle();
            // Closes the card back picker that the cell opened, so the next round starts without
            // it.
            manager_->CloseTop();
        } else {
            TapClose(theme);
        }
        Settle();
    }
    EXPECT_EQ(interstitials_, (std::vector<int>{3, 6}));

    showIntiAfterTheme_ = 0;
    OpenTheme();
    TapClose(manager_->GetUIView<UITheme>());
    // Opening 7 ran with an interval of 0 and added nothing.
    EXPECT_EQ(interstitials_.size(), 2u);
}

}  // namespace
}  // namespace uitest
