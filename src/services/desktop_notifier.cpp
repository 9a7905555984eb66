/*
 * Shows desktop notifications over D-Bus from a worker thread and collects the clicks on them. The
 * constructor connects, checks for the service, subscribes to clicks and only then starts the
 * worker, which from that point is the only user of the connection until it is joined. Show puts
 * notifications in a queue that Run empties through Send; clicks travel the other way, from the
 * signal handler through Clicked to TakeClicked. The mutex guards the queue, flags, counters and
 * clicked list, while shown_ needs no lock because only the worker touches it.
 */
#include "services/desktop_notifier.h"

#include <spdlog/spdlog.h>
#include <systemd/sd-bus.h>

#include <cstring>
#include <string_view>

namespace services {

namespace {

// How long one call to the bus may take before it counts as failed (microseconds).
constexpr uint64_t kCallTimeoutUsec = 2'000'000;
// -1: the desktop's own default display time.
constexpr int32_t kDefaultExpiry = -1;
// The action a click on the notification itself invokes.
constexpr const char* kDefaultAction = "default";
// How long the worker waits for the bus before it looks at its queue again (microseconds).
constexpr uint64_t kPollUsec = 50'000;
// Clicks are matched to the latest notifications shown; older ones are forgotten.
constexpr size_t kRememberedNotifications = 64;

// Expects a negative `r`, as sd-bus returns negated errno values. The bus's own message is
// preferred because it says more than the errno text.
std::string ErrorText(int r, const sd_bus_error* error) {
    if (error && sd_bus_error_is_set(error) && error->message) return error->message;
    return std::strerror(-r);
}

// Calls a method of the bus itself that answers one value of `type`.
int CallBus(sd_bus* bus, const char* method, sd_bus_message** reply, sd_bus_error* error,
            const char* arg) {
    sd_bus_message* call = nullptr;
    int r = sd_bus_message_new_method_call(bus, &call, "org.freedesktop.DBus",
                                           "/org/freedesktop/DBus", "org.freedesktop.DBus", method);
    if (r >= 0 && arg) r = sd_bus_message_append(call, "s", arg);
    if (r >= 0) r = sd_bus_call(bus, call, kCallTimeoutUsec, error, reply);
    // Runs on failure too: `call` is then null or partly filled, and unref accepts both. On
    // success the reply belongs to the caller, who has to unref it.
    sd_bus_message_unref(call);
    return r;
}

// Whether the notification service runs on the bus, or the bus can start it.
bool HasService(sd_bus* bus, std::string* problem) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int owned = 0;
    int r = CallBus(bus, "NameHasOwner", &reply, &error, DbusDesktopNotifier::kService);
    if (r >= 0) r = sd_bus_message_read(reply, "b", &owned);
    sd_bus_message_unref(reply);
    // Cleared because the variable is used again: if the second call failed before it got an
    // answer, the unref below would otherwise release the first reply twice.
    reply = nullptr;
    if (r < 0) {
        *problem = "the session bus did not answer: " + ErrorText(r, &error);
        sd_bus_error_free(&error);
        return false;
    }
    if (owned) return true;
    bool activatable = false;
    r = CallBus(bus, "ListActivatableNames", &reply, &error, nullptr);
    if (r >= 0) r = sd_bus_message_enter_container(reply, 'a', "s");
    const char* name = nullptr;
    // A read returns a positive number per name and 0 at the end of the array. The loop runs to
    // the end even after a match, and a failed call skips it, which counts as not activatable.
    while (r > 0 && (r = sd_bus_message_read(reply, "s", &name)) > 0)
        if (std::string_view(name) == DbusDesktopNotifier::kService) activatable = true;
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    if (!activatable) *problem = "no notification service on the session bus";
    return activatable;
}

}  // namespace

struct DbusCallbacks {
    // The service's ActionInvoked signal: (notification id, action key).
    static int ActionInvoked(sd_bus_message* m, void* self, sd_bus_error*) {
        uint32_t id = 0;
        const char* action = nullptr;
        // The action key is read but not compared, so any action on a known notification counts as
        // a click. A signal with other argument types is ignored.
        if (sd_bus_message_read(m, "us", &id, &action) >= 0)
            static_cast<DbusDesktopNotifier*>(self)->Clicked(id);
        return 0;
    }
};

DbusDesktopNotifier::DbusDesktopNotifier(const std::string& busAddress) {
    sd_bus* bus = nullptr;
    int r = 0;
    if (busAddress.empty()) {
        r = sd_bus_open_user(&bus);
    } else {
        // A bus at a given address has to be set up by hand. set_bus_client makes the connection
        // say Hello to a message bus; it must come before sd_bus_start, as must the address.
        r = sd_bus_new(&bus);
        if (r >= 0) r = sd_bus_set_address(bus, busAddress.c_str());
        if (r >= 0) r = sd_bus_set_bus_client(bus, 1);
        if (r >= 0) r = sd_bus_start(bus);
    }
    if (r < 0) {
        problem_ = std::string("no session bus: ") + std::strerror(-r);
    } else if (HasService(bus, &problem_)) {
        bus_ = bus;
        // Ownership has moved to bus_, so the local pointer is cleared to keep the cleanup below
        // from closing the connection in use.
        bus = nullptr;
    }
    if (bus) sd_bus_flush_close_unref(bus);
    if (!bus_) {
        spdlog::warn("desktop notifications not available ({}); reminders are only logged",
                     problem_);
        return;
    }
    const int matched =
        sd_bus_match_signal(bus_, nullptr, nullptr, "/org/freedesktop/Notifications", kService,
                            "ActionInvoked", &DbusCallbacks::ActionInvoked, this);
    if (matched < 0)
        spdlog::warn("desktop notifications: clicks will not be seen ({})",
                     std::strerror(-matched));
    spdlog::info("desktop notifications go to {}", kService);
    // Started last, because sd-bus connections are not made for use from several threads at once:
    // everything above must be done with bus_ before Run takes it over.
    worker_ = std::thread([this] { Run(); });
}

// Run looks at stop_ only when the queue is empty, so what is still queued is sent first, and each
// send may take up to the call timeout. The join has to come before the bus is closed, since the
// worker uses it until it returns.
DbusDesktopNotifier::~DbusDesktopNotifier() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    if (worker_.joinable()) worker_.join();
    if (bus_) sd_bus_flush_close_unref(bus_);
}

// True means queued, not shown; a later failure appears only in the log and in Failed(). The
// worker waits on the bus and not on the queue, so an idle one may take up to 50 ms to notice the
// entry.
bool DbusDesktopNotifier::Show(const DesktopNotification& notification) {
    if (!bus_) return false;
    std::lock_guard lock(mutex_);
    queue_.push_back(notification);
    return true;
}

void DbusDesktopNotifier::Run() {
    for (;;) {
        // What the bus sent meanwhile: clicks.
        while (sd_bus_process(bus_, nullptr) > 0) {}
        DesktopNotification n;
        {
            std::unique_lock lock(mutex_);
            if (queue_.empty()) {
                if (stop_) return;
                // Released before the wait, so that Show and the other callers are not blocked for
                // the whole poll interval.
                lock.unlock();
                sd_bus_wait(bus_, kPollUsec);
                continue;
            }
            n = std::move(queue_.front());
            queue_.pop_front();
            // Set under the same lock as the pop. Otherwise Flush could see an empty queue and no
            // busy worker while this notification is still unsent.
            busy_ = true;
        }
        Send(n);
        idle_.notify_all();
    }
}

void DbusDesktopNotifier::Send(const DesktopNotification& n) {
    sd_bus_message* call = nullptr;
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int r = sd_bus_message_new_method_call(bus_, &call, kService, "/org/freedesktop/Notifications",
                                           kService, "Notify");
    // app name, replaces id, icon, summary, body, actions (key, label), hints, expiry
    if (r >= 0)
        r = sd_bus_message_append(call, "susssasa{sv}i", n.appName.c_str(), uint32_t{0}, "",
                                  n.title.c_str(), n.body.c_str(), 2, kDefaultAction,
                                  n.appName.c_str(), 0, kDefaultExpiry);
    if (r >= 0) r = sd_bus_call(bus_, call, kCallTimeoutUsec, &error, &reply);
    uint32_t id = 0;
    if (r >= 0) r = sd_bus_message_read(reply, "u", &id);
    if (r < 0) spdlog::warn("desktop notification not shown: {}", ErrorText(r, &error));
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_message_unref(call);
    if (r >= 0) {
        // Signals that arrive during sd_bus_call wait in the connection's queue until Run
        // processes them, so even a very quick click finds its entry here. The map is sorted by
        // id, so trimming it to 64 removes the lowest ids.
        shown_[id] = n.body;
        while (shown_.size() > kRememberedNotifications) shown_.erase(shown_.begin());
    }
    std::lock_guard lock(mutex_);
    (r >= 0 ? sent_ : failed_) += 1;
    busy_ = false;
}

// Called on the worker through sd_bus_process. The entry stays in shown_, so two signals for one
// id report its body twice.
void DbusDesktopNotifier::Clicked(uint32_t id) {
    auto it = shown_.find(id);
    if (it == shown_.end()) return;  // another program's notification
    std::lock_guard lock(mutex_);
    clicked_.push_back(it->second);
}

std::vector<std::string> DbusDesktopNotifier::TakeClicked() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> clicked;
    // The swap hands over the list and leaves an empty one behind, so a click is reported once.
    clicked.swap(clicked_);
    return clicked;
}

int DbusDesktopNotifier::Sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
}

int DbusDesktopNotifier::Failed() const {
    std::lock_guard lock(mutex_);
    return failed_;
}

void DbusDesktopNotifier::Flush() {
    std::unique_lock lock(mutex_);
    // Without a worker nothing can be queued, and the wait ends at once. Otherwise Run notifies
    // after each send, and both conditions are checked again under the lock.
    idle_.wait(lock, [this] { return !worker_.joinable() || (queue_.empty() && !busy_); });
}

}  // namespace services
