#pragma once
// The desktop's notification service (org.freedesktop.Notifications on the session bus).
//
// DbusDesktopNotifier connects once, when it is made, to the user's session bus (or to the bus
// at a given address) and checks that a notification service is there or can be started. When
// there is none, or no bus, it says so in one logged line and Available() stays false: callers
// then only log what they would have shown. Notifications are sent from the notifier's own
// worker thread, so a slow or hanging service never holds up the caller; a failed send is
// logged. Each notification offers its default action, and the worker listens for the service's
// ActionInvoked signal: a click on a notification is reported by TakeClicked.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct sd_bus;

namespace services {

struct DesktopNotification {
    std::string appName;
    std::string title;
    std::string body;
};

class IDesktopNotifier {
public:
    virtual ~IDesktopNotifier() = default;
    virtual bool Available() const = 0;
    // Hands the notification to the desktop; false when there is no service to show it.
    virtual bool Show(const DesktopNotification& notification) = 0;
    // The bodies of the notifications the player clicked since the last call.
    virtual std::vector<std::string> TakeClicked() { return {}; }
};

class DbusDesktopNotifier final : public IDesktopNotifier {
public:
    static constexpr const char* kService = "org.freedesktop.Notifications";

    // An empty address means the user's session bus.
    explicit DbusDesktopNotifier(const std::string& busAddress = {});
    ~DbusDesktopNotifier() override;
    DbusDesktopNotifier(const DbusDesktopNotifier&) = delete;
    DbusDesktopNotifier& operator=(const DbusDesktopNotifier&) = delete;

    bool Available() const override { return bus_ != nullptr; }
    bool Show(const DesktopNotification& notification) override;
    std::vector<std::string> TakeClicked() override;
    // Why the service is not available (empty when it is).
    const std::string& Problem() const { return problem_; }
    // Notifications sent or failed so far (for tests and the log).
    int Sent() const;
    int Failed() const;
    // Waits until every queued notification has been sent or has failed.
    void Flush();

private:
    void Run();
    void Send(const DesktopNotification& n);
    void Clicked(uint32_t id);
    friend struct DbusCallbacks;

    sd_bus* bus_ = nullptr;  // used by the worker only once it runs
    std::string problem_;

    mutable std::mutex mutex_;
    std::condition_variable idle_;
    std::deque<DesktopNotification> queue_;
    bool busy_ = false;
    bool stop_ = false;
    int sent_ = 0;
    int failed_ = 0;
    std::vector<std::string> clicked_;
    // The bodies of the latest notifications by the service's id (worker only).
    std::map<uint32_t, std::string> shown_;
    std::thread worker_;
};

}  // namespace services
