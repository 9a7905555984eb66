/*
 * Tests the preferences store through its own calls and from outside, with raw SQLite connections,
 * the bytes of the file, and child processes that are killed or hold locks. A value can be read
 * back as soon as it is set but reaches the file only through a save, so many tests save, open a
 * second store on the same path and compare. The damage tests put a broken file in place and
 * expect it to be set aside unchanged, with the readable rows carried into a fresh store. A locked
 * or unreachable file must instead lead to a store in memory. Error lines are caught by a sink
 * added to the process-wide logger and removed when the test ends.
 */
#include "engine/preferences.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <utility>
#include <vector>

#include "common/temp_dir.h"
#include "engine/headless.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Keeps the error lines written to spdlog's default logger.
class ErrorLines final : public spdlog::sinks::base_sink<std::mutex> {
public:
    // Swaps the list for an empty one, so each call returns just the lines logged since the
    // previous call. The mutex is the base class's own, the one it holds while it calls sink_it_.
    std::vector<std::string> Take() {
        std::lock_guard lock(mutex_);
        return std::exchange(lines_, {});
    }

protected:
    // The base class calls this with its mutex held, so no lock is taken here. The payload is a
    // view that lasts only for the call and is therefore copied. Warnings and other levels are
    // dropped.
    void sink_it_(const spdlog::details::log_msg& msg) override {
        if (msg.level == spdlog::level::err)
            lines_.emplace_back(msg.payload.data(), msg.payload.size());
    }
    void flush_() override {}

private:
    std::vector<std::string> lines_;
};

class PreferencesTest : public ::testing::Test {
protected:
    // Only forms the path. No file exists until a test makes one, so the first store opened on it
    // starts empty.
    void SetUp() override { file_ = dir_ / "prefs.sqlite"; }

    // Runs `body` in a child process that is then killed with SIGKILL (it never exits normally).
    static void RunAndKill(const std::function<void()>& body) {
        // SIGKILL cannot be caught, so the child runs no exit handlers and never returns into the
        // test framework. The body has returned by then, which means its local objects are already
        // destroyed.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            body();
            raise(SIGKILL);
            _exit(0);  // not reached
        }
        int status = 0;
        // Reaps the child and checks how it died, so a body that exited some other way fails here.
        // A failed assertion leaves this helper only, not the test that called it.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status));
        ASSERT_EQ(WTERMSIG(status), SIGKILL);
    }

    // A file that cannot be opened gives an empty string, since the iterator is at its end from
    // the start.
    static std::string ReadBytes(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    kxtest::TempDir dir_{"kx-prefs"};
    fs::path file_;
};

TEST_F(PreferencesTest, WritesVisibleAtOnceAndTypedReads) {
    Preferences prefs(file_);
    prefs.SetInt("count", 7);
    prefs.SetFloat("volume", 0.25f);
    // The length is given because the text holds a zero byte; built from a plain C string it would
    // stop after "a".
    prefs.SetString("name", std::string("a\0b", 3));
    // Nothing has been saved yet, so these reads show the values just set.
    EXPECT_EQ(prefs.GetInt("count"), 7);
    EXPECT_FLOAT_EQ(prefs.GetFloat("volume"), 0.25f);
    EXPECT_EQ(prefs.GetString("name"), std::string("a\0b", 3));
    // A value of another type, or none, answers the caller's default.
    EXPECT_EQ(prefs.GetInt("name", -1), -1);
    // A stored number is not turned into text: asking for "count" as a string gives the default,
    // not "7".
    EXPECT_EQ(prefs.GetString("count", "none"), "none");
    EXPECT_EQ(prefs.GetFloat("missing", 1.5f), 1.5f);
    EXPECT_FALSE(prefs.HasKey("missing"));
}

TEST_F(PreferencesTest, SavedValuesSurviveReopenIncludingDeletes) {
    {
        Preferences prefs(file_);
        prefs.SetInt("keep", 1);
        prefs.SetInt("gone", 2);
        // Quotes and SQL in a value would break a statement that had the text pasted into it, so
        // this must come back letter for letter.
        prefs.SetString("quote", "it's \"x\"; DROP TABLE prefs; --");
        prefs.SetFloat("f", -3.5f);
        ASSERT_TRUE(prefs.Save());
        // The second save carries a deletion and an overwrite on top of the first, and the
        // reopened store must show both: "keep" is 10 and "gone" is absent.
        prefs.DeleteKey("gone");
        prefs.SetInt("keep", 10);
        ASSERT_TRUE(prefs.Save());
    }
    {
        Preferences prefs(file_);
        EXPECT_FALSE(prefs.RepairedFrom().has_value());
        EXPECT_EQ(prefs.GetInt("keep"), 10);
        EXPECT_FALSE(prefs.HasKey("gone"));
        EXPECT_EQ(prefs.GetString("quote"), "it's \"x\"; DROP TABLE prefs; --");
        EXPECT_EQ(prefs.GetFloat("f"), -3.5f);
        // The deletion and the new key go into one save, and their order counts: the old keys
        // disappear while "after", set later, stays.
        prefs.DeleteAll();
        prefs.SetInt("after", 1);
        ASSERT_TRUE(prefs.Save());
    }
    Preferences prefs(file_);
    EXPECT_FALSE(prefs.HasKey("keep"));
    EXPECT_EQ(prefs.GetInt("after"), 1);
}

TEST_F(PreferencesTest, KilledProcessKeepsFlushedAndLosesUnflushedWrites) {
    RunAndKill([&] {
        // This store is destroyed when the body returns, before the kill, so the test also shows
        // that destruction does not save pending changes.
        Preferences prefs(file_);
        prefs.SetInt("flushed", 1);
        prefs.SetString("flushedText", "kept");
        prefs.Save();
        prefs.SetInt("flushed", 2);      // overwritten after the flush: lost
        prefs.SetInt("unflushed", 3);    // never flushed: lost
        prefs.DeleteKey("flushedText");  // deletion never flushed: the value stays
    });
    Preferences prefs(file_);
    EXPECT_FALSE(prefs.RepairedFrom().has_value());
    EXPECT_EQ(prefs.GetInt("flushed"), 1);
    EXPECT_EQ(prefs.GetString("flushedText"), "kept");
    EXPECT_FALSE(prefs.HasKey("unflushed"));
}

TEST_F(PreferencesTest, KilledDuringManySavesLeavesALastCompleteSave) {
    // The child keeps saving a pair of keys that always hold the same number and reports each
    // completed save through a pipe; the parent kills it after some saves, most likely in the
    // middle of the next one. Whatever survives must be one complete save.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // With the child's copy of the read end closed, its writes fail once the parent has closed
        // its own, so the child cannot go on saving forever.
        close(pipeFds[0]);
        Preferences prefs(file_);
        for (int i = 1;; ++i) {
            prefs.SetInt("a", i);
            prefs.SetString("b", std::to_string(i));
            // The byte is sent only after a save has succeeded, so the bytes received never exceed
            // the saves completed.
            if (prefs.Save() && write(pipeFds[1], "s", 1) != 1) _exit(1);
        }
    }
    // With the parent's write end closed, a child that dies early makes read() return 0, which
    // fails the assertion below instead of blocking.
    close(pipeFds[1]);
    char buffer[25];
    size_t got = 0;
    // A read may return fewer bytes than asked for, so the counts are added up until 25 saves have
    // been reported.
    while (got < sizeof buffer) {
        const ssize_t n = read(pipeFds[0], buffer + got, sizeof buffer - got);
        ASSERT_GT(n, 0);
        got += static_cast<size_t>(n);
    }
    kill(pid, SIGKILL);
    close(pipeFds[0]);
    int status = 0;
    // Waiting for the child makes sure it is gone, and its file locks with it, before the store is
    // opened here.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);

    Preferences prefs(file_);
    EXPECT_FALSE(prefs.RepairedFrom().has_value());
    ASSERT_TRUE(prefs.HasKey("a"));
    // Twenty-five bytes mean that save number 25 was complete. The child may have got further
    // before the kill, hence at least 25.
    EXPECT_GE(prefs.GetInt("a"), 25);
    // Both keys were set to the same number before each save, so a mismatch would mean that half a
    // save had reached the file.
    EXPECT_EQ(std::to_string(prefs.GetInt("a")), prefs.GetString("b"));
}

enum class Damage { Garbage, Truncated, WrongSchema };

TEST_F(PreferencesTest, DamagedStoreIsSetAsideUntouchedAndAFreshOneUsed) {
    // The sink goes into the process-wide default logger, and the shared pointer kept here is what
    // finds it again for removal at the end.
    auto ring = std::make_shared<ErrorLines>();
    spdlog::default_logger()->sinks().push_back(ring);

    const struct {
        Damage damage;
        const char* name;
    } cases[] = {{Damage::Garbage, "garbage"},
                 {Damage::Truncated, "truncated"},
                 {Damage::WrongSchema, "wrong schema"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty folder, so a file set aside by the previous case cannot
        // be mistaken for this one's.
        fs::remove_all(dir_.path());
        fs::create_directories(dir_.path());
        switch (c.damage) {
            case Damage::Garbage: {
                std::ofstream out(file_, std::ios::binary);
                // A fixed arithmetic pattern, the same on each run. It begins 0, 138, 25, which is
                // not how an SQLite file begins.
                for (int i = 0; i < 5000; ++i) out.put(static_cast<char>((i * 7919) % 251));
                break;
            }
            case Damage::Truncated: {
                {
                    Preferences prefs(file_);
                    for (int i = 0; i < 400; ++i) {
                        // The values alone come to 80000 bytes, enough to spread the rows over
                        // many pages, so that cutting the file leaves some of them whole.
                        prefs.SetString("key" + std::to_string(i), std::string(200, 'x'));
                    }
                    ASSERT_TRUE(prefs.Save());
                }
                // The store was closed by the inner scope, so the file is complete and unused when
                // it is cut.
                fs::resize_file(file_, fs::file_size(file_) / 2);
                break;
            }
            case Damage::WrongSchema: {
                // This one is a sound SQLite database; it just has a table named settings instead
                // of the store's own.
                sqlite3* db = nullptr;
                ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
                ASSERT_EQ(sqlite3_exec(db,
                                       "CREATE TABLE settings(name TEXT, v INT);"
                                       "INSERT INTO settings VALUES('a', 1);",
                                       nullptr, nullptr, nullptr),
                          SQLITE_OK);
                sqlite3_close(db);
                break;
            }
        }
        // Taken before the store opens the file, for comparison with the copy it sets aside.
        const std::string damagedBytes = ReadBytes(file_);
        ring->Take();  // drop earlier lines

        {
            Preferences prefs(file_);
            ASSERT_TRUE(prefs.RepairedFrom().has_value());
            const fs::path aside = *prefs.RepairedFrom();
            EXPECT_NE(aside.filename().string().find("prefs.sqlite.corrupt-"), std::string::npos);
            EXPECT_EQ(ReadBytes(aside), damagedBytes);
            // Nothing can be read from garbage or from another program's table; of the
            // truncated store, the rows in the half that is left are kept, with their values.
            int keptRows = 0;
            for (int i = 0; i < 400; ++i) {
                const std::string key = "key" + std::to_string(i);
                // A lost row is acceptable here, but one that is present must have its whole
                // value.
                if (!prefs.HasKey(key)) continue;
                ++keptRows;
                EXPECT_EQ(prefs.GetString(key), std::string(200, 'x')) << key;
            }
            if (c.damage == Damage::Truncated) {
                // Half the file should hold roughly 200 of the 400 rows. The wide bounds allow for
                // the pages that hold something other than rows.
                EXPECT_GT(keptRows, 100);
                EXPECT_LT(keptRows, 300);
            } else {
                EXPECT_EQ(keptRows, 0);
            }

            bool logged = false;
            for (const std::string& line : ring->Take()) {
                if (line.find(aside.string()) != std::string::npos) logged = true;
            }
            EXPECT_TRUE(logged) << "no error naming the set-aside file";

            prefs.SetInt("fresh", 5);
            ASSERT_TRUE(prefs.Save());
        }
        // The fresh store must open as a sound one: no second repair, and the value saved after
        // the first is there.
        Preferences reopened(file_);
        EXPECT_FALSE(reopened.RepairedFrom().has_value());
        EXPECT_EQ(reopened.GetInt("fresh"), 5);
    }
    auto& sinks = spdlog::default_logger()->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), ring), sinks.end());
}

TEST_F(PreferencesTest, RefusedSaveKeepsTheChangesPendingForTheNextOne) {
    // The short wait makes the save that meets the lock give up quickly.
    Preferences prefs(file_, std::chrono::milliseconds(100));
    prefs.SetInt("a", 1);
    ASSERT_TRUE(prefs.Save());

    // Another connection holds the write lock: the save is refused and nothing is lost.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &other), SQLITE_OK);
    // An exclusive transaction takes its lock at once, without writing anything, and the rollback
    // below lets it go with the file unchanged.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    prefs.SetInt("a", 2);
    prefs.SetString("b", "x");
    EXPECT_FALSE(prefs.Save());
    EXPECT_EQ(prefs.GetInt("a"), 2);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    // Nothing is set again before this save, so both values must come from the changes the refused
    // one left pending.
    EXPECT_TRUE(prefs.Save());
    Preferences reopened(file_);
    EXPECT_EQ(reopened.GetInt("a"), 2);
    EXPECT_EQ(reopened.GetString("b"), "x");
}

// The saves asked for while an engine frame runs are made once, as it ends: none has reached
// the file during the frame, all have after it. Outside a frame a save is made at once.
TEST_F(PreferencesTest, SavesAskedForInAFrameAreMadeAsItEnds) {
    // Declared before the engine, so it is destroyed after the engine that holds a pointer to it.
    Preferences prefs(file_);
    HeadlessEngine headless;
    headless->preferences = &prefs;
    // A separate store on the same path sees just what has reached the file; -1 stands for a key
    // that is not there yet.
    auto onDisk = [&](const std::string& key) {
        Preferences other(file_);
        return other.GetInt(key, -1);
    };
    std::vector<int> seenInFrame;
    headless->Post([&] {
        for (int i = 0; i < 3; ++i) {
            const std::string key = "k" + std::to_string(i);
            prefs.SetInt(key, i + 1);
            // During a frame, true means the save was accepted, not that it is on disk: the second
            // store still reads -1 right after it.
            EXPECT_TRUE(prefs.Save());
            seenInFrame.push_back(onDisk(key));
        }
    });
    headless.Run(1);
    EXPECT_EQ(seenInFrame, (std::vector<int>{-1, -1, -1}));
    // The file now holds k0 = 1, k1 = 2 and k2 = 3.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(onDisk("k" + std::to_string(i)), i + 1);
    prefs.SetInt("later", 7);
    EXPECT_TRUE(prefs.Save());
    EXPECT_EQ(onDisk("later"), 7);
}

// Files in the store's folder whose name marks a set-aside store.
std::vector<fs::path> SetAsideFiles(const fs::path& folder) {
    // Looks at the folder itself, not at subfolders. The marker may stand anywhere in the name,
    // because what follows it varies.
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find(".corrupt-") != std::string::npos)
            found.push_back(entry.path());
    return found;
}

TEST_F(PreferencesTest, StoreSavedByAnotherProcessEveryFewMillisecondsIsNeverSetAside) {
    {
        Preferences prefs(file_);
        prefs.SetInt("crowns", 12);
        // Zero means the other process has not saved yet; its own counting starts at 1.
        prefs.SetInt("tick", 0);
        ASSERT_TRUE(prefs.Save());
    }
    // A second process saves every 5 ms, each save a write transaction holding the file's lock.
    const pid_t saver = fork();
    ASSERT_GE(saver, 0);
    if (saver == 0) {
        // The child opens its own store after the fork, because an SQLite connection must not be
        // carried over into a child process.
        Preferences prefs(file_);
        for (int tick = 1;; ++tick) {
            prefs.SetInt("tick", tick);
            // The letter changes with each tick, from 'b' at tick 1 round to 'a' at tick 26, so
            // each save really rewrites the long value.
            prefs.SetString("game", std::string(3000, static_cast<char>('a' + tick % 26)));
            prefs.Save();
            usleep(5000);
        }
    }
    // The starts begin once the other process is saving.
    int firstTick = 0;
    // Each round opens a store anew to see what is on disk. The sleeps add up to about five
    // seconds before the test gives up.
    for (int wait = 0; wait < 1000 && firstTick == 0; ++wait) {
        usleep(5000);
        firstTick = Preferences(file_).GetInt("tick");
    }
    ASSERT_GT(firstTick, 0) << "the other process never saved";
    int lastTick = firstTick;
    for (int start = 0; start < 20; ++start) {
        SCOPED_TRACE(start);
        Preferences prefs(file_);
        EXPECT_FALSE(prefs.RepairedFrom().has_value());
        EXPECT_EQ(prefs.GetInt("crowns"), 12);
        // The other process only counts upwards, so a smaller tick would be an old state. The
        // default of -1 makes a missing key fail too.
        EXPECT_GE(prefs.GetInt("tick", -1), lastTick);
        lastTick = prefs.GetInt("tick");
        prefs.SetInt("crowns", 12);  // a save of its own, beside the other process's
        EXPECT_TRUE(prefs.Save());
        usleep(10000);
    }
    kill(saver, SIGKILL);
    waitpid(saver, nullptr, 0);
    // Without progress in the tick the starts would have met no competing saves, and the checks
    // above would prove nothing.
    EXPECT_GT(lastTick, firstTick) << "the other process did not save during the starts";
    EXPECT_TRUE(SetAsideFiles(dir_.path()).empty());
    Preferences after(file_);
    // The saver may have been killed in the middle of a save, and the store must still open with
    // its value.
    EXPECT_EQ(after.GetInt("crowns"), 12);
}

TEST_F(PreferencesTest, StoreLockedLongerThanTheWaitRunsFromMemoryAndLeavesTheFile) {
    auto ring = std::make_shared<ErrorLines>();
    spdlog::default_logger()->sinks().push_back(ring);
    {
        Preferences prefs(file_);
        prefs.SetInt("crowns", 12);
        ASSERT_TRUE(prefs.Save());
    }
    const std::string before = ReadBytes(file_);

    // Another process holds an exclusive lock until the pipe closes.
    int ready[2], release[2];
    // Two pipes replace guesses about timing: the child reports on the first that it holds the
    // lock and waits on the second until it may let go.
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        close(release[1]);  // or the read below would never see the pipe close
        sqlite3* db = nullptr;
        char c = 0;
        if (sqlite3_open(file_.c_str(), &db) != SQLITE_OK ||
            sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
            _exit(1);
        if (write(ready[1], "r", 1) != 1) _exit(1);
        // When the parent closes its end this read returns 0, not an error, so the child goes on
        // to exit with 0, and its lock ends with it.
        if (read(release[0], &c, 1) < 0) _exit(1);
        _exit(0);
    }
    char c = 0;
    // Blocks until the child holds the lock, so the store below is certain to meet it.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    {
        // The lock is held until the pipe closes, so a wait of 150 ms must run out. A locked store
        // is not a damaged one, so no repair may be reported.
        Preferences prefs(file_, std::chrono::milliseconds(150));
        EXPECT_FALSE(prefs.RepairedFrom().has_value());
        EXPECT_FALSE(prefs.HasKey("crowns")) << "the file cannot have been read";
        prefs.SetInt("crowns", 1);
        EXPECT_EQ(prefs.GetInt("crowns"), 1);
        EXPECT_FALSE(prefs.Save()) << "nothing of this run reaches the locked file";
        bool said = false;
        for (const std::string& line : ring->Take())
            if (line.find("locked") != std::string::npos &&
                line.find("memory only") != std::string::npos)
                said = true;
        EXPECT_TRUE(said) << "no log line saying the store is locked and kept in memory";
    }
    close(release[1]);
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    // Exit code 0 confirms that the child got its lock and kept it until it was told to stop.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    close(ready[0]);
    close(ready[1]);
    close(release[0]);

    EXPECT_EQ(ReadBytes(file_), before);
    EXPECT_TRUE(SetAsideFiles(dir_.path()).empty());
    Preferences after(file_);
    // The value from before the lock is still 12; the 1 set in memory never reached the file.
    EXPECT_EQ(after.GetInt("crowns"), 12);
    auto& sinks = spdlog::default_logger()->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), ring), sinks.end());
}

// The first three overwrite a single page and keep the file's length; the last removes the later
// half of the pages.
enum class PageDamage { TableLeaf, KeyIndex, TableRoot, CutInHalf };

TEST_F(PreferencesTest, DamagedPagesCostOnlyTheRowsOnThem) {
    auto ring = std::make_shared<ErrorLines>();
    spdlog::default_logger()->sinks().push_back(ring);
    constexpr int kRows = 400;
    auto key = [](int i) {
        // Zero-padded to three digits, so keys have one length, none is the beginning of another
        // in a text search, and their text order is their number order.
        char name[16];
        std::snprintf(name, sizeof name, "key%03d", i);
        return std::string(name);
    };
    // Every fortieth value is long enough to continue on overflow pages, each of its pieces
    // naming its key.
    auto isLong = [](int i) { return i % 40 == 7; };
    // A short value is its tag and 150 letters. A long one, such as number 7, is the tag
    // "value-key007-" followed by 900 pieces of "key007~", 6300 bytes, which lets a search find
    // the pages it continues on.
    auto value = [&](int i) {
        std::string v = "value-" + key(i) + "-";
        if (!isLong(i)) return v + std::string(150, 'v');
        for (int n = 0; n < 900; ++n) v += key(i) + "~";
        return v;
    };

    const struct {
        PageDamage damage;
        const char* name;
    } cases[] = {{PageDamage::TableLeaf, "a page of rows"},
                 {PageDamage::KeyIndex, "a page of the key index"},
                 {PageDamage::TableRoot, "the table's root page"},
                 {PageDamage::CutInHalf, "the file cut in half"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_.path());
        fs::create_directories(dir_.path());
        {
            Preferences prefs(file_);
            for (int i = 0; i < kRows; ++i) prefs.SetString(key(i), value(i));
            ASSERT_TRUE(prefs.Save());
        }
        std::string bytes = ReadBytes(file_);
        // SQLite keeps the page size in bytes 16 and 17 of the file, high byte first: 0x10 and
        // 0x00 give 4096. The casts stop a byte above 127 from turning negative.
        const size_t pageSize =
            (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
        ASSERT_EQ(bytes.size() % pageSize, 0u);
        const size_t pages = bytes.size() / pageSize;
        auto pageOf = [&](const std::string& text) { return bytes.find(text) / pageSize; };
        // A page is listed once for each hit, so it can appear many times. That does no harm, as
        // the lists are only searched for membership.
        auto pagesOf = [&](const std::string& text) {
            std::vector<size_t> found;
            for (size_t at = bytes.find(text); at != std::string::npos;
                 at = bytes.find(text, at + 1))
                found.push_back(at / pageSize);
            return found;
        };
        // The pages a row's value lies on.
        auto rowPages = [&](int i) {
            // The tag marks where a row starts; for a long row the repeated pieces add the pages
            // it continues on.
            std::vector<size_t> found = pagesOf("value-" + key(i) + "-");
            if (isLong(i))
                for (size_t p : pagesOf(key(i) + "~")) found.push_back(p);
            return found;
        };

        // Pages counted from 0; rows of the table hold key and value, entries of the index hold
        // only the key. The table, made first in an empty file, has its root on the second page.
        std::vector<size_t> damaged;
        switch (c.damage) {
            // Row 200 is a short one, and the rows that share its page are lost with it.
            case PageDamage::TableLeaf: damaged = {pageOf("value-" + key(200))}; break;
            case PageDamage::KeyIndex:
                // The key appears both in its row and in the index. The hit wanted is on a page
                // without "value-", since pages of rows hold that text and index pages do not.
                for (size_t at = bytes.find(key(200)); at != std::string::npos;
                     at = bytes.find(key(200), at + 1)) {
                    const size_t p = at / pageSize;
                    if (std::string_view(bytes.data() + p * pageSize, pageSize).find("value-") ==
                        std::string_view::npos)
                        damaged = {p};
                }
                break;
            case PageDamage::TableRoot:
                // In SQLite's format a first byte of 5 marks an interior table page, which holds
                // pointers to other pages and no rows. Losing it should therefore cost no row at
                // all.
                ASSERT_EQ(bytes[pageSize], 0x05) << "the second page is not an interior page";
                damaged = {1};
                break;
            case PageDamage::CutInHalf:
                // The division rounds down, so of 41 pages numbers 0 to 19 would stay. The resize
                // below cuts at the same page.
                for (size_t p = pages / 2; p < pages; ++p) damaged.push_back(p);
                break;
        }
        ASSERT_FALSE(damaged.empty());
        auto isDamaged = [&](size_t p) {
            return std::find(damaged.begin(), damaged.end(), p) != damaged.end();
        };
        std::vector<std::string> missing;  // keys of the rows stored on damaged pages
        for (int i = 0; i < kRows; ++i) {
            // One damaged page is enough to lose a row, even when the rest of a long value is
            // intact. For the index page and the root page the list stays empty, so the store must
            // keep the full 400 rows.
            const std::vector<size_t> on = rowPages(i);
            if (std::any_of(on.begin(), on.end(), isDamaged)) missing.push_back(key(i));
        }
        if (c.damage == PageDamage::CutInHalf) {
            bytes.resize(pages / 2 * pageSize);
        } else {
            // Overwrites exactly one page with a fixed pattern, leaving its neighbours and the
            // file's length as they were.
            for (size_t i = 0; i < pageSize; ++i)
                bytes[damaged[0] * pageSize + i] = static_cast<char>((i * 7919 + 13) % 251);
        }
        std::ofstream(file_, std::ios::binary | std::ios::trunc) << bytes;
        ring->Take();

        // Outlives the repaired store, so the reopened one can be compared with it row by row.
        std::vector<bool> kept(kRows);
        {
            Preferences prefs(file_);
            ASSERT_TRUE(prefs.RepairedFrom().has_value());
            EXPECT_EQ(ReadBytes(*prefs.RepairedFrom()), bytes) << "set aside untouched";
            for (int i = 0; i < kRows; ++i) {
                kept[i] = prefs.HasKey(key(i));
                const bool lost =
                    std::find(missing.begin(), missing.end(), key(i)) != missing.end();
                if (lost) {
                    EXPECT_FALSE(kept[i]) << key(i);
                } else {
                    // A row on sound pages must come back with its full value, including long ones
                    // pieced together from several pages.
                    EXPECT_EQ(prefs.GetString(key(i)), value(i)) << key(i);
                }
            }
            // The keys lost are named when the index still names them.
            if (c.damage == PageDamage::CutInHalf) {
                // The cut can take part of the index too, so some lost keys may go unnamed, but a
                // key that is named must really be lost.
                for (const std::string& name : prefs.LostKeys())
                    EXPECT_NE(std::find(missing.begin(), missing.end(), name), missing.end());
            } else {
                // The order is compared as well: the expected list was built by rising number,
                // which for these padded keys is also their text order.
                EXPECT_EQ(prefs.LostKeys(), missing);
            }
            // With 20 rows lost the line must say "kept 380 rows". The lost count comes from the
            // keys that could be named, so after a cut the two need not add up to 400.
            const std::string keptText = "kept " + std::to_string(kRows - missing.size()) + " rows";
            const std::string lostText = "lost " + std::to_string(prefs.LostKeys().size());
            bool said = false;
            for (const std::string& line : ring->Take())
                if (line.find(keptText) != std::string::npos &&
                    line.find(lostText) != std::string::npos)
                    said = true;
            EXPECT_TRUE(said) << "no log line saying what was kept and lost";
        }
        // The kept rows are in the fresh store on disk.
        Preferences reopened(file_);
        EXPECT_FALSE(reopened.RepairedFrom().has_value());
        for (int i = 0; i < kRows; ++i) EXPECT_EQ(reopened.HasKey(key(i)), kept[i]) << key(i);
    }
    auto& sinks = spdlog::default_logger()->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), ring), sinks.end());
}

TEST_F(PreferencesTest, UnreachableFileKeepsAMemoryStore) {
    // A plain file in the place of the folder means that neither the folder nor the store can be
    // created, whatever rights the test runs with.
    const fs::path blocked = dir_ / "plain-file";
    std::ofstream(blocked) << "x";
    Preferences prefs(blocked / "prefs.sqlite");  // a file where a folder should be
    prefs.SetInt("a", 1);
    EXPECT_EQ(prefs.GetInt("a"), 1);
    // The value stays readable, but the save must admit that it reached no file. There was nothing
    // to set aside, so no repair is reported either.
    EXPECT_FALSE(prefs.Save());
    EXPECT_FALSE(prefs.RepairedFrom().has_value());
}

TEST_F(PreferencesTest, MemoryOnlyStoreWorksWithoutAFile) {
    Preferences prefs;
    prefs.SetInt("a", 1);
    // Unlike a store whose file cannot be reached, one opened without a path reports its saves as
    // successful.
    EXPECT_TRUE(prefs.Save());
    EXPECT_EQ(prefs.GetInt("a"), 1);
}

// Stores whose damage the quick check does not see: a table without its primary key (every save
// would add rows) and a key index that lost rows (reads and saves by key miss them). Each is set
// aside like any damaged store, with its rows kept, and the fresh store stays one row per key.
TEST_F(PreferencesTest, DamageTheQuickCheckMissesIsFoundAndRepaired) {
    auto ring = std::make_shared<ErrorLines>();
    spdlog::default_logger()->sinks().push_back(ring);
    // Writes to the file without going through the store. A failed assertion leaves just this
    // lambda, so the message carries the SQL that failed.
    auto rawExec = [](const fs::path& file, const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        sqlite3_close(db);
    };
    auto rows = [](const fs::path& file) {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_stmt* st = nullptr;
        // NOT INDEXED makes SQLite count the table's own rows; a count made through the index
        // would miss the rows that the index has lost.
        sqlite3_prepare_v2(db, "SELECT count(*) FROM prefs NOT INDEXED", -1, &st, nullptr);
        sqlite3_step(st);
        const int n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        sqlite3_close(db);
        return n;
    };
    // Hides the enum of the same name declared earlier, for this test only.
    enum class Damage { NoPrimaryKey, IndexLostRows };
    const struct {
        const char* name;
        Damage damage;
        const char* logged;
    } cases[] = {{"no primary key", Damage::NoPrimaryKey, "does not have 'key' as its primary key"},
                 {"an index that lost rows", Damage::IndexLostRows, "reaches 5 of 10 rows"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_.path());
        fs::create_directories(dir_.path());
        if (c.damage == Damage::NoPrimaryKey) {
            // Without a primary key the table accepts k0 twice, first as 1 and then as 7. The
            // repair must make one row of them, with the value 7.
            rawExec(file_,
                    "CREATE TABLE prefs(key TEXT NOT NULL, kind INTEGER NOT NULL, value);"
                    "INSERT INTO prefs VALUES('k0',0,1),('k1',2,'one'),('k0',0,7);");
        } else {
            // The same schema holding 10 and 5 keys: the smaller store's index page put into the
            // larger one is a well-formed page that lacks five of its rows.
            const fs::path small = dir_ / "small.sqlite";
            // Both stores are filled and closed by the same loop, with keys k0 to k9 in the larger
            // and k0 to k4 in the smaller.
            for (const auto& [file, count] : {std::pair{file_, 10}, std::pair{small, 5}}) {
                Preferences prefs(file);
                for (int i = 0; i < count; ++i) prefs.SetInt("k" + std::to_string(i), i);
                ASSERT_TRUE(prefs.Save());
            }
            std::string big = ReadBytes(file_);
            const std::string part = ReadBytes(small);
            constexpr size_t kPage = 4096;
            ASSERT_GE(big.size(), 3 * kPage);
            ASSERT_GE(part.size(), 3 * kPage);
            // The index now lists five keys while the table still has ten rows, which is what the
            // expected "reaches 5 of 10 rows" reports.
            big.replace(2 * kPage, kPage, part.substr(2 * kPage, kPage));  // the third page
            std::ofstream(file_, std::ios::binary | std::ios::trunc) << big;
        }
        ring->Take();
        {
            Preferences prefs(file_);
            ASSERT_TRUE(prefs.RepairedFrom().has_value());
            bool logged = false;
            for (const std::string& line : ring->Take())
                if (line.find(c.logged) != std::string::npos) logged = true;
            EXPECT_TRUE(logged) << c.logged;
            if (c.damage == Damage::NoPrimaryKey) {
                EXPECT_EQ(prefs.GetInt("k0"), 7) << "the later row wins";
                EXPECT_EQ(prefs.GetString("k1"), "one");
            } else {
                // The five rows missing from the index must come back too, which is possible only
                // by reading the table itself.
                for (int i = 0; i < 10; ++i)
                    EXPECT_EQ(prefs.GetInt("k" + std::to_string(i), -1), i);
            }
        }
        // Later starts find a whole store that does not grow.
        const int stored = rows(file_);
        // Each start saves k0 again. In a table without its key each save would add a row, so an
        // unchanged count shows that the key is back.
        for (int start = 0; start < 3; ++start) {
            Preferences prefs(file_);
            EXPECT_FALSE(prefs.RepairedFrom().has_value());
            prefs.SetInt("k0", 100 + start);
            ASSERT_TRUE(prefs.Save());
        }
        // The count must still be what it was after the repair: two rows in the first case, ten in
        // the second.
        EXPECT_EQ(rows(file_), stored);
    }
    auto& sinks = spdlog::default_logger()->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), ring), sinks.end());
}

}  // namespace
}  // namespace engine
