/*
 * Moves a manual clock through chosen local times and checks which reminders fall due, what
 * reaches the desktop and what the schedule file holds afterwards. The fixture installs the clock
 * for the whole engine, replaces the desktop with a notifier that records calls, and collects the
 * texts the service reports as due. A test creates the service, calls Start, schedules reminders
 * and then calls Update, which does the work of a frame. A second service on the same file plays a
 * restart, and a parameterized suite starts from damaged files.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <utility>

#include "common/temp_dir.h"
#include "engine/wall_clock.h"
#include "log_lines.h"
#include "services/desktop_notifier.h"
#include "services/desktop_notifier_schedule.h"

namespace {

using services::LocalNotifications;
using services::ScheduledNotification;

class RecordingNotifier : public services::IDesktopNotifier {
public:
    bool available = true;
    std::vector<services::DesktopNotification> shown;
    std::vector<std::string> clicked;
    // Hands over the stored clicks and leaves the list empty in one step, so each click is
    // reported once even if Update runs again.
    std::vector<std::string> TakeClicked() override { return std::exchange(clicked, {}); }
    bool Available() const override { return available; }
    bool Show(const services::DesktopNotification& n) override {
        shown.push_back(n);
        return true;
    }
};

// The fire time is not set here, since the schedule calls work it out. The badge of 1 lets the
// restart test see that this field is stored as well.
ScheduledNotification Note(int id, std::string text, std::string key = {}) {
    ScheduledNotification n;
    n.id = id;
    n.title = "Solitaire";
    n.text = std::move(text);
    n.textKey = std::move(key);
    n.badge = 1;
    return n;
}

class LocalNotificationsTest : public ::testing::Test {
protected:
    // Local time is UTC + 2 h: the daily hours below are local hours.
    static constexpr int kOffset = 2 * 3600;
    // The engine keeps only a pointer to the fixture's clock. TearDown clears it before the clock
    // is destroyed, so that nothing reads the time through a dangling pointer.
    void SetUp() override { engine::SetWallClock(&clock_); }
    void TearDown() override { engine::SetWallClock(nullptr); }

    // Reads the civil time as if it were UTC and takes the offset off again: 09:00 local is 07:00
    // UTC, so 7200 seconds are subtracted.
    int64_t LocalUnix(engine::CivilTime t) const { return engine::UnixFromCivil(t) - kOffset; }
    std::unique_ptr<LocalNotifications> Make() {
        // The service holds a pointer to the notifier, and its callback points to the fixture. The
        // tests keep the service in a local variable, so it is gone before either of them.
        auto service = std::make_unique<LocalNotifications>(file_, &notifier_);
        service->onReceived = [this](const std::vector<ScheduledNotification>& due) {
            for (const auto& n : due) received_.push_back(n.text);
        };
        return service;
    }
    // The texts shown by the updates of one frame.
    std::vector<std::string> UpdateAt(LocalNotifications& service, engine::CivilTime t) {
        // The time is set first because Update works from the wall clock. Clearing the list next
        // keeps texts of earlier frames out of the result.
        clock_.Set(t);
        received_.clear();
        service.Update();
        return received_;
    }

    // Tests begin at 08:00 local time, so a one-time reminder with a delay of 7200 seconds falls
    // due at 10:00.
    engine::ManualWallClock clock_{{2024, 3, 15, 8, 0, 0}, kOffset};
    kxtest::TempDir dir_{"kx-notify"};
    // Built from dir_, which must therefore stay declared above it.
    std::filesystem::path file_ = dir_ / "notifications.json";
    RecordingNotifier notifier_;
    std::vector<std::string> received_;
};

using Texts = std::vector<std::string>;

TEST_F(LocalNotificationsTest, ADayOfOneTimeAndDailyReminders) {
    auto service = Make();
    ASSERT_TRUE(service->Start());
    // A repeating reminder takes the absolute time of its first showing and a period, while a
    // one-time reminder takes a delay in seconds from now. Two daily entries with the same id are
    // both kept when their times of day differ.
    service->ScheduleRepeating(LocalUnix({2024, 3, 15, 9, 0, 0}), 86400, Note(1, "nine"));
    service->ScheduleRepeating(LocalUnix({2024, 3, 15, 21, 0, 0}), 86400, Note(1, "twenty-one"));
    service->ScheduleOneTime(2 * 3600, Note(7200, "in two hours"));
    EXPECT_EQ(service->Scheduled().size(), 3u) << "two daily times share id 1";

    struct Step {
        engine::CivilTime at;
        Texts shown;
    };
    // The first two steps show that a reminder is due at its exact second and not before. Between
    // 16 March 21:00 and 19 March 12:00 "nine" is missed three times and "twenty-one" twice, yet
    // each is shown once and then moves on to its next time in the future.
    const Step steps[] = {
        {{2024, 3, 15, 8, 59, 59}, {}},
        {{2024, 3, 15, 9, 0, 0}, {"nine"}},
        {{2024, 3, 15, 9, 30, 0}, {}},
        {{2024, 3, 15, 10, 0, 0}, {"in two hours"}},
        {{2024, 3, 15, 20, 59, 0}, {}},
        {{2024, 3, 15, 23, 59, 59}, {"twenty-one"}},  // a late frame still shows it, once
        {{2024, 3, 16, 0, 0, 0}, {}},
        {{2024, 3, 16, 9, 0, 1}, {"nine"}},
        {{2024, 3, 16, 21, 0, 0}, {"twenty-one"}},
        {{2024, 3, 19, 12, 0, 0}, {"nine", "twenty-one"}},  // days asleep: one of each
        {{2024, 3, 19, 13, 0, 0}, {}},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(UpdateAt(*service, s.at), s.shown)
            << s.at.day << " " << s.at.hour << ":" << s.at.minute;
    }
    // One text in each of five steps and two after the long sleep make seven.
    ASSERT_EQ(notifier_.shown.size(), 7u);
    EXPECT_EQ(notifier_.shown[0].title, "Solitaire");
    EXPECT_EQ(notifier_.shown[0].body, "nine");
    EXPECT_EQ(service->Scheduled().size(), 2u) << "the one-time reminder is gone";
}

TEST_F(LocalNotificationsTest, TheTextIsLookedUpInTheLanguageOfTheMomentItIsShown) {
    std::string language = "English";
    auto service = Make();
    service->localize = [&](std::string_view key) -> std::string {
        // An empty answer means that the key is unknown, and the service then shows the text
        // stored with the reminder. The second reminder below takes this path.
        if (key != "notification.missYou") return {};
        return language == "French" ? "Tu me manques. Reviens vite !" : "I miss you so much.";
    };
    ASSERT_TRUE(service->Start());
    service->ScheduleOneTime(3600, Note(3600, "I miss you so much.", "notification.missYou"));
    service->ScheduleOneTime(7200, Note(7200, "plain text", "notification.unknownKey"));
    // Changed after scheduling and before the due time. A service that translated while scheduling
    // would still show the English text.
    language = "French";
    EXPECT_EQ(UpdateAt(*service, {2024, 3, 15, 10, 0, 0}),
              (Texts{"Tu me manques. Reviens vite !", "plain text"}));
}

TEST_F(LocalNotificationsTest, WithoutADesktopServiceDueRemindersAreLoggedOnly) {
    notifier_.available = false;
    kxtest::LogLines log;
    auto service = Make();
    ASSERT_TRUE(service->Start());
    service->ScheduleOneTime(60, Note(60, "a minute later"));
    EXPECT_EQ(UpdateAt(*service, {2024, 3, 15, 8, 1, 0}), Texts{"a minute later"});
    EXPECT_TRUE(notifier_.shown.empty());
    EXPECT_EQ(log.Count(spdlog::level::info, "no desktop notification service; logged only"), 1);
}

TEST_F(LocalNotificationsTest, AClickOnTheDesktopIsReportedByTheNextUpdate) {
    auto service = Make();
    std::vector<std::string> clicked;
    service->onClicked = [&](const std::string& text) { clicked.push_back(text); };
    ASSERT_TRUE(service->Start());
    notifier_.clicked = {"I miss you so much."};
    EXPECT_TRUE(clicked.empty());
    // The service asks the notifier for clicks inside Update, so the callback runs there and not
    // at the moment of the click.
    service->Update();
    EXPECT_EQ(clicked, std::vector<std::string>{"I miss you so much."});
    service->Update();
    EXPECT_EQ(clicked.size(), 1u);
}

TEST_F(LocalNotificationsTest, DisabledRemindersFallDueUnshownAndCancelAllEmptiesTheSchedule) {
    auto service = Make();
    ASSERT_TRUE(service->Start());
    int changes = 0;
    service->onStateChanged = [&](bool) { ++changes; };
    service->ScheduleOneTime(60, Note(60, "while off"));
    service->ScheduleOneTime(7200, Note(7200, "after switching on"));
    service->SetEnabled(false);
    // Switching to the state already in force is no change: off, off, on counts as two changes.
    service->SetEnabled(false);
    // The reminder for 08:01 falls due while the service is off and is used up without being
    // shown. Switching on later does not bring it back, so 10:00 shows only the second one.
    EXPECT_TRUE(UpdateAt(*service, {2024, 3, 15, 8, 5, 0}).empty());
    service->SetEnabled(true);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(UpdateAt(*service, {2024, 3, 15, 10, 0, 0}), Texts{"after switching on"});
    EXPECT_EQ(notifier_.shown.size(), 1u);

    service->ScheduleOneTime(60, Note(60, "cancelled"));
    service->ScheduleRepeating(LocalUnix({2024, 3, 16, 9, 0, 0}), 86400, Note(1, "daily"));
    service->CancelAll();
    EXPECT_TRUE(service->Scheduled().empty());
    // This day lies past the fire times of both cancelled reminders, so either would appear if it
    // had survived.
    EXPECT_TRUE(UpdateAt(*service, {2024, 3, 20, 10, 0, 0}).empty());
}

TEST_F(LocalNotificationsTest, ARescheduleUnderTheSameIdReplacesTheEntry) {
    auto service = Make();
    ASSERT_TRUE(service->Start());
    service->ScheduleOneTime(86400, Note(86400, "first start"));
    clock_.Advance(3600);
    service->ScheduleOneTime(86400, Note(86400, "second start"));
    service->ScheduleRepeating(LocalUnix({2024, 3, 16, 9, 0, 0}), 86400, Note(1, "nine"));
    // The same id at the same time of day replaces the entry even though the first day differs. In
    // contrast, 09:00 and 21:00 under one id stay two entries.
    service->ScheduleRepeating(LocalUnix({2024, 3, 17, 9, 0, 0}), 86400, Note(1, "nine again"));
    const auto scheduled = service->Scheduled();
    ASSERT_EQ(scheduled.size(), 2u);
    EXPECT_EQ(scheduled[0].text, "second start");
    EXPECT_EQ(scheduled[0].fireAt, clock_.UnixSeconds() + 86400);
    EXPECT_EQ(scheduled[1].text, "nine again");
}

TEST_F(LocalNotificationsTest, TheScheduleSurvivesARestartAndWhatFellDueMeanwhileIsNotShown) {
    {
        auto service = Make();
        ASSERT_TRUE(service->Start());
        service->SetBadgeNumber(0);
        service->ScheduleOneTime(3600, Note(3600, "an hour later"));
        service->ScheduleOneTime(3 * 86400, Note(259200, "three days later"));
        service->ScheduleRepeating(LocalUnix({2024, 3, 15, 9, 0, 0}), 86400, Note(1, "nine"));
        service->SetEnabled(true);
        service->Update();  // hands the schedule to the writer
        ASSERT_TRUE(service->Save());
        EXPECT_TRUE(std::filesystem::exists(file_));
        EXPECT_FALSE(std::filesystem::exists(file_.string() + ".new"));
    }
    // The game comes back the next day at noon.
    clock_.Set({2024, 3, 16, 12, 0, 0});
    // Created after the first service is gone, so only the messages of the second start are
    // counted.
    kxtest::LogLines log;
    auto service = Make();
    ASSERT_TRUE(service->Start());
    // Both reminders set for 09:00 on 15 March were missed. The daily one missed 16 March too, but
    // it is counted once, as an entry and not by its occurrences.
    EXPECT_EQ(log.Count(spdlog::level::info, "2 fell due while the game was not running"), 1);
    const auto scheduled = service->Scheduled();
    ASSERT_EQ(scheduled.size(), 2u);
    // The list is expected by fire time, not by order of scheduling. "nine" was added last, but
    // its next time of 17 March 09:00 comes before 18 March 08:00.
    EXPECT_EQ(scheduled[0].text, "nine");
    EXPECT_EQ(scheduled[0].fireAt, LocalUnix({2024, 3, 17, 9, 0, 0}));
    EXPECT_EQ(scheduled[1].text, "three days later");
    EXPECT_EQ(scheduled[1].badge, 1);
    EXPECT_TRUE(UpdateAt(*service, {2024, 3, 16, 12, 0, 1}).empty());
    EXPECT_TRUE(notifier_.shown.empty());
}

struct DamagedFile {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    std::string contents;
};

class DamagedSchedule : public LocalNotificationsTest,
                        public ::testing::WithParamInterface<DamagedFile> {};

TEST_P(DamagedSchedule, FallsBackToAnEmptyScheduleWithALogLineAndIsRewritten) {
    std::ofstream(file_, std::ios::binary) << GetParam().contents;
    kxtest::LogLines log;
    auto service = Make();
    ASSERT_TRUE(service->Start());
    EXPECT_TRUE(service->Scheduled().empty());
    EXPECT_TRUE(service->IsEnabled());
    EXPECT_EQ(log.Count(spdlog::level::warn, "is damaged"), 1);
    // The next write replaces the damaged file with a readable one.
    service->ScheduleOneTime(60, Note(60, "fresh"));
    ASSERT_TRUE(service->Save());
    // A second service reads what was just saved. It gets no notifier, as it only loads the
    // schedule and shows nothing.
    LocalNotifications reread(file_, nullptr);
    ASSERT_TRUE(reread.Start());
    EXPECT_EQ(reread.Scheduled().size(), 1u);
    EXPECT_EQ(log.Count(spdlog::level::warn, "is damaged"), 1);
}

// A valid entry, so that the cases built with it fail only through the cut or the unknown format
// number.
const std::string kGoodEntry =
    R"({"id":1,"title":"t","text":"x","fireAt":1999999999,"repeatSeconds":0})";

// The explicit length of 10 keeps the zero byte at the start of the garbage, where a plain literal
// would end and give an empty string. The oversized case is 2 << 20, or 2097152, spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedSchedule,
    ::testing::Values(
        DamagedFile{"Garbage", std::string("\x00\xff\x13garbage", 10)}, DamagedFile{"Empty", ""},
        DamagedFile{"Truncated",
                    R"({"format":1,"enabled":true,"notifications":[)" + kGoodEntry.substr(0, 20)},
        DamagedFile{"WrongType", R"({"format":1,"enabled":"yes","notifications":[]})"},
        DamagedFile{"IdIsText",
                    R"({"format":1,"enabled":true,"notifications":[{"id":"1","title":"t",)"
                    R"("text":"x","fireAt":1}]})"},
        DamagedFile{"MissingField", R"({"format":1,"notifications":[]})"},
        DamagedFile{"UnknownFormat",
                    R"({"format":99,"enabled":true,"notifications":[)" + kGoodEntry + "]}"},
        DamagedFile{"NegativeInterval",
                    R"({"format":1,"enabled":true,"notifications":[{"id":1,"title":"t",)"
                    R"("text":"x","fireAt":1,"repeatSeconds":-5}]})"},
        DamagedFile{"Oversized", std::string(2 << 20, ' ')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocalNotificationsTest, NoFolderForTheScheduleMeansNoStart) {
    std::ofstream(dir_ / "blocker") << "a file where the folder should be";
    LocalNotifications service(dir_ / "blocker" / "notifications.json", &notifier_);
    EXPECT_FALSE(service.Start());
}

}  // namespace
