/*
 * Checks when reminders are scheduled, which text and language they show and which events they
 * send, with the real LocalNotifications service under the manager. StartRun builds an engine and
 * a service on the schedule file, and Make then creates the manager with callbacks into the
 * fixture and calls Init. The schedule outlives a run in that file, so EndRun followed by StartRun
 * acts as a restart of the game. Tests move the wall clock by hand and then run engine frames, in
 * which due reminders reach the recording notifier.
 */
#include "ads/notification_manager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

#include "common/temp_dir.h"
#include "engine/headless.h"
#include "engine/wall_clock.h"
#include "foundation/kx_log.h"
#include "services/desktop_notifier.h"
#include "services/desktop_notifier_schedule.h"

namespace {

using KX::NotificationManager;
using services::ScheduledNotification;

// Takes the place of the desktop: it keeps what was shown, and a test fills clicked to play the
// user's click.
class RecordingNotifier : public services::IDesktopNotifier {
public:
    std::vector<services::DesktopNotification> shown;
    std::vector<std::string> clicked;
    // The exchange empties the list, so each click is handed over once and not again on the next
    // frame.
    std::vector<std::string> TakeClicked() override { return std::exchange(clicked, {}); }
    bool Available() const override { return true; }
    bool Show(const services::DesktopNotification& n) override {
        shown.push_back(n);
        return true;
    }
};

// The built-in texts in two languages, by key.
const std::map<std::string, std::string> kGerman = {
    {"notification.newMode", "Ein neuer Spielmodus ist freigeschaltet, komm spielen!"},
    {"notification.missYou", "Ich vermisse dich so sehr. Bitte komm zurück."},
    {"notification.dailyChallenge", "Zeit für deine tägliche Herausforderung, viel Glück!"},
    {"notification.dailySpin", "Das tägliche Glücksrad ist bereit! Viel Glück!"},
    {"notification.relax", "Müde? Jetzt ist die Zeit zum Entspannen!"},
};

// One run of the game: a headless engine, the schedule file of the data folder, the manager.
class NotificationManagerTest : public ::testing::Test {
protected:
    static constexpr int kOffset = 3600;  // local time is UTC + 1 h
    void SetUp() override {
        // The clock is installed before the run starts, so that nothing built in StartRun sees the
        // real time.
        engine::SetWallClock(&clock_);
        StartRun();
    }
    void TearDown() override {
        EndRun();
        // The clock is a member of the fixture, so the global pointer to it has to be cleared
        // before the fixture goes.
        engine::SetWallClock(nullptr);
    }
    void StartRun() {
        headless_ = std::make_unique<engine::HeadlessEngine>();
        service_ = std::make_unique<services::LocalNotifications>(file_, &notifier_);
    }
    void EndRun() {
        // The engine has to go first, because the manager was given a raw pointer to the service.
        headless_.reset();  // the manager goes with the engine
        service_.reset();
    }
    // The callbacks read configReady_, language_ and on_ through this, so a test can change them
    // while the manager runs. opts, on and hostText are copied and stay fixed for this manager.
    NotificationManager* Make(const std::string& opts, bool on = true, std::string hostText = {}) {
        KX::NotificationManagerServices s;
        s.service = service_.get();
        s.configReady = [this] { return configReady_; };
        s.notificationOpts = [opts] { return KX::ParserParams2Dict(opts); };
        s.sendEvent = [this](const std::string& e) { events_.push_back(e); };
        s.localize = [this](std::string_view key) -> std::string {
            // An empty result means that there is no translation, which leaves the manager with
            // its built-in English text.
            if (language_ != "German") return {};
            auto it = kGerman.find(std::string(key));
            return it == kGerman.end() ? std::string() : it->second;
        };
        // A fixed seed makes the random choice of texts the same in every run.
        s.seed = 7;
        NotificationManager* m = NotificationManager::Create(std::move(s));
        m->Init([this, on, hostText] { return KX::KXNotificationSetting{on && on_, hostText}; });
        return m;
    }
    // UnixFromCivil reads the time as UTC, so the offset is taken off: local midnight on 16 March
    // is 23:00 UTC on 15 March.
    int64_t LocalUnix(engine::CivilTime t) const { return engine::UnixFromCivil(t) - kOffset; }
    std::vector<ScheduledNotification> Scheduled() const { return service_->Scheduled(); }

    // The start is at 10:30 local time, after the 9 o'clock reminder hour and before the 21
    // o'clock one.
    engine::ManualWallClock clock_{{2024, 3, 15, 10, 30, 0}, kOffset};
    kxtest::TempDir dir_{"kx-reminders"};
    // Built from dir_, so it has to stay declared after it.
    std::filesystem::path file_ = dir_ / "notifications.json";
    RecordingNotifier notifier_;
    std::unique_ptr<engine::HeadlessEngine> headless_;
    std::unique_ptr<services::LocalNotifications> service_;
    std::vector<std::string> events_;
    bool configReady_ = true;
    bool on_ = true;
    std::string language_ = "English";
};

// A one-time reminder has its delay in seconds as its id and a repeat of 0. Repeating reminders
// all have the id 1.
struct Expected {
    int id;
    int64_t fireAt;
    int64_t repeat;
};

struct ScheduleCase {
    const char* name;
    std::string opts;
    // The entries, by the time of the start (now) and tomorrow's local midnight.
    std::function<std::vector<Expected>(int64_t now, int64_t tomorrow)> expected;
};

class ReminderSchedule : public NotificationManagerTest,
                         public ::testing::WithParamInterface<ScheduleCase> {};

TEST_P(ReminderSchedule, SchedulesWhatTheConfigurationAsksFor) {
    const int64_t now = clock_.UnixSeconds();
    const int64_t tomorrow = LocalUnix({2024, 3, 16, 0, 0, 0});
    KXLogCapture log;
    Make(GetParam().opts);
    std::vector<Expected> got;
    for (const auto& n : Scheduled()) {
        got.push_back({n.id, n.fireAt, n.repeatSeconds});
        EXPECT_EQ(n.title, "Solitaire");
        EXPECT_EQ(n.badge, 1);
    }
    const std::vector<Expected> want = GetParam().expected(now, tomorrow);
    // Stops here on a different count, since the loop below indexes both lists. The order of the
    // entries is checked too.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].id, want[i].id) << i;
        EXPECT_EQ(got[i].fireAt, want[i].fireAt) << i;
        EXPECT_EQ(got[i].repeat, want[i].repeat) << i;
    }
    // The ready message is missing only for "exe=0". It is logged even for an unknown mode that
    // schedules nothing, and when there is no "exe" at all.
    const bool scheduled = KX::ParserParams2Dict(GetParam().opts).Find("exe") == nullptr ||
                           *KX::ParserParams2Dict(GetParam().opts).Find("exe") != "0";
    EXPECT_EQ(log.Contains("Init...NotificationManager Ready"), scheduled);
}

constexpr int64_t H = 3600;
constexpr int64_t D = 86400;

// The value of "exe" picks the mode: 1 for single reminders some hours from now, 2 for daily ones
// at local hours, 0 for none, 9001 and 9002 for short test delays. The names given here become
// part of the test names, so they have to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReminderSchedule,
    ::testing::Values(
        ScheduleCase{"NoGroup", "",
                     [](int64_t now, int64_t) {
                         std::vector<Expected> e;
                         // Without a configuration there are six single reminders, after 1, 3, 5,
                         // 15, 20 and 25 days. The first has the id 86400.
                         for (int64_t h : {24, 72, 120, 360, 480, 600})
                             e.push_back({static_cast<int>(h * H), now + h * H, 0});
                         return e;
                     }},
        ScheduleCase{
            "OneTimeSkipsWhatDoesNotParse", "exe=1;timespan=2,x,48",
            [](int64_t now, int64_t) {
                // The "x" is left out without ending the list: 2 hours give 7200 seconds and 48
                // hours give 172800.
                return std::vector<Expected>{{7200, now + 7200, 0}, {172800, now + 172800, 0}};
            }},
        ScheduleCase{
            "DailyHoursSkipARepeat", "exe=2;timespan=9,9,21",
            [](int64_t, int64_t tomorrow) {
                // Daily hours count from tomorrow's midnight, even though 21:00 today is still
                // ahead at 10:30. The second 9 equals the hour before it and is dropped.
                return std::vector<Expected>{{1, tomorrow + 9 * H, D}, {1, tomorrow + 21 * H, D}};
            }},
        ScheduleCase{"DailyZeroAndPastMidnightEqualThePreviousHour", "exe=2;timespan=0,25,20",
                     [](int64_t, int64_t tomorrow) {
                         // Neither 0 nor 25 yields an entry, and the 20 after them is still
                         // scheduled.
                         return std::vector<Expected>{{1, tomorrow + 20 * H, D}};
                     }},
        ScheduleCase{
            "DailyUnparsableHourIsSixPm", "exe=2;timespan=7,late",
            [](int64_t, int64_t tomorrow) {
                // In this mode a bad hour is replaced by 18 and not skipped, unlike a bad delay in
                // the one-time mode.
                return std::vector<Expected>{{1, tomorrow + 7 * H, D}, {1, tomorrow + 18 * H, D}};
            }},
        ScheduleCase{"DailyWithoutHoursIsADayFromNow", "exe=2",
                     [](int64_t now, int64_t) {
                         return std::vector<Expected>{{1, now + D, D}};
                     }},
        ScheduleCase{"Nothing", "exe=0", [](int64_t, int64_t) { return std::vector<Expected>{}; }},
        ScheduleCase{"UnknownModeSchedulesNothing", "exe=5;timespan=1",
                     [](int64_t, int64_t) { return std::vector<Expected>{}; }},
        ScheduleCase{"OneTimeTest", "exe=9001;timespan=1",
                     [](int64_t now, int64_t) {
                         // The delays are fixed at 5, 10, 20 and 30 minutes, and the "timespan=1"
                         // is ignored.
                         return std::vector<Expected>{{300, now + 300, 0},
                                                      {600, now + 600, 0},
                                                      {1200, now + 1200, 0},
                                                      {1800, now + 1800, 0}};
                     }},
        ScheduleCase{"RepeatTest", "exe=9002",
                     [](int64_t now, int64_t) {
                         return std::vector<Expected>{{1, now + 300, 300}};
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NotificationManagerTest, PictureAndLinkTravelAsUserDataOfEveryReminder) {
    Make("exe=1;timespan=1,2;img=https://example.invalid/p.png;open=https://example.invalid/o");
    const auto scheduled = Scheduled();
    ASSERT_EQ(scheduled.size(), 2u);
    for (const auto& n : scheduled) {
        EXPECT_EQ(n.userData, (std::map<std::string, std::string>{
                                  {"image_url", "https://example.invalid/p.png"},
                                  {"open_url", "https://example.invalid/o"}}));
    }
    EXPECT_EQ(service_->BadgeNumber(), 0) << "a start clears the badge";
}

TEST_F(NotificationManagerTest, NothingIsScheduledUntilTheConfigurationIsReady) {
    configReady_ = false;
    Make("exe=1;timespan=5");
    // Three seconds of frames pass without a schedule, so the manager has to keep waiting and not
    // give up after a first look.
    headless_->RunFor(3.0, 0.05f);
    EXPECT_TRUE(Scheduled().empty());
    configReady_ = true;
    headless_->RunFor(0.2, 0.05f);
    ASSERT_EQ(Scheduled().size(), 1u);
    // The id is the delay of 5 hours in seconds, 18000.
    EXPECT_EQ(Scheduled()[0].id, 5 * 3600);
}

TEST_F(NotificationManagerTest, SwitchingOffCancelsEverythingAndOnSchedulesAnew) {
    NotificationManager* m = Make("");
    ASSERT_EQ(Scheduled().size(), 6u);
    EXPECT_EQ(events_, (std::vector<std::string>{"Notification:NtfOn"}));

    on_ = false;  // the options dialog stores the setting first
    m->SetNotificationsEnabled(false);
    EXPECT_TRUE(Scheduled().empty());
    EXPECT_FALSE(m->IsNotificationsEnabled());
    // The hour in between tells a new schedule from the old one: the first reminder has to be 24
    // hours from the second switch-on.
    clock_.Advance(3600);
    on_ = true;
    m->SetNotificationsEnabled(true);
    ASSERT_EQ(Scheduled().size(), 6u);
    EXPECT_EQ(Scheduled()[0].fireAt, clock_.UnixSeconds() + 24 * 3600);
    EXPECT_TRUE(m->IsNotificationsEnabled());
    EXPECT_EQ(events_, (std::vector<std::string>{"Notification:NtfOn", "Notification:NtfOff",
                                                 "Notification:NtfOn"}));
    m->CancelAllNotifications();
    EXPECT_TRUE(Scheduled().empty());
}

// The second run asks for a single reminder, so a count of 1 would mean it had rescheduled and 0
// that it had cancelled. The hour that passes is too short for any of the six to fall due.
TEST_F(NotificationManagerTest, AStartWithTheSettingOffKeepsWhatAnEarlierRunScheduled) {
    Make("");
    ASSERT_EQ(Scheduled().size(), 6u);
    EndRun();
    clock_.Advance(3600);
    StartRun();
    on_ = false;
    Make("exe=1;timespan=1");
    EXPECT_EQ(Scheduled().size(), 6u);
    EXPECT_EQ(events_.back(), "Notification:NtfOff");
}

TEST_F(NotificationManagerTest, AServiceThatCannotStartFailsTheInitAndTheSwitchOnlyLogs) {
    // A plain file stands where the schedule's folder would have to be, so the service cannot
    // create its file.
    std::ofstream(dir_ / "blocker") << "no folder here";
    // The service is replaced before Make, which passes its raw pointer to the manager.
    service_ = std::make_unique<services::LocalNotifications>(
        dir_ / "blocker" / "notifications.json", &notifier_);
    KXLogCapture log;
    NotificationManager* m = Make("");
    EXPECT_FALSE(m->ready());
    EXPECT_TRUE(log.Contains("Init...NotificationManager Failed!"));
    // The event for the setting is sent before the outcome of the start is known.
    EXPECT_EQ(events_, (std::vector<std::string>{"Notification:NtfOn", "Notification:InitFailed"}));
    m->SetNotificationsEnabled(true);
    EXPECT_TRUE(Scheduled().empty());
    EXPECT_TRUE(log.Contains("NotificationManager SetNotificationsEnabled : true"));
}

TEST_F(NotificationManagerTest, TheHostTextReplacesEveryBuiltInText) {
    Make("", true, "Your table is waiting.");
    ASSERT_EQ(Scheduled().size(), 6u);
    for (const auto& n : Scheduled()) {
        EXPECT_EQ(n.text, "Your table is waiting.");
        // With no key there is nothing to look up in another language, so the host's text is shown
        // as it is.
        EXPECT_TRUE(n.textKey.empty());
    }
}

// "exe=0" keeps the schedule empty, as only the draw matters here. With 200 draws from five texts,
// a missing one points to a text that cannot be drawn.
TEST_F(NotificationManagerTest, BuiltInTextsAreDrawnFromAllFive) {
    NotificationManager* m = Make("exe=0");
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const NotificationManager::Text t = m->GetNofictionText();
        const auto at = std::find(m->nofictionText.begin(), m->nofictionText.end(), t.text);
        ASSERT_NE(at, m->nofictionText.end()) << t.text;
        // kTextKeys and nofictionText are matched by position, so a change of order in one has to
        // be made in the other.
        EXPECT_EQ(t.key, NotificationManager::kTextKeys[at - m->nofictionText.begin()]);
        seen.insert(t.text);
    }
    EXPECT_EQ(seen.size(), 5u);
}

TEST_F(NotificationManagerTest, DailyRemindersAcrossADayShowInTheLanguageOfTheirMoment) {
    Make("exe=2;timespan=9,21");
    const auto scheduled = Scheduled();
    ASSERT_EQ(scheduled.size(), 2u);
    // The player switches to German after the reminders were scheduled in English.
    language_ = "German";
    struct Step {
        engine::CivilTime at;
        size_t shown;
    };
    // The count rises at the exact second, 9:00:00 and not 8:59:59, and stays at 1 through 20:00.
    // At 9:00 on 17 March the first reminder comes round again after 86400 seconds.
    const Step steps[] = {
        {{2024, 3, 15, 21, 0, 0}, 0},  // today's hours are past: the first is tomorrow
        {{2024, 3, 16, 8, 59, 59}, 0}, {{2024, 3, 16, 9, 0, 0}, 1}, {{2024, 3, 16, 20, 0, 0}, 1},
        {{2024, 3, 16, 21, 0, 0}, 2},  {{2024, 3, 17, 9, 0, 0}, 3},
    };
    for (const Step& s : steps) {
        clock_.Set(s.at);
        // One frame is enough to deliver what has fallen due.
        headless_->Run(1);
        EXPECT_EQ(notifier_.shown.size(), s.shown) << s.at.day << " " << s.at.hour;
    }
    ASSERT_EQ(notifier_.shown.size(), 3u);
    // The text is looked up by its key when the reminder is shown, so the later language wins. A
    // repeat keeps the key drawn at scheduling, which is why the third text equals the first.
    EXPECT_EQ(notifier_.shown[0].body, kGerman.at(scheduled[0].textKey));
    EXPECT_EQ(notifier_.shown[1].body, kGerman.at(scheduled[1].textKey));
    EXPECT_EQ(notifier_.shown[2].body, kGerman.at(scheduled[0].textKey));
    EXPECT_EQ(notifier_.shown[0].title, "Solitaire");
    EXPECT_EQ(std::count(events_.begin(), events_.end(), "Notification:OnNotificationsReceived"),
              3);

    KXLogCapture log;
    // A click is reported by the body text alone, and the next frame picks it up.
    notifier_.clicked = {notifier_.shown[0].body};
    headless_->Run(1);
    EXPECT_EQ(events_.back(), "Notification:OnNotificationClicked");
    EXPECT_TRUE(log.Contains("NotificationManager " + notifier_.shown[0].body + " clicked"));
}

// Reads the language tables in the source tree, so every file in that folder has to be a JSON
// table with all the reminder keys.
TEST(ReminderTexts, EveryLanguageHasEveryReminderText) {
    const std::filesystem::path folder =
        std::filesystem::path(KX_SOURCE_DIR) / "assets" / "Localization";
    int languages = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path());
        const nlohmann::json table = nlohmann::json::parse(in);
        ++languages;
        std::set<std::string> texts;
        for (const char* key : NotificationManager::kTextKeys) {
            ASSERT_TRUE(table.contains(key)) << entry.path().filename() << " " << key;
            const std::string text = table.at(key).get<std::string>();
            EXPECT_FALSE(text.empty()) << entry.path().filename() << " " << key;
            texts.insert(text);
        }
        // The set drops duplicates, so two keys with the same translation in one language make it
        // too small.
        EXPECT_EQ(texts.size(), NotificationManager::kTextKeys.size()) << entry.path();
    }
    // The fixed count catches a lost table and has to be raised when a language is added.
    EXPECT_EQ(languages, 13);
}

}  // namespace
