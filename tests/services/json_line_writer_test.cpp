/*
 * Runs the line writer against real temporary folders and a real HTTP server on the loopback
 * interface, then compares the files, the posted bodies, the counters and the warnings with what
 * was queued. A test queues lines with Append and calls Flush, which returns only after the
 * writer's own thread has dealt with them, so files and counters can be read right after it.
 * Warnings arrive on the writer's thread and posts on the server's threads, so both helpers guard
 * their records with a mutex and hand out copies. Holding the collector keeps a post unanswered,
 * which lets a test fill the queue behind it.
 */
#include "services/json_line_writer.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A file that does not exist gives an empty list rather than an error, because the first getline
// already fails. A last line without a newline still counts, so "a\nb" and "a\nb\n" both give two
// lines.
std::vector<std::string> ReadLines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Warnings the writer logged, kept for the test (the writer calls it from its own thread).
struct Warnings {
    std::mutex mutex;
    std::vector<std::string> texts;
    // The returned function keeps a pointer to this object, so a Warnings must outlive the writer
    // that uses it. The tests declare it before the writer, which makes it the later one to be
    // destroyed.
    std::function<void(const std::string&)> Sink() {
        return [this](const std::string& text) {
            std::lock_guard lock(mutex);
            texts.push_back(text);
        };
    }
    std::vector<std::string> Get() {
        std::lock_guard lock(mutex);
        return texts;
    }
};

// A loopback collector: keeps every posted body; answers `status`; a held collector keeps its
// answer back until released.
class Collector {
public:
    explicit Collector(int status = 200) : status_(status) {
        server_.Post("/collect", [this](const httplib::Request& req, httplib::Response& res) {
            std::unique_lock lock(mutex_);
            // The wait gives up the mutex, so Release() and the getters can run meanwhile. The
            // body is recorded only after the wait, so a held post is not yet in Bodies(). The
            // limit of 10 s lets a test that never releases come to an end, but it also means that
            // whatever relies on the hold must be done within that time.
            released_.wait_for(lock, 10s, [this] { return !held_; });
            bodies_.push_back(req.body);
            contentTypes_.push_back(req.get_header_value("Content-Type"));
            res.status = status_;
        });
        // The port is bound before the thread starts, so Url() already carries the real port
        // number when the constructor returns.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~Collector() {
        // The order matters: a handler still waiting on a hold would delay the shutdown, so it is
        // let go first. Then stop() makes the listening call return, and only after that can
        // join() finish.
        Release();
        server_.stop();
        thread_.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/collect"; }
    void Hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void Release() {
        std::lock_guard lock(mutex_);
        held_ = false;
        released_.notify_all();
    }
    std::vector<std::string> Bodies() {
        std::lock_guard lock(mutex_);
        return bodies_;
    }
    std::vector<std::string> ContentTypes() {
        std::lock_guard lock(mutex_);
        return contentTypes_;
    }

private:
    httplib::Server server_;
    int status_;
    int port_ = 0;
    // Started in the constructor's body, when the members declared below it already exist. The
    // handler needs them as soon as a request comes in.
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
    std::vector<std::string> bodies_;
    std::vector<std::string> contentTypes_;
};

TEST(JsonLineWriter, AppendsEachFilesLinesInOrderAndMakesTheFolder) {
    kxtest::TempDir dir("kx-writer");
    const fs::path a = dir / "sub" / "a.jsonl";
    const fs::path b = dir / "b.jsonl";
    std::vector<std::string> expectA, expectB;
    {
        services::JsonLineWriter writer;
        for (int i = 0; i < 500; ++i) {
            const std::string line = "{\"n\":" + std::to_string(i) + "}";
            // Two files share one writer with their lines interleaved: 0 goes to b, 1 and 2 to a,
            // 3 to b again. Of the 500 lines b gets 167 and a gets 333, and each file must keep
            // its own order.
            const bool toA = i % 3 != 0;
            EXPECT_TRUE(writer.Append(toA ? a : b, line));
            (toA ? expectA : expectB).push_back(line);
        }
        writer.Flush();
        EXPECT_EQ(ReadLines(a), expectA);
        EXPECT_EQ(ReadLines(b), expectB);
        EXPECT_EQ(writer.Stats().written, 500u);
        // Appending continues the file rather than starting it again.
        writer.Append(b, "last");
    }
    expectB.push_back("last");
    EXPECT_EQ(ReadLines(b), expectB) << "the destructor writes what is still queued";
}

// Lines that cannot reach the disk are dropped with one warning per run of failures, whatever
// the number of lines, and the caller is never held up.
TEST(JsonLineWriter, UnwritableTargetsDropLinesWithOneWarning) {
    struct Case {
        const char* name;
        // Makes the target unwritable inside `dir`; false when this machine cannot (a read-only
        // folder is writable for root).
        std::function<bool(const fs::path& dir, fs::path& target)> setUp;
    };
    const Case cases[] = {
        {"full disk (/dev/full)",
         [](const fs::path& dir, fs::path& target) {
             target = dir / "firebase.jsonl";
             // Opening /dev/full works, but each write to it fails for lack of space. This covers
             // a failure that shows up only when the data is written, not when the file is opened.
             fs::create_symlink("/dev/full", target);
             return true;
         }},
        {"folder under a plain file",
         [](const fs::path& dir, fs::path& target) {
             std::ofstream(dir / "blocker") << "x";
             // A plain file stands where a parent folder is needed, so the folders cannot be
             // created. Unlike permissions, this stops root too.
             target = dir / "blocker" / "data" / "adjust.jsonl";
             return true;
         }},
        {"read-only folder",
         [](const fs::path& dir, fs::path& target) {
             const fs::path folder = dir / "ro";
             fs::create_directory(folder);
             fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
             target = folder / "gameanalytics.jsonl";
             return ::access(folder.c_str(), W_OK) != 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kxtest::TempDir dir("kx-writer-fail");
        fs::path target;
        if (!c.setUp(dir.path(), target)) {
            std::printf("[ INFO ] %s: skipped, this user may write anywhere\n", c.name);
            continue;
        }
        Warnings warnings;
        services::JsonLineWriterOptions options;
        options.warn = warnings.Sink();
        services::JsonLineWriter writer(options);
        // Three rounds of 40 lines make the 120 drops expected below. The Flush after each round
        // forces separate failing attempts, which must still count as one run with one warning.
        // Append returns true throughout, since it reports that the queue took the line and not
        // that the disk did.
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i < 40; ++i) EXPECT_TRUE(writer.Append(target, "{\"i\":1}"));
            writer.Flush();
        }
        const services::JsonLineWriterStats stats = writer.Stats();
        EXPECT_EQ(stats.written, 0u);
        EXPECT_EQ(stats.droppedWrite, 120u);
        // An assertion that ends the test, because the next line reads the first element.
        ASSERT_EQ(warnings.Get().size(), 1u);
        EXPECT_NE(warnings.Get()[0].find("dropped"), std::string::npos) << warnings.Get()[0];
        // Another file on a good disk still gets its lines, and does not end the failing run
        // of the bad one with a second warning.
        writer.Append(dir / "good.jsonl", "ok");
        writer.Append(target, "lost");
        writer.Flush();
        EXPECT_EQ(ReadLines(dir / "good.jsonl"), std::vector<std::string>{"ok"});
        EXPECT_EQ(warnings.Get().size(), 1u);
        // Gives the owner write permission back, since entries in a folder without it cannot be
        // deleted. Symbolic links are left out so that nothing outside the temporary folder is
        // changed.
        fs::permissions(dir.path(), fs::perms::owner_all, fs::perm_options::add);
        for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
            if (entry.is_directory() && !entry.is_symlink())
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
    }
}

TEST(JsonLineWriter, ADiskThatComesBackEndsTheRunAndALaterFailureWarnsAgain) {
    kxtest::TempDir dir("kx-writer-heal");
    Warnings warnings;
    services::JsonLineWriterOptions options;
    options.warn = warnings.Sink();
    services::JsonLineWriter writer(options);
    const fs::path target = dir / "data" / "thinkingdata.jsonl";
    // The unnamed stream is closed at the end of the statement, so the blocking file is complete
    // before the writer looks at the path.
    std::ofstream(dir / "data") << "not a folder";
    writer.Append(target, "lost");
    writer.Flush();
    fs::remove(dir / "data");
    writer.Append(target, "kept");
    writer.Flush();
    EXPECT_EQ(ReadLines(target), std::vector<std::string>{"kept"});
    // The folder disappears with the file that was just written. On Linux a handle kept open would
    // still accept lines into the deleted file, so the second drop expected below needs the path
    // to be looked up again.
    fs::remove_all(dir / "data");
    std::ofstream(dir / "data") << "not a folder again";
    writer.Append(target, "lost again");
    writer.Flush();
    EXPECT_EQ(warnings.Get().size(), 2u);
    EXPECT_EQ(writer.Stats().droppedWrite, 2u);
}

TEST(JsonLineWriter, PostsBatchesToTheCollectorAsJsonLines) {
    kxtest::TempDir dir("kx-writer-post");
    Collector collector;
    services::JsonLineWriterOptions options;
    options.collectorUrl = collector.Url();
    // Seven lines with at most three in a batch need at least three posts. How they are split is
    // not checked, only the upper limit, because a shorter batch may leave while lines are still
    // being queued.
    options.batchSize = 3;
    std::vector<std::string> lines;
    {
        services::JsonLineWriter writer(options);
        collector.Hold();  // everything is queued before the writer can post
        for (int i = 0; i < 7; ++i) {
            lines.push_back("{\"seq\":" + std::to_string(i) + "}");
            // Odd numbers go to a.jsonl (1, 3, 5) and even ones to b.jsonl (0, 2, 4, 6), so the
            // posts carry lines of both files.
            writer.Append(dir / (i % 2 ? "a.jsonl" : "b.jsonl"), lines.back());
        }
        collector.Release();
        writer.Flush();
        const services::JsonLineWriterStats stats = writer.Stats();
        EXPECT_EQ(stats.postedLines, 7u);
        EXPECT_EQ(stats.failedBatches, 0u);
    }
    std::string all;
    for (const std::string& body : collector.Bodies()) {
        EXPECT_FALSE(body.empty());
        // No batch is larger than the batch size.
        EXPECT_LE(std::count(body.begin(), body.end(), '\n'), 3);
        all += body;
    }
    std::string expected;
    for (const std::string& line : lines) expected += line + "\n";
    // The collector sees every line once, in the order the files got them.
    std::vector<std::string> posted;
    // Cuts the joined bodies at each newline. For "x\ny\n" it takes "x" from 0 to 1, then "y" from
    // 2 to 3, and stops when the search from 4 finds nothing. Text after the last newline is
    // ignored, so a body that lacks its final newline makes the comparison fail.
    for (size_t start = 0, end; (end = all.find('\n', start)) != std::string::npos; start = end + 1)
        posted.push_back(all.substr(start, end - start));
    std::vector<std::string> written = ReadLines(dir / "a.jsonl");
    for (const std::string& l : ReadLines(dir / "b.jsonl")) written.push_back(l);
    // The files were read one after the other while the posts mix them, so both lists are sorted
    // before they are compared. A lost or doubled line still shows, as the lists keep duplicates.
    std::sort(posted.begin(), posted.end());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(posted, written);
    EXPECT_EQ(posted.size(), 7u);
    for (const std::string& type : collector.ContentTypes())
        EXPECT_EQ(type, "application/x-ndjson");
}

TEST(JsonLineWriter, ARefusingCollectorWarnsOnceAndTheFilesAreStillWritten) {
    kxtest::TempDir dir("kx-writer-refused");
    Collector collector(503);
    Warnings warnings;
    services::JsonLineWriterOptions options;
    options.collectorUrl = collector.Url();
    options.batchSize = 2;
    options.warn = warnings.Sink();
    services::JsonLineWriter writer(options);
    for (int i = 0; i < 6; ++i) writer.Append(dir / "x.jsonl", std::to_string(i));
    writer.Flush();
    EXPECT_EQ(ReadLines(dir / "x.jsonl").size(), 6u);
    const services::JsonLineWriterStats stats = writer.Stats();
    EXPECT_EQ(stats.postedBatches, 0u);
    // Only a lower bound, as the number of batches depends on how the six lines were picked up.
    // However many fail, the warning is given once and names the status.
    EXPECT_GE(stats.failedBatches, 1u);
    ASSERT_EQ(warnings.Get().size(), 1u);
    EXPECT_NE(warnings.Get()[0].find("503"), std::string::npos) << warnings.Get()[0];
}

// A writer stuck on a slow collector holds no caller up: lines beyond the queue are refused at
// once and counted, with one warning, and the queue takes lines again once it drains.
TEST(JsonLineWriter, AFullQueueRefusesLinesInsteadOfWaiting) {
    kxtest::TempDir dir("kx-writer-queue");
    Collector collector;
    Warnings warnings;
    services::JsonLineWriterOptions options;
    options.collectorUrl = collector.Url();
    // With one line to a batch the writer posts right after "first" and gets stuck there, leaving
    // the queue to the lines that follow.
    options.batchSize = 1;
    options.queueCapacity = 4;
    options.warn = warnings.Sink();
    services::JsonLineWriter writer(options);
    collector.Hold();
    writer.Append(dir / "q.jsonl", "first");
    // The writer takes "first" and is held posting it; wait until the queue is empty again.
    for (int i = 0; i < 1000 && writer.Stats().written == 0; ++i) std::this_thread::sleep_for(1ms);
    ASSERT_EQ(writer.Stats().written, 1u);
    int accepted = 0;
    // Of the 50 lines offered, the four places in the queue take 4 and the other 46 are refused.
    // Nothing drains meanwhile, because the only post is still being held.
    for (int i = 0; i < 50; ++i) accepted += writer.Append(dir / "q.jsonl", "more") ? 1 : 0;
    EXPECT_EQ(accepted, 4);
    EXPECT_EQ(writer.Stats().droppedQueue, 46u);
    EXPECT_EQ(warnings.Get().size(), 1u);
    collector.Release();
    writer.Flush();
    EXPECT_TRUE(writer.Append(dir / "q.jsonl", "after"));
    writer.Flush();
    // "first", the four accepted lines and "after" make six; the refused ones never reach the
    // file.
    EXPECT_EQ(ReadLines(dir / "q.jsonl").size(), 6u);
}

}  // namespace
