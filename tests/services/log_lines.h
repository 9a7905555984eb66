/*
 * Adds a sink of its own to spdlog's default logger when constructed and removes it when
 * destroyed, so the object's scope decides which messages a test can count or read.
 */
#pragma once
// Collects the lines the services write to spdlog's default logger while it lives.

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kxtest {

class LogLines {
public:
    LogLines() : sink_(std::make_shared<Sink>()) {
        spdlog::default_logger()->sinks().push_back(sink_);
    }
    ~LogLines() {
        // Changing the logger's list of sinks is not synchronized with logging, so create and
        // destroy this object while no other thread logs.
        auto& sinks = spdlog::default_logger()->sinks();
        sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
    }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    // Lines at `level` or above that contain `text`.
    int Count(spdlog::level::level_enum level, const std::string& text = {}) const {
        std::lock_guard lock(sink_->linesMutex);
        return static_cast<int>(
            std::count_if(sink_->lines.begin(), sink_->lines.end(), [&](const auto& line) {
                // The empty default text is found in every line, so the count then depends on the
                // level alone.
                return line.first >= level && line.second.find(text) != std::string::npos;
            }));
    }
    std::vector<std::string> Texts() const {
        std::lock_guard lock(sink_->linesMutex);
        std::vector<std::string> out;
        for (const auto& line : sink_->lines) out.push_back(line.second);
        return out;
    }

private:
    struct Sink final : spdlog::sinks::base_sink<std::mutex> {
        // The base class locks only around writing; this mutex also covers Count and Texts, which
        // read from outside.
        std::mutex linesMutex;
        std::vector<std::pair<spdlog::level::level_enum, std::string>> lines;
        void sink_it_(const spdlog::details::log_msg& msg) override {
            std::lock_guard lock(linesMutex);
            // The payload is only a view that ends with the call, so it is copied.
            lines.emplace_back(msg.level, std::string(msg.payload.data(), msg.payload.size()));
        }
        void flush_() override {}
    };
    std::shared_ptr<Sink> sink_;
};

}  // namespace kxtest
