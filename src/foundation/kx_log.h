#pragma once
// KXLog: the game's and the ad library's logger, on top of spdlog.
//
// Four levels (Debug, Info, Warning, Error), each switched on by one bit of the enable mask, and
// a second, separate log for the ad library's start-up steps (the "Init..." lines). Library code
// tags its lines with a bracketed name ("[KX.AdSdk] ...") through a KXLogger.
//
// Logging may happen on any thread (ad network callbacks arrive on worker threads).

#include <fmt/format.h>

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class KXLog {
public:
    enum class Level : int { Debug = 0, Info = 1, Warning = 2, Error = 3 };

    // Bits of the enable mask.
    static constexpr int Enable_None = 0;
    static constexpr int Enable_Debug = 1 << 0;
    static constexpr int Enable_Info = 1 << 1;
    static constexpr int Enable_Warning = 1 << 2;
    static constexpr int Enable_Error = 1 << 3;
    static constexpr int Enable_All = Enable_Debug | Enable_Info | Enable_Warning | Enable_Error;

    // Default: every level on.
    static void SetEnableMask(int mask);
    static int EnableMask();
    static bool IsEnabled(Level level);

    // The integration log (on by default). Its lines go to their own spdlog logger.
    static void SetIntegrationEnabled(bool enabled);

    // A line longer than kMaxLineBytes is cut (see Cut), so that no stored value, however large,
    // floods the log.
    static constexpr size_t kMaxLineBytes = 4096;
    static void Write(Level level, std::string_view text);

    // A value for a log line: at most `keep` bytes of it (never half a UTF-8 character), followed
    // by "…(N bytes)" with its whole size when it was longer.
    static constexpr size_t kCutKeep = 200;
    static std::string Cut(std::string_view value, size_t keep = kCutKeep);
    static void WriteIntegration(std::string_view text);

    template <typename... Args>
    static void Debug(fmt::format_string<Args...> format, Args&&... args) {
        Emit(Level::Debug, format, std::forward<Args>(args)...);
    }
    template <typename... Args>
    static void Info(fmt::format_string<Args...> format, Args&&... args) {
        Emit(Level::Info, format, std::forward<Args>(args)...);
    }
    template <typename... Args>
    static void Warning(fmt::format_string<Args...> format, Args&&... args) {
        Emit(Level::Warning, format, std::forward<Args>(args)...);
    }
    template <typename... Args>
    static void Error(fmt::format_string<Args...> format, Args&&... args) {
        Emit(Level::Error, format, std::forward<Args>(args)...);
    }
    template <typename... Args>
    static void Integration(fmt::format_string<Args...> format, Args&&... args) {
        WriteIntegration(fmt::format(format, std::forward<Args>(args)...));
    }

    // Observers see every line that passed the mask (tests use KXLogCapture below).
    struct Line {
        Level level;
        std::string text;
        bool integration;
    };
    using Listener = std::function<void(const Line&)>;
    static int AddListener(Listener listener);
    static void RemoveListener(int id);

private:
    template <typename... Args>
    static void Emit(Level level, fmt::format_string<Args...> format, Args&&... args) {
        if (!IsEnabled(level)) return;
        Write(level, fmt::format(format, std::forward<Args>(args)...));
    }
};

// A tagged logger for one library component: every line starts with "[tag] ".
class KXLogger {
public:
    explicit KXLogger(std::string tag) : prefix_("[" + std::move(tag) + "] ") {}

    template <typename... Args>
    void Debug(fmt::format_string<Args...> format, Args&&... args) const {
        Emit(KXLog::Level::Debug, format, std::forward<Args>(args)...);
    }
    template <typename... Args>
    void Info(fmt::format_string<Args...> format, Args&&... args) const {
        Emit(KXLog::Level::Info, format, std::forward<Args>(args)...);
    }
    template <typename... Args>
    void Warning(fmt::format_string<Args...> format, Args&&... args) const {
        Emit(KXLog::Level::Warning, format, std::forward<Args>(args)...);
    }
    template <typename... Args>
    void Error(fmt::format_string<Args...> format, Args&&... args) const {
        Emit(KXLog::Level::Error, format, std::forward<Args>(args)...);
    }
    template <typename... Args>
    void Integration(fmt::format_string<Args...> format, Args&&... args) const {
        KXLog::WriteIntegration(prefix_ + fmt::format(format, std::forward<Args>(args)...));
    }

private:
    template <typename... Args>
    void Emit(KXLog::Level level, fmt::format_string<Args...> format, Args&&... args) const {
        if (!KXLog::IsEnabled(level)) return;
        KXLog::Write(level, prefix_ + fmt::format(format, std::forward<Args>(args)...));
    }

    std::string prefix_;
};

// Records every log line written while it lives; for tests that check a logged text.
class KXLogCapture {
public:
    KXLogCapture();
    ~KXLogCapture();
    KXLogCapture(const KXLogCapture&) = delete;
    KXLogCapture& operator=(const KXLogCapture&) = delete;

    std::vector<KXLog::Line> Lines() const;
    // Whether some line of that level (any level when omitted) contains the text.
    bool Contains(std::string_view text) const;
    bool Contains(KXLog::Level level, std::string_view text) const;
    int Count(KXLog::Level level) const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<KXLog::Line> lines_;
    int id_;
};
