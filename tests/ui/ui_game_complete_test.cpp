// The game complete screen: the result texts and button groups, the badges after the win
// picture has settled, the daily reward choice, the two ways on (a new game, possibly behind a
// rating dialog or an interstitial, and the daily calendar), and offscreen frames.

#include <filesystem>
#include <optional>

#include "engine/headless_backend.h"
#include "foundation/event_manager.h"
#include "foundation/msg_type.h"
#include "ui/ui_game_complete.h"
#include "ui/ui_game_complete_anim.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

// Shows the game complete screen with a made-up result and checks its texts, badge timing, daily
// reward and ways on to the next game. The screen reaches the rest of the game through hooks; the
// fixture fills some with recorders, and tests add their own before calling Show, which passes
// them on. Taps go through real input, and the messages they cause are collected by name. Timing
// is measured from kClip, the length of the win picture's drop and settle. The last tests save
// rendered frames as pictures.
constexpr float kClip = UIGameCompleteAnim::kDrop + UIGameCompleteAnim::kSettle;

// The badge flags are set apart from the scores: the record stays 1500 against a score of 1340
// even with bestRecord true, so the tests show that the flags alone decide the badges.
UDGameScore Result(int type = 0, bool bestToday = false, bool bestRecord = false) {
    UDGameScore s;
    s.score = 1340;
    s.steps = 112;
    s.time = "06:21";
    s.record = 1500;
    s.today = 1340;
    s.type = type;
    s.date = {2026, 9, 14};  // September: 30 days
    s.totalWin = 7;
    s.isBestToday = bestToday;
    s.isBestRecord = bestRecord;
    return s;
}

class DailyView : public Counted<UIView> {};

// Fixture whose hooks write into its own fields. The screen is built by the prefab at the first
// Show and reused by later ones, so counters such as resets add up over the passes of a loop.
class GameCompleteTest : public UITest {
protected:
    GameCompleteTest() {
        auto& h = hooks;
        h.reportStep = [this](int step) { steps.push_back(step); };
        h.setGameStateUnStart = [this] { ++unStarts; };
        // Reads the field at the time of the call, so a test can change gameType after the screen
        // is up.
        h.currentGameType = [this] { return gameType; };
        h.resetGameScore = [this] { ++resets; };
        // Both kinds of new game land in one list, so comparing the whole list catches a wrong or
        // doubled message as well as a missing one.
        for (const char* name : {MsgType::UI_Menu_NewGame, MsgType::UI_Menu_NewWinableGame})
            EventManager::Create()->AddListener(
                name, [this](const Message& m) { posted.push_back(m.name); });
        RegisterView<DailyView>("UIDaily");
        // The hooks are read when the prefab is built, not here, so changes a test makes before
        // its first Show still count.
        resources_.RegisterPrefab(UIGameComplete::kPrefabPath, [this](engine::Node* parent) {
            return UIGameComplete::Create(parent, hooks)->node();
        });
    }

    // Shows the screen with the fixture's hooks as they are now.
    UIGameComplete* Show(const UDGameScore& result) {
        // On the first showing there is no screen yet and the prefab hands over the hooks; an
        // existing screen has to be given the current ones.
        if (auto* made = manager_->GetUIView<UIGameComplete>()) made->hooks = hooks;
        view = dynamic_cast<UIGameComplete*>(manager_->Show("UIGameComplete", result));
        head_.Run(1);
        return view;
    }
    void Tap(engine::Node* node) {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_NE(node, nullptr);
        // Catches a button in the hidden group here, rather than as a tap that does nothing.
        ASSERT_TRUE(node->activeInHierarchy());
        engine::Rect r = node->WorldRect();
        head_.Tap({r.x + r.w / 2, r.y + r.h / 2});
        head_.Run(1);
    }
    int Victories() const {
        return static_cast<int>(std::count(sounds_.begin(), sounds_.end(), "victory-wav"));
    }

    UIGameComplete* view = nullptr;
    UIGameCompleteHooks hooks;
    std::vector<int> steps;
    std::vector<std::string> posted;
    int unStarts = 0, resets = 0, gameType = 0;
};

TEST_F(GameCompleteTest, ShowsTheResultWithTheButtonsOfItsGameType) {
    struct Case {
        int type;
        bool daily;
    };
    // Only type 1 gets the daily buttons; types 0 and 2 share the normal group.
    for (Case c : {Case{0, false}, Case{1, true}, Case{2, false}}) {
        SCOPED_TRACE(c.type);
        Show(Result(c.type));
        EXPECT_EQ(view->scoreText->text, "1340");
        EXPECT_EQ(view->moveText->text, "112");
        EXPECT_EQ(view->timeText->text, "06:21");
        EXPECT_EQ(view->recordScoreText->text, "1500");
        EXPECT_EQ(view->todayText->text, "1340");
        EXPECT_EQ(view->dailyBtns->activeSelf(), c.daily);
        EXPECT_EQ(view->nomalBtns->activeSelf(), !c.daily);
        view->Hide();
    }
}

TEST_F(GameCompleteTest, BadgesGrowAfterTheWinPictureTodayFirstThenTheRecord) {
    struct Case {
        bool today, record;
    };
    for (Case c : {Case{true, true}, Case{false, true}, Case{true, false}, Case{false, false}}) {
        SCOPED_TRACE(testing::Message() << c.today << c.record);
        Show(Result(0, c.today, c.record));
        // The screen is reused, so from the second pass on this also checks that badges grown to
        // 0.3 earlier are back at zero.
        EXPECT_EQ(view->todayBestGo->localScale, engine::Vec2(0, 0));
        EXPECT_EQ(view->recordBestGo->localScale, engine::Vec2(0, 0));
        // The picture is still dropping in: no badge yet.
        head_.RunFor(kClip * 0.5);
        EXPECT_EQ(view->todayBestGo->localScale, engine::Vec2(0, 0));
        EXPECT_EQ(view->recordBestGo->localScale, engine::Vec2(0, 0));
        // Settled and most of the pause: today's badge is growing; the record badge waits
        // for the pause when both are earned, and comes at once otherwise.
        head_.RunFor(kClip * 0.5 + UIGameComplete::kBadgePause - 0.05);
        // The full size is 0.3, so 0.2 means well grown without tying the test to an exact curve.
        // A badge that was not earned must stay below it.
        EXPECT_EQ(view->todayBestGo->localScale.x > 0.2f, c.today);
        if (c.today) {
            EXPECT_FLOAT_EQ(view->recordBestGo->localScale.x, 0.0f);
        } else {
            EXPECT_EQ(view->recordBestGo->localScale.x > 0.2f, c.record);
        }
        // Long enough for a record badge that waited out the pause to finish growing too.
        head_.RunFor(UIGameComplete::kBadgePause + UIGameComplete::kBadgeGrow);
        EXPECT_NEAR(view->todayBestGo->localScale.x, c.today ? 0.3f : 0.0f, 1e-4);
        EXPECT_NEAR(view->recordBestGo->localScale.x, c.record ? 0.3f : 0.0f, 1e-4);
        EXPECT_NEAR(view->recordBestGo->localScale.y, c.record ? 0.3f : 0.0f, 1e-4);
        view->Hide();
    }
}

TEST_F(GameCompleteTest, VictorySoundOncePerShowing) {
    Show(Result());
    // A second Refresh during the same showing must not play the sound again.
    view->Refresh();
    EXPECT_EQ(Victories(), 1);
    view->Hide();
    // The score is reset when the screen hides, without any button being tapped.
    EXPECT_EQ(resets, 1);
    Show(Result());
    EXPECT_EQ(Victories(), 2);
}

// ---- daily reward

struct DailyCase {
    const char* what;
    bool solvedBefore;
    // Days solved before this one is counted: 9 means the solve on show is the tenth.
    int solvedInMonth;
    engine::CivilTime date;
    bool crown, medal;
    // 0 for the tenth day, 1 for the twentieth, 2 for the whole month, -1 for no medal.
    int medalIndex;
};

// The count plus this solve is compared with 10, 20 and the length of the month. 29 + 1 = 30 fills
// September but not October, which has 31 days; February needs 28 + 1 in 2028 and 27 + 1 in 2027.
// A solve that reaches no mark earns the crown instead. The last row has a count that would give a
// medal, but a day solved before earns nothing.
const DailyCase kDaily[] = {
    {"first solve of a month", false, 0, {2026, 9, 14}, true, false, -1},
    {"tenth day", false, 9, {2026, 9, 14}, false, true, 0},
    {"eleventh day", false, 10, {2026, 9, 14}, true, false, -1},
    {"twentieth day", false, 19, {2026, 9, 14}, false, true, 1},
    {"whole 30-day month", false, 29, {2026, 9, 14}, false, true, 2},
    {"29 days of a 31-day month", false, 29, {2026, 10, 14}, true, false, -1},
    {"whole leap February", false, 28, {2028, 2, 14}, false, true, 2},
    {"whole common February", false, 27, {2027, 2, 14}, false, true, 2},
    {"day solved before", true, 9, {2026, 9, 14}, false, false, -1},
};

class DailyRewardTest : public GameCompleteTest, public testing::WithParamInterface<DailyCase> {};

TEST_P(DailyRewardTest, FlagsTheRewardAndStoresOnlyAFirstSolve) {
    const DailyCase& c = GetParam();
    // Left empty unless the hook runs, which tells "not stored" apart from any stored value.
    std::optional<std::pair<engine::CivilTime, int>> stored;
    std::pair<int, int> askedMonth;
    auto& h = hooks;
    // Answers yes only for the result's own date, so asking about another day would make the
    // solved row fail.
    h.dailySolved = [&](const engine::CivilTime& day) { return day == c.date && c.solvedBefore; };
    h.dailySolvedCount = [&](int y, int m) {
        askedMonth = {y, m};
        return c.solvedInMonth;
    };
    h.dailyStoreScore = [&](const engine::CivilTime& day, int score) {
        stored.emplace(day, score);
    };
    UDGameScore result = Result(1);
    result.date = c.date;
    Show(result);
    // The reward is worked out while showing; no button has been tapped yet.
    const UDDaily& d = view->currentUDDaily;
    EXPECT_EQ(d.date, c.date);
    EXPECT_EQ(d.showCrownAnim, c.crown);
    EXPECT_EQ(d.showMedalAnim, c.medal);
    EXPECT_EQ(d.showMedalIndex, c.medalIndex);
    if (c.solvedBefore) {
        EXPECT_FALSE(stored.has_value());
    } else {
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->first, c.date);
        EXPECT_EQ(stored->second, 1340);
        EXPECT_EQ(askedMonth, std::make_pair(c.date.year, c.date.month));
    }
}

// Test names may hold only letters, digits and underscores, so "whole 30-day month" becomes
// "whole_30_day_month". Rows must stay distinct after this change, since names may not repeat.
INSTANTIATE_TEST_SUITE_P(Days, DailyRewardTest, testing::ValuesIn(kDaily), [](const auto& info) {
    std::string name = info.param.what;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

// ---- the ways on

TEST_F(GameCompleteTest, NewGameFollowsTheGameTypeReadWhenItStarts) {
    struct Case {
        int typeAtStart;
        const char* message;
    };
    for (Case c : {Case{0, MsgType::UI_Menu_NewGame}, Case{1, MsgType::UI_Menu_NewGame},
                   Case{2, MsgType::UI_Menu_NewWinableGame}}) {
        SCOPED_TRACE(c.typeAtStart);
        posted.clear();
        steps.clear();
        // Shown for a winnable deal; the type the table reports when the game starts decides.
        Show(Result(2));
        // Set after Show, so the type in the result (2) and the type read at the start differ in
        // the first two passes.
        gameType = c.typeAtStart;
        Tap(view->newGameButton->node());
        EXPECT_EQ(posted, std::vector<std::string>{c.message});
        EXPECT_EQ(steps, std::vector<int>{15});
        EXPECT_FALSE(view->IsActive());
    }
    // Totals over the three passes: one each per new game.
    EXPECT_EQ(unStarts, 3);
    EXPECT_EQ(resets, 3);
}

TEST_F(GameCompleteTest, InterstitialHoldsTheNewGameUntilItCloses) {
    std::function<void()> onAdClosed;
    hooks.showInterstitial = [&](std::function<void()> closed) {
        onAdClosed = std::move(closed);
        // True means an interstitial is up, so the new game has to wait for the callback.
        return true;
    };
    Show(Result(2));
    Tap(view->newGameButton->node());
    EXPECT_EQ(unStarts, 1);
    EXPECT_TRUE(posted.empty());
    ASSERT_TRUE(onAdClosed);
    // Changed from 0 while the interstitial is up: the winnable message below proves the type is
    // read after it closes, not at the tap.
    gameType = 2;
    onAdClosed();
    EXPECT_EQ(posted, std::vector<std::string>{MsgType::UI_Menu_NewWinableGame});
}

TEST_F(GameCompleteTest, NoInterstitialAvailableStartsAtOnce) {
    // With false the callback is never called, so the screen has to start the game by itself.
    hooks.showInterstitial = [](std::function<void()>) { return false; };
    Show(Result());
    Tap(view->newGameButton->node());
    EXPECT_EQ(posted, std::vector<std::string>{MsgType::UI_Menu_NewGame});
}

TEST_F(GameCompleteTest, RatingDialogReplacesTheInterstitial) {
    int interstitials = 0, askedWith = -1;
    std::function<void()> onRated;
    auto& h = hooks;
    // Counts the call and would hold the game if asked; the count must still be 0 at the end.
    h.showInterstitial = [&](std::function<void()>) { return ++interstitials > 0; };
    h.shouldAskRating = [&](int wins) {
        askedWith = wins;
        return true;
    };
    h.showRating = [&](std::function<void()> closed) { onRated = std::move(closed); };
    Show(Result());
    Tap(view->newGameButton->node());
    // The 7 is the result's totalWin.
    EXPECT_EQ(askedWith, 7);
    EXPECT_FALSE(view->IsActive());
    EXPECT_TRUE(posted.empty());
    ASSERT_TRUE(onRated);
    onRated();
    EXPECT_EQ(posted, std::vector<std::string>{MsgType::UI_Menu_NewGame});
    EXPECT_EQ(interstitials, 0);
}

TEST_F(GameCompleteTest, DailyButtonOpensTheCalendarWithTheReward) {
    // 19 solved days make this the twentieth, hence medal index 1 in the data handed to the
    // calendar.
    hooks.dailySolvedCount = [](int, int) { return 19; };
    Show(Result(1));
    Tap(view->dailyCompleteButton->node());
    EXPECT_EQ(unStarts, 1);
    EXPECT_FALSE(view->IsActive());
    EXPECT_TRUE(posted.empty());
    auto* daily = manager_->GetUIView<DailyView>();
    ASSERT_NE(daily, nullptr);
    EXPECT_TRUE(daily->IsActive());
    const UDDaily* handed = daily->DataAs<UDDaily>();
    ASSERT_NE(handed, nullptr);
    EXPECT_EQ(handed->showMedalIndex, 1);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(handed->date, (engine::CivilTime{2026, 9, 14}));
}

TEST_F(GameCompleteTest, LayoutPlacesPanelAndPictureForTheOrientation) {
    Show(Result());
    EXPECT_EQ(view->uiPanel->anchoredPosition, engine::Vec2(0, 0));
    EXPECT_EQ(view->winImageTrans->anchoredPosition, engine::Vec2(0, 382));
    // The turn alone must lay the open screen out again, without another Show.
    manager_->ChangeUIOrientation(true);
    EXPECT_EQ(view->uiPanel->anchoredPosition, engine::Vec2(0, -30));
    EXPECT_EQ(view->winImageTrans->anchoredPosition, engine::Vec2(0, 326));
}

// Like the options dialog's: the gift icon is asked on every showing, of either game type, and
// again when the window turns while the screen is up (an icon that offers campaigns only in the
// portrait layout then goes); a turn while the screen is hidden asks nothing.
TEST_F(GameCompleteTest, TheGiftIconIsAskedOnEveryShowingAndWhenTheWindowTurns) {
    engine::Node* icon = nullptr;
    int asks = 0;
    hooks.showGiftIcon = [this, &icon, &asks] {
        ++asks;
        // The hook looks the screen up itself, so the manager must already know it when the hook
        // is called, even on the first showing.
        UIGameComplete* shown = manager_->GetUIView<UIGameComplete>();
        // Made once and then only switched, so the same node shows the state after each ask.
        if (!icon) icon = shown->uiPanel->AddChild("GiftIcon");
        icon->SetActive(!manager_->isLandscape);
    };
    Show(Result(0));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(asks, 1);
    EXPECT_TRUE(icon->activeInHierarchy());
    manager_->ChangeUIOrientation(true);
    head_.Run(1);
    EXPECT_EQ(asks, 2);
    EXPECT_FALSE(icon->activeSelf()) << "the portrait-only icon stayed up in landscape";
    view->Hide();
    head_.Run(30);
    // Back to portrait while hidden: the count stays at 2 until the next showing asks again.
    manager_->ChangeUIOrientation(false);
    EXPECT_EQ(asks, 2);
    Show(Result(UIGameComplete::kDailyType));
    EXPECT_EQ(asks, 3);
    EXPECT_TRUE(icon->activeInHierarchy());
}

TEST_F(GameCompleteTest, DataOfAnotherKindShowsAnEmptyResult) {
    // Goes past the fixture's Show, which takes only a UDGameScore. An int must leave the screen
    // with a default result: score 0 and the normal buttons.
    view = dynamic_cast<UIGameComplete*>(manager_->Show("UIGameComplete", 42));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->scoreText->text, "0");
    EXPECT_TRUE(view->nomalBtns->activeSelf());
}

// ---- offscreen frames

void UseAtlas() {
    static std::vector<std::shared_ptr<engine::Sprite>> sprites;
    sprites =
        engine::Resources({std::filesystem::path(KX_BINARY_DIR) / "assets"}).LoadAll("Texture/UI");
    ui::SetUISpriteLoader([](std::string_view name) -> std::shared_ptr<engine::Sprite> {
        for (auto& s : sprites)
            if (s->name == name) return s;
        return nullptr;
    });
}

std::string FramePath(const char* file) {
    // The folder is made on demand; creating it again when it exists is not an error.
    const auto dir = std::filesystem::path(KX_BINARY_DIR) / "ui_frames";
    std::filesystem::create_directories(dir);
    return (dir / file).string();
}

TEST_F(GameCompleteTest, FramesInPortrait) {
    // Replaces the fixture's plain-colour loader before the first Show builds the widgets.
    UseAtlas();
    engine::Canvas* table = head_->CreateCanvas("Table", {720, 1280}, 0.5f, 0);
    table->node()->AddComponent<engine::Image>()->color = engine::Color::FromRGBA8(30, 110, 60);
    Show(Result(0, true, true));
    engine::OffscreenRenderer offscreen;
    // Less than half of the clip, so the picture is caught while still on its way in.
    head_.RunFor(kClip * 0.4);
    offscreen.Render(head_.engine());
    EXPECT_TRUE(offscreen.SaveFramePng(FramePath("complete_dropping.png")));
    // Time for the rest of the clip and both badges, one after the other with the pause between.
    head_.RunFor(kClip + UIGameComplete::kBadgeGrow * 2 + UIGameComplete::kBadgePause);
    offscreen.Render(head_.engine());
    EXPECT_TRUE(offscreen.SaveFramePng(FramePath("complete_portrait.png")));
}

// Uses its own engine instead of the fixture, because it needs a 1280 by 720 window.
TEST(GameCompleteRenderLandscape, DailyResultInLandscape) {
    engine::HeadlessEngine head(1280, 720);
    engine::Resources resources(std::vector<std::filesystem::path>{});
    head->resources = &resources;
    UseAtlas();
    engine::Canvas* table = head->CreateCanvas("Table", {1280, 720}, 0.5f, 0);
    table->node()->AddComponent<engine::Image>()->color = engine::Color::FromRGBA8(30, 110, 60);
    UIManager* manager = UIManager::Create();
    // The interface canvas has to match the wide window before the screen is built on it.
    manager->uiRoot->GetComponent<engine::Canvas>()->referenceResolution = {1280, 720};
    ASSERT_TRUE(UIGameComplete::RegisterPrefab());
    manager->ChangeUIOrientation(true);
    ASSERT_NE(manager->Show("UIGameComplete", Result(1, true, false)), nullptr);
    head.RunFor(2.0);
    engine::OffscreenRenderer offscreen;
    offscreen.Render(head.engine());
    EXPECT_TRUE(offscreen.SaveFramePng(FramePath("complete_landscape.png")));
    // No fixture destructor does this here, and the loader would otherwise stay set for later
    // tests.
    ui::SetUISpriteLoader(nullptr);
}

}  // namespace
}  // namespace uitest
