/*
 * Runs web requests on one worker thread that owns every curl transfer, and passes the results
 * back to the frame loop. Get() and Post() fill a Request and queue it under the mutex; Run()
 * takes the queue, drives the transfers and turns each finished one into a WebResponse. Deliver()
 * then posts it to the engine, or stores it until Poll() when there is none. The mutex guards only
 * the two queues, and waking the multi handle is how other threads get the worker's attention.
 */
#include "engine/web.h"

#include "engine/engine.h"

#include <curl/curl.h>
#include <spdlog/spdlog.h>

#include <map>

namespace engine {

namespace {

// What the write callback fills: the body so far, up to the request's limit.
struct BodySink {
    std::string received;
    std::size_t maxBodyBytes = WebClient::kDefaultMaxBodyBytes;
    bool overLimit = false;  // the callback stopped the transfer at the limit
};

}  // namespace

// Curl keeps raw pointers into this object (sink, body, error buffer, headers), so it must stay at
// one address until its handle is released. Moving the unique_ptr that owns it does not move the
// object.
struct WebClient::Request {
    std::string url;
    std::string body;
    std::string contentType;
    bool post = false;
    double timeoutSeconds = 15;
    Done done;

    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    BodySink sink;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

namespace {

std::once_flag curlGlobalInit;

// Returning less than it was given makes curl stop the transfer with CURLE_WRITE_ERROR.
size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<BodySink*>(user);
    const size_t bytes = size * count;
    // Compares with the room left rather than adding sizes, which could overflow; received never
    // exceeds the limit, so the subtraction cannot wrap. With a limit of 10 and 8 bytes held, a
    // chunk of 2 fits and a chunk of 3 stops the transfer.
    if (bytes > sink->maxBodyBytes - sink->received.size()) {
        sink->overLimit = true;
        return 0;
    }
    sink->received.append(data, bytes);
    return bytes;
}

std::size_t LimitOf(std::size_t maxBodyBytes) {
    return maxBodyBytes == 0 ? WebClient::kDefaultMaxBodyBytes : maxBodyBytes;
}

std::string TooLargeError(std::size_t limit) {
    return "the answer is larger than the " + std::to_string(limit) +
           " bytes allowed; the transfer was stopped";
}

bool IsFileUrl(const std::string& url) { return url.rfind("file://", 0) == 0; }

}  // namespace

WebClient::WebClient(Engine* loop) : loop_(loop) {
    // Curl's global setup is done once per process, however many clients are created.
    std::call_once(curlGlobalInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    // Must exist before the worker starts, since Run() reads multi_ at once.
    multi_ = curl_multi_init();
    worker_ = std::thread([this] { Run(); });
}

WebClient::~WebClient() {
    *alive_ = false;
    // The order matters: set the flag, wake the worker from its poll, wait for it to release its
    // handles, and only then destroy the multi handle it was using.
    stop_ = true;
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
    worker_.join();
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void WebClient::Get(const std::string& url, Done done, double timeoutSeconds,
                    std::size_t maxBodyBytes) {
    auto request = std::make_unique<Request>();
    request->url = url;
    request->timeoutSeconds = timeoutSeconds;
    request->sink.maxBodyBytes = LimitOf(maxBodyBytes);
    request->done = std::move(done);
    Enqueue(std::move(request));
}

void WebClient::Post(const std::string& url, std::string body, const std::string& contentType,
                     Done done, double timeoutSeconds, std::size_t maxBodyBytes) {
    auto request = std::make_unique<Request>();
    request->url = url;
    request->body = std::move(body);
    request->contentType = contentType;
    request->post = true;
    request->timeoutSeconds = timeoutSeconds;
    request->sink.maxBodyBytes = LimitOf(maxBodyBytes);
    request->done = std::move(done);
    Enqueue(std::move(request));
}

void WebClient::Enqueue(std::unique_ptr<Request> request) {
    // Counted before the worker can see the request; a fast completion could otherwise decrement
    // first and wrap the unsigned count.
    ++pending_;
    {
        std::lock_guard lock(mutex_);
        incoming_.push_back(std::move(request));
    }
    // Without this a new request could wait for the worker's poll to time out.
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

int WebClient::Poll() {
    std::vector<Finished> ready;
    {
        std::lock_guard lock(mutex_);
        // Swapped out so that the completions run without the lock: one that calls Get() needs the
        // same mutex. Results arriving meanwhile wait for the next Poll().
        ready.swap(finished_);
    }
    for (auto& item : ready) {
        --pending_;
        // A request without a callback still counts in the returned number.
        if (!item.done) continue;
        // One throwing completion must not keep the others in this batch from running.
        try {
            item.done(item.response);
        } catch (const std::exception& e) {
            spdlog::error("web request completion threw: {}", e.what());
        }
    }
    return static_cast<int>(ready.size());
}

void WebClient::Deliver(Finished finished) {
    if (loop_ == nullptr) {
        std::lock_guard lock(mutex_);
        finished_.push_back(std::move(finished));
        return;
    }
    // Shared, so copying the lambda copies a pointer and not the response body.
    auto shared = std::make_shared<Finished>(std::move(finished));
    // Captures the alive flag by shared pointer because the lambda may run after the client is
    // gone.
    loop_->Post([shared, alive = alive_, pending = &pending_] {
        // Must come before the count is touched: pending points into the client.
        if (!*alive) return;
        --*pending;
        if (!shared->done) return;
        try {
            shared->done(shared->response);
        } catch (const std::exception& e) {
            spdlog::error("web request completion threw: {}", e.what());
        }
    });
}

void WebClient::Run() {
    auto* multi = static_cast<CURLM*>(multi_);
    // Owns each started request, keyed by the handle that curl reports when the transfer ends.
    std::map<CURL*, std::unique_ptr<Request>> running;

    auto start = [&](std::unique_ptr<Request> request) {
        CURL* easy = curl_easy_init();
        request->easy = easy;
        curl_easy_setopt(easy, CURLOPT_URL, request->url.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &request->sink);
        // A body announced as longer than the limit is refused before any of it is read.
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(request->sink.maxBodyBytes));
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, request->errorBuffer);
        // Keeps curl from using signals for timeouts, which does not suit a process with several
        // threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
        // Narrower than the line above: a redirect may not lead to a local file.
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        // Curl takes milliseconds, so 2.5 seconds becomes 2500; 0 means no time limit.
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                         static_cast<long>(request->timeoutSeconds * 1000.0));
        if (request->post) {
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            // Curl does not copy this buffer, so the body must stay unchanged until release(). The
            // explicit size lets it contain zero bytes.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request->body.data());
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(request->body.size()));
            if (!request->contentType.empty()) {
                std::string header = "Content-Type: " + request->contentType;
                request->headers = curl_slist_append(request->headers, header.c_str());
            }
            // No "Expect: 100-continue" round trip for larger bodies.
            request->headers = curl_slist_append(request->headers, "Expect:");
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, request->headers);
        }
        curl_multi_add_handle(multi, easy);
        running.emplace(easy, std::move(request));
    };

    // The handle leaves the multi handle before it is cleaned up, and the header list is freed
    // last because the handle refers to it.
    auto release = [&](Request& request) {
        curl_multi_remove_handle(multi, request.easy);
        curl_easy_cleanup(request.easy);
        curl_slist_free_all(request.headers);
        request.easy = nullptr;
        request.headers = nullptr;
    };

    while (!stop_) {
        std::vector<std::unique_ptr<Request>> fresh;
        {
            std::lock_guard lock(mutex_);
            // Holds the lock just for the swap, so callers of Get() and Post() do not wait while
            // transfers are set up.
            fresh.swap(incoming_);
        }
        for (auto& request : fresh) start(std::move(request));

        int stillRunning = 0;
        curl_multi_perform(multi, &stillRunning);

        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            auto it = running.find(message->easy_handle);
            if (it == running.end()) continue;
            Request& request = *it->second;
            WebResponse response;
            // Copied out now, since removing the handle in release() invalidates the message.
            CURLcode code = message->data.result;
            long status = 0;
            curl_easy_getinfo(request.easy, CURLINFO_RESPONSE_CODE, &status);
            response.status = static_cast<int>(status);
            // Covers both ways of hitting the limit: an announced length, and a body that grew too
            // long. The second one ends as a write error, so the flag is tested before the result
            // code.
            if (request.sink.overLimit || code == CURLE_FILESIZE_EXCEEDED) {
                response.tooLarge = true;
                response.error = TooLargeError(request.sink.maxBodyBytes);
            } else if (code == CURLE_OK) {
                response.body = std::move(request.sink.received);
                // Curl reports no status for files; without this, ok() would be false for a
                // successful read.
                if (IsFileUrl(request.url) && response.status == 0) response.status = 200;
            } else {
                // Prefers curl's detailed message and falls back to the general text for the code.
                // An HTTP status received before the failure is kept, but ok() is false because
                // error is set.
                response.error = request.errorBuffer[0] != '\0' ? std::string(request.errorBuffer)
                                                                : curl_easy_strerror(code);
                if (IsFileUrl(request.url)) response.status = 0;
            }
            release(request);
            Deliver({std::move(request.done), std::move(response)});
            // Last, because request refers to the object destroyed here.
            running.erase(it);
        }

        // Sleeps until a socket is ready, a wakeup arrives or 100 ms pass.
        curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }

    // Cancelled: drop what is still running or queued, without calling back.
    for (auto& [easy, request] : running) release(*request);
    // Queued requests have no curl handle yet, so clearing the list is enough.
    std::lock_guard lock(mutex_);
    incoming_.clear();
}

}  // namespace engine
