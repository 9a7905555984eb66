/*
 * Stores each field of a JSON document as one SQLite row and merges writes row by row. SetMerge,
 * Get and Documents run on the caller's thread and share one connection, opened on demand, under
 * dbMutex_. SetAsync queues a job for the worker, which runs it through SetMerge and passes the
 * result to Deliver; completions then run in the engine's loop or in Poll. queueMutex_ guards the
 * job queue, the finished list and the stop flag, and is not held during database work or
 * completions.
 */
#include "services/doc_store.h"

#include <spdlog/spdlog.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine/sqlite.h"

namespace services {

namespace {

// How long a write waits for another program's lock on the file.
constexpr std::chrono::milliseconds kBusyWait{2000};

// The primary key is what the upsert in SetMerge names as its conflict target, so the two have to
// change together. The statement runs on each open, hence IF NOT EXISTS.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS fields("
    " collection TEXT NOT NULL, document TEXT NOT NULL, name TEXT NOT NULL,"
    " value TEXT NOT NULL, PRIMARY KEY(collection, document, name)) WITHOUT ROWID";

// Answers the first reason to refuse a write, or an empty string when there is none.
std::string Problem(std::string_view collection, const nlohmann::json& fields) {
    if (collection.empty()) return "the collection name is empty";
    if (!fields.is_object()) return "the data is not an object";
    if (fields.empty()) return "the data is empty";
    for (const auto& [name, value] : fields.items())
        if (name.empty()) return "a field name is empty";
    return {};
}

}  // namespace

struct DocumentStore::Job {
    std::string collection;
    std::string id;
    nlohmann::json fields;
    Done done;
};

DocumentStore::DocumentStore(std::filesystem::path file, engine::Engine* loop)
    : file_(std::move(file)), loop_(loop) {
    worker_ = std::thread([this] { Run(); });
}

DocumentStore::~DocumentStore() {
    // Cleared first, so completions already posted to the loop return without touching the store.
    alive_->store(false);
    {
        std::lock_guard lock(queueMutex_);
        stop_ = true;
    }
    wake_.notify_all();
    // Run returns only when the queue is empty, so this waits for the remaining writes.
    if (worker_.joinable()) worker_.join();
}

// The caller holds dbMutex_. db_ is set only after the timeout and the schema are in place, so a
// throw on the way leaves it null and the next call starts afresh.
engine::Database& DocumentStore::Open() {
    if (!db_) {
        auto db =
            std::make_unique<engine::Database>(file_, engine::Database::Mode::ReadWriteCreate);
        db->SetBusyTimeout(kBusyWait);
        db->Exec(kSchema);
        db_ = std::move(db);
    }
    return *db_;
}

DocumentWriteResult DocumentStore::SetMerge(std::string_view collection, std::string_view id,
                                            const nlohmann::json& fields) {
    std::string problem = Problem(collection, fields);
    if (problem.empty() && id.empty()) problem = "the document id is empty";
    if (!problem.empty()) {
        spdlog::warn("document store: write to '{}' refused: {}", collection, problem);
        return {false, problem};
    }
    std::lock_guard lock(dbMutex_);
    try {
        engine::Database& db = Open();
        // An immediate transaction takes SQLite's write lock at the start, so waiting for another
        // program happens here and not between two rows.
        engine::Transaction transaction(db, engine::Transaction::Kind::Immediate);
        engine::Statement upsert = db.Prepare(
            "INSERT INTO fields(collection, document, name, value) VALUES(?1, ?2, ?3, ?4)"
            " ON CONFLICT(collection, document, name) DO UPDATE SET value = excluded.value");
        for (const auto& [name, value] : fields.items()) {
            // Values are stored as JSON text, which keeps their type: the string 5 is stored with
            // its quotes, the number 5 without.
            upsert.Bind(1, collection).Bind(2, id).Bind(3, name).Bind(4, value.dump());
            upsert.Run();
            upsert.Reset();
        }
        transaction.Commit();
    } catch (const engine::SqliteError& e) {
        // A failed open leaves no connection, so the next write tries the file again.
        if (!e.IsLock()) db_.reset();
        spdlog::warn("document store: write to {} failed: {}", file_.string(), e.what());
        return {false, e.what()};
    }
    spdlog::info("document store: merged {} field(s) into a document of '{}'", fields.size(),
                 collection);
    return {true, {}};
}

std::optional<nlohmann::json> DocumentStore::Get(std::string_view collection, std::string_view id) {
    std::lock_guard lock(dbMutex_);
    try {
        engine::Statement select = Open().Prepare(
            "SELECT name, value FROM fields WHERE collection = ?1 AND document = ?2 ORDER BY name");
        select.Bind(1, collection).Bind(2, id);
        nlohmann::json document = nlohmann::json::object();
        while (select.Step()) {
            // Parsing without exceptions gives a discarded value for bad text; the handler below
            // catches only SqliteError.
            document[select.ColumnText(0)] =
                nlohmann::json::parse(select.ColumnText(1), nullptr, false);
        }
        // SetMerge refuses empty objects, so no rows means no such document.
        if (document.empty()) return std::nullopt;
        return document;
    } catch (const engine::SqliteError& e) {
        // A lock held elsewhere leaves the connection usable; after any other error it is dropped
        // and reopened by the next call. The statement is already destroyed when the handler runs.
        if (!e.IsLock()) db_.reset();
        spdlog::warn("document store: read of {} failed: {}", file_.string(), e.what());
        return std::nullopt;
    }
}

std::vector<std::string> DocumentStore::Documents(std::string_view collection) {
    std::vector<std::string> ids;
    std::lock_guard lock(dbMutex_);
    try {
        engine::Statement select = Open().Prepare(
            "SELECT DISTINCT document FROM fields WHERE collection = ?1 ORDER BY document");
        select.Bind(1, collection);
        while (select.Step()) ids.push_back(select.ColumnText(0));
    } catch (const engine::SqliteError& e) {
        if (!e.IsLock()) db_.reset();
        spdlog::warn("document store: read of {} failed: {}", file_.string(), e.what());
    }
    // After a failure this holds the ids read before it, possibly none.
    return ids;
}

// Nothing is checked here: SetMerge does that on the worker, so a refused write also reports
// through done.
void DocumentStore::SetAsync(std::string collection, std::string id, const nlohmann::json& fields,
                             Done done) {
    auto job = std::make_unique<Job>();
    job->collection = std::move(collection);
    job->id = std::move(id);
    job->fields = fields;
    job->done = std::move(done);
    // Counted before the job is visible to the worker; otherwise a quick completion could take the
    // unsigned count below zero.
    pending_.fetch_add(1);
    {
        std::lock_guard lock(queueMutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void DocumentStore::Run() {
    for (;;) {
        std::unique_ptr<Job> job;
        {
            std::unique_lock lock(queueMutex_);
            wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            if (jobs_.empty()) return;  // stopping, and every queued write is done
            // Jobs leave from the front of the queue one at a time, so writes happen in the order
            // they were queued. The lock ends with this block, and SetAsync need not wait for the
            // database.
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        DocumentWriteResult result = SetMerge(job->collection, job->id, job->fields);
        Deliver(std::move(job->done), std::move(result));
    }
}

void DocumentStore::Deliver(Done done, DocumentWriteResult result) {
    if (loop_) {
        // The lambda holds its own share of alive_, so the flag can be read even after the store
        // is gone. It has to be tested before any use of this.
        loop_->Post([this, alive = alive_, done = std::move(done), result = std::move(result)] {
            if (!alive->load()) return;
            pending_.fetch_sub(1);
            if (done) done(result);
        });
        return;
    }
    std::lock_guard lock(queueMutex_);
    finished_.emplace_back(std::move(done), std::move(result));
}

int DocumentStore::Poll() {
    std::vector<std::pair<Done, DocumentWriteResult>> ready;
    {
        std::lock_guard lock(queueMutex_);
        // Swapped out so the completions run without queueMutex_; one that calls SetAsync would
        // otherwise lock it twice.
        ready.swap(finished_);
    }
    for (auto& [done, result] : ready) {
        pending_.fetch_sub(1);
        if (done) done(result);
    }
    return static_cast<int>(ready.size());
}

}  // namespace services
