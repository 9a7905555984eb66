#pragma once
// AssetDownloader: the self-promotion download queue and its file cache.
//
// Downloads run one at a time, in the order they were asked for, through the engine's web
// client; everything else runs on the frame loop. A task is keyed by the MD5 of its address:
// asking again for an address that is queued or running only adds the callback to that task.
// A failed answer (no answer, an HTTP error, a body that fails the checks below) is retried
// while the task has retries left, then the task is dropped with its callbacks, which are never
// called.
//
// A text task ("content") hands its body to the callbacks. A file task is a picture: its body
// is accepted only when it is whole and within the limits (a PNG or JPEG whose header states a
// size the engine decodes, a PNG that ends with its IEND chunk, a JPEG that ends with its
// end-of-image marker, at most maxFileBytes). It is written to a temporary file in the cache
// folder and renamed to cacheDir/<MD5 of the address>, so a cached file is always complete; the
// callbacks get that path. After each write the cache is trimmed to cacheCapBytes, the least
// recently used files first (a cache hit counts as a use). Nothing is ever written outside the
// cache folder.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/kx_log.h"
#include "foundation/singleton.h"

namespace engine {
class WebClient;
struct WebResponse;
struct Sprite;
}  // namespace engine

namespace KX {

struct DownloadTask {
    using Callback = std::function<void(const std::string& result)>;
    std::string url;
    bool isContent = false;  // deliver the text instead of a file path
    Callback callback;
    float delay = 0;  // kept, not used
    int retry = 0;    // retries left
    std::string hashKey;
    bool disableCache = false;
};

class AssetDownloader : public Singleton<AssetDownloader> {
public:
    using Callback = DownloadTask::Callback;

    struct Options {
        std::filesystem::path cacheDir;
        uint64_t cacheCapBytes = 32ull << 20;
        uint64_t maxFileBytes = 4ull << 20;
        uint64_t maxContentBytes = 256ull << 10;
        double timeoutSeconds = 20;
        // nullptr: the engine's web client (one of its own when the engine has none).
        engine::WebClient* web = nullptr;
    };

    explicit AssetDownloader(Options options);
    ~AssetDownloader() override;

    void Download(bool isContent, const std::string& url, float delay, int retry, bool disableCache,
                  Callback callback);
    void DownloadContent(const std::string& url, Callback callback, int retry = 3) {
        Download(true, url, 0, retry, false, std::move(callback));
    }
    void DownloadFile(const std::string& url, Callback callback, int retry = 1) {
        Download(false, url, 0, retry, false, std::move(callback));
    }
    void DownloadFileDisableCache(const std::string& url, Callback callback, int retry = 1) {
        Download(false, url, 0, retry, true, std::move(callback));
    }

    // A cached file of the address that is still a whole picture (a damaged one is removed).
    bool IsAssetCached(const std::string& url);
    // Its path, "" when not cached.
    std::string GetCachedAssetFilePath(const std::string& url);
    // Where the address's file is (or would be) cached.
    std::filesystem::path CachePath(const std::string& url) const;
    const std::filesystem::path& CacheDir() const { return options_.cacheDir; }
    // Bytes of the cached files now.
    uint64_t CacheBytes() const;

    // 32 lower-case hex digits of the address's MD5.
    static std::string HashKey(std::string_view url);
    // Empty when the bytes are a whole PNG or JPEG picture the engine would decode, else why
    // not.
    static std::string CheckPicture(std::string_view bytes);
    // The bytes of the picture file at `path`, read only when it is at most maxBytes and
    // answered only when CheckPicture accepts them; "" (logged) otherwise.
    static std::string ReadPicture(const std::string& path, uint64_t maxBytes = 4ull << 20);
    // The same picture decoded as one sprite; nullptr (logged) when refused or not decodable.
    static std::shared_ptr<engine::Sprite> LoadPicture(const std::string& path,
                                                       uint64_t maxBytes = 4ull << 20);

    std::deque<std::shared_ptr<DownloadTask>> taskList;
    std::map<std::string, std::vector<Callback>> taskDict;
    bool isRunning = false;
    std::shared_ptr<DownloadTask> currentTask;

    // Requests sent so far (retries included).
    uint64_t RequestCount() const { return requests_; }

private:
    void Run();
    void OnAnswer(const std::shared_ptr<DownloadTask>& task, const engine::WebResponse& response);
    // Writes a checked body to the cache; "" and the path in *path, or the problem.
    std::string Store(const DownloadTask& task, const std::string& body,
                      std::filesystem::path* path);
    void Trim(const std::filesystem::path& keep);
    void Touch(const std::filesystem::path& file);
    engine::WebClient* Web();

    Options options_;
    std::unique_ptr<engine::WebClient> ownWeb_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    uint64_t requests_ = 0;
    KXLogger log_{"KX.AssetDownloader"};
};

}  // namespace KX
