#pragma once
// The reminder notifications and the cloud record of one run, with the local services behind
// them: the reminder schedule in the data folder shown through the desktop's notification
// service, and the document store that holds the cloud record.
//
// Make() builds them on the engine (they live on a node of their own and go with the engine);
// Start(), called by the ad bootstrap once the table scene exists, starts the reminders with
// the player's notification setting. The cloud record starts when the ad configuration announces it is ready, and the
// advertising id is synchronised into it once the ad network reports its start.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "ads/kx_notification_setting.h"
#include "engine/node.h"

namespace engine {
class Engine;
}
namespace services {
class DbusDesktopNotifier;
class LocalNotifications;
class DocumentStore;
}  // namespace services
class DataRemoteConfig;

namespace app {

class OnlineServices : public engine::Component {
public:
    static constexpr const char* kScheduleFile = "notifications.json";
    static constexpr const char* kDocumentsFile = "documents.sqlite";

    static OnlineServices* Make(engine::Engine& engine, const std::filesystem::path& dataDir);
    ~OnlineServices() override;

    // Starts the reminders with the host's notification setting (the ad bootstrap's step);
    // unset: the player's notification setting.
    void Start(KX::NotificationSettingCallback setting = {});
    // The player's notification setting as the reminders ask for it.
    static KX::KXNotificationSetting PlayerSetting();
    // The options switch, after the setting has been stored.
    static void EnableNotifications(bool on);

    // The advertising id the ad network reports (set by whoever starts the network; without it
    // the sync finds no id and writes nothing).
    std::function<std::string()> advertisingId;

    services::LocalNotifications* Reminders() const { return reminders_.get(); }
    services::DocumentStore* Documents() const { return documents_.get(); }
    // The game's remotely tuned numbers (their defaults until the configuration is ready).
    const DataRemoteConfig& RemoteValues() const { return *remoteConfig_; }

private:
    void OnConfigReady();
    void OnAdNetworkStarted();

    std::unique_ptr<services::DbusDesktopNotifier> desktop_;
    std::unique_ptr<services::LocalNotifications> reminders_;
    std::unique_ptr<services::DocumentStore> documents_;
    std::unique_ptr<DataRemoteConfig> remoteConfig_;
};

}  // namespace app
