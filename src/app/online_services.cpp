/*
 * Connects the app's local services (desktop reminders, a document store, remotely tuned values)
 * to the managers that use them. Make builds the services on a component of an engine node,
 * creates the notification manager and registers two message listeners. The rest waits for those
 * messages: the configuration's arrival creates the Firestore object and starts the remote values,
 * and the ad network's start passes on its user id.
 */
#include "app/online_services.h"

#include <uuid/uuid.h>

#include "ads/ad_config.h"
#include "ads/notification_manager.h"
#include "analytics/analytics_manager.h"
#include "analytics/data_remote_config.h"
#include "analytics/kx_firestore.h"
#include "engine/engine.h"
#include "foundation/kx_log.h"
#include "foundation/kx_player_prefs.h"
#include "foundation/messenger.h"
#include "foundation/msg_type.h"
#include "player/setting_manager.h"
#include "presentation/i18n_manager.h"
#include "services/desktop_notifier.h"
#include "services/desktop_notifier_schedule.h"
#include "services/doc_store.h"

namespace app {

namespace {

// The analytics client's per-install id: a random one, answered on the frame loop.
void NewAppInstanceId(std::function<void(const std::string&)> answer) {
    uuid_t id;
    uuid_generate_random(id);
    // A UUID's text is 36 characters, plus one for the terminating null.
    char text[37];
    uuid_unparse_lower(id, text);
    // The text is copied into a string because the local array is gone by the time the posted call
    // runs.
    engine::Current().Post(
        [answer = std::move(answer), value = std::string(text)] { answer(value); });
}

// Where the ad network keeps its user id.
constexpr const char* kAdNetworkUserIdKey = "IS_UserId";

// Existence is tested first, so Instance is not asked for a configuration that has not been
// created.
bool ConfigReady() { return KX::AdConfig::Exists() && KX::AdConfig::Instance()->ready; }

}  // namespace

OnlineServices* OnlineServices::Make(engine::Engine& engine, const std::filesystem::path& dataDir) {
    auto* self = engine.CreateNode("(app) OnlineServices")->AddComponent<OnlineServices>();
    self->desktop_ = std::make_unique<services::DbusDesktopNotifier>();
    // Takes a raw pointer to the notifier, which is why desktop_ is filled first.
    self->reminders_ = std::make_unique<services::LocalNotifications>(dataDir / kScheduleFile,
                                                                      self->desktop_.get());
    self->documents_ = std::make_unique<services::DocumentStore>(dataDir / kDocumentsFile, &engine);
    self->remoteConfig_ =
        std::make_unique<DataRemoteConfig>([](std::string_view key, double fallback) {
            // Readiness is checked at each lookup, so a key gives its fallback at first and the
            // configured value once the configuration is ready.
            return ConfigReady() ? KX::AdConfig::Instance()->DoubleValue(std::string(key), fallback)
                                 : fallback;
        });

    // These callbacks look up their managers when called, so the managers need not exist yet.
    KX::NotificationManagerServices reminders;
    reminders.service = self->reminders_.get();
    reminders.configReady = ConfigReady;
    reminders.notificationOpts = [] {
        return ConfigReady() ? KX::AdConfig::Instance()->GetOpts(KX::NotificationManager::kGroup)
                             : KX::OptionMap{};
    };
    reminders.sendEvent = [](const std::string& event) {
        if (AnalyticsManager::Exists()) AnalyticsManager::Instance()->OnEvent(event);
    };
    reminders.localize = [](std::string_view key) -> std::string {
        if (!I18NManager::Exists()) return {};
        std::string text = I18NManager::Instance()->Localize(key);
        // A result equal to the key is taken as no translation and becomes an empty string.
        return text == key ? std::string() : text;
    };
    reminders.isAndroid = engine.platform == "Android";
    KX::NotificationManager::Create(std::move(reminders));

    Messenger::AddListener<>(KX::MessengerNames::MESSAGE_ADCONFIG_READY,
                             [self] { self->OnConfigReady(); });
    Messenger::AddListener<>(KX::MessengerNames::Msg_AdIronSrc_InitSuccess,
                             [self] { self->OnAdNetworkStarted(); });
    return self;
}

OnlineServices::~OnlineServices() = default;

KX::KXNotificationSetting OnlineServices::PlayerSetting() {
    KX::KXNotificationSetting setting;
    // Without a setting manager, notifications count as on.
    setting.on = !SettingManager::Exists() || SettingManager::Instance()->GetNotification();
    return setting;
}

void OnlineServices::Start(KX::NotificationSettingCallback setting) {
    if (!KX::NotificationManager::Exists()) return;
    // An empty callback is replaced by PlayerSetting, which reads the player's own switch.
    KX::NotificationManager::Instance()->Init(setting ? std::move(setting) : PlayerSetting);
}

void OnlineServices::EnableNotifications(bool on) {
    if (KX::NotificationManager::Exists())
        KX::NotificationManager::Instance()->SetNotificationsEnabled(on);
}

void OnlineServices::OnConfigReady() {
    KX::KXFirestoreServices firestore;
    // The store stays owned by this component; only a pointer is handed over.
    firestore.store = documents_.get();
    // The document service and the analytics client are local: always ready.
    firestore.firebaseReady = [] { return true; };
    firestore.requestAppInstanceId = NewAppInstanceId;
    KX::KXFirestore::Create(std::move(firestore));  // its Init runs here
    remoteConfig_->Init();
}

void OnlineServices::OnAdNetworkStarted() {
    // The Firestore object is made in OnConfigReady, so a start message that arrives before it is
    // dropped here.
    if (!KX::KXFirestore::Exists()) return;
    // The advertising id is optional: with no advertisingId callback set, an empty string is
    // passed.
    KX::KXFirestore::Instance()->SyncAdIdOnce(KXPlayerPrefs::GetString(kAdNetworkUserIdKey),
                                              advertisingId ? advertisingId() : std::string());
}

}  // namespace app
