// The scene the app builds, with its ad, analytics and notification layers, leaves no
// collaborator of a screen or a manager unset. Each hooks struct is listed here field by field
// (hook_fields.h counts its fields), so a hook added to a struct must be added here too, where
// it is then checked like the others.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/game_scene.h"
#include "common/temp_dir.h"
#include "engine/headless.h"
#include "engine/preferences.h"
#include "engine/resources.h"
#include "engine/wall_clock.h"
#include "engine/web.h"
#include "foundation/messenger.h"
#include "hook_fields.h"
#include "play/game_logic.h"
#include "play/game_manager.h"
#include "player/setting_manager.h"
#include "ui/ui_game_complete.h"
#include "ui/ui_loading_scene.h"
#include "ui/ui_manager.h"
#include "ui/ui_menu.h"
#include "ui/ui_more_game.h"
#include "ui/ui_option.h"
#include "ui/ui_rate.h"
#include "ui/ui_start_game_box.h"
#include "ui/ui_theme.h"
#include "ui/ui_tip_guide.h"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Every hook and collaborator pointer of `hooks` is set, but for those named `optional`.
template <class T>
void ExpectAllSet(const std::string& what, const T& hooks, const Names& names,
                  const std::set<std::string>& optional = {}) {
    // One entry for each field, in declaration order, so names[i] labels fields[i] and the lists
    // passed in must follow the order of the struct.
    const std::vector<hookcheck::Field> fields = hookcheck::Fields(hooks);
    // Besides catching a new field, this keeps the loop below from indexing past the end of names.
    // A fatal failure leaves only this helper; the calling test goes on to the next struct.
    ASSERT_EQ(fields.size(), names.size())
        << what << " has " << fields.size() << " fields and " << names.size()
        << " are listed here: list a new one (and wire it in the scene)";
    // Plain values cannot be unset and are passed over, but they still take a place in names. The
    // failure is not fatal, so one run reports every unset hook of the struct.
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].kind != hookcheck::Kind::Value && !fields[i].set && !optional.count(names[i]))
            ADD_FAILURE() << what << "::" << names[i] << " is left unset";
}

// Checks the field reader itself, since the scene test below proves nothing if an empty hook is
// read as set or a field is skipped.
TEST(HookFields, TellsSetHooksFromEmptyOnesAndCountsEveryField) {
    int target = 0;
    // Mixes plain values with a filled and an empty function and a set and a null pointer, so each
    // kind that can be unset occurs in both states.
    struct Probe {
        bool flag = false;
        std::function<void()> set;
        std::function<int(int)> empty;
        int* pointer = nullptr;
        int* missing = nullptr;
        std::string text;
    } probe{true, [] {}, {}, &target, nullptr, "x"};
    const std::vector<hookcheck::Field> fields = hookcheck::Fields(probe);
    ASSERT_EQ(fields.size(), 6u);
    using K = hookcheck::Kind;
    // In the order of Probe's members: flag, set, empty, pointer, missing, text. The two plain
    // values are expected to count as set.
    const std::vector<std::pair<K, bool>> want = {{K::Value, true},     {K::Function, true},
                                                  {K::Function, false}, {K::Pointer, true},
                                                  {K::Pointer, false},  {K::Value, true}};
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(fields[i].kind, want[i].first) << i;
        EXPECT_EQ(fields[i].set, want[i].second) << i;
    }
}

class EveryHookSet : public ::testing::Test {
protected:
    // The engine takes bare pointers to the members, and they must be in place before the test
    // body builds the scene. The shared event table is emptied here and again in the destructor,
    // so no listener crosses from one test to another.
    EveryHookSet() {
        Messenger::eventTable.clear();
        headless_->preferences = &prefs_;
        headless_->resources = &resources_;
        headless_->web = &web_;
    }
    ~EveryHookSet() override { Messenger::eventTable.clear(); }

    // Gives null both when the screen cannot be shown and when it is not a View, so callers assert
    // on the result before reading its hooks. data travels as std::any, which keeps the exact
    // type: the 1 given to UITipGuide arrives as an int.
    template <class View>
    View* Open(const std::string& name, std::any data = {}) {
        auto* view = dynamic_cast<View*>(UIManager::Instance()->Show(name, std::move(data)));
        // Gives the screen half a second of the scene's clock before its hooks are read.
        headless_.RunFor(0.5);
        return view;
    }

    // The order matters: prefs_ opens its file inside dir_, and web_ takes the address of the
    // engine in headless_, so each must come after what it uses.
    kxtest::TempDir dir_{"kx-every-hook"};
    engine::HeadlessEngine headless_;
    engine::Preferences prefs_{dir_ / "prefs.sqlite"};
    engine::Resources resources_{{fs::path(KX_BINARY_DIR) / "assets"}};
    engine::WebClient web_{&headless_.engine()};
};

// Goes from what the scene holds once loaded (manager, settings, loading steps, menu) to the
// screens that are opened one after another on top of it. Missing objects stop the test, while
// unset hooks are only collected.
TEST_F(EveryHookSet, TheAppsSceneWiresEveryHookOfEveryScreenAndManager) {
    const TableScene scene = app::BuildGameScene(headless_.engine(), dir_.path());
    headless_.RunFor(8.0);  // the loading cover has run every step
    ASSERT_NE(scene.manager, nullptr);
    ASSERT_NE(scene.loading, nullptr);

    ExpectAllSet("GameManagerHooks", scene.manager->hooks,
                 {"showToast",
                  "showQuitDialog",
                  "askToConfirm",
                  "showNotice",
                  "showGameComplete",
                  "openDealNumber",
                  "isTyping",
                  "screenOpen",
                  "showFirstOpenGuide",
                  "openRewardVideo",
                  "showMagicWandGift",
                  "localize",
                  "randomOtherBackdrop",
                  "loadCardBack",
                  "playDemo",
                  "stopDemoOnInput",
                  "putBackHeldRun",
                  "closeTopView",
                  "showMenuAndTop",
                  "changeUIOrientation",
                  "funnelStep",
                  "playerStep"});
    ASSERT_NE(scene.manager->Logic(), nullptr);
    // This collaborator is a member of GameLogic and not part of a hooks struct, so the field
    // count cannot cover it and it is checked by hand.
    EXPECT_NE(scene.manager->Logic()->analytics, nullptr) << "GameLogic's IGameAnalytics";
    // Asserted first so that Instance() is used only on a manager the loading steps have made.
    ASSERT_TRUE(SettingManager::Exists());
    ExpectAllSet("PlayerHooks", SettingManager::Instance()->hooks(),
                 {"analytics", "cardSpriteNames", "backdropIds"});
    ExpectAllSet("UILoadingScene::Steps", scene.loading->steps,
                 {"createSoundManager", "createSettingManager", "createPlayerManager",
                  "createLevelManager", "initSdk", "reportLoaded"});

    // Fetched and not opened: the menu has to be there already once loading is over.
    UIMenu* menu = UIManager::Instance()->GetUIView<UIMenu>();
    ASSERT_NE(menu, nullptr);
    // Without its own loader the menu uses the backdrop loader.
    ExpectAllSet("UIMenuHooks", menu->hooks,
                 {"isAutoPlay", "gameState", "isAutoCompleteShown", "isLeftHand", "isMagicWanbOpen",
                  "magicWandCount", "shuffleCount", "addOpenOption", "addOpenTheme",
                  "reportOptionClick", "backdropId", "loadBackdrop"},
                 {"loadBackdrop"});

    auto* box = Open<UIStartGameBox>("UIStartGameBox");
    ASSERT_NE(box, nullptr);
    ExpectAllSet("UIStartGameBoxHooks", box->hooks,
                 {"gameState", "isTodayDailySolved", "showInterstitial", "reportPlayClick"});
    auto* option = Open<UIOption>(UIOption::kAssetName);
    ASSERT_NE(option, nullptr);
    ExpectAllSet(
        "UIOptionHooks", option->hooks,
        {"isAndroid", "muteAdSound", "enableNotifications", "reportMagicWandSwitch", "quitGame",
         "showIntiAfterOption", "openOptionCount", "requestInterstitial", "showGiftIcon"});
    auto* theme = Open<UITheme>("UITheme");
    ASSERT_NE(theme, nullptr);
    ExpectAllSet("UIThemeHooks", theme->hooks,
                 {"backdropId", "cardBackStyleId", "cardFrontStyleName", "backdropSprite",
                  "cardSprite", "showIntiAfterTheme", "openThemeCount", "showInterstitial"});
    // The guide is the one screen here opened with a plain number as its data.
    auto* guide = Open<UITipGuide>(UITipGuide::kAssetName, 1);
    ASSERT_NE(guide, nullptr);
    ExpectAllSet("UITipGuideHooks", guide->hooks, {"reportGuide", "reportStep"});
    auto* more = Open<UIMoreGame>(UIMoreGame::kAssetName);
    ASSERT_NE(more, nullptr);
    ExpectAllSet("UIMoreGameHooks", more->hooks, {"platform", "openUrl", "reportClick"});
    // Has its own static Show that takes a callback, so it bypasses Open and repeats the
    // half-second wait by hand.
    UIRate* rate = UIRate::Show([] {});
    headless_.RunFor(0.5);
    ASSERT_NE(rate, nullptr);
    ExpectAllSet(
        "UIRateHooks", rate->hooks,
        {"platform", "iOSStoreId", "isRated", "setRated", "rate", "reportStars", "remoteString"});
    UDGameScore result;
    // Only the date is filled in; the other fields of the score keep their defaults, as the test
    // looks at the hooks and not at the figures shown.
    result.date = engine::Now().Local();
    auto* complete = Open<UIGameComplete>("UIGameComplete", result);
    ASSERT_NE(complete, nullptr);
    ExpectAllSet("UIGameCompleteHooks", complete->hooks,
                 {"shouldAskRating", "showRating", "showInterstitial", "reportStep",
                  "setGameStateUnStart", "currentGameType", "resetGameScore", "dailySolved",
                  "dailySolvedCount", "dailyStoreScore", "showGiftIcon"});
}

}  // namespace
