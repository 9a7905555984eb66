#pragma once
// NotificationManager: the reminder notifications that bring a player back.
//
// Init(callback), once at start-up, starts the local notification service and, while the
// player allows notifications, schedules the reminders the configuration group "notification"
// asks for, once the ad configuration is ready:
//   "exe" 0 nothing; 1 one-time reminders "timespan" hours after now (default
//   "24,72,120,360,480,600", ids = the delay in seconds); 2 daily reminders at the hours of the
//   day in "timespan" (from tomorrow, id 1; empty: one 24 hours from now); 9001 and 9002 short
//   test schedules; any other value nothing.
//   "img" and "open" become the user data "image_url" and "open_url" of every reminder.
// Each reminder has the product name as its title and, unless the host gives its own text, one
// of the five built-in texts drawn at random; the built-in text is looked up in the player's
// language when the reminder is shown.
//
// SetNotificationsEnabled follows the options switch: it switches the service, cancels every
// reminder and, when switched on, schedules them anew. Analytics events ("Notification:...")
// go to every sink through the sendEvent hook.

#include <array>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "ads/kx_notification_setting.h"
#include "ads/remote_config_provider.h"
#include "engine/routine.h"
#include "services/desktop_notifier_schedule.h"
#include "foundation/singleton.h"

namespace services {
class LocalNotifications;
}

namespace KX {

struct NotificationManagerServices {
    // The local notification service (not owned); without one the start fails.
    services::LocalNotifications* service = nullptr;
    // Whether the ad configuration is ready, and its group "notification" (empty: ready, and no
    // group).
    std::function<bool()> configReady;
    std::function<OptionMap()> notificationOpts;
    // An analytics event to every sink.
    std::function<void(const std::string& name)> sendEvent;
    // A text key in the player's current language (empty answer: the built-in English text).
    std::function<std::string(std::string_view key)> localize;
    std::string productName = "Solitaire";
    // Android only: whether exact alarms may be scheduled.
    bool isAndroid = false;
    std::function<bool()> canScheduleExactAlarms;
    // The push-messaging topic; nothing uses it in this game.
    std::function<void(const std::string& topic)> pushTopic;
    // Seeds the choice of built-in texts (0: a random seed).
    unsigned seed = 0;
};

class NotificationManager : public Singleton<NotificationManager> {
public:
    static constexpr const char* kGroup = "notification";
    static constexpr int EXE_NONE = 0;
    static constexpr int EXE_ONE_TIME = 1;
    static constexpr int EXE_REPEAT = 2;
    static constexpr int EXE_TEST_ONE_TIME = 9001;
    static constexpr int EXE_TEST_REPEAT = 9002;
    static constexpr double kConfigCheckSeconds = 0.1;
    static constexpr int64_t kDaySeconds = 24 * 3600;
    static constexpr int kRepeatId = 1;
    static constexpr int kBadge = 1;
    // A daily hour that does not parse.
    static constexpr int kFallbackHour = 18;
    // The localization keys of the built-in texts, in the order of nofictionText.
    static constexpr std::array<const char*, 5> kTextKeys = {
        "notification.newMode", "notification.missYou", "notification.dailyChallenge",
        "notification.dailySpin", "notification.relax"};

    using UserData = std::map<std::string, std::string>;

    explicit NotificationManager(NotificationManagerServices services);

    std::vector<std::string> nofictionText = {
        "There is new game mode unlocked, come to play!",
        "I miss you so much. Please come back.",
        "Time to restart your daily challenge, good luck!",
        "Daily spin is ready! Good luck!",
        "Got tired? Now is the time to relax!",
    };
    std::string notificationStr = "24,72,120,360,480,600";
    NotificationSettingCallback ntfSetting;
    bool alarmState = false;
    bool ready() const { return ready_; }

    void Init(NotificationSettingCallback callback);
    bool IsNtfOn() const;
    void SetNotificationsEnabled(bool enabled);
    void CancelAllNotifications();
    bool IsNotificationsEnabled() const;

    // The text of the next reminder, and the key it is looked up under when shown (empty for
    // the host's own text).
    struct Text {
        std::string text;
        std::string key;
    };
    Text GetNofictionText();
    void SetOneTimeNotification(const std::string& timespan, const UserData& userData);
    void SetRepeatNotification(const std::string& timespan, const UserData& userData);

    void Update(float dt) override;
    void OnApplicationPause(bool paused) override;

protected:
    using Singleton<NotificationManager>::Init;

private:
    engine::Routine ScheduleRoutine();
    void StartScheduling();
    void LogNtfState();
    void Send(const std::string& event) const;
    // A reminder of this id with the text chosen now, the product's title and the badge.
    services::ScheduledNotification MakeNotification(int id, const UserData& userData);
    void ScheduleOneTime(int64_t delaySeconds, int id, const UserData& userData);
    void ScheduleRepeating(int64_t first, int64_t interval, const UserData& userData);

    NotificationManagerServices services_;
    bool inited_ = false;
    bool ready_ = false;
    engine::RoutineHandle routine_;
    std::mt19937 random_;
};

}  // namespace KX
