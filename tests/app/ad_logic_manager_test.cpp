// The ad bootstrap: its steps in their order once the Firebase check has answered, and the ad
// objects its factory makes.

#include "ads/ad_logic_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads/ad_config.h"
#include "ads/ad_fixture.h"
#include "ads/ad_sdk.h"
#include "ads/self_ad_setup.h"
#include "common/temp_dir.h"
#include "engine/components.h"
#include "engine/headless.h"
#include "engine/preferences.h"
#include "foundation/messenger.h"
#include "services/ad_network.h"

namespace {

using Calls = std::vector<std::string>;

// The bootstrap over hooks that write down what they were asked, in order.
struct Recorder {
    // Compared whole with Case::after, so a missing, repeated or misplaced step fails alike.
    Calls calls;
    // Kept instead of called, which lets the test decide when the check answers. Empty until
    // checkFirebase has run.
    std::function<void(bool, const std::string&)> firebaseAnswer;

    // The hooks capture this, so the recorder must stay at its address for as long as one of them
    // can be called. network and selfAds keep their defaults.
    KX::AdLogicServices Services() {
        KX::AdLogicServices s;
        s.checkFirebase = [this](std::function<void(bool, const std::string&)> answer) {
            calls.push_back("check firebase");
            firebaseAnswer = std::move(answer);
        };
        // The flag goes into the recorded text, so one comparison of strings shows both that the
        // step ran and which answer it was given.
        s.initAnalytics = [this](bool firebase) {
            calls.push_back(firebase ? "sinks with firebase" : "sinks without firebase");
        };
        // Hands over a single provider backed by an empty map, so the configuration has something
        // to start with but gets no value from it.
        s.remoteConfigProviders = [this](bool firebase) {
            calls.push_back(firebase ? "providers with firebase" : "providers without firebase");
            return KX::AdConfig::Remotes{
                std::make_shared<adtest::MapConfig>(std::map<std::string, std::string>{})};
        };
        // The setting is called here, not only tested for presence. An empty callback and one
        // whose on is true both record "reminders, no setting"; only one that returns on = false,
        // as Off does, records "reminders, player says off".
        s.initNotifications = [this](KX::NotificationSettingCallback setting) {
            calls.push_back(setting && !setting().on ? "reminders, player says off"
                                                     : "reminders, no setting");
        };
        return s;
    }
};

KX::KXNotificationSetting Off() {
    KX::KXNotificationSetting s;
    s.on = false;
    return s;
}

class AdLogicManagerTest : public ::testing::Test {
protected:
    // Messenger::eventTable is static and outlives a test, so it is emptied before and after each
    // one; otherwise listeners of one test's objects would still be registered in the next.
    AdLogicManagerTest() {
        Messenger::eventTable.clear();
        head_->preferences = &prefs_;
        canvas_ = head_->CreateCanvas("AdCanvas", {720.0f, 1280.0f}, 0.5f, 50)->node();
    }
    ~AdLogicManagerTest() override { Messenger::eventTable.clear(); }

    // Members are destroyed in reverse order: the engine goes before the preferences it points to,
    // and those go before the folder that holds their file.
    kxtest::TempDir dir_{"kx-ad-logic"};
    engine::Preferences prefs_{dir_ / "prefs.sqlite"};
    engine::HeadlessEngine head_;
    engine::Node* canvas_ = nullptr;
};

// Uses no fixture because each case needs its own engine, preferences and bootstrap; they are
// built inside the loop and gone before the next case starts.
TEST(AdLogicManager, TheStepsRunInOrderOnceFirebaseAnswersAndTheAdsOneFrameLater) {
    struct Case {
        const char* name;
        bool firebase;
        bool skipReminders;
        Calls after;
    };
    const Case cases[] = {
        {"firebase available",
         true,
         false,
         {"check firebase", "sinks with firebase", "providers with firebase",
          "reminders, player says off"}},
        {"firebase unavailable",
         false,
         false,
         {"check firebase", "sinks without firebase", "providers without firebase",
          "reminders, player says off"}},
        {"reminders skipped",
         true,
         true,
         {"check firebase", "sinks with firebase", "providers with firebase"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Messenger::eventTable.clear();
        const kxtest::TempDir dir("kx-ad-logic-steps");
        engine::Preferences prefs(dir / "prefs.sqlite");
        engine::HeadlessEngine head;
        head->preferences = &prefs;
        engine::Node* canvas = head->CreateCanvas("AdCanvas", {720.0f, 1280.0f}, 0.5f, 50)->node();
        Recorder seen;
        KX::AdLogicManager* logic = KX::AdLogicManager::Create(seen.Services());
        ASSERT_NE(logic, nullptr);
        logic->Init(canvas, 0, Off, c.skipReminders, true);
        // Three frames pass without an answer, which shows that the later steps wait for the
        // callback and not merely for time.
        head.Run(3);
        // Everything after the check waits for its answer.
        EXPECT_EQ(seen.calls, Calls{"check firebase"});
        // Holds when no AdSdk exists yet as well as when one exists uninitialised; the && keeps
        // Instance() from being reached in the first case.
        EXPECT_FALSE(KX::AdSdk::Exists() && KX::AdSdk::Instance()->isInited);
        // Calling an empty std::function throws, so the case stops here if the check was never
        // asked.
        ASSERT_TRUE(seen.firebaseAnswer);
        // No frame runs between this answer and the comparison below, so the remaining steps have
        // to run inside the call itself. The ads are still not initialised when it returns; that
        // takes the frames run further down.
        seen.firebaseAnswer(c.firebase, c.firebase ? "Available" : "UnavailableOther");
        EXPECT_EQ(seen.calls, c.after);
        EXPECT_EQ(logic->FirebaseReady(), c.firebase);
        EXPECT_FALSE(KX::AdSdk::Exists() && KX::AdSdk::Instance()->isInited);
        head.Run(2);
        ASSERT_TRUE(KX::AdSdk::Exists());
        KX::AdSdk* sdk = KX::AdSdk::Instance();
        EXPECT_TRUE(sdk->isInited);
        EXPECT_EQ(sdk->canvasGo, canvas);
        EXPECT_TRUE(sdk->isAutoShowBanner);
        // The ad-break overlay is the canvas's hidden "KXAdBreak".
        ASSERT_TRUE(sdk->adBreakItemCallback);
        engine::Node* adBreak = sdk->adBreakItemCallback();
        ASSERT_NE(adBreak, nullptr);
        EXPECT_EQ(adBreak, canvas->Find(KX::AdLogicManager::kAdBreakName));
        EXPECT_FALSE(adBreak->activeSelf());
        // The configuration started with the providers handed over.
        head.RunFor(1.0);
        ASSERT_TRUE(KX::AdConfig::Exists());
        EXPECT_TRUE(KX::AdConfig::Instance()->ready);
        // A second start does nothing, whatever it is given.
        logic->Init(nullptr, 0, {}, false, false);
        head.Run(3);
        EXPECT_EQ(seen.calls, c.after);
        // The second Init was given a null canvas, so an unchanged pointer shows that its
        // arguments were not taken over.
        EXPECT_EQ(sdk->canvasGo, canvas);
    }
}

TEST_F(AdLogicManagerTest, AHostOverrideOfTheAdBreakOverlayIsAnsweredInstead) {
    KX::AdLogicManager* logic = KX::AdLogicManager::Create();
    // No frame is run after Init: the overlay must be found under the canvas at once, even with no
    // services given.
    logic->Init(canvas_, 0, {}, true, true);
    EXPECT_EQ(logic->GetAdBreakItem(), canvas_->Find(KX::AdLogicManager::kAdBreakName));
    engine::Node* own = canvas_->AddChild("HostAdBreak");
    // The lambda holds a raw pointer to a child of canvas_, so it may be called only while that
    // canvas lives.
    logic->adBreakItemCallback = [own] { return own; };
    EXPECT_EQ(logic->GetAdBreakItem(), own);
    // Nothing self-promoting is open.
    EXPECT_FALSE(logic->CloseSelfAdDialog());
}

TEST_F(AdLogicManagerTest, TheFactoryMakesOwnIsAndIsmAndNothingForAnyOtherName) {
    auto network = std::make_shared<services::LocalAdNetwork>(services::AdNetworkSettings{});
    KX::AdLogicServices full;
    full.network = network;
    full.selfAds = KX::CreateSelfAdStore(dir_.path(), "org.example.test");
    ASSERT_NE(full.selfAds, nullptr);
    KX::AdLogicManager* logic = KX::AdLogicManager::Create(full);

    struct Case {
        const char* name;
        const char* made;  // the object's network name; nullptr: nothing
    };
    // The last two names show that matching is exact: "IS" is not folded to "is", and "own " is
    // not trimmed to "own".
    const Case cases[] = {
        {"own", "own"}, {"is", "is"},    {"ism", "ism"},    {"admob", nullptr},
        {"", nullptr},  {"IS", nullptr}, {"own ", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<KX::AdBase> ad = logic->OnCreateAdItem(c.name);
        if (!c.made) {
            EXPECT_EQ(ad, nullptr);
            continue;
        }
        ASSERT_NE(ad, nullptr);
        EXPECT_EQ(ad->ToString(), c.made);
    }
    EXPECT_TRUE(logic->OnCreateAdItem("ism")->IsMediationClass());
    EXPECT_FALSE(logic->OnCreateAdItem("is")->IsMediationClass());
}

TEST_F(AdLogicManagerTest, WithoutANetworkOrAStoreTheFactoryMakesNothing) {
    KX::AdLogicManager* logic = KX::AdLogicManager::Create();
    // The same three names that yield objects when network and selfAds are filled in, so the null
    // results here come from the default services and not from the names.
    for (const char* name : {"own", "is", "ism"}) EXPECT_EQ(logic->OnCreateAdItem(name), nullptr);
}

}  // namespace
