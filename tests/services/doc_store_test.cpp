/*
 * Tests a document store kept in an SQLite file, where a document is a set of fields found by
 * collection and id. SetMerge writes at once and answers the result; SetAsync queues the write,
 * and its completion runs only when Poll or an engine frame takes it. The failure cases feed one
 * bad input or bad file each through the asynchronous path and expect one answer, one warning and
 * no data. The rest cover merging, names that look like SQL, a locked database and the order of
 * completions.
 */
#include "services/doc_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

#include "common/temp_dir.h"
#include "engine/headless.h"
#include "engine/sqlite.h"
#include "log_lines.h"

namespace {

using nlohmann::json;
using services::DocumentStore;
using services::DocumentWriteResult;

TEST(DocumentStore, WritesMergeFieldByFieldAndLeaveOtherDocumentsAlone) {
    kxtest::TempDir dir("docstore");
    const auto file = dir / "documents.sqlite";
    {
        // The inner block closes this store, so the reads below can only be served from the file.
        DocumentStore store(file);
        ASSERT_TRUE(store.SetMerge("is", "A", {{"platform", "Android"}, {"uid", "u1"}}).ok);
        ASSERT_TRUE(store.SetMerge("is", "B", {{"uid", "other"}}).ok);
        ASSERT_TRUE(store.SetMerge("other", "A", {{"uid", "elsewhere"}}).ok);
        // A second write replaces the fields it names and keeps the rest; types are kept.
        ASSERT_TRUE(store.SetMerge("is", "A", {{"uid", "u2"}, {"adid", "x"}, {"n", 3}}).ok);
        ASSERT_TRUE(store.SetMerge("is", "A", {{"nested", {{"k", 1}}}}).ok);
        // Merging stops at the top level. The field "nested" is replaced as a whole, so {"k": 1}
        // followed by {"j": 2} leaves only {"j": 2}.
        ASSERT_TRUE(store.SetMerge("is", "A", {{"nested", {{"j", 2}}}}).ok);
    }
    // Read back through a new store on the same file: the writes were durable.
    DocumentStore store(file);
    EXPECT_EQ(store.Get("is", "A"), json({{"platform", "Android"},
                                          {"uid", "u2"},
                                          {"adid", "x"},
                                          {"n", 3},
                                          {"nested", {{"j", 2}}}}));
    // The same id in another collection, and another id in the same collection, are separate
    // documents that the writes to "A" in "is" must not touch.
    EXPECT_EQ(store.Get("is", "B"), json({{"uid", "other"}}));
    EXPECT_EQ(store.Get("other", "A"), json({{"uid", "elsewhere"}}));
    EXPECT_EQ(store.Get("is", "C"), std::nullopt);
    EXPECT_EQ(store.Documents("is"), (std::vector<std::string>{"A", "B"}));
}

TEST(DocumentStore, NamesAndValuesNeverBecomeSql) {
    kxtest::TempDir dir("docstore");
    DocumentStore store(dir / "documents.sqlite");
    // This text would close a quoted value and drop a table if it were pasted into a statement. It
    // is used as collection, id, field name and value at once.
    const std::string hostile = "x'); DROP TABLE fields; --";
    ASSERT_TRUE(store.SetMerge(hostile, hostile, {{hostile, hostile}}).ok);
    // This later write and its read show that the tables are still there and working.
    ASSERT_TRUE(store.SetMerge("is", "A", {{"uid", "u"}}).ok);
    EXPECT_EQ(store.Get(hostile, hostile), json({{hostile, hostile}}));
    EXPECT_EQ(store.Get("is", "A"), json({{"uid", "u"}}));
}

struct FailureCase {
    // Becomes the last part of the test's name, so it has to be unique and made of letters, digits
    // or underscores.
    const char* name;
    // Prepares the folder and answers the store's file.
    std::function<std::filesystem::path(const kxtest::TempDir&)> file;
    std::string collection;
    std::string id;
    json data;
    const char* reason;  // part of the answered error
};

// The usual place of the store's file. Most cases open it directly, and the failure test looks
// here afterwards for anything that was written.
std::filesystem::path Plain(const kxtest::TempDir& dir) { return dir / "documents.sqlite"; }

class DocumentStoreFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(DocumentStoreFailure, AnswersTheReasonLogsOnceAndWritesNothing) {
    const FailureCase& c = GetParam();
    kxtest::TempDir dir("docstore");
    const auto file = c.file(dir);
    // Capturing starts before the store is opened, so a warning given while opening would be
    // counted as well.
    kxtest::LogLines log;
    DocumentWriteResult answered;
    int calls = 0;
    {
        DocumentStore store(file);
        // The completion refers to variables declared outside the block, so they are still valid
        // when the store is destroyed at its end.
        store.SetAsync(c.collection, c.id, c.data, [&](const DocumentWriteResult& r) {
            answered = r;
            ++calls;
        });
        EXPECT_EQ(calls, 0) << "a completion runs only when the frame loop takes it";
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Keeps polling until the answer comes or twenty seconds pass, as the write is not
        // finished when SetAsync returns.
        while (calls == 0 && std::chrono::steady_clock::now() < giveUp) {
            store.Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Checked after the store is gone, so a second completion during its destruction would be
    // noticed too.
    ASSERT_EQ(calls, 1);
    EXPECT_FALSE(answered.ok);
    EXPECT_NE(answered.error.find(c.reason), std::string::npos) << answered.error;
    // Counted before the file is opened again below, because reading a damaged file could add a
    // warning of its own.
    EXPECT_EQ(log.Count(spdlog::level::warn, "document store"), 1);
    // Nothing of the refused write reached a readable store.
    if (std::filesystem::is_regular_file(Plain(dir))) {
        // Does not apply to "FolderIsAFile", whose store path lies elsewhere and leaves no file
        // here. For "FileIsNotADatabase" the garbage file is opened again, and Get must answer
        // nothing rather than throw.
        DocumentStore reread(Plain(dir));
        if (!c.id.empty()) {
            EXPECT_EQ(reread.Get(c.collection, c.id), std::nullopt);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DocumentStoreFailure,
    ::testing::Values(
        FailureCase{"EmptyCollection", Plain, "", "A", {{"uid", "u"}}, "collection name is empty"},
        FailureCase{"EmptyId", Plain, "is", "", {{"uid", "u"}}, "document id is empty"},
        FailureCase{"EmptyData", Plain, "is", "A", json::object(), "data is empty"},
        FailureCase{"DataNotAnObject", Plain, "is", "A", json::array({1, 2}), "not an object"},
        FailureCase{"NullData", Plain, "is", "A", json(), "not an object"},
        FailureCase{"EmptyFieldName", Plain, "is", "A", {{"", "u"}}, "field name is empty"},
        FailureCase{"FolderIsAFile",
                    [](const kxtest::TempDir& dir) {
                        // A plain file stands where the store needs a folder, so SQLite can
                        // neither open nor create the database beneath it.
                        std::ofstream(dir / "blocker") << "a file, not a folder";
                        return dir / "blocker" / "documents.sqlite";
                    },
                    "is",
                    "A",
                    {{"uid", "u"}},
                    "unable to open"},
        FailureCase{"FileIsNotADatabase",
                    [](const kxtest::TempDir& dir) {
                        // The file must have content: SQLite takes an empty file for a new
                        // database, while these bytes lack the header it looks for.
                        std::ofstream(Plain(dir), std::ios::binary)
                            << std::string(4096, '\x5a') << "garbage";
                        return Plain(dir);
                    },
                    "is",
                    "A",
                    {{"uid", "u"}},
                    "not a database"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DocumentStore, AWriteThatMeetsALockFailsAndTheNextOneSucceeds) {
    kxtest::TempDir dir("docstore");
    const auto file = dir / "documents.sqlite";
    DocumentStore store(file);
    ASSERT_TRUE(store.SetMerge("is", "A", {{"uid", "u1"}}).ok);
    {
        // A second connection to the same file plays the part of another program that holds the
        // database.
        engine::Database other(file, engine::Database::Mode::ReadWrite);
        // An exclusive transaction keeps the store's own connection from writing until the
        // rollback.
        other.Exec("BEGIN EXCLUSIVE");
        const DocumentWriteResult locked = store.SetMerge("is", "A", {{"uid", "u2"}});
        EXPECT_FALSE(locked.ok);
        EXPECT_NE(locked.error.find("locked"), std::string::npos) << locked.error;
        other.Exec("ROLLBACK");
    }
    EXPECT_TRUE(store.SetMerge("is", "A", {{"adid", "x"}}).ok);
    // The uid is still "u1", so the refused "u2" was neither half written nor applied later, once
    // the lock was gone.
    EXPECT_EQ(store.Get("is", "A"), json({{"uid", "u1"}, {"adid", "x"}}));
}

TEST(DocumentStore, AsyncWritesCompleteInOrderOnTheFrameLoop) {
    kxtest::TempDir dir("docstore");
    engine::HeadlessEngine headless;
    // With an engine given, its frames deliver the completions, so this test never calls Poll
    // itself.
    DocumentStore store(dir / "documents.sqlite", &headless.engine());
    std::vector<std::string> order;
    const std::thread::id frameThread = std::this_thread::get_id();
    for (const char* uid : {"u1", "u2", "u3"}) {
        // Each write replaces "uid" and adds a field of its own. At the end "uid" shows which
        // write came last, and the three "seen_" fields show that none was lost.
        store.SetAsync("is", "A", {{"uid", uid}, {std::string("seen_") + uid, true}},
                       [&, uid](const DocumentWriteResult& r) {
                           EXPECT_TRUE(r.ok) << r.error;
                           // Completions must run on the thread that runs the frames, so they can
                           // use game state without locks.
                           EXPECT_EQ(std::this_thread::get_id(), frameThread);
                           order.push_back(uid);
                       });
    }
    // No frame has run yet, so no completion may have been called, even if a write is already
    // finished.
    EXPECT_TRUE(order.empty());
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (order.size() < 3 && std::chrono::steady_clock::now() < giveUp) {
        // Runs one frame per round, then sleeps briefly so that the pending writes get time to
        // finish.
        headless.Run(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"u1", "u2", "u3"}));
    // A write counts as pending until its completion has run, so nothing may be left after the
    // third.
    EXPECT_EQ(store.Pending(), 0u);
    EXPECT_EQ(store.Get("is", "A"),
              json({{"uid", "u3"}, {"seen_u1", true}, {"seen_u2", true}, {"seen_u3", true}}));
}

}  // namespace
