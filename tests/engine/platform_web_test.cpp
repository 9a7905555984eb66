/*
 * Runs the web client against a real HTTP server on the loopback address and against file URLs. A
 * test starts a request with a callback that stores the response in an optional, then polls until
 * the optional fills, because completions arrive only from a poll or, for a client tied to an
 * engine, from a frame. The server answers on its own thread and shares a mutex-guarded release
 * flag and an atomic cut-off flag with the test. Where a test has both, the server is declared
 * before the client, so the client is destroyed first.
 */
#include "engine/web.h"

#include "engine/headless.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "common/temp_dir.h"

namespace {

using namespace std::chrono_literals;

// A loopback HTTP server on a free port, serving on its own thread.
class LoopbackServer {
public:
    LoopbackServer() {
        server_.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello there", "text/plain");
        });
        server_.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            // Joins type and body with a bar so one comparison checks both: posting {"a":1} as
            // application/json answers application/json|{"a":1}.
            res.set_content(req.get_header_value("Content-Type") + "|" + req.body, "text/plain");
        });
        // N bytes, announced by Content-Length.
        server_.Get(R"(/sized/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::string(std::stoul(req.matches[1].str()), 'x'),
                            "application/octet-stream");
        });
        // Chunks with no announced length until the client hangs up (or kStreamCap bytes).
        server_.Get("/endless", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream",
                                             [this](size_t offset, httplib::DataSink& sink) {
                                                 // The provider is called again for each chunk, and
                                                 // offset counts the bytes sent so far. At 64 KiB a
                                                 // call the cap is reached after 4096 calls.
                                                 const std::string chunk(64 * 1024, 'y');
                                                 if (offset >= kStreamCap) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 // A failed write is how the server learns that the
                                                 // client has gone. Only this path sets the flag;
                                                 // ending at the cap does not.
                                                 if (!sink.write(chunk.data(), chunk.size())) {
                                                     streamCutOff_ = true;
                                                     return false;
                                                 }
                                                 return true;
                                             });
        });
        server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // The wait gives up the mutex while it sleeps, so Release() can take it, and the
            // predicate also covers a release that came before the request. Without a release the
            // answer still goes out after five seconds.
            std::unique_lock lock(mutex_);
            released_.wait_for(lock, 5s, [this] { return release_; });
            res.set_content("late", "text/plain");
        });
        // Binding happens here rather than on the thread, so Url() has the real port as soon as
        // the constructor returns.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    // The order matters: a handler still waiting in /slow is let go first, stop() then ends the
    // listening loop, and only after that can the join return. Destroying a thread that is still
    // joinable would terminate the program.
    ~LoopbackServer() {
        Release();
        server_.stop();
        thread_.join();
    }
    // The flag changes under the mutex so that a handler cannot check it, miss the notification
    // and then sleep. Several requests may be waiting, hence notify_all. Calling it again, as the
    // destructor may, changes nothing.
    void Release() {
        std::lock_guard lock(mutex_);
        release_ = true;
        released_.notify_all();
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // The endless stream stopped because the client closed the connection.
    bool StreamCutOff() const { return streamCutOff_; }
    static constexpr size_t kStreamCap = size_t{256} << 20;

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
    // Written on a server thread and read by the test without the mutex, so it has to be atomic.
    std::atomic<bool> streamCutOff_{false};
};

// Polls the client the way the frame loop does until the response arrives (or a generous guard
// expires, which fails the test through the empty optional).
std::optional<engine::WebResponse> Await(engine::WebClient& client,
                                         std::optional<engine::WebResponse>& slot) {
    // The slot is filled by the callback inside Poll(), on this same thread, so it needs no lock.
    // A slot already filled while another one was awaited returns at once. The caller gets a copy,
    // and the slot itself stays filled for the checks that follow.
    auto guard = std::chrono::steady_clock::now() + 10s;
    while (!slot && std::chrono::steady_clock::now() < guard) {
        client.Poll();
        std::this_thread::sleep_for(2ms);
    }
    return slot;
}

// The slot is held by reference, so it must be alive whenever the client can deliver. The response
// is copied into it, and a second delivery would overwrite the first.
engine::WebClient::Done Into(std::optional<engine::WebResponse>& slot) {
    return [&slot](const engine::WebResponse& r) { slot = r; };
}

TEST(PlatformWeb, GetAndPostAgainstLoopbackServer) {
    LoopbackServer server;
    engine::WebClient client;

    // Three requests are under way together, each with its own slot, so the order in which they
    // finish does not matter.
    std::optional<engine::WebResponse> got, posted, missing;
    client.Get(server.Url("/hello"), Into(got));
    client.Post(server.Url("/echo"), "{\"a\":1}", "application/json", Into(posted));
    client.Get(server.Url("/nothing-here"), Into(missing));

    ASSERT_TRUE(Await(client, got));
    EXPECT_TRUE(got->ok());
    EXPECT_EQ(got->status, 200);
    EXPECT_EQ(got->body, "hello there");

    ASSERT_TRUE(Await(client, posted));
    EXPECT_TRUE(posted->ok());
    EXPECT_EQ(posted->body, "application/json|{\"a\":1}");

    ASSERT_TRUE(Await(client, missing));
    EXPECT_FALSE(missing->ok());
    EXPECT_EQ(missing->status, 404);
    // A 404 is an answer from the server, so ok() is false while the error text stays empty. A
    // refused connection is the reverse: status 0 and an error text.
    EXPECT_TRUE(missing->error.empty());
    EXPECT_EQ(client.Pending(), 0u);
}

TEST(PlatformWeb, RefusedConnectionReportsAnError) {
    // A port the system just handed out and took back: nothing listens there.
    int closedPort = 0;
    {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port is left at zero, which asks the system to choose a free one; getsockname then
        // reads the choice back, in network byte order.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        closedPort = ntohs(addr.sin_port);
        ::close(fd);
    }
    engine::WebClient client;
    std::optional<engine::WebResponse> r;
    client.Get("http://127.0.0.1:" + std::to_string(closedPort) + "/x", Into(r));
    ASSERT_TRUE(Await(client, r));
    EXPECT_FALSE(r->ok());
    EXPECT_EQ(r->status, 0);
    EXPECT_FALSE(r->error.empty());
}

TEST(PlatformWeb, TimeoutEndsASlowRequest) {
    LoopbackServer server;
    engine::WebClient client;
    std::optional<engine::WebResponse> r;
    // The timeout of 0.2 is far below the handler's five-second hold. Were it ignored, "late"
    // would arrive within the guard and ok() would be true.
    client.Get(server.Url("/slow"), Into(r), 0.2);
    ASSERT_TRUE(Await(client, r));
    EXPECT_FALSE(r->ok());
    EXPECT_FALSE(r->error.empty());
}

TEST(PlatformWeb, FileUrls) {
    const kxtest::TempDir dir("kx_web");
    auto file = dir / "conf.json";
    // The temporary stream is closed at the end of this statement, so the content is in the file
    // before the client reads it.
    std::ofstream(file) << "{\"k\":2}";

    engine::WebClient client;
    std::optional<engine::WebResponse> present, absent;
    client.Get("file://" + file.string(), Into(present));
    client.Get("file://" + (dir / "absent.json").string(), Into(absent));

    ASSERT_TRUE(Await(client, present));
    EXPECT_TRUE(present->ok());
    // A file that could be read reports 200 like an HTTP answer, so callers need no separate case
    // for it.
    EXPECT_EQ(present->status, 200);
    EXPECT_EQ(present->body, "{\"k\":2}");

    ASSERT_TRUE(Await(client, absent));
    EXPECT_FALSE(absent->ok());
    EXPECT_FALSE(absent->error.empty());
}

// Each request carries a maximum body size: an answer over it is stopped (announced or not, over
// HTTP or from a file) and reported as too large, without a body; one at the limit arrives whole.
TEST(PlatformWeb, AnAnswerLongerThanItsLimitIsStoppedAndReportedTooLarge) {
    LoopbackServer server;
    const kxtest::TempDir dir("kx_web");
    const auto file = dir / "big.bin";
    // One file serves two cases: 5000 bytes are over a limit of 4096 and exactly at a limit of
    // 5000.
    std::ofstream(file, std::ios::binary) << std::string(5000, 'z');

    struct Case {
        const char* what;
        std::string url;
        size_t limit;
        bool tooLarge;
        size_t bodySize;  // when it arrives
    };
    // The pair 4096 and 4097 pins the boundary: the limit itself is allowed, one byte more is not.
    // The stream's limit is 1048576 bytes, which sixteen chunks of 65536 fill exactly, so the
    // seventeenth goes over.
    const Case cases[] = {
        {"under the limit", server.Url("/sized/1000"), 4096, false, 1000},
        {"exactly the limit", server.Url("/sized/4096"), 4096, false, 4096},
        {"one byte over, announced", server.Url("/sized/4097"), 4096, true, 0},
        {"far over, announced", server.Url("/sized/3000000"), 4096, true, 0},
        {"a stream with no length", server.Url("/endless"), 1 << 20, true, 0},
        {"a file over the limit", "file://" + file.string(), 4096, true, 0},
        {"a file within the limit", "file://" + file.string(), 5000, false, 5000},
    };
    engine::WebClient client;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<engine::WebResponse> r;
        // The same client serves the cases in turn, so a stopped answer must also leave it able to
        // make the next request.
        client.Get(c.url, Into(r), 15, c.limit);
        ASSERT_TRUE(Await(client, r));
        EXPECT_EQ(r->tooLarge, c.tooLarge);
        EXPECT_EQ(r->ok(), !c.tooLarge);
        EXPECT_EQ(r->body.size(), c.bodySize);
        if (c.tooLarge)
            EXPECT_NE(r->error.find(std::to_string(c.limit) + " bytes allowed"), std::string::npos)
                << r->error;
        else EXPECT_EQ(r->error, "");
    }
    // The stream was cut by the client hanging up, long before the server's own end.
    const auto guard = std::chrono::steady_clock::now() + 10s;
    // The server notices the hang-up only at a later write on its own thread, so the flag can lag
    // behind the response the client has already reported.
    while (!server.StreamCutOff() && std::chrono::steady_clock::now() < guard)
        std::this_thread::sleep_for(2ms);
    EXPECT_TRUE(server.StreamCutOff());

    // A post's answer is bounded the same way.
    std::optional<engine::WebResponse> echoed;
    // The echo is "text/plain|" plus 200 letters, 211 bytes against a limit of 100.
    client.Post(server.Url("/echo"), std::string(200, 'p'), "text/plain", Into(echoed), 15, 100);
    ASSERT_TRUE(Await(client, echoed));
    EXPECT_TRUE(echoed->tooLarge);
    EXPECT_EQ(client.Pending(), 0u);
}

TEST(PlatformWeb, CompletionRunsOnlyFromPollOnTheCallingThread) {
    LoopbackServer server;
    engine::WebClient client;
    std::optional<engine::WebResponse> r;
    std::thread::id ranOn;
    int calls = 0;
    client.Get(server.Url("/hello"), [&](const engine::WebResponse& resp) {
        ranOn = std::this_thread::get_id();
        ++calls;
        r = resp;
    });

    // The request finishes on the worker, but nothing is delivered until the loop polls.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(calls, 0);
    // A request counts as pending until its callback has run, even when its answer is already in.
    EXPECT_EQ(client.Pending(), 1u);

    ASSERT_TRUE(Await(client, r));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    // One more poll finds nothing to deliver, so the callback has run exactly once.
    EXPECT_EQ(client.Poll(), 0);
    EXPECT_EQ(calls, 1);
}

TEST(PlatformWeb, WithAnEngineCompletionsRunInsideAFrame) {
    LoopbackServer server;
    engine::HeadlessEngine headless;
    std::thread::id ranOn;
    int calls = 0;
    {
        engine::WebClient client(&headless.engine());
        client.Get(server.Url("/hello"), [&](const engine::WebResponse& resp) {
            EXPECT_EQ(resp.body, "hello there");
            ranOn = std::this_thread::get_id();
            ++calls;
        });
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(calls, 0);  // finished on the worker, but no frame has run yet
        auto guard = std::chrono::steady_clock::now() + 10s;
        // The client is never polled here; running frames is what delivers the completion. The
        // loop allows for an answer slower than the sleep above.
        while (calls == 0 && std::chrono::steady_clock::now() < guard) {
            headless.Run(1);
            std::this_thread::sleep_for(2ms);
        }
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(ranOn, std::this_thread::get_id());
        EXPECT_EQ(client.Pending(), 0u);

        // A completion handed to the engine but not yet run when the client goes away is dropped.
        client.Get(server.Url("/hello"), [&](const engine::WebResponse&) { ++calls; });
        std::this_thread::sleep_for(300ms);
    }
    // These frames run after the client is gone, so a completion still queued in the engine would
    // raise the count to 2.
    headless.Run(2);
    EXPECT_EQ(calls, 1);
}

TEST(PlatformWeb, DestroyingTheClientCancelsWithoutCallingBack) {
    LoopbackServer server;
    int calls = 0;
    {
        engine::WebClient client;
        client.Get(server.Url("/slow"), [&](const engine::WebResponse&) { ++calls; });
        client.Get(server.Url("/slow"), [&](const engine::WebResponse&) { ++calls; });
        // Gives both requests time to reach the server, so that the client is destroyed while they
        // are held there.
        std::this_thread::sleep_for(50ms);
    }
    server.Release();
    EXPECT_EQ(calls, 0);
}

}  // namespace
