// The rating request: the remote switch, when to ask, the stars, and the close with its callback.

#include "ui/ui_rate.h"

#include <nlohmann/json.hpp>

#include "engine/preferences.h"
#include "foundation/messenger.h"
#include "foundation/msg_type.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

// Drives the rating dialog and RateManager through a UIRateHooks whose callbacks write into the
// fixture, so a test can read what was rated and reported. The manager tests feed in a remote
// string or a number of wins and check what ShowRate answers; the dialog tests go through Open and
// Tap and then let the close run out. The two halves meet in rated_: showing the dialog sets it,
// and ShowRate refuses once it is set. The last test swaps in hooks backed by a preference store.
class RateTest : public UITest {
protected:
    RateTest() {
        resources_.RegisterPrefab(
            std::string("Prefabs/") + UIRate::kAssetName,
            [this](engine::Node* parent) { return UIRate::Create(parent, hooks); });
        hooks.isRated = [this] { return rated_; };
        hooks.setRated = [this] { rated_ = true; };
        hooks.rate = [this](int stars, const std::string& id) { ratings_.emplace_back(stars, id); };
        hooks.reportStars = [this](int stars) { reports_.push_back(stars); };
    }
    // Opens the dialog with the fixture's hooks as they are now.
    UIRate* Open() {
        // The factory hands over the hooks when the view is made, and a view once made is shown
        // again, so hooks changed since then have to be put into it here.
        if (auto* made = manager_->GetUIView<UIRate>()) made->hooks = hooks;
        UIRate* view = UIRate::Show([this] { ++closed_; });
        Settle();
        return view;
    }
    void Tap(engine::Button* button) {
        head_.Tap(button->node()->WorldRect().center());
        head_.Run(1);
    }
    UIRateHooks hooks;
    bool rated_ = false;
    int closed_ = 0;
    std::vector<std::pair<int, std::string>> ratings_;
    std::vector<int> reports_;
};

// The value is split at the underscore and each half counts by itself: x_7 leaves the switch off
// yet takes 7 wins, while 1_y turns it on and keeps the default of 2. One part or three, as in
// 1_2_3, leaves both defaults, off and 2.
TEST_F(RateTest, RemoteSwitchSetsOnAndTheWinsThreshold) {
    struct Case {
        const char* value;
        bool on;
        int wins;
    };
    const Case cases[] = {
        {"1_5", true, 5},  {"0_5", false, 5}, {"1", false, 2},     {"", false, 2},
        {"x_7", false, 7}, {"1_y", true, 2},  {"1_2_3", false, 2}, {"2_0", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // A new manager for each value, or a threshold left by the case before could pass for a
        // default.
        RateManager manager;
        manager.ReadSwitch(c.value);
        EXPECT_EQ(manager.on, c.on);
        EXPECT_EQ(manager.showAfterWin, c.wins);
    }
}

TEST_F(RateTest, AdConfigReadyReadsTheSwitchAndTheThresholdDecidesAlone) {
    hooks.remoteString = [](const std::string& key) { return key == "rate_switch" ? "0_5" : ""; };
    RateManager* manager = RateManager::Create(hooks);
    // Until the configuration is ready the default asks from the second win.
    EXPECT_TRUE(manager->ShowRate(2));
    Messenger::Broadcast(KX::MessengerNames::MESSAGE_ADCONFIG_READY);
    EXPECT_EQ(manager->showAfterWin, 5);
    struct Case {
        bool rated;
        int wins;
        bool ask;
    };
    // "on" is 0 here and still does not stop the request.
    for (const Case c : {Case{false, 4, false}, Case{false, 5, true}, Case{false, 9, true},
                         Case{true, 9, false}}) {
        rated_ = c.rated;
        EXPECT_EQ(manager->ShowRate(c.wins), c.ask) << c.wins << (c.rated ? " rated" : "");
    }
}

TEST_F(RateTest, ShownOnceEvenWhenClosedWithoutRating) {
    UIRate* view = Open();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(rated_);
    // Ten wins are well past the default threshold of 2, so the refusal comes from the rated mark
    // that showing the dialog has set.
    EXPECT_FALSE(RateManager(hooks).ShowRate(10));
    Tap(view->closeButton);
    // The two waits bracket the end of the close, which falls roughly 0.45 s to 0.55 s after
    // kCloseDelay; the callback has to come in that same stretch.
    head_.RunFor(UIRate::kCloseDelay + 0.45);
    EXPECT_EQ(closed_, 0);  // still closing
    EXPECT_TRUE(view->IsActive());
    head_.RunFor(0.1);
    EXPECT_FALSE(view->IsActive());
    EXPECT_EQ(closed_, 1);
    EXPECT_TRUE(ratings_.empty());
}

TEST_F(RateTest, ThirdStarSelectsOneToThreeAndRatesThree) {
    UIRate* view = Open();
    Tap(view->stars[2]);
    EXPECT_EQ(view->SelectedStars(), 3);
    for (int i = 0; i < UIRate::kStarCount; ++i)
        EXPECT_EQ(view->stars[i]->node()->Find("Selected")->activeSelf(), i < 3) << i;
    // Further taps while it closes change nothing.
    Tap(view->stars[4]);
    EXPECT_EQ(view->SelectedStars(), 3);
    Settle();
    // The late tap on the fifth star is dropped: one rating of 3 is recorded, with no second one
    // of 5.
    EXPECT_EQ(ratings_, (std::vector<std::pair<int, std::string>>{{3, ""}}));
    EXPECT_EQ(reports_, std::vector<int>{3});
    EXPECT_EQ(closed_, 1);
    // Shown again, it starts with no star selected.
    Open();
    EXPECT_EQ(view->SelectedStars(), 0);
}

TEST_F(RateTest, OnIOSTheStoreIdGoesWithTheRatingAndTheTipMakesRoom) {
    hooks.platform = UIStorePlatform::IOS;
    hooks.iOSStoreId = "1234567890";
    UIRate* view = Open();
    EXPECT_FALSE(view->rateTip->activeSelf());
    EXPECT_TRUE(view->rateiOSBlank->activeSelf());
    Tap(view->stars[4]);
    Settle();
    EXPECT_EQ(ratings_, (std::vector<std::pair<int, std::string>>{{5, "1234567890"}}));
}

// The rating state kept in the preference store: asked once, whatever the answer, and read back
// by the rate manager; a damaged record reads as not rated.
TEST_F(RateTest, TheLocalRecordRemembersTheRatingForTheRateManager) {
    engine::Preferences store;
    head_->preferences = &store;
    const UIRateHooks local = RateCtrlSaveDate::Hooks();
    RateManager manager(local);
    EXPECT_FALSE(local.isRated());
    EXPECT_FALSE(manager.ShowRate(1));
    EXPECT_TRUE(manager.ShowRate(2));

    local.setRated();
    EXPECT_TRUE(local.isRated());
    EXPECT_FALSE(manager.ShowRate(5));
    EXPECT_EQ(nlohmann::json::parse(store.GetString(RateCtrlSaveDate::kKey)),
              (nlohmann::json{{"askedRateTime", 0}, {"isRated", true}}));

    for (const char* damaged : {"{not json", "[1]", R"({"isRated":"yes"})", ""}) {
        SCOPED_TRACE(damaged);
        // The step before leaves the record marked as rated, so each round has to write its
        // damaged text afresh.
        store.SetString(RateCtrlSaveDate::kKey, damaged);
        EXPECT_FALSE(local.isRated());
        EXPECT_TRUE(manager.ShowRate(2));
        local.rate(3, "");
        EXPECT_TRUE(local.isRated()) << "any rating counts as rated";
    }
    // The store ends with this test body while the fixture's engine lives on, so the engine has to
    // let go of the pointer first.
    head_->preferences = nullptr;
}

}  // namespace
}  // namespace uitest
