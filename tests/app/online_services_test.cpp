// The reminders and the cloud record as the game wires them: the real scene, the shipped
// assets, an ad configuration whose group "notification" asks for two reminders, and the
// options dialog's switch pressed as a player would.

#include "app/online_services.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "ads/ad_config.h"
#include "ads/notification_manager.h"
#include "analytics/kx_firestore.h"
#include "app/game_scene.h"
#include "common/temp_dir.h"
#include "engine/headless.h"
#include "engine/preferences.h"
#include "engine/resources.h"
#include "foundation/kx_player_prefs.h"
#include "foundation/messenger.h"
#include "foundation/msg_type.h"
#include "foundation/prefs_key.h"
#include "services/desktop_notifier_schedule.h"
#include "services/doc_store.h"
#include "ui/ui_manager.h"
#include "ui/ui_option.h"
#include "ui/ui_widgets.h"

namespace {

namespace fs = std::filesystem;

// A configuration service that is ready at once and answers one group.
class ReadyConfig : public KX::RemoteConfigProvider {
public:
    bool Ready() override { return true; }
    // Answers AdConfig's own constant instead of a fixed mode, so the stub stays in step if that
    // constant changes.
    KX::RemoteMode GetMode() override { return KX::AdConfig::REMOTECONFIG_MODE; }
    std::string GetValue(const std::string& key) override {
        // Only the reminder group gets a value; other keys read as empty. The spans 1 and 2 come
        // back in the tests as reminder ids 3600 and 7200, that is 1 * 3600 and 2 * 3600.
        return key == KX::NotificationManager::kGroup ? "exe=1;timespan=1,2" : "";
    }
};

// Gives each test an engine with its own preferences and the built assets; the tests build the
// scene themselves, after these are attached.
class OnlineServicesTest : public ::testing::Test {
protected:
    OnlineServicesTest() {
        Messenger::eventTable.clear();
        headless_->preferences = &prefs_;
        headless_->resources = &resources_;
    }
    // The event table is static, so it is emptied on both sides of a test: handlers left there
    // would otherwise be called by a later test's broadcasts. This body runs before the members,
    // the engine among them, are destroyed.
    ~OnlineServicesTest() override { Messenger::eventTable.clear(); }

    // Presses the middle of the node's current rectangle, then keeps the engine running so the
    // effects are in place when the caller checks.
    void Tap(engine::Node* node) {
        headless_.Tap(node->WorldRect().center());
        headless_.RunFor(1.0);
    }
    // Keeps the order of Scheduled(), so the comparisons below check order as well as content.
    std::vector<int> ScheduledIds(services::LocalNotifications* reminders) {
        std::vector<int> ids;
        for (const auto& n : reminders->Scheduled()) ids.push_back(n.id);
        return ids;
    }

    // Declared first: prefs_ opens its file inside this folder, and members are destroyed in
    // reverse order, so the folder object outlives the store.
    kxtest::TempDir dir_{"kx-online"};
    engine::HeadlessEngine headless_;
    engine::Preferences prefs_{dir_ / "prefs.sqlite"};
    engine::Resources resources_{{fs::path(KX_BINARY_DIR) / "assets"}};
};

TEST_F(OnlineServicesTest, TheOptionsSwitchCancelsAndReschedulesTheReminders) {
    app::BuildGameScene(headless_.engine(), dir_.path());
    KX::AdConfig::Create()->Init({std::make_shared<ReadyConfig>()});
    headless_.RunFor(8.0);  // the loading cover finishes, the configuration is ready
    auto* online = headless_->Root()->GetComponentInChildren<app::OnlineServices>(true);
    ASSERT_NE(online, nullptr);
    services::LocalNotifications* reminders = online->Reminders();
    EXPECT_EQ(ScheduledIds(reminders), (std::vector<int>{3600, 7200}));

    auto* view = UIManager::Instance()->Show<UIOption>();
    // Lets the dialog run before the tap, which aims at wherever the toggle is at that moment.
    headless_.RunFor(1.0);
    ASSERT_NE(view, nullptr);
    Tap(view->notificationToggle->node());
    // The default is the opposite of the expected value, so a setting that was never stored fails
    // the check; the second press does the same with false.
    EXPECT_FALSE(KXPlayerPrefs::GetBool(PrefsKey::Setting_Notification, true));
    EXPECT_TRUE(reminders->Scheduled().empty());
    EXPECT_FALSE(reminders->IsEnabled());

    Tap(view->notificationToggle->node());
    EXPECT_TRUE(KXPlayerPrefs::GetBool(PrefsKey::Setting_Notification, false));
    EXPECT_EQ(ScheduledIds(reminders), (std::vector<int>{3600, 7200}));
    EXPECT_TRUE(reminders->IsEnabled());
    // The schedule is in the data folder.
    ASSERT_TRUE(reminders->Save());
    EXPECT_TRUE(fs::exists(dir_ / app::OnlineServices::kScheduleFile));
}

TEST_F(OnlineServicesTest, TheReadyConfigurationStartsTheCloudRecordWithAKeptInstanceId) {
    app::BuildGameScene(headless_.engine(), dir_.path());
    headless_.RunFor(2.0);
    EXPECT_FALSE(KX::KXFirestore::Exists()) << "it waits for the configuration";
    KX::AdConfig::Create()->Init({std::make_shared<ReadyConfig>()});
    headless_.RunFor(2.0);
    ASSERT_TRUE(KX::KXFirestore::Exists());
    const std::string id = KXPlayerPrefs::GetString(KX::KXFirestore::Prefs_FrebaseInstanceId);
    EXPECT_EQ(id.size(), 36u) << id;
    // The stored id and the one in use must agree, so an id held only in memory would fail.
    EXPECT_EQ(KX::KXFirestore::Instance()->firebaseInstanceId, id);

    // The ad network reports its start: the record links its user id to the advertising id.
    auto* online = headless_->Root()->GetComponentInChildren<app::OnlineServices>(true);
    ASSERT_NE(online, nullptr);
    // Set before the broadcast, like the user id below, because the record is expected to hold
    // both values.
    online->advertisingId = [] { return std::string("ad-id-of-this-install"); };
    KXPlayerPrefs::SaveString("IS_UserId", "network-user");
    Messenger::Broadcast(KX::MessengerNames::Msg_AdIronSrc_InitSuccess);
    // Runs single frames with a real pause between them and stops once the flag is stored. After
    // 2000 rounds, at least two seconds, it gives up and the next check fails instead of the test
    // hanging.
    for (int i = 0; i < 2000 && !KXPlayerPrefs::GetBool(KX::KXFirestore::Prefs_SyncAdid, false);
         ++i) {
        headless_.Run(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(KXPlayerPrefs::GetBool(KX::KXFirestore::Prefs_SyncAdid, false));
    const auto record = online->Documents()->Get("is", id);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->at("uid"), "network-user");
    EXPECT_EQ(record->at("adid"), "ad-id-of-this-install");
    // Two fields besides the two checked above; an added or dropped field fails here.
    EXPECT_EQ(record->size(), 4u);
}

}  // namespace
