// More games: which store page an icon opens on each platform, what is reported, and closing.

#include <set>
#include <string>

#include "ui/ui_more_game.h"
#include "ui/ui_widgets.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

// An id that is empty for the requested platform gives an empty address, even when the other
// platform's id is filled in. The Other platform gives an empty address despite having both. The
// App Store address puts "id" before the number, so "123" becomes "id123".
TEST(MoreGameIcon, OpensTheStorePageOfItsPlatformOnly) {
    struct Case {
        UIStorePlatform platform;
        const char* androidId;
        const char* iOSId;
        const char* url;
    };
    const Case cases[] = {
        {UIStorePlatform::Android, "com.example.spider", "123",
         "https://play.google.com/store/apps/details?id=com.example.spider"},
        {UIStorePlatform::IOS, "com.example.spider", "123", "https://apps.apple.com/app/id123"},
        {UIStorePlatform::Android, "", "123", ""},
        {UIStorePlatform::IOS, "com.example.spider", "", ""},
        {UIStorePlatform::Other, "com.example.spider", "123", ""},
    };
    for (const Case& c : cases) {
        UIMoreGameIcon icon;
        icon.androidId = c.androidId;
        icon.iOSAppId = c.iOSId;
        EXPECT_EQ(icon.StoreUrl(c.platform), c.url)
            << static_cast<int>(c.platform) << c.androidId << c.iOSId;
    }
}

// Swaps the shared catalogue for two known games and records what the panel's hooks are called
// with, so no real page is opened.
class MoreGameTest : public UITest {
protected:
    MoreGameTest() {
        saved_ = UIMoreGame::catalogue;
        // The spider entry has no Android id on purpose: its icon can be tapped there, but has no
        // page to open.
        UIMoreGame::catalogue = {{"queen", "Queen", "Crown", "com.example.queen", "111"},
                                 {"spider", "Spider", "Icon-Daily", "", "222"}};
        // The lambda reads hooks when the panel is built, not when it is registered. Hooks filled
        // in below, and a platform set later by a test, therefore still reach the panel.
        resources_.RegisterPrefab(
            std::string("Prefabs/") + UIMoreGame::kAssetName,
            [this](engine::Node* parent) { return UIMoreGame::Create(parent, hooks); });
        hooks.openUrl = [this](const std::string& url) { opened_.push_back(url); };
        hooks.reportClick = [this](const std::string& key) { reported_.push_back(key); };
    }
    // The catalogue is static and outlives the fixture, so without this later tests would see the
    // two made-up games.
    ~MoreGameTest() override { UIMoreGame::catalogue = saved_; }
    void Tap(const engine::Node* node) {
        head_.Tap(node->WorldRect().center());
        head_.Run(1);
    }
    // Shows the panel with the fixture's hooks as they are now.
    UIMoreGame* Show() {
        // A panel that already exists is not built again, so the prefab lambda cannot pass it
        // changed hooks. They are assigned before Show because the platform decides which icons
        // appear.
        if (auto* made = manager_->GetUIView<UIMoreGame>()) made->hooks = hooks;
        return manager_->Show<UIMoreGame>();
    }
    UIMoreGameHooks hooks;
    std::vector<UIMoreGame::Entry> saved_;
    std::vector<std::string> opened_, reported_;
};

TEST_F(MoreGameTest, IconClicksOpenAndReportAndCancelCloses) {
    hooks.platform = UIStorePlatform::Android;
    auto* view = Show();
    Settle();
    ASSERT_NE(view, nullptr);
    // Each game's node is named "Game-" followed by its catalogue key, with the tappable picture
    // as its child.
    Tap(view->messageBoxTrans->Find("Game-queen/Icon"));
    Tap(view->messageBoxTrans->Find("Game-spider/Icon"));
    // Two taps give one address but two reports: a click is reported even when the game has no
    // page on this platform.
    EXPECT_EQ(opened_, std::vector<std::string>{
                           "https://play.google.com/store/apps/details?id=com.example.queen"});
    EXPECT_EQ(reported_, (std::vector<std::string>{"queen", "spider"}));
    Tap(view->cancelButton->node());
    Settle();
    EXPECT_FALSE(view->IsActive());
}

TEST_F(MoreGameTest, QueenIconIsHiddenOnIOS) {
    // The second pass reuses the panel made in the first, so this also checks that visibility is
    // worked out again on showing, going from visible on Android to hidden on iOS.
    for (UIStorePlatform platform : {UIStorePlatform::Android, UIStorePlatform::IOS}) {
        hooks.platform = platform;
        auto* view = Show();
        EXPECT_EQ(view->queenGO->activeSelf(), platform != UIStorePlatform::IOS);
        manager_->CloseTop();
        Settle();
    }
}

// Each listed game shows an app icon of its own from the interface atlas: one picture per game,
// none shared with another game or borrowed from the table's own buttons and badges.
TEST(MoreGameCatalogue, EveryGameHasItsOwnIconInTheAtlas) {
    FrameStage stage;
    std::set<std::string> seen;
    const std::set<std::string> interfacePictures = {"Crown", "Icon-Daily", "Icon-Theme",
                                                     "Icon-Start", "Logo"};
    // This test does not use MoreGameTest, so it walks the program's own catalogue. The fixture's
    // list would fail here, since it uses Crown and Icon-Daily.
    for (const UIMoreGame::Entry& entry : UIMoreGame::catalogue) {
        SCOPED_TRACE(entry.key);
        // The insert reports false when the name is already in the set, which exposes the second
        // game to use a picture.
        EXPECT_TRUE(seen.insert(entry.icon).second) << entry.icon << " is shared";
        EXPECT_FALSE(interfacePictures.count(entry.icon)) << entry.icon;
        const auto sprite = ui::LoadUISprite(entry.icon);
        ASSERT_NE(sprite, nullptr) << entry.icon << " is not in the atlas";
    }
    ui::SetUISpriteLoader(nullptr);
}

}  // namespace
}  // namespace uitest
