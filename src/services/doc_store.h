#pragma once
// DocumentStore: a local document database standing in for a cloud document service.
//
// Documents live in collections; a document is a JSON object of named fields. Writes merge:
// the fields given replace the fields of the same name and every other field of the document
// stays as it was (a field's value is replaced whole, nested objects included). Everything is
// kept in one SQLite file, with one row per field, written through bound parameters only.
//
// SetAsync runs the write on the store's own worker thread and hands the outcome to the frame
// loop: with an engine, through Engine::Post (next frame); without one, it waits for Poll(). A
// write that fails (the file cannot be opened or is not a database, another program holds it
// locked past the wait, a name is empty, the data is not a non-empty object) answers the reason
// and changes nothing; the failure is logged once per write.
//
// Destroying the store finishes the writes already queued and drops completions not yet
// delivered. The engine given to the constructor must outlive the store.

#include <nlohmann/json_fwd.hpp>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace engine {
class Engine;
class Database;
}  // namespace engine

namespace services {

struct DocumentWriteResult {
    bool ok = false;
    std::string error;  // why the write failed; empty when it succeeded
};

class DocumentStore {
public:
    using Done = std::function<void(const DocumentWriteResult&)>;

    // The file is made on the first write; `loop` receives the completions (nullptr: Poll()).
    explicit DocumentStore(std::filesystem::path file, engine::Engine* loop = nullptr);
    ~DocumentStore();
    DocumentStore(const DocumentStore&) = delete;
    DocumentStore& operator=(const DocumentStore&) = delete;

    // Merges `fields` (a JSON object) into the document, on the worker thread.
    void SetAsync(std::string collection, std::string id, const nlohmann::json& fields, Done done);
    // The same on the calling thread.
    DocumentWriteResult SetMerge(std::string_view collection, std::string_view id,
                                 const nlohmann::json& fields);

    // The document as one JSON object; nullopt when it has no field or cannot be read.
    std::optional<nlohmann::json> Get(std::string_view collection, std::string_view id);
    // The ids of a collection's documents, in order.
    std::vector<std::string> Documents(std::string_view collection);

    // Without an engine: runs the completions that have arrived, on the calling thread.
    int Poll();
    // Writes queued or running whose completions have not been delivered yet.
    std::size_t Pending() const { return pending_.load(); }

    const std::filesystem::path& File() const { return file_; }

private:
    struct Job;
    void Run();
    engine::Database& Open();  // under mutex_
    void Deliver(Done done, DocumentWriteResult result);

    std::filesystem::path file_;
    engine::Engine* loop_ = nullptr;
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);

    std::mutex dbMutex_;  // the connection is used by one thread at a time
    std::unique_ptr<engine::Database> db_;

    std::mutex queueMutex_;
    std::condition_variable wake_;
    std::deque<std::unique_ptr<Job>> jobs_;
    std::vector<std::pair<Done, DocumentWriteResult>> finished_;
    std::atomic<std::size_t> pending_{0};
    bool stop_ = false;
    std::thread worker_;
};

}  // namespace services
