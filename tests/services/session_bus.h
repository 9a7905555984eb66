/*
 * Runs a dbus-daemon as a child process and, on a second thread, an sd-bus client that answers
 * Notify calls on it. Construct the bus first and hand its address() to the service, whose
 * constructor returns only once it has claimed its name or failed. Calls then arrive on the
 * service's thread and are stored under a mutex, while clicks and the stop request travel the
 * other way through atomics. Check running() and ok() before relying on either object, since
 * neither constructor reports failure by itself. The service should be destroyed before the bus.
 */
#pragma once
// A private D-Bus session bus for one test (a dbus-daemon of our own on a socket in a temporary
// folder), and a notification service on it that records what it was sent.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/temp_dir.h"

// POSIX leaves this declaration to the program; the daemon is started with the test's own
// environment.
extern char** environ;

namespace kxtest {

class SessionBus {
public:
    SessionBus() {
        const std::string listen = "--address=unix:path=" + (dir_ / "bus").string();
        // With --nofork the daemon stays our direct child, so pid_ is the process to signal and to
        // wait for.
        const char* argv[] = {"dbus-daemon", "--session",    "--nofork",
                              "--nopidfile", listen.c_str(), nullptr};
        if (posix_spawnp(&pid_, "dbus-daemon", nullptr, nullptr, const_cast<char**>(argv),
                         environ) != 0) {
            // A failed spawn leaves pid_ unspecified, and both the destructor and running() take a
            // value above 0 to mean a child exists.
            pid_ = 0;
            return;
        }
        // The spawn returns before the daemon listens, so wait for its socket to appear. Running
        // out of time is not reported here; running() then gives false.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!std::filesystem::exists(dir_ / "bus") && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~SessionBus() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            // Reaps the child, and makes sure the daemon has ended before dir_, destroyed after
            // this body, goes away.
            waitpid(pid_, nullptr, 0);
        }
    }
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    bool running() const { return pid_ > 0 && std::filesystem::exists(dir_ / "bus"); }
    std::string address() const { return "unix:path=" + (dir_ / "bus").string(); }

private:
    TempDir dir_{"kx-bus"};
    pid_t pid_ = 0;
};

// org.freedesktop.Notifications on a bus, answering Notify with increasing ids.
class FakeNotificationService {
public:
    struct Received {
        std::string app;
        std::string title;
        std::string body;
        std::vector<std::string> actions;
    };

    explicit FakeNotificationService(const std::string& address) {
        // The thread holds a reference to this local. That works because the constructor waits for
        // a nonzero state, and the thread does not touch it after setting it.
        std::atomic<int> state{0};
        thread_ = std::thread([this, address, &state] {
            sd_bus* bus = nullptr;
            int r = sd_bus_new(&bus);
            if (r >= 0) r = sd_bus_set_address(bus, address.c_str());
            // Makes the connection introduce itself to the daemon, which it must do before it can
            // own a name.
            if (r >= 0) r = sd_bus_set_bus_client(bus, 1);
            if (r >= 0) r = sd_bus_start(bus);
            if (r >= 0)
                r = sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/Notifications",
                                             "org.freedesktop.Notifications", kVtable, this);
            // Flags of 0 neither queue for the name nor take it over, so a name already owned
            // makes the setup fail.
            if (r >= 0) r = sd_bus_request_name(bus, "org.freedesktop.Notifications", 0);
            state = r >= 0 ? 1 : -1;
            while (r >= 0 && !stop_) {
                // Takes the click and empties the slot in one step, which lets a waiting Click()
                // go on. Zero means no click.
                const uint32_t click = click_.exchange(0);
                if (click != 0)
                    sd_bus_emit_signal(bus, "/org/freedesktop/Notifications",
                                       "org.freedesktop.Notifications", "ActionInvoked", "us",
                                       click, "default");
                r = sd_bus_process(bus, nullptr);
                // Waits only when nothing was processed, and for 10,000 microseconds at most, so a
                // click or a stop is noticed within about 10 ms even on a quiet bus.
                if (r == 0) r = sd_bus_wait(bus, 10'000);
            }
            if (bus) sd_bus_flush_close_unref(bus);
        });
        while (state == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ok_ = state == 1;
    }
    ~FakeNotificationService() {
        stop_ = true;
        thread_.join();
    }
    FakeNotificationService(const FakeNotificationService&) = delete;
    FakeNotificationService& operator=(const FakeNotificationService&) = delete;

    bool ok() const { return ok_; }
    // The player clicks the notification with this id (the signal goes out from the service's
    // own thread).
    void Click(uint32_t id) {
        while (click_ != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // There is one slot, so the loop above waits for an earlier click to be taken rather than
        // overwrite it.
        click_ = id;
    }
    std::vector<Received> received() const {
        std::lock_guard lock(mutex_);
        return received_;
    }

private:
    static int OnNotify(sd_bus_message* m, void* self, sd_bus_error*) {
        auto* service = static_cast<FakeNotificationService*>(self);
        const char* app = nullptr;
        const char* icon = nullptr;
        const char* title = nullptr;
        const char* body = nullptr;
        uint32_t replaces = 0;
        // The strings belong to the message, so they are copied into a Received before the handler
        // returns.
        int r = sd_bus_message_read(m, "susss", &app, &replaces, &icon, &title, &body);
        if (r < 0) return r;
        std::vector<std::string> actions;
        // Reading an element gives 0 at the end of the array, which ends the loop below, and a
        // negative value on error. The hints and the timeout that follow are left unread.
        r = sd_bus_message_enter_container(m, 'a', "s");
        const char* action = nullptr;
        while (r > 0 && (r = sd_bus_message_read(m, "s", &action)) > 0) actions.push_back(action);
        if (r < 0) return r;
        uint32_t id = 0;
        {
            std::lock_guard lock(service->mutex_);
            service->received_.push_back({app, title, body, actions});
            // The size after the insertion is the id: 1 for the first call, 2 for the second, and
            // so not the 0 that click_ keeps for "none". The replaces value is ignored, so a
            // replacement is recorded as a new entry.
            id = static_cast<uint32_t>(service->received_.size());
        }
        return sd_bus_reply_method_return(m, "u", id);
    }
    static constexpr sd_bus_vtable kVtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("Notify", "susssasa{sv}i", "u", OnNotify, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END};

    mutable std::mutex mutex_;
    std::vector<Received> received_;
    std::atomic<bool> stop_{false};
    std::atomic<uint32_t> click_{0};
    bool ok_ = false;
    std::thread thread_;
};

}  // namespace kxtest
