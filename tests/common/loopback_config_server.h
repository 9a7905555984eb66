#pragma once
// A loopback HTTP server that answers GET /config with whatever the test set (status and body)
// and counts the requests; it serves on its own thread.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace kxtest {

class LoopbackConfigServer {
public:
    LoopbackConfigServer() {
        server_.Get("/config", [this](const httplib::Request&, httplib::Response& res) {
            ++hits_;
            std::lock_guard lock(mutex_);
            res.status = status_;
            res.set_content(body_, "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // A stop() before the listening loop began would be lost and the join would hang.
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackConfigServer() {
        server_.stop();
        thread_.join();
    }
    void Answer(int status, std::string body) {
        std::lock_guard lock(mutex_);
        status_ = status;
        body_ = std::move(body);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/config"; }
    int hits() const { return hits_; }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    int status_ = 200;
    std::string body_ = "{}";
    std::atomic<int> hits_{0};
};

}  // namespace kxtest
