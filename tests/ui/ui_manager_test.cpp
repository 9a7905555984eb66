// The back stack, HideOther, the back key, rotation and the failures of Show.

#include <set>
#include <sstream>

#include "foundation/kx_log.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

// Adds nothing but a type of its own. Close<StartBox>() looks a view up by class, and UIMenu is a
// plain FixedBar that must not be the one closed.
class StartBox : public FixedBar {};

// Registers dialogs that hide the others, dialogs that do not, and fixed views, then describes the
// manager as text. Stack() reads viewList, the back stack, and Shown() reads the active views of
// viewDict. The two can differ, because a hidden view may stay on the stack.
class BackStackTest : public UITest {
protected:
    BackStackTest() {
        RegisterDialog<HideOtherDialog>("UIOption");
        RegisterDialog<HideOtherDialog>("UITheme");
        RegisterDialog<NoneDialog>("UIStatistics");
        RegisterDialog<NoneDialog>("UIDaily");
        RegisterView<FixedBar>("UIMenu");
        RegisterView<StartBox>("UIStartGameBox");
    }

    // What the table orchestrator does on the back key: the topmost view, else the start box,
    // else the quit box.
    void BackKey() {
        // True means that something was closed and the key is used up. Fixed views are not on the
        // stack, so the start box needs the separate close by class below.
        if (manager_->CloseTop()) return;
        if (manager_->Close<StartBox>()) return;
        // Counts the request instead of opening a box, which is what "quit=N" in the scripts
        // checks.
        ++quitBoxes_;
    }

    // Joins the names from the bottom up; an empty stack gives an empty string, matched by a bare
    // "stack=".
    std::string Stack() const {
        std::string out;
        for (UIView* view : manager_->viewList) out += (out.empty() ? "" : ",") + NameOf(view);
        return out;
    }
    std::string Shown() const {
        // The set puts the names in alphabetical order whatever order viewDict has, so a script
        // can spell out one fixed list.
        std::set<std::string> names;
        for (auto& [path, view] : manager_->viewDict)
            if (view->IsActive()) names.insert(NameOf(view));
        std::string out;
        for (auto& n : names) out += (out.empty() ? "" : ",") + n;
        return out;
    }
    std::string NameOf(const UIView* view) const {
        // Looks the path up by the view's address and cuts off "Prefabs/". A view on the stack
        // that viewDict does not know comes out as "?", which matches no script.
        for (auto& [path, v] : manager_->viewDict)
            if (v == view) return path.substr(std::string("Prefabs/").size());
        return "?";
    }

    int quitBoxes_ = 0;
};

// One scenario as a line of text, run from left to right by the Runs test below.
struct Script {
    const char* name;
    // Steps separated by spaces: "show:X", "close:X" (the view's own close), "back",
    // "stack=A,B" (bottom first), "shown=A,B" (sorted), "quit=N".
    const char* steps;
};

// GoogleTest finds this overload by the argument's type and prints the case's name instead of its
// raw bytes.
void PrintTo(const Script& s, std::ostream* os) { *os << s.name; }

class BackStackScript : public BackStackTest, public ::testing::WithParamInterface<Script> {};

// A small interpreter: it splits each step at ':' or '=' and carries it out or checks it. Every
// step that does not abort the test is followed by Settle, so clips have ended before the next one
// starts.
TEST_P(BackStackScript, Runs) {
    std::istringstream steps(GetParam().steps);
    std::string step;
    // Splits at white space, so a step cannot contain a blank.
    while (steps >> step) {
        SCOPED_TRACE(step);
        auto colon = step.find(':');
        auto eq = step.find('=');
        if (step == "back") {
            BackKey();
        } else if (colon != std::string::npos && step.substr(0, colon) == "show") {
            ASSERT_NE(manager_->Show(step.substr(colon + 1)), nullptr);
        } else if (colon != std::string::npos && step.substr(0, colon) == "close") {
            // The view hides itself here without going through CloseTop, so it keeps its place on
            // the stack. at() throws for a view that was never shown.
            manager_->viewDict.at("Prefabs/" + step.substr(colon + 1))->Hide();
        } else if (eq != std::string::npos && step.substr(0, eq) == "stack") {
            EXPECT_EQ(Stack(), step.substr(eq + 1));
        } else if (eq != std::string::npos && step.substr(0, eq) == "shown") {
            EXPECT_EQ(Shown(), step.substr(eq + 1));
        } else if (eq != std::string::npos && step.substr(0, eq) == "quit") {
            EXPECT_EQ(quitBoxes_, std::stoi(step.substr(eq + 1)));
        } else {
            // A misspelt step ends the test instead of being passed over.
            FAIL() << "bad step";
        }
        Settle();
    }
}

// Hidden views left on the stack do not use up a back press. In HideOtherOverHideOtherThenBack,
// UITheme hides UIOption; the first back closes UITheme and leaves UIOption on the stack but
// hidden, so the second back finds nothing to close and quit becomes 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, BackStackScript,
    ::testing::Values(
        Script{"ShowingAgainMovesToTop",
               "show:UIStatistics show:UIDaily show:UIStatistics stack=UIDaily,UIStatistics "
               "shown=UIDaily,UIStatistics"},
        Script{"FixedNeverPushedNorClosedByBack",
               "show:UIMenu stack= show:UIStatistics stack=UIStatistics back shown=UIMenu back "
               "shown=UIMenu quit=1"},
        Script{"NoneDialogOverHideOther",
               "show:UIOption show:UIStatistics shown=UIOption,UIStatistics back shown=UIOption "
               "stack=UIOption back shown= stack= quit=0"},
        Script{"HideOtherHidesOthersThatStayOnTheStack",
               "show:UIDaily show:UIOption shown=UIOption stack=UIDaily,UIOption close:UIOption "
               "shown= stack=UIDaily,UIOption back quit=1"},
        Script{"ThreeBackPressesWithTwoDialogs",
               "show:UIStatistics show:UIDaily back shown=UIStatistics quit=0 back shown= quit=0 "
               "back quit=1"},
        Script{"HideOtherOverHideOtherThenBack",
               "show:UIOption show:UITheme shown=UITheme back shown= stack=UIOption back quit=1"},
        Script{"StartBoxClosedByNameBeforeTheQuitBox",
               "show:UIStartGameBox show:UIDaily back shown=UIStartGameBox back shown= quit=0 "
               "back quit=1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BackStackTest, ViewsAreBuiltOnceAndPlacedInTheLayerOfTheirType) {
    auto* option = dynamic_cast<HideOtherDialog*>(manager_->Show("UIOption"));
    auto* menu = dynamic_cast<FixedBar*>(manager_->Show("UIMenu"));
    ASSERT_TRUE(option && menu);
    Settle();
    option->Hide();
    Settle();
    // Showing a hidden view again answers the same object with new data: Init has still run once,
    // while Refresh has run once for each Show.
    EXPECT_EQ(manager_->Show("UIOption", 42), option);
    EXPECT_EQ(option->inits, 1);
    EXPECT_EQ(option->refreshes, 2);
    // ASSERT, because the next line dereferences the pointer.
    ASSERT_NE(option->DataAs<int>(), nullptr);
    EXPECT_EQ(*option->DataAs<int>(), 42);
    EXPECT_EQ(option->node()->parent(), manager_->normalRoot);
    EXPECT_EQ(menu->node()->parent(), manager_->fixedRoot);
    EXPECT_EQ(manager_->GetUIView<FixedBar>(), menu);
    EXPECT_FALSE(manager_->Close<StartBox>());  // never created
}

TEST_F(BackStackTest, ShowByClassUsesTheClassName) {
    // Registered under the class's own name, since Show<NoneDialog>() takes the name from the type
    // and looks for "Prefabs/NoneDialog".
    RegisterDialog<NoneDialog>("NoneDialog");
    EXPECT_EQ(UIManager::ViewName<NoneDialog>(), "NoneDialog");
    auto* view = manager_->Show<NoneDialog>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(manager_->viewDict.at("Prefabs/NoneDialog"), view);
}

// UIOption is built and hidden first and UIStatistics stays open, so one rotation meets a hidden
// and a shown dialog at the same time.
TEST_F(BackStackTest, RotationRelaysOutTheShownDialogAtOnceAndHiddenOnesWhenNextShown) {
    auto* option = dynamic_cast<HideOtherDialog*>(manager_->Show("UIOption"));
    Settle();
    option->Hide();
    auto* stats = dynamic_cast<NoneDialog*>(manager_->Show("UIStatistics"));
    Settle();
    ASSERT_TRUE(option && stats);
    EXPECT_EQ(stats->uiPanel->RectSize(), UIDialog::kPortraitPanelSize);
    // Remembers the count so that the check after the rotation can tell "not laid out again" from
    // "laid out with the same result".
    const int optionLayouts = option->layouts;

    manager_->ChangeUIOrientation(true);  // no frame in between
    EXPECT_EQ(stats->uiPanel->RectSize(), UIDialog::kLandscapePanelSize);
    EXPECT_EQ(stats->uiPanel->anchoredPosition, UIDialog::kLandscapePanelPos);
    EXPECT_EQ(option->layouts, optionLayouts);
    EXPECT_EQ(option->uiPanel->RectSize(), UIDialog::kPortraitPanelSize);
    // The hidden dialog already knows the new orientation although its panel still has the
    // portrait size; the layout itself waits for the next Show.
    EXPECT_TRUE(option->IsLandscape());

    manager_->Show("UIOption");
    EXPECT_EQ(option->uiPanel->RectSize(), UIDialog::kLandscapePanelSize);

    // UIOption is the shown dialog now, so this rotation has to move its panel at once.
    manager_->ChangeUIOrientation(false);
    EXPECT_EQ(option->uiPanel->anchoredPosition, UIDialog::kPortraitPanelPos);
}

TEST_F(BackStackTest, PreLoadRegistersViewsPlacedInTheLayersHidden) {
    // Placed straight into the layer under the name "UIDaily", which is the name Show looks for
    // after PreLoad.
    engine::Node* placed = ui::MakeDialogSkeleton(manager_->normalRoot, "UIDaily", "Daily");
    auto* daily = placed->AddComponent<NoneDialog>();
    manager_->PreLoad(manager_->normalRoot);
    EXPECT_FALSE(placed->activeSelf());
    EXPECT_EQ(daily->inits, 1);
    // The placed view is used instead of building the registered one.
    EXPECT_EQ(manager_->Show("UIDaily"), daily);
    // Still one: PreLoad had already initialised the view, and Show must not do it again.
    EXPECT_EQ(daily->inits, 1);
}

// ---- failures of Show

enum class Fault { NotRegistered, FactoryFails, FactoryThrows, NoViewComponent };

struct ShowFault {
    const char* name;
    Fault fault;
    const char* errorText;  // nullptr: nothing at all is logged
};

void PrintTo(const ShowFault& s, std::ostream* os) { *os << s.name; }

// Each case breaks Show at a different point and then makes the same demands: a null result, an
// empty stack, no entry in viewDict and no node left behind.
class ShowFaultTest : public UITest, public ::testing::WithParamInterface<ShowFault> {};

TEST_P(ShowFaultTest, ReturnsNoneWithItsMessage) {
    const ShowFault& c = GetParam();
    switch (c.fault) {
        // Nothing is registered under the name, so Show finds no factory at all.
        case Fault::NotRegistered: break;
        case Fault::FactoryFails:
            // A factory that returns null and one that throws must end in the same message, so the
            // exception may not leave Show.
            resources_.RegisterPrefab("Prefabs/UIBroken", [](engine::Node*) { return nullptr; });
            break;
        case Fault::FactoryThrows:
            resources_.RegisterPrefab("Prefabs/UIBroken", [](engine::Node*) -> engine::Node* {
                throw std::runtime_error("layout missing");
            });
            break;
        case Fault::NoViewComponent:
            resources_.RegisterPrefab("Prefabs/UIBroken", [](engine::Node* parent) {
                // This factory does add a node to the tree, one without a view component, so Show
                // has something to remove again.
                return parent->AddChild("UIBroken");
            });
            break;
    }
    KXLogCapture log;
    EXPECT_EQ(manager_->Show("UIBroken"), nullptr);
    if (c.errorText) {
        EXPECT_TRUE(log.Contains(KXLog::Level::Error, c.errorText)) << c.errorText;
    } else {
        // An unregistered name is turned down silently: not a single line is logged.
        EXPECT_TRUE(log.Lines().empty());
    }
    EXPECT_TRUE(manager_->viewList.empty());
    EXPECT_FALSE(manager_->viewDict.contains("Prefabs/UIBroken"));
    // The frame lets a removal that waits for the end of the frame take place before the tree is
    // searched.
    head_.Run(1);
    EXPECT_EQ(manager_->uiRoot->Find("UIBroken"), nullptr);  // a half-built view is not left
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShowFaultTest,
    ::testing::Values(ShowFault{"NotRegistered", Fault::NotRegistered, nullptr},
                      ShowFault{"FactoryFails", Fault::FactoryFails,
                                "[UI] show error with: Prefabs/UIBroken can't load"},
                      ShowFault{"FactoryThrows", Fault::FactoryThrows,
                                "[UI] show error with: Prefabs/UIBroken can't load"},
                      ShowFault{
                          "NoViewComponent", Fault::NoViewComponent,
                          "[UI] show error with: Prefabs/UIBroken \"UIView\" script is null"}),
    [](const auto& info) { return std::string(info.param.name); });

// Popping null logs an error and leaves the stack as it was.
TEST_F(UITest, PopViewOfNothingIsLogged) {
    KXLogCapture log;
    manager_->PopView(nullptr);
    EXPECT_TRUE(log.Contains(KXLog::Level::Error, "[UI] view popup is null."));
    EXPECT_TRUE(manager_->viewList.empty());
}

// Uses an engine of its own in an inner block instead of the fixture, because the checks have to
// run after that engine has been destroyed.
TEST(UIManagerLifetime, ForgetsItsViewsWithTheScene) {
    {
        engine::HeadlessEngine head;
        engine::Resources resources(std::vector<std::filesystem::path>{});
        head->resources = &resources;
        UIManager::Create();
        resources.RegisterPrefab("Prefabs/UIDaily", [](engine::Node* parent) {
            engine::Node* root = ui::MakeDialogSkeleton(parent, "UIDaily", "");
            root->AddComponent<NoneDialog>();
            return root;
        });
        ASSERT_NE(UIManager::Instance()->Show("UIDaily"), nullptr);
    }
    // The manager and its views went with the scene: nothing answers for them any more.
    EXPECT_FALSE(UIManager::Exists());
    // Instance() answers null here and does not make a new manager; making one is left to
    // Create().
    EXPECT_EQ(UIManager::Instance(), nullptr);
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

// Whatever the window's shape, the whole 720 x 1280 reference stays on the canvas and one side
// matches it exactly.
TEST(UICanvas, KeepsTheReferenceResolutionInsideTheWindow) {
    struct Case {
        int width, height;
        engine::Vec2 canvas;
    };
    // The scale is the smaller of width / 720 and height / 1280, and the canvas is the window
    // divided by it. For 1280 x 720 that is min(1.78, 0.5625), so the canvas is 1280 / 0.5625 =
    // 2275.56 wide and 1280 high. For 600 x 1600 it is min(0.833, 1.25), which gives 720 x 1920.
    for (Case c : {Case{540, 960, {720, 1280}}, Case{1000, 1000, {1280, 1280}},
                   Case{1280, 720, {2275.56f, 1280}}, Case{600, 1600, {720, 1920}}}) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
        engine::HeadlessEngine head(c.width, c.height);
        UIManager* manager = UIManager::Create();
        // One frame passes before the canvas size is read.
        head.Run(1);
        engine::Vec2 size = manager->uiRoot->RectSize();
        EXPECT_NEAR(size.x, c.canvas.x, 0.1f);
        EXPECT_NEAR(size.y, c.canvas.y, 0.1f);
        // The table width is measured in canvas units, not in window pixels.
        EXPECT_NEAR(manager->GameTableWidth(), c.canvas.x, 0.1f);
    }
}

}  // namespace
}  // namespace uitest
