/*
 * Filters log lines, shortens them, hands them to spdlog and then to the registered listeners.
 * Ordinary lines must pass the level mask, while integration lines obey only their own switch and
 * go to a second logger. The mask and the switch are atomics and the listener table has a mutex,
 * because lines may come from several threads. KXLogCapture is one such listener and stores copies
 * under a mutex of its own.
 */
#include "foundation/kx_log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <map>

namespace {

std::atomic<int> gMask{KXLog::Enable_All};
std::atomic<bool> gIntegration{true};

struct Listeners {
    std::mutex mutex;
    std::map<int, KXLog::Listener> byId;
    int nextId = 1;
};

Listeners& GetListeners() {
    static Listeners listeners;
    return listeners;
}

// Both loggers are created once and shared with any other code that asks spdlog for them.
std::shared_ptr<spdlog::logger> MakeLogger(const std::string& name) {
    // spdlog throws when a name is registered twice, so look for an existing logger first; one
    // found here keeps the level it already has.
    if (auto existing = spdlog::get(name)) return existing;
    auto logger = spdlog::stderr_color_mt(name);
    // KXLog's mask decides what is written; spdlog passes everything it is handed.
    logger->set_level(spdlog::level::trace);
    return logger;
}

spdlog::logger& MainLogger() {
    static std::shared_ptr<spdlog::logger> logger = MakeLogger("kx");
    return *logger;
}

spdlog::logger& IntegrationLogger() {
    static std::shared_ptr<spdlog::logger> logger = MakeLogger("kx.integration");
    return *logger;
}

// The level's number is its bit position: Warning is 2, giving 1 << 2 = 4, which is
// Enable_Warning.
int MaskBit(KXLog::Level level) { return 1 << static_cast<int>(level); }

spdlog::level::level_enum ToSpd(KXLog::Level level) {
    switch (level) {
        case KXLog::Level::Debug: return spdlog::level::debug;
        case KXLog::Level::Info: return spdlog::level::info;
        case KXLog::Level::Warning: return spdlog::level::warn;
        case KXLog::Level::Error: return spdlog::level::err;
    }
    return spdlog::level::info;
}

// Listeners run with the table's mutex held, so they must not log, add or remove listeners: the
// mutex is not recursive. In return, once RemoveListener comes back, the removed listener is no
// longer running.
void Notify(const KXLog::Line& line) {
    Listeners& listeners = GetListeners();
    std::lock_guard lock(listeners.mutex);
    for (auto& [id, listener] : listeners.byId) listener(line);
}

}  // namespace

void KXLog::SetEnableMask(int mask) { gMask = mask & Enable_All; }
int KXLog::EnableMask() { return gMask; }
bool KXLog::IsEnabled(Level level) { return (gMask.load() & MaskBit(level)) != 0; }
void KXLog::SetIntegrationEnabled(bool enabled) { gIntegration = enabled; }

std::string KXLog::Cut(std::string_view value, size_t keep) {
    if (value.size() <= keep) return std::string(value);
    // value[keep] exists because the value is longer than keep. With keep = 3 and the bytes 61 62
    // C3 A9, index 3 is a continuation byte and index 2 is not, so "ab" remains and the mark
    // reports 4 bytes.
    size_t end = keep;
    // Back off continuation bytes (10xxxxxx) so the cut ends before a whole character.
    while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80) --end;
    return std::string(value.substr(0, end)) + "\xE2\x80\xA6(" + std::to_string(value.size()) +
           " bytes)";
}

void KXLog::Write(Level level, std::string_view text) {
    if (!IsEnabled(level)) return;
    const std::string line = Cut(text, kMaxLineBytes);
    // The text goes in as an argument, so braces inside it are not read as format fields.
    MainLogger().log(ToSpd(level), "{}", line);
    Notify(Line{level, line, false});
}

void KXLog::WriteIntegration(std::string_view text) {
    if (!gIntegration) return;
    const std::string line = Cut(text, kMaxLineBytes);
    IntegrationLogger().info("{}", line);
    Notify(Line{Level::Info, line, true});
}

int KXLog::AddListener(Listener listener) {
    Listeners& listeners = GetListeners();
    std::lock_guard lock(listeners.mutex);
    const int id = listeners.nextId++;
    listeners.byId.emplace(id, std::move(listener));
    return id;
}

void KXLog::RemoveListener(int id) {
    Listeners& listeners = GetListeners();
    std::lock_guard lock(listeners.mutex);
    listeners.byId.erase(id);
}

// id_ is declared last, so mutex_ and lines_ are built before the listener can be called.
KXLogCapture::KXLogCapture()
    : id_(KXLog::AddListener([this](const KXLog::Line& line) {
          std::lock_guard lock(mutex_);
          lines_.push_back(line);
      })) {}

KXLogCapture::~KXLogCapture() { KXLog::RemoveListener(id_); }

std::vector<KXLog::Line> KXLogCapture::Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

bool KXLogCapture::Contains(std::string_view text) const {
    std::lock_guard lock(mutex_);
    return std::any_of(lines_.begin(), lines_.end(), [&](const KXLog::Line& l) {
        return l.text.find(text) != std::string::npos;
    });
}

bool KXLogCapture::Contains(KXLog::Level level, std::string_view text) const {
    std::lock_guard lock(mutex_);
    return std::any_of(lines_.begin(), lines_.end(), [&](const KXLog::Line& l) {
        return !l.integration && l.level == level && l.text.find(text) != std::string::npos;
    });
}

// Integration lines carry Level::Info but are left out, so they do not raise the Info count.
int KXLogCapture::Count(KXLog::Level level) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const KXLog::Line& l) {
        return !l.integration && l.level == level;
    }));
}

void KXLogCapture::Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}
