#pragma once
// A loopback HTTP server that serves a configuration host's files, and a headless stage whose
// engine hands the web client's completions to its frame loop.

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ads/asset_downloader.h"
#include "common/claiming_png.h"
#include "common/temp_dir.h"
#include "engine/headless.h"
#include "engine/web.h"

namespace selfadtest {

// What the server answers for a path; a list of them is used in turn, the last one for good.
struct Reply {
    int status = 200;
    std::string body;
    // Announce the whole body but send only this many bytes, then drop the connection.
    long cutAfter = -1;
};

class HostServer {
public:
    HostServer() {
        server_.Get(R"(/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            Reply reply;
            {
                std::lock_guard lock(mutex_);
                ++hits_[req.path];
                auto it = replies_.find(req.path);
                if (it == replies_.end() || it->second.empty()) {
                    res.status = 404;
                    return;
                }
                reply = it->second.front();
                if (it->second.size() > 1) it->second.erase(it->second.begin());
            }
            res.status = reply.status;
            if (reply.cutAfter < 0) {
                res.set_content(reply.body, "application/octet-stream");
                return;
            }
            const std::string body = reply.body;
            const size_t cut = static_cast<size_t>(reply.cutAfter);
            res.set_content_provider(body.size(), "application/octet-stream",
                                     [body, cut](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset < cut)
                                             sink.write(body.data() + offset, cut - offset);
                                         return false;  // drops the connection before the rest
                                     });
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() only stops a server that is already listening: wait for that, or a test that
        // ends at once would leave the listener running and its join waiting for good.
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~HostServer() {
        server_.stop();
        thread_.join();
    }

    void Serve(const std::string& path, std::vector<Reply> replies) {
        std::lock_guard lock(mutex_);
        replies_[path] = std::move(replies);
    }
    void Serve(const std::string& path, std::string body) { Serve(path, {Reply{200, body}}); }
    int Hits(const std::string& path) const {
        std::lock_guard lock(mutex_);
        auto it = hits_.find(path);
        return it == hits_.end() ? 0 : it->second;
    }
    // The host's address, ending in '/'.
    std::string Host() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    std::string Url(const std::string& path) const { return Host() + path.substr(1); }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::map<std::string, std::vector<Reply>> replies_;
    std::map<std::string, int> hits_;
};

// A small picture that decodes: w x h pixels of transparent black.
inline std::string Picture(uint32_t w = 8, uint32_t h = 8) { return kxtest::ClaimingPng(w, h); }

// A headless engine with a web client and a download queue over a fresh cache folder.
struct Stage {
    engine::HeadlessEngine head;
    engine::WebClient web{&head.engine()};
    kxtest::TempDir data{"kx-selfad"};
    KX::AssetDownloader* downloader = nullptr;

    // `cacheDir` empty: a fresh folder of the stage's own.
    explicit Stage(uint64_t cacheCap = 32ull << 20, uint64_t maxFile = 4ull << 20,
                   const std::filesystem::path& cacheDir = {}) {
        head->web = &web;
        KX::AssetDownloader::Options options;
        options.cacheDir = cacheDir.empty() ? data / "ad_cache" : cacheDir;
        options.cacheCapBytes = cacheCap;
        options.maxFileBytes = maxFile;
        options.timeoutSeconds = 5;
        downloader = KX::AssetDownloader::Create(options);
    }

    // Runs frames until `done` holds or nothing is left in flight (answers arrive on the web
    // client's worker); a generous guard on real time fails the test instead of hanging it.
    bool RunUntil(const std::function<bool()>& done) {
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > guard) return false;
            head.Run(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Runs until the queue is idle and empty and every answer was handled.
    bool Settle() {
        return RunUntil([this] {
            return downloader->taskList.empty() && !downloader->isRunning && web.Pending() == 0;
        });
    }
};

}  // namespace selfadtest
