#pragma once
// Asynchronous web requests: libcurl on one worker thread.
//
// Requests run concurrently on the worker; their completions are handed to the frame-loop
// thread: with an engine, through Engine::Post (they run in the next frame); without one, they
// wait for Poll(). A completion never runs on the worker and never inside Get()/Post() itself.
// `file://` addresses work as well (curl reads the file); a file read successfully answers
// status 200.
//
// Every request has a maximum body size (the caller's, else kDefaultMaxBodyBytes). An answer
// that announces a longer body is refused before it is read, and one that grows past the limit
// is stopped there: its response has no body, `tooLarge` set and an error naming the limit.
//
// Destroying the client cancels the requests still running and joins the worker; the
// completions of cancelled or undelivered requests are dropped without being called. The engine
// given to the constructor must outlive the client.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

class Engine;

struct WebResponse {
    int status = 0;  // HTTP status, 200 for a file read, 0 when no answer came
    std::string body;
    std::string error;      // transport failure (refused, timed out, bad address...), empty if none
    bool tooLarge = false;  // the body was longer than the request allows; the transfer stopped
    bool ok() const { return error.empty() && status >= 200 && status < 300; }
};

class WebClient {
public:
    using Done = std::function<void(const WebResponse&)>;
    // The body size a request accepts when its caller names none.
    static constexpr std::size_t kDefaultMaxBodyBytes = std::size_t{8} << 20;

    // `loop` receives the completions; nullptr keeps them for Poll().
    explicit WebClient(Engine* loop = nullptr);
    ~WebClient();
    WebClient(const WebClient&) = delete;
    WebClient& operator=(const WebClient&) = delete;

    // `maxBodyBytes` bounds the answer's body (0 takes the default).
    void Get(const std::string& url, Done done, double timeoutSeconds = 15,
             std::size_t maxBodyBytes = kDefaultMaxBodyBytes);
    void Post(const std::string& url, std::string body, const std::string& contentType, Done done,
              double timeoutSeconds = 15, std::size_t maxBodyBytes = kDefaultMaxBodyBytes);

    // Without an engine: runs the completions that have arrived since the last call, on the
    // calling thread (the frame loop). Returns how many ran.
    int Poll();

    // Requests queued or running whose completions have not been delivered yet.
    std::size_t Pending() const { return pending_.load(); }

private:
    struct Request;
    struct Finished {
        Done done;
        WebResponse response;
    };

    void Enqueue(std::unique_ptr<Request> request);
    void Run();
    void Deliver(Finished finished);

    Engine* loop_ = nullptr;
    // Cleared by the destructor, so completions already posted to the engine are dropped.
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);

    std::mutex mutex_;
    std::vector<std::unique_ptr<Request>> incoming_;
    std::vector<Finished> finished_;
    std::atomic<std::size_t> pending_{0};
    std::atomic<bool> stop_{false};
    void* multi_ = nullptr;  // CURLM*
    std::thread worker_;
};

}  // namespace engine
