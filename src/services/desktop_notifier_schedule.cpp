/*
 * Keeps a list of notifications sorted by due time, shows those whose time has come and stores the
 * list as JSON. Start has to succeed first: it replaces what is in memory with the file's content,
 * and until then Update and Save do nothing. Edits of the list end in Changed, which restores the
 * order and the next due time that lets Update return early. They only set dirty_; Update or Save
 * then serializes the schedule on the calling thread and hands the text to the writer thread. The
 * two threads share the writer_ block, under its mutex, and the unchanging file_.
 */
#include "services/desktop_notifier_schedule.h"

#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/wall_clock.h"
#include "services/desktop_notifier.h"

namespace services {

namespace {

// Load refuses a file with any other number and starts empty, so raising this discards existing
// schedules.
constexpr int kFormat = 1;
// A schedule file larger than this is not ours.
constexpr std::uintmax_t kMaxFileBytes = 1 << 20;

nlohmann::json ToJson(const ScheduledNotification& n) {
    return {{"id", n.id},         {"title", n.title},
            {"text", n.text},     {"textKey", n.textKey},
            {"badge", n.badge},   {"userData", n.userData},
            {"fireAt", n.fireAt}, {"repeatSeconds", n.repeatSeconds}};
}

// Throws nlohmann's exceptions on a missing field or a wrong type.
ScheduledNotification FromJson(const nlohmann::json& j) {
    ScheduledNotification n;
    // The fields read with at() are required; those read with value() fall back to a default when
    // absent.
    n.id = j.at("id").get<int>();
    n.title = j.at("title").get<std::string>();
    n.text = j.at("text").get<std::string>();
    n.textKey = j.value("textKey", std::string());
    n.badge = j.value("badge", 0);
    n.userData = j.value("userData", std::map<std::string, std::string>());
    n.fireAt = j.at("fireAt").get<int64_t>();
    n.repeatSeconds = j.value("repeatSeconds", int64_t{0});
    // Only a positive interval makes the catch-up step in Start and Update land after the present.
    // The throw makes Load reject the whole file.
    if (n.repeatSeconds < 0) throw std::out_of_range("a negative repeat interval");
    return n;
}

// Decides which entry a new one replaces. A one-time and a repeating entry with the same id are
// different slots and stand side by side.
bool SameSlot(const ScheduledNotification& a, const ScheduledNotification& b) {
    if (a.id != b.id || (a.repeatSeconds == 0) != (b.repeatSeconds == 0)) return false;
    if (a.repeatSeconds == 0) return true;
    const int64_t ia = a.repeatSeconds;
    const int64_t ib = b.repeatSeconds;
    // With an interval of 86400, the times 1000 and 87400 both leave 1000 and share a slot, while
    // 4600 does not. Adding the interval before the second remainder brings negative times into
    // range: -1000 gives 85400.
    return ia == ib && ((a.fireAt % ia) + ia) % ia == ((b.fireAt % ib) + ib) % ib;
}

// Writes `text` to a new file beside `file`, flushes it to disk and renames it over `file`.
bool WriteAtomically(const std::filesystem::path& file, const std::string& text,
                     std::string* problem) {
    // The rename needs both names on one file system, hence the same folder.
    const std::filesystem::path temp = file.string() + ".new";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        *problem = std::strerror(errno);
        return false;
    }
    size_t written = 0;
    // write may take only part of the text, so the loop goes on from the count reached and repeats
    // an interrupted call.
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    const bool ok = written == text.size() && ::fsync(fd) == 0;
    // Read before close, which may change errno.
    if (!ok) *problem = std::strerror(errno);
    ::close(fd);
    if (ok && std::rename(temp.c_str(), file.c_str()) == 0) return true;
    if (ok) *problem = std::strerror(errno);
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    return false;
}

}  // namespace

LocalNotifications::LocalNotifications(std::filesystem::path file, IDesktopNotifier* notifier)
    : file_(std::move(file)), notifier_(notifier) {}

LocalNotifications::~LocalNotifications() {
    // Save waits for its write, so it has to come before the writer is told to stop.
    Save();
    {
        std::lock_guard lock(writer_.mutex);
        writer_.stop = true;
        writer_.wake.notify_all();
    }
    if (writer_.thread.joinable()) writer_.thread.join();
}

bool LocalNotifications::Start() {
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    if (!std::filesystem::is_directory(file_.parent_path(), ec)) {
        spdlog::error("local notifications: no folder for the schedule at {}",
                      file_.parent_path().string());
        return false;
    }
    Load();
    started_ = true;
    // What fell due while no game ran is past: it is not shown now.
    const int64_t now = engine::Now().UnixSeconds();
    int missed = 0;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->fireAt > now) {
            ++it;
            continue;
        }
        ++missed;
        if (it->repeatSeconds == 0) {
            it = entries_.erase(it);
            continue;
        }
        // Jumps to the first repeat after now in one step. With fireAt 100, an interval of 60 and
        // now 250, 150 / 60 gives 2, plus 1 makes 3 intervals, so the next time is 280.
        it->fireAt += ((now - it->fireAt) / it->repeatSeconds + 1) * it->repeatSeconds;
        ++it;
    }
    // Changed sets dirty_ in any case, so Load's mark is kept aside; an intact file with nothing
    // missed should not be rewritten.
    const bool damaged = dirty_;
    Changed();
    dirty_ = damaged || missed > 0;
    if (missed > 0)
        spdlog::info("local notifications: {} fell due while the game was not running", missed);
    return true;
}

void LocalNotifications::Load() {
    entries_.clear();
    enabled_ = true;
    badge_ = 0;
    std::error_code ec;
    // A missing file is an ordinary empty schedule: no warning, and nothing is marked for writing.
    if (!std::filesystem::exists(file_, ec)) return;
    try {
        const std::uintmax_t size = std::filesystem::file_size(file_);
        if (size > kMaxFileBytes) throw std::length_error(std::to_string(size) + " bytes");
        std::ifstream in(file_, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const nlohmann::json j = nlohmann::json::parse(text.str());
        if (j.at("format").get<int>() != kFormat) throw std::domain_error("an unknown format");
        std::vector<ScheduledNotification> entries;
        for (const auto& e : j.at("notifications")) entries.push_back(FromJson(e));
        enabled_ = j.at("enabled").get<bool>();
        badge_ = j.value("badge", 0);
        entries_ = std::move(entries);
    } catch (const std::exception& e) {
        spdlog::warn(
            "local notifications: the schedule {} is damaged ({}); starting from an empty "
            "schedule",
            file_.string(), e.what());
        // enabled_ may already be set when a later field throws, so all the state goes back to its
        // defaults. dirty_ makes the next Update or Save overwrite the damaged file.
        entries_.clear();
        enabled_ = true;
        badge_ = 0;
        dirty_ = true;
    }
}

// Has to follow every edit of entries_: Update relies on nextDue_ and would otherwise pass over a
// new, earlier entry. The stable sort keeps entries with equal times in the order they were added.
void LocalNotifications::Changed() {
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const auto& a, const auto& b) { return a.fireAt < b.fireAt; });
    nextDue_ = entries_.empty() ? INT64_MAX : entries_.front().fireAt;
    dirty_ = true;
}

std::string LocalNotifications::Serialized() const {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& n : entries_) list.push_back(ToJson(n));
    const nlohmann::json j = {
        {"format", kFormat}, {"enabled", enabled_}, {"badge", badge_}, {"notifications", list}};
    return j.dump(1);
}

// Serializes on the calling thread, so the writer never touches entries_. A snapshot still waiting
// is replaced by the newer one, while queued counts both.
uint64_t LocalNotifications::WriteBehind() {
    std::lock_guard lock(writer_.mutex);
    if (!writer_.thread.joinable()) writer_.thread = std::thread([this] { RunWriter(); });
    writer_.pending = Serialized();
    dirty_ = false;
    writer_.wake.notify_all();
    return ++writer_.queued;
}

void LocalNotifications::RunWriter() {
    std::unique_lock lock(writer_.mutex);
    for (;;) {
        writer_.wake.wait(lock, [this] { return writer_.stop || writer_.pending.has_value(); });
        // Tests pending rather than stop, so a snapshot handed over before the stop is still
        // written.
        if (!writer_.pending) return;
        const std::string text = std::move(*writer_.pending);
        writer_.pending.reset();
        // Taken together with the text, so it also covers replaced snapshots: after three quick
        // calls a single write may set written to 3.
        const uint64_t generation = writer_.queued;
        lock.unlock();
        std::string problem;
        const bool ok = WriteAtomically(file_, text, &problem);
        if (!ok)
            spdlog::warn("local notifications: the schedule {} could not be written ({})",
                         file_.string(), problem);
        lock.lock();
        writer_.written = generation;
        writer_.lastOk = ok;
        writer_.wake.notify_all();
    }
}

bool LocalNotifications::Save() {
    if (!started_) return true;
    uint64_t generation = 0;
    if (dirty_) {
        generation = WriteBehind();
    } else {
        std::lock_guard lock(writer_.mutex);
        // Nothing new to write, but an earlier write may still be under way, so its number is
        // waited for.
        generation = writer_.queued;
    }
    std::unique_lock lock(writer_.mutex);
    writer_.wake.wait(lock, [&] { return writer_.written >= generation; });
    // Marks the schedule as unsaved again, so the next Update or Save tries once more.
    if (!writer_.lastOk) dirty_ = true;
    return writer_.lastOk;
}

void LocalNotifications::SetBadgeNumber(int badge) {
    if (badge_ == badge) return;
    badge_ = badge;
    dirty_ = true;
}

void LocalNotifications::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    dirty_ = true;
    spdlog::info("local notifications: {}", enabled ? "enabled" : "disabled");
    if (onStateChanged) onStateChanged(enabled);
}

void LocalNotifications::ScheduleOneTime(int64_t delaySeconds, ScheduledNotification notification) {
    // A negative delay counts as 0, which makes the entry due in the next Update.
    notification.fireAt = engine::Now().UnixSeconds() + std::max<int64_t>(0, delaySeconds);
    notification.repeatSeconds = 0;
    std::erase_if(entries_, [&](const auto& e) { return SameSlot(e, notification); });
    entries_.push_back(std::move(notification));
    Changed();
}

void LocalNotifications::ScheduleRepeating(int64_t firstUnixSeconds, int64_t intervalSeconds,
                                           ScheduledNotification notification) {
    // Zero is the mark of a one-time entry, and a negative interval would spoil the step to the
    // next time.
    if (intervalSeconds <= 0) {
        spdlog::warn("local notifications: a repeating notification needs a positive interval");
        return;
    }
    // This may lie in the past: the next Update then shows the entry once and moves it to a future
    // time.
    notification.fireAt = firstUnixSeconds;
    notification.repeatSeconds = intervalSeconds;
    std::erase_if(entries_, [&](const auto& e) { return SameSlot(e, notification); });
    entries_.push_back(std::move(notification));
    Changed();
}

void LocalNotifications::CancelAll() {
    if (!entries_.empty()) spdlog::info("local notifications: {} cancelled", entries_.size());
    entries_.clear();
    Changed();
}

std::vector<ScheduledNotification> LocalNotifications::Scheduled() const { return entries_; }

std::string LocalNotifications::TextOf(const ScheduledNotification& n) const {
    if (!n.textKey.empty() && localize) {
        std::string text = localize(n.textKey);
        if (!text.empty()) return text;
    }
    return n.text;
}

void LocalNotifications::Show(const ScheduledNotification& n) {
    if (!enabled_) {
        spdlog::info("local notification {} fell due while notifications are off: not shown", n.id);
        return;
    }
    const bool shown =
        notifier_ && notifier_->Available() && notifier_->Show({n.title, n.title, n.text});
    spdlog::info("local notification {}: \"{}\" - \"{}\" ({})", n.id, n.title, n.text,
                 shown ? "sent to the desktop" : "no desktop notification service; logged only");
}

int LocalNotifications::Update() {
    if (!started_) return 0;
    // Clicks are reported before the early return below, so they arrive even when nothing is due.
    if (notifier_) {
        for (const std::string& text : notifier_->TakeClicked()) {
            spdlog::info("local notification clicked: \"{}\"", text);
            if (onClicked) onClicked(text);
        }
    }
    const int64_t now = engine::Now().UnixSeconds();
    if (now < nextDue_) {
        if (dirty_) WriteBehind();
        return 0;
    }
    std::vector<ScheduledNotification> due;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->fireAt > now) {
            ++it;
            continue;
        }
        // The copy takes the looked-up text, so a repeating entry keeps its own text and key for
        // the next time. localize runs inside this loop and must not edit the schedule, which
        // would invalidate the iterator.
        ScheduledNotification shown = *it;
        shown.text = TextOf(shown);
        Show(shown);
        due.push_back(std::move(shown));
        if (it->repeatSeconds == 0) {
            it = entries_.erase(it);
            continue;
        }
        // Repeats that passed since the last call are folded into the one just shown, and the
        // entry moves beyond now.
        it->fireAt += ((now - it->fireAt) / it->repeatSeconds + 1) * it->repeatSeconds;
        ++it;
    }
    Changed();
    WriteBehind();
    // Called once the list is in order and handed over, so the handler may schedule or cancel.
    // While disabled, due entries still count in the return value but are not reported.
    if (enabled_ && onReceived) onReceived(due);
    return static_cast<int>(due.size());
}

}  // namespace services
