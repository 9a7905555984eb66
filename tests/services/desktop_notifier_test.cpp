/*
 * Tests the notifier that shows desktop messages over D-Bus in three surroundings: no bus at all,
 * a bus without a notification service, and a private bus with a fake service that records what it
 * receives. In the first two the notifier must say why it is unavailable and log it once. In the
 * third, a message goes from Show to the service, and a click comes back through TakeClicked.
 * Tests that need a bus are skipped when dbus-daemon does not start.
 */
#include "services/desktop_notifier.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <optional>
#include <thread>

#include "common/temp_dir.h"
#include "log_lines.h"
#include "session_bus.h"

namespace {

using services::DbusDesktopNotifier;

// Sets (or clears, for nullopt) an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        // The old value is copied before the change, because setenv may invalidate the pointer
        // getenv returned.
        if (const char* old = getenv(name)) old_ = old;
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        // A variable that was not set before is removed again rather than left empty, since the
        // two are not the same to a program that reads it.
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(DesktopNotifier, WithoutASessionBusItIsNotAvailableAndSaysSo) {
    kxtest::TempDir runtime("kx-runtime");  // a runtime folder with no bus socket in it
    // Both variables have to be changed. With only the address cleared, the bus of the running
    // desktop could still be found through the runtime folder.
    ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    ScopedEnv runtimeDir("XDG_RUNTIME_DIR", runtime.path().string());
    kxtest::LogLines log;
    DbusDesktopNotifier notifier;
    EXPECT_FALSE(notifier.Available());
    EXPECT_FALSE(notifier.Show({"Solitaire", "title", "body"}));
    EXPECT_NE(notifier.Problem().find("no session bus"), std::string::npos) << notifier.Problem();
    // Available and Show both met the missing bus, yet there is just one warning.
    EXPECT_EQ(log.Count(spdlog::level::warn, "desktop notifications not available"), 1);
}

TEST(DesktopNotifier, ABusWithoutANotificationServiceIsNotAvailable) {
    kxtest::SessionBus bus;
    if (!bus.running()) GTEST_SKIP() << "dbus-daemon could not be started";
    kxtest::LogLines log;
    DbusDesktopNotifier notifier(bus.address());
    EXPECT_FALSE(notifier.Available());
    EXPECT_EQ(notifier.Problem(), "no notification service on the session bus");
    EXPECT_EQ(log.Count(spdlog::level::warn, "no notification service"), 1);
}

TEST(DesktopNotifier, SendsEachNotificationToTheServiceOnTheBus) {
    kxtest::SessionBus bus;
    if (!bus.running()) GTEST_SKIP() << "dbus-daemon could not be started";
    kxtest::FakeNotificationService service(bus.address());
    ASSERT_TRUE(service.ok());
    DbusDesktopNotifier notifier(bus.address());
    ASSERT_TRUE(notifier.Available()) << notifier.Problem();
    EXPECT_TRUE(notifier.Show({"Solitaire", "Solitaire", "I miss you so much."}));
    // Umlauts and a dash check that UTF-8 text reaches the service unchanged.
    EXPECT_TRUE(notifier.Show({"Solitaire", "Solitär", "Zeit für eine Pause – entspann dich!"}));
    // Waits for the queued messages, so the counts and the service's list below are final.
    notifier.Flush();
    EXPECT_EQ(notifier.Sent(), 2);
    EXPECT_EQ(notifier.Failed(), 0);
    const auto received = service.received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].app, "Solitaire");
    EXPECT_EQ(received[0].body, "I miss you so much.");
    EXPECT_EQ(received[1].title, "Solitär");
    EXPECT_EQ(received[1].body, "Zeit für eine Pause – entspann dich!");
    // Actions travel as a flat list of key and label pairs, so these two texts are one action: the
    // key "default" with the label "Solitaire".
    EXPECT_EQ(received[0].actions, (std::vector<std::string>{"default", "Solitaire"}));

    // A click on another program's notification is not ours; a click on the second one is.
    service.Click(77);
    service.Click(2);
    std::vector<std::string> clicked;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The click arrives from the bus some time later, so the loop asks again every 2 ms for up to
    // ten seconds. It stops at the first non-empty answer, which the next call would otherwise
    // overwrite.
    while (clicked.empty() && std::chrono::steady_clock::now() < giveUp) {
        clicked = notifier.TakeClicked();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A click is reported by the body of its message. The fake service's id 2 is the second
    // message, and the unknown id 77 adds nothing.
    EXPECT_EQ(clicked, std::vector<std::string>{"Zeit für eine Pause – entspann dich!"});
}

}  // namespace
