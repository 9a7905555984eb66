/*
 * Takes text lines from callers, appends them to files and, when a collector address is set, posts
 * them over HTTP in batches. Append only queues a line; one thread empties the queue in rounds,
 * writes each round file by file and then posts. The queue, the counters and the channel flags are
 * shared under mutex_, while the descriptors, the unposted lines and the failing files belong to
 * the writer thread until it is joined. Methods that report trouble take mutex_ themselves, so
 * they are called with it released.
 */
#include "services/json_line_writer.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace services {

namespace {

// libcurl writes the body to standard output without a callback, and treats a smaller return value
// than it offered as an error.
size_t DiscardBody(char*, size_t size, size_t count, void*) { return size * count; }

const char* ChannelName(int channel) { return channel == 0 ? "queue" : "collector"; }

}  // namespace

JsonLineWriter::JsonLineWriter(JsonLineWriterOptions options) : options_(std::move(options)) {
    // With a size of 0 the posting loop in Run would take no lines and never end.
    if (options_.batchSize == 0) options_.batchSize = 1;
    thread_ = std::thread([this] { Run(); });
}

JsonLineWriter::~JsonLineWriter() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
    // Only after the join, because the thread uses these descriptors up to its last round.
    for (auto& [file, fd] : descriptors_) ::close(fd);
}

bool JsonLineWriter::Append(const std::filesystem::path& file, std::string line) {
    {
        std::lock_guard lock(mutex_);
        if (queue_.size() < options_.queueCapacity) {
            queue_.push_back({file, std::move(line)});
            ++enqueued_;
            // An accepted line ends the queue's failure, so the next time it fills up a new
            // warning is given.
            failing_[kQueue] = false;
            wake_.notify_one();
            return true;
        }
        ++stats_.droppedQueue;
    }
    // Outside the block above because Failure locks mutex_ itself.
    Failure(kQueue, "the writer's queue is full: lines are dropped until it drains");
    return false;
}

void JsonLineWriter::Flush() {
    std::unique_lock lock(mutex_);
    // Only lines accepted so far are waited for. With 12 enqueued and 10 handled, the wait ends at
    // 12 even if more lines arrive meanwhile.
    const std::size_t target = enqueued_;
    wake_.notify_one();
    idle_.wait(lock, [&] { return handled_ >= target; });
}

JsonLineWriterStats JsonLineWriter::Stats() const {
    std::lock_guard lock(mutex_);
    return stats_;
}

void JsonLineWriter::Run() {
    for (;;) {
        std::vector<Item> items;
        bool stopping = false;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
            // Takes the whole queue at once, which frees its full capacity for Append while the
            // disk and the network are busy.
            items.assign(std::make_move_iterator(queue_.begin()),
                         std::make_move_iterator(queue_.end()));
            queue_.clear();
            stopping = stop_;
        }
        const std::size_t count = items.size();
        WriteBatch(items);
        bool drained = false;
        {
            std::lock_guard lock(mutex_);
            drained = queue_.empty();
        }
        // Whole batches go out as they fill; the rest once nothing else waits.
        while (unposted_.size() >= options_.batchSize || (drained && !unposted_.empty())) {
            std::vector<std::string> batch;
            // With a batch size of 100 and 250 lines waiting, two batches of 100 go out, and the
            // last 50 follow only when the queue was found empty.
            const std::size_t n = std::min(unposted_.size(), options_.batchSize);
            batch.assign(std::make_move_iterator(unposted_.begin()),
                         std::make_move_iterator(unposted_.begin() + static_cast<long>(n)));
            unposted_.erase(unposted_.begin(), unposted_.begin() + static_cast<long>(n));
            Post(batch);
        }
        {
            std::lock_guard lock(mutex_);
            // Raised after the round's writes and posts. Dropped lines count too, so a failing
            // disk does not hold up Flush.
            handled_ += count;
            // Lines that arrived during the last round get another one. Only this thread removes
            // lines, so an empty queue here was also empty at the drained check, and the last
            // partial batch has gone out.
            if (stopping && queue_.empty()) {
                idle_.notify_all();
                return;
            }
        }
        idle_.notify_all();
    }
}

void JsonLineWriter::WriteBatch(std::vector<Item>& items) {
    // One write per file for the lines of this round, in their order.
    std::map<std::filesystem::path, std::pair<std::string, std::size_t>> byFile;
    for (Item& item : items) {
        auto& [text, lines] = byFile[item.file];
        text += item.line;
        text += '\n';
        ++lines;
        // The line is moved only after its text was appended above. It is posted whether or not
        // the file write succeeds.
        if (!options_.collectorUrl.empty()) unposted_.push_back(std::move(item.line));
    }
    for (auto& [file, entry] : byFile) {
        // Called without mutex_, which a disk failure needs for its counter. The result holds for
        // all of this file's lines in the round, even if part of the text was written.
        const bool ok = WriteLines(file, entry.first);
        std::lock_guard lock(mutex_);
        (ok ? stats_.written : stats_.droppedWrite) += entry.second;
    }
}

// Answers a cached or newly opened descriptor, or -1 with errno set by open for the caller to
// report.
int JsonLineWriter::Descriptor(const std::filesystem::path& file) {
    if (auto it = descriptors_.find(file); it != descriptors_.end()) {
        // A file removed under us (its folder deleted) would swallow the lines: open anew.
        struct stat info {};
        if (::fstat(it->second, &info) == 0 && info.st_nlink > 0) return it->second;
        CloseDescriptor(file);
    }
    std::error_code ec;
    // The error is not examined, since open fails as well when the folder is missing.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) descriptors_.emplace(file, fd);
    return fd;
}

void JsonLineWriter::CloseDescriptor(const std::filesystem::path& file) {
    if (auto it = descriptors_.find(file); it != descriptors_.end()) {
        ::close(it->second);
        descriptors_.erase(it);
    }
}

bool JsonLineWriter::WriteLines(const std::filesystem::path& file, const std::string& text) {
    const int fd = Descriptor(file);
    if (fd < 0) {
        DiskFailure(file, "cannot open " + file.string() + ": " + std::strerror(errno) +
                              "; its lines are dropped");
        return false;
    }
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A return of 0 sets no errno, so a full disk is reported instead. The value is saved
            // now because closing the descriptor may change errno.
            const int error = n < 0 ? errno : ENOSPC;
            // Reopened on the next line, so a folder that comes back works again.
            CloseDescriptor(file);
            DiskFailure(file, "cannot write " + file.string() + ": " + std::strerror(error) +
                                  "; its lines are dropped");
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    // The file works again, so its next failure is worth a new warning.
    failingFiles_.erase(file);
    return true;
}

void JsonLineWriter::DiskFailure(const std::filesystem::path& file, const std::string& text) {
    // Warns once per file until a write to it succeeds. The set is used by the writer thread alone
    // and needs no lock.
    if (!failingFiles_.insert(file).second) return;
    {
        std::lock_guard lock(mutex_);
        ++stats_.warnings;
    }
    Warn("disk", text);
}

void JsonLineWriter::Post(std::vector<std::string>& lines) {
    std::string body;
    for (const std::string& line : lines) body += line + '\n';
    CURL* curl = curl_easy_init();
    long status = 0;
    // Stands as the result when no handle could be made, so that case counts as a failed batch
    // too.
    CURLcode code = CURLE_FAILED_INIT;
    if (curl) {
        curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/x-ndjson");
        curl_easy_setopt(curl, CURLOPT_URL, options_.collectorUrl.c_str());
        // libcurl does not copy these bytes, so body has to stay unchanged until the transfer is
        // over. The same goes for the header list, freed only afterwards.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, DiscardBody);
        // Keeps libcurl from using signals for timeouts, which is unsuitable in a program with
        // several threads.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS,
                         static_cast<long>(options_.postTimeoutSeconds * 1000));
        code = curl_easy_perform(curl);
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
    }
    // Any 2xx status is a success, such as 204; a redirect such as 302 is not. The lines have
    // already left unposted_, so a failed batch is not sent again.
    const bool ok = code == CURLE_OK && status >= 200 && status < 300;
    {
        std::lock_guard lock(mutex_);
        if (ok) {
            ++stats_.postedBatches;
            stats_.postedLines += lines.size();
        } else {
            ++stats_.failedBatches;
        }
    }
    if (ok) {
        Success(kCollector);
    } else {
        // The address is configuration: it carries no key, so it may be named.
        Failure(kCollector, "the collector " + options_.collectorUrl + " took no batch (" +
                                (code == CURLE_OK ? "status " + std::to_string(status)
                                                  : std::string(curl_easy_strerror(code))) +
                                "); " + std::to_string(lines.size()) + " lines not posted");
    }
}

void JsonLineWriter::Failure(Channel channel, const std::string& text) {
    {
        std::lock_guard lock(mutex_);
        // One warning per outage: the flag stays set until Success, or for the queue an accepted
        // line, clears it.
        if (failing_[channel]) return;
        failing_[channel] = true;
        ++stats_.warnings;
    }
    Warn(ChannelName(channel), text);
}

// Runs on the appending thread for the queue and on the writer thread for the disk and the
// collector, so the warn handler has to cope with both.
void JsonLineWriter::Warn(const char* channel, const std::string& text) {
    const std::string message = std::string("[services] ") + channel + ": " + text;
    if (options_.warn) options_.warn(message);
    else spdlog::warn("{}", message);
}

void JsonLineWriter::Success(Channel channel) {
    std::lock_guard lock(mutex_);
    failing_[channel] = false;
}

}  // namespace services
