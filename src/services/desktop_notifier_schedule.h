#pragma once
// LocalNotifications: the local notification service of the desktop. It keeps the schedule of
// one app (one-time and repeating notifications, the enabled switch and the badge number) in a
// file of the data folder, rewritten atomically (a new file flushed to disk and renamed over the
// old one) whenever it changed: by Save at once, otherwise in the next Update by a writer thread
// of its own, so the frame never waits for the disk.
//
// Update, called from the frame loop, reports the notifications the player clicked and shows
// what has fallen due through the desktop notifier
// when there is one and logs it either way; a one-time notification is then gone, a repeating
// one moves on to its next time. While notifications are disabled, due ones are dropped the
// same way, unshown. What fell due while no game ran is logged as missed at Start, not shown.
//
// Scheduling under an id that is scheduled already replaces that entry; repeating entries are
// told apart by id and time of day, so several daily times may share one id.
//
// A notification can carry a text key: it is looked up when the notification is shown, so the
// text is in the language of that moment; its text as scheduled is the fall-back.
//
// A schedule file that cannot be read or parsed is logged and replaced by an empty schedule.
// Times come from engine::Now().

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace services {

class IDesktopNotifier;

struct ScheduledNotification {
    int id = 0;
    std::string title;
    std::string text;
    std::string textKey;  // looked up at show time when not empty
    int badge = 0;
    std::map<std::string, std::string> userData;
    int64_t fireAt = 0;         // Unix seconds
    int64_t repeatSeconds = 0;  // 0: once

    bool operator==(const ScheduledNotification&) const = default;
};

class LocalNotifications {
public:
    // `notifier` (not owned) may be null or unavailable: due notifications are then only logged.
    LocalNotifications(std::filesystem::path file, IDesktopNotifier* notifier);
    ~LocalNotifications();  // writes what changed
    LocalNotifications(const LocalNotifications&) = delete;
    LocalNotifications& operator=(const LocalNotifications&) = delete;

    // Reads the schedule; false when the folder cannot hold it (nothing is then scheduled).
    bool Start();
    bool Started() const { return started_; }

    void SetBadgeNumber(int badge);
    int BadgeNumber() const { return badge_; }
    bool IsEnabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    void ScheduleOneTime(int64_t delaySeconds, ScheduledNotification notification);
    void ScheduleRepeating(int64_t firstUnixSeconds, int64_t intervalSeconds,
                           ScheduledNotification notification);
    void CancelAll();
    // In time order.
    std::vector<ScheduledNotification> Scheduled() const;

    // Shows what is due; answers how many fell due.
    int Update();
    // Writes the schedule if it changed and waits for every write so far; false when the last
    // write failed (logged).
    bool Save();

    // Looks a text key up in the current language (empty answer: use the scheduled text).
    std::function<std::string(std::string_view key)> localize;
    // Events: notifications that fell due (as shown), a notification the player clicked (its
    // text), and a change of the enabled state.
    std::function<void(const std::vector<ScheduledNotification>&)> onReceived;
    std::function<void(const std::string& text)> onClicked;
    std::function<void(bool enabled)> onStateChanged;

    const std::filesystem::path& File() const { return file_; }

private:
    std::string Serialized() const;
    // Hands the schedule to the writer thread; answers the write's number.
    uint64_t WriteBehind();
    void RunWriter();
    void Load();
    void Changed();
    void Show(const ScheduledNotification& n);
    std::string TextOf(const ScheduledNotification& n) const;

    std::filesystem::path file_;
    IDesktopNotifier* notifier_;
    bool started_ = false;
    bool enabled_ = true;
    int badge_ = 0;
    std::vector<ScheduledNotification> entries_;
    int64_t nextDue_ = INT64_MAX;
    bool dirty_ = false;

    struct Writer {
        std::mutex mutex;
        std::condition_variable wake;
        std::optional<std::string> pending;
        uint64_t queued = 0;   // writes handed over
        uint64_t written = 0;  // the last of them done
        bool lastOk = true;
        bool stop = false;
        std::thread thread;
    } writer_;
};

}  // namespace services
