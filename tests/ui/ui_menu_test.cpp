// The menu bar: what each button does (and refuses while the game plays by itself), the
// mirrored bar for left-handed players, the power-up counters, the bar's slide, the start
// button's pulse, the backdrop cross-fade, and offscreen frames of both orientations.

#include <algorithm>
#include <filesystem>
#include <map>

#include "engine/headless_backend.h"
#include "foundation/event_manager.h"
#include "foundation/kx_log.h"
#include "foundation/msg_type.h"
#include "ui/ui_menu.h"
#include "ui/ui_menu_buttons.h"
#include "ui/ui_menu_portrait.h"
#include "ui/ui_top.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

// Every message the menu can post, recorded in order.
const char* const kPosted[] = {MsgType::UI_Menu_Hit, MsgType::UI_Menu_Undo,
                               MsgType::UI_MagicWand_Use, MsgType::UI_Shuffle_Use,
                               MsgType::Game_AutoComplete};

// A view without a dialog's panel, which is enough for the start box, where the tests ask only
// whether it is shown.
class PlainView : public Counted<UIView> {};

// Puts the menu on top of a game made of plain fields. The hooks read those fields each time they
// are called, so a test changes the game by setting a field and posting the message that makes the
// menu look again. What the menu does comes back as entries in posted, as counters, or as views
// shown by the manager.
class MenuTest : public UITest {
protected:
    MenuTest() {
        hooks.isAutoPlay = [this] { return autoPlay; };
        hooks.isLeftHand = [this] { return leftHand; };
        hooks.isMagicWanbOpen = [this] { return magicOpen; };
        hooks.magicWandCount = [this] { return wands; };
        hooks.shuffleCount = [this] { return shuffles; };
        hooks.gameState = [this] { return gameState; };
        hooks.addOpenOption = [this] { ++openOption; };
        hooks.addOpenTheme = [this] { ++openTheme; };
        hooks.reportOptionClick = [this] { ++optionReports; };
        // One listener for each name, all writing to one list, so a test can check the order and
        // also that nothing else was sent.
        for (const char* name : kPosted)
            EventManager::Create()->AddListener(
                name, [this](const Message& m) { posted.push_back(m.name); });
        // Built with the fixture's hooks as they are when the menu is first shown.
        resources_.RegisterPrefab(UIMenu::kPrefabPath, [this](engine::Node* parent) {
            return UIMenu::Create(parent, hooks)->node();
        });
    }
    // The screens the menu opens; without them Show answers none.
    void RegisterScreens() {
        RegisterView<PlainView>("UIStartGameBox");
        RegisterDialog<HideOtherDialog>("UIOption");
        RegisterDialog<HideOtherDialog>("UITheme");
    }

    // Hooks that a test replaces have to be set before this call, because the factory passes them
    // on when it builds the menu. The frame run afterwards comes before any button's position is
    // read.
    UIMenu* ShowMenu() {
        if (withScreens) RegisterScreens();
        menu = manager_->Show<UIMenu>();
        head_.Run(1);
        return menu;
    }
    // Paths start below the menu's own node, as in "Portrait/Buttons/StartButton".
    engine::Node* Part(std::string_view path) const { return menu->node()->Find(path); }
    void TapNode(engine::Node* node) {
        // Inside a helper, ASSERT leaves the helper and not the test: a missing node is reported
        // and the tap is skipped, while the test goes on to its own checks.
        ASSERT_NE(node, nullptr);
        engine::Rect r = node->WorldRect();
        // Presses a point on the screen and not the node itself, so whatever lies on top at that
        // point receives the tap.
        head_.Tap({r.x + r.w / 2, r.y + r.h / 2});
        head_.Run(1);
    }
    // False both for a view that is hidden and for one that was never created.
    bool Shown(const char* name) const {
        auto it = manager_->viewDict.find(std::string("Prefabs/") + name);
        return it != manager_->viewDict.end() && it->second->IsActive();
    }
    // The tests often check the result directly after a Post, with no frame in between, so they
    // depend on listeners being called during the call.
    static void Post(const char* name) { EventManager::Create()->PostMessage(name); }
    template <class T>
    static void Post(const char* name, T value) {
        // The value travels with the type of the argument: true goes out as a bool and 2 as an
        // int.
        EventManager::Create()->PostMessageData(name, value);
    }

    bool withScreens = true;
    bool autoPlay = false, leftHand = false, magicOpen = true;
    // With gameState at 2 the start button does not pulse; tests about the pulse set 0 before the
    // menu is shown.
    int wands = 3, shuffles = 1, gameState = 2;
    int openOption = 0, openTheme = 0, optionReports = 0;
    std::vector<std::string> posted;
    UIMenu* menu = nullptr;
    UIMenuHooks hooks;
};

// ---- the button table

struct ButtonCase {
    const char* path;
    const char* message;  // posted, or nullptr
    const char* view;     // shown, or nullptr
    bool refusedWhileAutoPlay;
};

// In this table the buttons that open a screen are the ones refused during automatic play, and
// those that post a message work either way. The test relies on this when it expects the message
// without looking at the refusal.
const ButtonCase kButtons[] = {
    {"Portrait/Buttons/StartButton", nullptr, "UIStartGameBox", true},
    {"Portrait/Buttons/HintButton", MsgType::UI_Menu_Hit, nullptr, false},
    {"Portrait/Buttons/UndoButton", MsgType::UI_Menu_Undo, nullptr, false},
    {"Portrait/Buttons/SettingButton", nullptr, "UIOption", true},
    {"Portrait/Buttons/ThemeButton", nullptr, "UITheme", true},
    {"Magic/MagicButton", MsgType::UI_MagicWand_Use, nullptr, false},
    {"Magic/ShuffleButton", MsgType::UI_Shuffle_Use, nullptr, false},
};

// Runs the seven buttons with automatic play off and on, 14 tests in all.
class MenuButtonTest : public MenuTest,
                       public ::testing::WithParamInterface<std::tuple<ButtonCase, bool>> {};

TEST_P(MenuButtonTest, TapPostsItsMessageOrOpensItsScreen) {
    const auto& [c, playingByItself] = GetParam();
    autoPlay = playingByItself;
    ShowMenu();
    TapNode(Part(c.path));
    const bool refused = playingByItself && c.refusedWhileAutoPlay;
    if (c.message) {
        // Compares the whole list, so a second message or a different one fails as well.
        EXPECT_EQ(posted, std::vector<std::string>{c.message});
    } else {
        EXPECT_TRUE(posted.empty());
    }
    if (c.view) {
        EXPECT_EQ(Shown(c.view), !refused);
    }
    // The counters of opened screens move only with a screen that opened.
    const bool settings = std::string_view(c.path).ends_with("SettingButton");
    const bool theme = std::string_view(c.path).ends_with("ThemeButton");
    EXPECT_EQ(openOption, settings && !refused ? 1 : 0);
    EXPECT_EQ(optionReports, settings && !refused ? 1 : 0);
    EXPECT_EQ(openTheme, theme && !refused ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Buttons, MenuButtonTest,
                         ::testing::Combine(::testing::ValuesIn(kButtons), ::testing::Bool()),
                         [](const auto& info) {
                             std::string name(std::get<0>(info.param).path);
                             // Test names may not contain slashes, so only the part after the last
                             // one is kept: "Portrait/Buttons/HintButton" becomes
                             // "HintButton_AutoPlay" or "HintButton_Playing".
                             name = name.substr(name.rfind('/') + 1);
                             return name + (std::get<1>(info.param) ? "_AutoPlay" : "_Playing");
                         });

TEST_F(MenuTest, ButtonsWithoutTheirScreensDoNothingElse) {
    // No start box, options or theme registered: Show answers none and the menu carries on.
    withScreens = false;
    ShowMenu();
    TapNode(Part("Portrait/Buttons/SettingButton"));
    // The count goes up although Show had no screen to answer with.
    EXPECT_EQ(openOption, 1);
    EXPECT_TRUE(menu->IsActive());
}

// Screens that fail to show: absent, failing while they start, failing while they are filled in.
class InitFails : public HideOtherDialog {
public:
    // Fails at the first start, before the view has ever been filled in.
    void Init() override { throw std::runtime_error("the layout is missing"); }
};
class RefreshFails : public HideOtherDialog {
public:
    // Fails one stage later: Init has already succeeded, so a view that has started has to be
    // taken back.
    void Refresh() override { throw std::runtime_error("no data to show"); }
};

// The three failures run one after another on the same menu, so each case also shows that the one
// before did no lasting harm.
TEST_F(MenuTest, AScreenThatCannotBeShownLeavesTheTableUsable) {
    enum class Theme { Absent, InitFails, RefreshFails };
    const struct {
        const char* name;
        Theme theme;
        const char* logged;
    } cases[] = {
        {"not registered", Theme::Absent, "UITheme cannot be shown"},
        {"its start fails", Theme::InitFails, "failed to start (the layout is missing)"},
        {"its filling in fails", Theme::RefreshFails, "failed to show (no data to show)"},
    };
    // Keeps ShowMenu from registering the working screens, which would put a good UITheme in place
    // of the failing one.
    withScreens = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the manager back to the menu alone: leftover views are hidden, and the stack is
        // emptied by hand because hiding a view does not take it off.
        for (auto& [path, view] : manager_->viewDict)
            if (view->IsActive() && view != menu) view->Hide();
        manager_->viewList.clear();
        resources_.RegisterPrefab("Prefabs/UIStartGameBox", [](engine::Node* parent) {
            engine::Node* root = parent->AddChild("UIStartGameBox");
            root->AddComponent<PlainView>();
            return root;
        });
        if (c.theme == Theme::InitFails) RegisterDialog<InitFails>("UITheme");
        // Replaces the registration of the case before. The expected message can only come from
        // this class, so the view that failed earlier must not be reused.
        if (c.theme == Theme::RefreshFails) RegisterDialog<RefreshFails>("UITheme");
        // The menu is built in the first case and kept for the others.
        if (!menu) ShowMenu();
        // A new capture for each case, so an error logged by an earlier one cannot satisfy the
        // check.
        KXLogCapture log;
        TapNode(Part("Portrait/Buttons/ThemeButton"));
        Settle();
        EXPECT_TRUE(log.Contains(KXLog::Level::Error, c.logged));
        EXPECT_FALSE(Shown("UITheme"));
        EXPECT_TRUE(manager_->viewList.empty()) << "nothing half-shown is left on the back stack";
        // Both outcomes are accepted: the node has been removed, or it is still in the tree but
        // inactive.
        if (engine::Node* theme = manager_->uiRoot->Find("UITheme")) {
            EXPECT_FALSE(theme->activeSelf()) << "nothing of it stays on screen";
        }
        // The table still answers: the menu is up, its next button opens its screen, and the back
        // key closes that screen, then finds nothing left to close.
        EXPECT_TRUE(menu->IsActive());
        TapNode(Part("Portrait/Buttons/StartButton"));
        EXPECT_TRUE(Shown("UIStartGameBox"));
        EXPECT_TRUE(manager_->CloseTop());
        // The start box was the single entry on the stack, so the second back press must report
        // that nothing was closed.
        EXPECT_FALSE(manager_->CloseTop());
    }
}

TEST_F(MenuTest, AutoCompleteOfferedBeforeTheMenuIsShownIsShownWithIt) {
    // Set before ShowMenu, as the menu gets its hooks when it is built. No message is posted here,
    // so the hook is the one source of the button's state.
    hooks.isAutoCompleteShown = [] { return true; };
    ShowMenu();
    EXPECT_TRUE(Part("Portrait/AutoCompleteButton")->activeInHierarchy());
}

TEST_F(MenuTest, AutoCompleteButtonFollowsTheTableAndHidesItselfWhenUsed) {
    ShowMenu();
    engine::Node* button = Part("Portrait/AutoCompleteButton");
    EXPECT_FALSE(button->activeSelf());
    Post(MsgType::Game_ShowAutoComplete, true);
    EXPECT_TRUE(button->activeSelf());
    TapNode(button);
    // The button goes away on its own tap, without waiting for the table to send false.
    EXPECT_FALSE(button->activeSelf());
    EXPECT_EQ(posted, std::vector<std::string>{MsgType::Game_AutoComplete});
    // Shows the button again first, so the hiding that follows is the work of the message and not
    // left over from the tap.
    Post(MsgType::Game_ShowAutoComplete, true);
    Post(MsgType::Game_ShowAutoComplete, false);
    EXPECT_FALSE(button->activeSelf());
}

// ---- layout

std::vector<float> BarXs(UIMenu* menu) {
    // Reads the buttons in the order of the list and not from left to right on screen, so a
    // mirrored bar appears as changed signs.
    std::vector<float> xs;
    for (engine::Node* b : menu->menuPortrait->buttonsRight) xs.push_back(b->anchoredPosition.x);
    return xs;
}

TEST_F(MenuTest, LeftHandSettingMirrorsTheFiveBarButtons) {
    ShowMenu();
    const std::vector<float> right{-270, -140, 0, 140, 270};
    // Mirroring changes the sign of each x: -270 becomes 270, and the middle button stays at 0.
    const std::vector<float> left{270, 140, 0, -140, -270};
    EXPECT_EQ(BarXs(menu), right);
    leftHand = true;
    Post(MsgType::UI_Setting_LeftHand_Changed);
    EXPECT_EQ(BarXs(menu), left);
    // The list keeps its order when the bar is mirrored; the buttons move and are not swapped
    // within it.
    EXPECT_EQ(menu->menuPortrait->buttonsRight.front()->name, "SettingButton");
    leftHand = false;
    Post(MsgType::UI_Setting_LeftHand_Changed);
    EXPECT_EQ(BarXs(menu), right);
}

TEST_F(MenuTest, LayoutPlacesTheGroupsForEachOrientation) {
    struct Case {
        bool landscape;
        engine::Vec2 magic, portrait;
    };
    const Case cases[] = {{false, {300, 160}, {0, 130}}, {true, {420, 60}, {0, 0}}};
    ShowMenu();
    // A fixed view: never on the back stack, never closed by the back key.
    EXPECT_TRUE(manager_->viewList.empty());
    EXPECT_FALSE(manager_->CloseTop());
    EXPECT_TRUE(menu->IsActive());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.landscape);
        // The positions are checked with no frame in between, so the layout has to be done within
        // this call.
        manager_->ChangeUIOrientation(c.landscape);
        EXPECT_EQ(menu->magicRectTrans->anchoredPosition, c.magic);
        EXPECT_EQ(menu->portraitTrans->anchoredPosition, c.portrait);
        // The anchored positions are also the local ones the slide moves.
        EXPECT_FLOAT_EQ(menu->magicRectTrans->localPosition().x, c.magic.x);
        EXPECT_FLOAT_EQ(menu->magicRectTrans->localPosition().y, c.magic.y);
        // The portrait background and the banner's background go together, and the landscape
        // background is on exactly when they are off.
        EXPECT_EQ(menu->bg_P->activeSelf(), !c.landscape);
        EXPECT_EQ(menu->bannerBgGo->activeSelf(), !c.landscape);
        EXPECT_EQ(menu->bg_L->activeSelf(), c.landscape);
    }
}

// ---- power-ups

TEST_F(MenuTest, CountersAndGroupFollowTheRefreshMessage) {
    struct Step {
        int wands, shuffles;
        bool open;
        const char* wandText;
        const char* shuffleText;
    };
    // The steps run on one menu, each starting from what the last one left: a count above zero is
    // shown as a number, anything else as "+".
    const Step steps[] = {
        {0, 0, true, "+", "+"},  // none left invites a free one
        {1, 0, true, "1", "+"},  // a gift of one
        {12, 2, true, "12", "2"},
        {-1, 5, true, "+", "5"},  // a damaged negative count still reads as none
        {4, 4, false, "4", "4"},  // the setting off hides the whole group at once
    };
    ShowMenu();
    // The first texts come from the hooks as the menu is shown, before any refresh message.
    EXPECT_EQ(menu->magicText->text, "3");
    for (const Step& s : steps) {
        SCOPED_TRACE(s.wands);
        wands = s.wands;
        shuffles = s.shuffles;
        magicOpen = s.open;
        // The fields set above reach the menu through the hooks, which it reads again on this
        // message.
        Post(MsgType::UI_MagicWand_Refresh);
        EXPECT_EQ(menu->magicText->text, s.wandText);
        EXPECT_EQ(menu->shuffleText->text, s.shuffleText);
        EXPECT_EQ(menu->magicWanbGo->activeSelf(), s.open);
    }
}

// ---- the bar's slide

class MenuSlideTest : public MenuTest {
protected:
    // Adds a table with a full-size, clickable background behind the menu. No test hands the
    // background to the menu, which knows it by its tag; it is created here so that it exists
    // before ShowMenu.
    MenuSlideTest() {
        engine::Canvas* table = head_->CreateCanvas("Table", {720, 1280}, 0.5f, 0);
        background = table->node()->AddChild("Background");
        ui::Stretch(background);
        background->tag = UIMenu::kBgImageTag;
        background->AddComponent<engine::Image>()->color = engine::Color::FromRGBA8(30, 110, 60);
        // A handler the menu replaces with its own.
        background->AddComponent<engine::Button>()->onClick.AddListener([this] { ++oldHandler; });
    }
    float BarY() const { return menu->buttonsGo->localPosition().y; }
    engine::Vec3 Magic() const { return menu->magicWanbGo->localPosition(); }
    engine::Node* background = nullptr;
    // Stays 0 as long as taps on the background reach the menu's handler instead of this one.
    int oldHandler = 0;
};

TEST_F(MenuSlideTest, TappingTheBackgroundTwiceSlidesTheBarOutAndBackIn) {
    ShowMenu();
    EXPECT_FLOAT_EQ(BarY(), 30.0f);
    TapNode(background);
    // The flag changes with the tap itself, while the bar has barely started to move.
    EXPECT_FALSE(menu->menuPortrait->showMenu);
    // A look part of the way: after a quarter of a second the bar has to lie strictly between its
    // two ends, 30 and -400, which rules out a jump.
    head_.RunFor(0.25);
    EXPECT_LT(BarY(), 30.0f);
    EXPECT_GT(BarY(), -400.0f);
    // About 0.55 s after the tap the slide is over and the bar stands exactly at its end.
    head_.RunFor(0.3);
    EXPECT_FLOAT_EQ(BarY(), -400.0f);
    EXPECT_FLOAT_EQ(Magic().x, 600.0f);  // portrait: the power-ups leave to the side
    EXPECT_FLOAT_EQ(Magic().y, 160.0f);
    TapNode(background);
    head_.RunFor(0.6);
    EXPECT_FLOAT_EQ(BarY(), 30.0f);
    EXPECT_FLOAT_EQ(Magic().x, 300.0f);
    EXPECT_TRUE(menu->menuPortrait->showMenu);
    // Checked after two taps: neither reached the handler that was there before the menu.
    EXPECT_EQ(oldHandler, 0);
}

TEST_F(MenuSlideTest, PressesOnTheBarBetweenButtonsStayOnTheBar) {
    ShowMenu();
    engine::Rect start = Part("Portrait/Buttons/StartButton")->WorldRect();
    engine::Rect hint = Part("Portrait/Buttons/HintButton")->WorldRect();
    // The middle of the gap between the start button's right edge and the hint button's left edge.
    // If the bar let this press through, the background behind it would take it and slide the bar
    // away.
    head_.Tap({(start.x + start.w + hint.x) / 2, start.y + start.h / 2});
    head_.Run(1);
    EXPECT_TRUE(menu->menuPortrait->showMenu);
    EXPECT_TRUE(posted.empty());
}

TEST_F(MenuSlideTest, MenuStateMessageSlidesTheBarInLandscapeDownwards) {
    // Turned before the menu is first shown, so the menu is built straight into the landscape
    // layout.
    manager_->ChangeUIOrientation(true);
    ShowMenu();
    KXLogCapture log;
    Post(MsgType::UI_Menu_State, false);
    head_.RunFor(0.6);
    EXPECT_FLOAT_EQ(BarY(), -400.0f);
    // In landscape the power-ups keep their x and go down with the bar, while in portrait they
    // keep their y and move sideways to 600.
    EXPECT_FLOAT_EQ(Magic().x, 420.0f);
    EXPECT_FLOAT_EQ(Magic().y, -400.0f);
    EXPECT_TRUE(log.Contains(KXLog::Level::Info, "HandleMenuState: false"));
    // A tap half-way through the way back turns the bar round from where it is.
    Post(MsgType::UI_Menu_State, true);
    head_.RunFor(0.2);
    const float midway = BarY();
    TapNode(background);
    head_.RunFor(0.6);
    // Shows that the bar had left its lower end before the tap. Without this, a bar that never
    // started back would also pass the last check.
    EXPECT_GT(midway, -400.0f);
    EXPECT_FLOAT_EQ(BarY(), -400.0f);
}

// ---- start button pulse

TEST_F(MenuTest, StartButtonPulsesOnlyWhileNoGameIsInProgress) {
    // Set before the menu is shown, because the pulse has to run from the start without a state
    // message.
    gameState = 0;
    ShowMenu();
    UIMenuPortrait* portrait = menu->menuPortrait;
    EXPECT_TRUE(portrait->IsStartAnimPlaying());
    head_.RunFor(0.3);
    // The pulse makes the button larger than its normal size, so a scale above 1 shows that it is
    // really moving.
    EXPECT_GT(portrait->startAnim->localScale.x, 1.0f);
    Post(MsgType::Game_StateChange, 2);
    EXPECT_FALSE(portrait->IsStartAnimPlaying());
    // Stopping has to restore the normal size at once; otherwise the button would stay at whatever
    // size the pulse had reached.
    EXPECT_FLOAT_EQ(portrait->startAnim->localScale.x, 1.0f);
    head_.RunFor(1.0);
    // After another second the scale is still 1, so nothing goes on driving it.
    EXPECT_FLOAT_EQ(portrait->startAnim->localScale.x, 1.0f);
    Post(MsgType::Game_StateChange, 0);
    EXPECT_TRUE(portrait->IsStartAnimPlaying());
}

// ---- backdrop

TEST_F(MenuSlideTest, BackdropChangeCrossFadesFromTheOldPicture) {
    engine::Node* table = background->parent();
    auto* picture = table->AddChild("Picture")->AddComponent<engine::RawImage>();
    picture->node()->tag = UIMenu::kBgRawImageTag;
    auto* fade = table->AddChild("Fade")->AddComponent<engine::RawImage>();
    fade->node()->tag = UIMenu::kBgFadeRawImageTag;
    // Starts fully transparent, as it is whenever no change is under way.
    fade->color = engine::Color::Clear();
    std::map<std::string, std::shared_ptr<engine::Sprite>> pictures;
    for (const char* id : {"felt_green", "night_sky"}) {
        auto sprite = std::make_shared<engine::Sprite>();
        // The textures carry a size but no pixels. The checks compare which texture object a layer
        // holds, so no image is needed.
        sprite->texture = std::make_shared<engine::Texture>();
        sprite->texture->width = 64;
        sprite->texture->height = 32;
        sprite->rect = {0, 0, 64, 32};
        pictures[id] = sprite;
    }
    std::string chosen = "felt_green";
    hooks.backdropId = [&] { return chosen; };
    // Answers during the call, with null for an unknown id, so the layers can be checked straight
    // after the message without running a frame.
    hooks.loadBackdrop = [&](const std::string& id, auto done) {
        auto it = pictures.find(id);
        done(it == pictures.end() ? nullptr : it->second);
    };
    KXLogCapture log;
    ShowMenu();
    EXPECT_EQ(picture->texture, pictures["felt_green"]->texture);
    EXPECT_TRUE(log.Contains(KXLog::Level::Info, "UpdateBackdrop: felt_green"));

    chosen = "night_sky";
    Post(MsgType::UI_Backdrop_Changed, true);
    EXPECT_EQ(picture->texture, pictures["night_sky"]->texture);
    // The old picture moves to the fade layer at full strength while the new one is already in
    // place, so at first the screen looks unchanged.
    EXPECT_EQ(fade->texture, pictures["felt_green"]->texture);
    EXPECT_FLOAT_EQ(fade->color.a, 1.0f);
    // At 0.9 s the fade must still be under way, and by 1.9 s it must have ended.
    head_.RunFor(0.9);
    EXPECT_GT(fade->color.a, 0.05f);
    EXPECT_LT(fade->color.a, 0.95f);
    head_.RunFor(1.0);
    EXPECT_FLOAT_EQ(fade->color.a, 0.0f);

    // A picture that cannot be loaded leaves the current one.
    chosen = "missing";
    // The loader answers null for this id, and the backdrop has to stay as it was instead of
    // turning empty.
    Post(MsgType::UI_Backdrop_Changed, false);
    EXPECT_EQ(picture->texture, pictures["night_sky"]->texture);
}

// ---- offscreen frames

class MenuRenderTest : public MenuSlideTest {
protected:
    MenuRenderTest() {
        // Static, because the loader below captures nothing and stays set after the fixture is
        // gone; the sprites have to live as long as it can be called.
        static std::vector<std::shared_ptr<engine::Sprite>> sprites;
        sprites = engine::Resources({std::filesystem::path(KX_BINARY_DIR) / "assets"})
                      .LoadAll("Texture/UI");
        ui::SetUISpriteLoader([](std::string_view name) -> std::shared_ptr<engine::Sprite> {
            for (auto& s : sprites)
                if (s->name == name) return s;
            // A name that matches no sprite gives null.
            return nullptr;
        });
        std::filesystem::create_directories(Dir());
        UITopHooks top;
        // Fixed values, so the saved frame shows the same score, time and moves in each run.
        top.currentScore = [] { return UITopScore{1285, "07:42", 96}; };
        EXPECT_TRUE(UITop::RegisterPrefab(top));
    }
    static std::filesystem::path Dir() {
        return std::filesystem::path(KX_BINARY_DIR) / "ui_frames";
    }
    void Save(const std::string& file) {
        // Draws the current state without running a frame, so an animation is caught exactly where
        // the test stopped it.
        offscreen.Render(head_.engine());
        ASSERT_TRUE(offscreen.SaveFramePng((Dir() / file).string()));
    }
    engine::OffscreenRenderer offscreen;
};

TEST_F(MenuRenderTest, PortraitMenuAndTopBar) {
    // Both are set before the menu is shown: state 0 makes the start button pulse and no wands
    // makes the counter show "+", so the frame contains both.
    gameState = 0;
    wands = 0;
    ShowMenu();
    manager_->Show<UITop>();
    Post(MsgType::Game_ShowAutoComplete, true);
    head_.RunFor(0.3);
    Save("menu_portrait.png");
    // The bar's buttons are drawn: the start icon is not the table's green.
    engine::Rect r = Part("Portrait/Buttons/StartButton/Icon")->WorldRect();
    // The image counts its rows from the top while world y grows upwards, hence the subtraction.
    engine::Color c = offscreen.PixelAt(static_cast<int>(r.x + r.w / 2),
                                        offscreen.height() - 1 - static_cast<int>(r.y + r.h / 2));
    // Fails only if red and green are both within 0.03 of the table's colour, about 7 steps out of
    // 255; a difference in either one is enough to pass.
    EXPECT_FALSE(std::abs(c.g - 110.0f / 255.0f) < 0.03f && std::abs(c.r - 30.0f / 255.0f) < 0.03f);
    leftHand = true;
    Post(MsgType::UI_Setting_LeftHand_Changed);
    TapNode(background);
    // Stops a few frames into the slide, so the second picture shows the mirrored bar on its way
    // out.
    head_.RunFor(0.07);
    Save("menu_portrait_sliding.png");
}

// Sets up everything itself instead of using the fixture, because it needs a window of 1280 x 720
// and a table canvas of the same shape.
TEST(MenuRenderLandscape, LandscapeMenuAndTopBar) {
    engine::HeadlessEngine head(1280, 720);
    engine::Resources resources(std::vector<std::filesystem::path>{});
    head->resources = &resources;
    static std::vector<std::shared_ptr<engine::Sprite>> sprites;
    sprites =
        engine::Resources({std::filesystem::path(KX_BINARY_DIR) / "assets"}).LoadAll("Texture/UI");
    ui::SetUISpriteLoader([](std::string_view name) -> std::shared_ptr<engine::Sprite> {
        for (auto& s : sprites)
            if (s->name == name) return s;
        return nullptr;
    });
    engine::Canvas* table = head->CreateCanvas("Table", {1280, 720}, 0.5f, 0);
    table->node()->AddComponent<engine::Image>()->color = engine::Color::FromRGBA8(30, 110, 60);
    UIManager* manager = UIManager::Create();
    // Equal to the window, so the menu is drawn at a scale of one.
    manager->uiRoot->GetComponent<engine::Canvas>()->referenceResolution = {1280, 720};
    // Only the wand count is supplied; the menu has to be shown and drawn with the other hooks
    // left at their defaults.
    UIMenuHooks menuHooks;
    menuHooks.magicWandCount = [] { return 2; };
    UITopHooks topHooks;
    topHooks.currentScore = [] { return UITopScore{640, "03:05", 41}; };
    ASSERT_TRUE(UIMenu::RegisterPrefab(menuHooks));
    ASSERT_TRUE(UITop::RegisterPrefab(topHooks));
    // Comes before both Show calls, so the menu and the top bar are laid out for landscape from
    // the start.
    manager->ChangeUIOrientation(true);
    ASSERT_NE(manager->Show<UIMenu>(), nullptr);
    ASSERT_NE(manager->Show<UITop>(), nullptr);
    head.RunFor(0.3);
    engine::OffscreenRenderer offscreen;
    offscreen.Render(head.engine());
    std::filesystem::create_directories(std::filesystem::path(KX_BINARY_DIR) / "ui_frames");
    EXPECT_TRUE(offscreen.SaveFramePng(
        (std::filesystem::path(KX_BINARY_DIR) / "ui_frames" / "menu_landscape.png").string()));
    // The loader would otherwise stay in place for the tests that run after this one.
    ui::SetUISpriteLoader(nullptr);
}

}  // namespace
}  // namespace uitest
