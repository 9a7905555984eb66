/*
 * Turns the options of the ad configuration into reminders on the local notification service. Init
 * puts the hooks on the service and starts it; if that works and the player's setting is on,
 * StartScheduling runs ScheduleRoutine, which waits for the configuration, reads the options and
 * picks a schedule. Every reminder is built by MakeNotification, which draws its text. ready_ is
 * the shared gate: it becomes true only when a service exists and has started, so testing it also
 * covers a null service. The two public schedule methods do not test it, so they need a successful
 * Init first.
 */
#include "ads/notification_manager.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "ads/ad_config.h"
#include "engine/engine.h"
#include "engine/wall_clock.h"
#include "foundation/kx_log.h"
#include "services/desktop_notifier_schedule.h"

namespace KX {

namespace {

// The test schedules: one-time reminders after these many seconds, and a short repeat.
constexpr int64_t kTestDelays[] = {300, 600, 1200, 1800};
constexpr int64_t kTestRepeatSeconds = 300;

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The whole part as an integer, or false.
bool ParseInt(std::string_view part, int& value) {
    // An empty part fails in from_chars, and the test against end rejects trailing characters:
    // "24h" returns false although value already holds 24. Callers must therefore go by the result
    // and not by value.
    part = Trim(part);
    const char* end = part.data() + part.size();
    auto [ptr, ec] = std::from_chars(part.data(), end, value);
    return ec == std::errc() && ptr == end && !part.empty();
}

// Empty pieces are kept: "24,,72" gives three parts and an empty text gives one empty part. The
// parts are views into text, so text must outlive them.
std::vector<std::string_view> Split(std::string_view text) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        // Without a further comma the length is npos minus start, which substr cuts to the end of
        // the text.
        parts.push_back(text.substr(start, comma - start));
        if (comma == std::string_view::npos) return parts;
        start = comma + 1;
    }
}

// The offset of local time from UTC now, in seconds.
int64_t LocalOffset(const engine::WallClock& clock) {
    // Reads the local civil time as if it were UTC and subtracts the real time. At UTC+2, 14:00
    // local is 12:00 UTC, so the result is 7200.
    return engine::UnixFromCivil(clock.Local()) - clock.UnixSeconds();
}

}  // namespace

// random_ is seeded from services_, so services_ must stay declared before random_ in the class.
NotificationManager::NotificationManager(NotificationManagerServices services)
    : services_(std::move(services)),
      random_(services_.seed ? services_.seed : std::random_device{}()) {}

void NotificationManager::Init(NotificationSettingCallback callback) {
    if (inited_) return;
    // Set before the start is tried, so a failed start is not repeated by a second call, and that
    // call's callback is ignored.
    inited_ = true;
    ntfSetting = std::move(callback);
    services::LocalNotifications* service = services_.service;
    if (service) {
        service->localize = services_.localize;
        service->onReceived = [this](const std::vector<services::ScheduledNotification>& due) {
            KXLog::Debug("NotificationManager OnNotificationsReceived");
            Send("Notification:OnNotificationsReceived");
            for (const auto& n : due) KXLog::Debug("{} received/triggered", n.text);
        };
        service->onClicked = [this](const std::string& text) {
            Send("Notification:OnNotificationClicked");
            KXLog::Debug("NotificationManager {} clicked", text);
        };
        service->onStateChanged = [](bool) { KXLog::Debug("OnNotificationsStateChanged"); };
    }
    ready_ = service && service->Start();
    // Logged before the readiness test, so the on or off event is sent even when the start fails.
    LogNtfState();
    if (!ready_) {
        Send("Notification:InitFailed");
        KXLog::Integration("Init...NotificationManager Failed!");
        return;
    }
    service->SetBadgeNumber(0);
    if (IsNtfOn()) StartScheduling();
}

// Without a callback, reminders count as allowed.
bool NotificationManager::IsNtfOn() const { return !ntfSetting || ntfSetting().on; }

bool NotificationManager::IsNotificationsEnabled() const {
    return ready_ && services_.service->IsEnabled();
}

void NotificationManager::LogNtfState() {
    const bool on = IsNtfOn();
    KXLog::Debug("NotificationManager init IsNtfOn : {}", on);
    Send(on ? "Notification:NtfOn" : "Notification:NtfOff");
}

void NotificationManager::Send(const std::string& event) const {
    if (services_.sendEvent) services_.sendEvent(event);
}

void NotificationManager::SetNotificationsEnabled(bool enabled) {
    KXLog::Debug("NotificationManager SetNotificationsEnabled : {}", enabled);
    // Reports what the ntfSetting callback answers, which is not necessarily the enabled argument.
    LogNtfState();
    if (!ready_) return;
    services_.service->SetEnabled(enabled);
    // Old reminders go in both directions of the switch, so switching on twice does not pile up a
    // second set.
    CancelAllNotifications();
    if (enabled) StartScheduling();
}

void NotificationManager::CancelAllNotifications() {
    if (!ready_) return;
    // The routine is stopped before the reminders are cancelled; one still waiting for the
    // configuration would otherwise schedule new ones afterwards.
    if (routine_ && engine::HasCurrent()) engine::Current().Routines().Stop(routine_);
    routine_ = {};
    services_.service->CancelAll();
}

void NotificationManager::StartScheduling() {
    if (!engine::HasCurrent()) return;
    engine::Scheduler& routines = engine::Current().Routines();
    // Only one scheduling routine may be alive, or both would schedule the same options.
    if (routine_) routines.Stop(routine_);
    routine_ = routines.Start(ScheduleRoutine(), node());
}

engine::Routine NotificationManager::ScheduleRoutine() {
    if (services_.isAndroid) {
        // A missing hook counts as permission. On a refusal the routine ends without scheduling
        // anything, and alarmState keeps the answer.
        alarmState = !services_.canScheduleExactAlarms || services_.canScheduleExactAlarms();
        KXLog::Debug("NotificationManager alarmState:{}", alarmState);
        if (!alarmState) co_return;
    }
    // Asks again every 0.1 seconds for as long as it takes; without the hook the configuration
    // counts as ready at once.
    while (services_.configReady && !services_.configReady())
        co_await engine::Wait(kConfigCheckSeconds);

    const OptionMap opts = services_.notificationOpts ? services_.notificationOpts() : OptionMap{};
    const int exe = AdConfig::GetOptAsInt(opts, "exe", EXE_ONE_TIME);
    // Leaves before the push topic and the ready message, while an unknown value schedules nothing
    // but still reaches both.
    if (exe == EXE_NONE) co_return;
    const std::string timespan = AdConfig::GetOptAsString(opts, "timespan", "");
    const std::string img = AdConfig::GetOptAsString(opts, "img", "");
    const std::string open = AdConfig::GetOptAsString(opts, "open", "");
    UserData userData;
    if (!img.empty()) {
        userData["image_url"] = img;
        KXLog::Debug("SetLocalNotification image url: {}", img);
    }
    if (!open.empty()) {
        userData["open_url"] = open;
        KXLog::Debug("SetLocalNotification open url: {}", open);
    }
    switch (exe) {
        case EXE_ONE_TIME: SetOneTimeNotification(timespan, userData); break;
        case EXE_REPEAT: SetRepeatNotification(timespan, userData); break;
        case EXE_TEST_ONE_TIME:
            // Four reminders 5, 10, 20 and 30 minutes from now, each with its delay as its id.
            for (int64_t delay : kTestDelays)
                ScheduleOneTime(delay, static_cast<int>(delay), userData);
            break;
        case EXE_TEST_REPEAT:
            ScheduleRepeating(engine::Now().UnixSeconds() + kTestDelays[0], kTestRepeatSeconds,
                              userData);
            break;
        default: break;
    }
    const std::string topic = AdConfig::GetOptAsString(opts, "push_topic", "");
    if (services_.pushTopic) services_.pushTopic(topic);
    KXLog::Integration("Init...NotificationManager Ready");
}

// The host's own text wins and leaves the key empty. Otherwise a built-in text is drawn together
// with its key, so it can be looked up again when shown.
NotificationManager::Text NotificationManager::GetNofictionText() {
    Text chosen;
    if (ntfSetting) {
        const KXNotificationSetting setting = ntfSetting();
        if (!setting.nofictionText.empty()) chosen.text = setting.nofictionText;
    }
    if (chosen.text.empty() && !nofictionText.empty()) {
        // Both ends of the distribution are inclusive, hence size minus one; the emptiness test
        // above keeps that from wrapping around.
        std::uniform_int_distribution<size_t> pick(0, nofictionText.size() - 1);
        const size_t i = pick(random_);
        chosen.text = nofictionText[i];
        // nofictionText is public and may grow longer than kTextKeys; an entry past the last key
        // is used as it stands, without translation.
        if (i < kTextKeys.size()) {
            chosen.key = kTextKeys[i];
            if (services_.localize) {
                std::string localized = services_.localize(chosen.key);
                if (!localized.empty()) chosen.text = std::move(localized);
            }
        }
    }
    KXLog::Debug("GetNofictionText:{}", chosen.text);
    return chosen;
}

services::ScheduledNotification NotificationManager::MakeNotification(int id,
                                                                      const UserData& userData) {
    // Drawn anew for each reminder, so the reminders of one schedule can carry different texts.
    const Text text = GetNofictionText();
    services::ScheduledNotification n;
    n.id = id;
    n.title = services_.productName;
    n.text = text.text;
    n.textKey = text.key;
    n.badge = kBadge;
    n.userData = userData;
    return n;
}

void NotificationManager::ScheduleOneTime(int64_t delaySeconds, int id, const UserData& userData) {
    services_.service->ScheduleOneTime(delaySeconds, MakeNotification(id, userData));
}

void NotificationManager::ScheduleRepeating(int64_t first, int64_t interval,
                                            const UserData& userData) {
    services_.service->ScheduleRepeating(first, interval, MakeNotification(kRepeatId, userData));
}

void NotificationManager::SetOneTimeNotification(const std::string& timespan,
                                                 const UserData& userData) {
    KXLog::Debug("NotificationManager SetOneTimeNotification");
    const std::string& hours = timespan.empty() ? notificationStr : timespan;
    // Ids are the delays in seconds, so the largest delay must fit an id.
    constexpr int kMaxHours = std::numeric_limits<int>::max() / 3600;
    for (std::string_view part : Split(hours)) {
        int h = 0;
        // A bad entry is skipped and the rest still count. kMaxHours is 596523, which gives
        // 2147482800 seconds and still fits an int; one hour more would overflow the product
        // below.
        if (!ParseInt(part, h) || h < 0 || h > kMaxHours) continue;
        const int delay = h * 3600;
        KXLog::Debug("SetOneTimeNotification : {}", delay);
        // The delay doubles as the id, so different hours get different ids: "24,72" gives 86400
        // and 259200.
        ScheduleOneTime(delay, delay, userData);
    }
}

void NotificationManager::SetRepeatNotification(const std::string& timespan,
                                                const UserData& userData) {
    KXLog::Debug("NotificationManager SetRepeatNotification");
    const engine::WallClock& clock = engine::Now();
    if (timespan.empty()) {
        ScheduleRepeating(clock.UnixSeconds() + kDaySeconds, kDaySeconds, userData);
        return;
    }
    const engine::CivilTime today = clock.Local();
    const int64_t offset = LocalOffset(clock);
    int previous = 0;
    for (std::string_view part : Split(timespan)) {
        int hour = 0;
        // An unreadable or negative hour is replaced, not skipped: "abc" becomes 18.
        if (!ParseInt(part, hour) || hour < 0) hour = kFallbackHour;
        if (hour >= 24) hour = 0;
        if (hour == previous) continue;
        const engine::CivilTime at{today.year, today.month, today.day, hour, 0, 0};
        KXLog::Debug("SetRepeatNotification:{:04}-{:02}-{:02} {:02}:00", today.year, today.month,
                     today.day, hour);
        // UnixFromCivil takes the local hour as UTC, so the offset is subtracted. For 18:00 at
        // UTC+2 that gives 16:00 UTC, and the added day moves the first reminder to tomorrow.
        ScheduleRepeating(engine::UnixFromCivil(at) - offset + kDaySeconds, kDaySeconds, userData);
        previous = hour;
    }
}

void NotificationManager::Update(float) {
    if (ready_) services_.service->Update();
}

void NotificationManager::OnApplicationPause(bool paused) {
    // Only going into the pause saves; coming back does nothing here.
    if (paused && ready_) services_.service->Save();
}

}  // namespace KX
