#pragma once
// JsonLineWriter: appends text lines to files from one writer thread, so the thread that asks
// (the frame loop) never waits for a disk or a network.
//
// Append() only puts the line in a bounded queue and returns at once; a full queue drops the
// line. The writer thread appends each line to its file (the folder is made when missing) and,
// when a collector address is set, also posts the lines in batches to it (one JSON line per row,
// "application/x-ndjson"). A line that cannot be written (a full disk, a folder that cannot be
// made or written) or a batch the collector refuses is dropped: the first drop of a run of
// failures logs ONE warning, and the next success ends the run, so a failing disk never floods
// the log and never stalls the caller.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace services {

struct JsonLineWriterOptions {
    // Lines waiting for the writer beyond this are dropped.
    std::size_t queueCapacity = 8192;
    // Where batches are posted ("http://127.0.0.1:port/path"); empty posts nothing.
    std::string collectorUrl;
    // Lines per posted batch; what is left is posted when the queue runs dry.
    std::size_t batchSize = 64;
    double postTimeoutSeconds = 5.0;
    // Receives each warning; spdlog's warning when unset. Called on the writer thread, or on
    // the caller's when the queue is full.
    std::function<void(const std::string& text)> warn;
};

struct JsonLineWriterStats {
    std::size_t written = 0;        // lines appended to their files
    std::size_t droppedQueue = 0;   // lines refused because the queue was full
    std::size_t droppedWrite = 0;   // lines that could not be written
    std::size_t postedBatches = 0;  // batches the collector accepted
    std::size_t postedLines = 0;
    std::size_t failedBatches = 0;  // batches the collector refused or never answered
    std::size_t warnings = 0;
};

class JsonLineWriter {
public:
    explicit JsonLineWriter(JsonLineWriterOptions options = {});
    // Writes (and posts) what is queued, then stops the thread.
    ~JsonLineWriter();
    JsonLineWriter(const JsonLineWriter&) = delete;
    JsonLineWriter& operator=(const JsonLineWriter&) = delete;

    // Queues `line` (without its newline) for `file`; false when the queue was full.
    bool Append(const std::filesystem::path& file, std::string line);
    // Waits until every line queued before the call is written and posted.
    void Flush();
    JsonLineWriterStats Stats() const;

private:
    struct Item {
        std::filesystem::path file;
        std::string line;
    };
    // Runs of failures are kept per channel (the queue, the collector) and per file.
    enum Channel { kQueue, kCollector, kChannels };

    void Run();
    void WriteBatch(std::vector<Item>& items);
    void Post(std::vector<std::string>& lines);
    bool WriteLines(const std::filesystem::path& file, const std::string& text);
    int Descriptor(const std::filesystem::path& file);
    void CloseDescriptor(const std::filesystem::path& file);
    // Log the first failure of a run; a success ends the run.
    void Failure(Channel channel, const std::string& text);
    void Success(Channel channel);
    void DiskFailure(const std::filesystem::path& file, const std::string& text);
    void Warn(const char* channel, const std::string& text);

    JsonLineWriterOptions options_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Item> queue_;
    std::size_t enqueued_ = 0;  // lines ever queued
    std::size_t handled_ = 0;   // lines the writer has finished with
    bool stop_ = false;
    bool failing_[kChannels] = {false, false};
    JsonLineWriterStats stats_;

    // Writer thread only.
    std::map<std::filesystem::path, int> descriptors_;
    std::set<std::filesystem::path> failingFiles_;
    std::vector<std::string> unposted_;

    std::thread thread_;
};

}  // namespace services
