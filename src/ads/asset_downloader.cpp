/*
 * Downloads texts and pictures one request at a time and keeps the pictures in a size-limited
 * folder, each under the MD5 of its URL. Download queues a task or joins one already waiting for
 * the same URL, Run sends the front task, and OnAnswer checks the answer, stores pictures, calls
 * the waiting callbacks and runs the next task. Cached files are checked again whenever they are
 * looked up, and their modification time serves as the time of last use, by which Trim picks what
 * to remove.
 */
#include "ads/asset_downloader.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "ads/ad_utils.h"
#include "engine/engine.h"
#include "engine/png.h"
#include "engine/web.h"

namespace fs = std::filesystem;

namespace KX {

namespace {

// This literal has no zero byte, so its length can be taken from it; kPngEnd begins with zeros and
// has to state its length.
constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";
// The last twelve bytes of every whole PNG: the empty IEND chunk with its CRC.
constexpr std::string_view kPngEnd{"\0\0\0\0IEND\xae\x42\x60\x82", 12};
// A name with this suffix fails IsHashName, so a half-written file is neither counted by
// CacheBytes nor removed by Trim.
constexpr std::string_view kPartSuffix = ".part";

// Matches the form HashKey produces. Trim deletes only files that pass this test, which leaves
// other files in the folder alone.
bool IsHashName(const std::string& name) {
    return name.size() == 32 && std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// The size is tested before reading, so an oversized file is never loaded. An unreadable size also
// gives empty bytes, but with tooBig false.
std::string ReadAll(const fs::path& file, uint64_t limit, bool* tooBig) {
    *tooBig = false;
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    if (ec) return {};
    if (size > limit) {
        *tooBig = true;
        return {};
    }
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

AssetDownloader::AssetDownloader(Options options) : options_(std::move(options)) {
    // Temporary files of a run that ended mid-write are never complete.
    std::error_code ec;
    // When the folder does not exist yet, the error_code form yields an empty range and the loop
    // does nothing.
    for (const auto& entry : fs::directory_iterator(options_.cacheDir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > kPartSuffix.size() && name.ends_with(kPartSuffix))
            fs::remove(entry.path(), ec);
    }
}

// A pending answer holds only a weak_ptr to alive_. It expires when the member is destroyed, and
// the answer then returns before touching this object.
AssetDownloader::~AssetDownloader() { *alive_ = false; }

std::string AssetDownloader::HashKey(std::string_view url) { return AdUtils::Md5Sum(url); }

// Returns an empty string for an acceptable picture, otherwise the reason. It looks only at the
// header and the last bytes, so damage in the middle is left for the decoder to find.
std::string AssetDownloader::CheckPicture(std::string_view bytes) {
    const auto size = engine::PictureHeaderSize(bytes);
    if (!size) return "not a PNG or JPEG picture";
    // The sides are limited before the product is taken, so a header claiming huge sides never
    // reaches the multiplication.
    if (size->width <= 0 || size->height <= 0 || size->width > engine::kMaxPictureSide ||
        size->height > engine::kMaxPictureSide ||
        size->width * size->height > engine::kMaxPicturePixels)
        return "the picture claims " + std::to_string(size->width) + "x" +
               std::to_string(size->height) + " pixels";
    // Anything without the PNG signature is treated as JPEG here, which must end in the bytes FF
    // D9. Extra bytes after either end mark are refused too.
    if (bytes.starts_with(kPngSignature)) {
        if (!bytes.ends_with(kPngEnd)) return "the PNG picture is cut off (no IEND at its end)";
    } else if (!bytes.ends_with("\xff\xd9")) {
        return "the JPEG picture is cut off (no end-of-image marker)";
    }
    return {};
}

// An empty result stands for every failure. Unlike IsAssetCached, this leaves a bad file where it
// is.
std::string AssetDownloader::ReadPicture(const std::string& path, uint64_t maxBytes) {
    if (path.empty()) return {};
    bool tooBig = false;
    std::string bytes = ReadAll(path, maxBytes, &tooBig);
    const std::string problem = tooBig ? "the file is too large" : CheckPicture(bytes);
    if (!problem.empty()) {
        KXLog::Warning("[KX.AssetDownloader] not showing {}: {}", path, problem);
        return {};
    }
    return bytes;
}

std::shared_ptr<engine::Sprite> AssetDownloader::LoadPicture(const std::string& path,
                                                             uint64_t maxBytes) {
    const std::string bytes = ReadPicture(path, maxBytes);
    // Bytes refused by ReadPicture stop here, so the decoder only gets data that passed
    // CheckPicture.
    if (bytes.empty()) return nullptr;
    return engine::WholeSprite(engine::DecodeTexture(bytes), fs::path(path).filename().string());
}

fs::path AssetDownloader::CachePath(const std::string& url) const {
    return options_.cacheDir / HashKey(url);
}

// More than a query: it reads the whole file, deletes it when damaged or too large, and otherwise
// marks it as just used, which moves it to the back of the removal order in Trim.
bool AssetDownloader::IsAssetCached(const std::string& url) {
    const fs::path file = CachePath(url);
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return false;
    bool tooBig = false;
    const std::string bytes = ReadAll(file, options_.maxFileBytes, &tooBig);
    const std::string problem = tooBig ? "the file is too large" : CheckPicture(bytes);
    if (!problem.empty()) {
        log_.Warning("AssetDownloader: removing the damaged cached file {} of {}: {}",
                     file.string(), url, problem);
        fs::remove(file, ec);
        return false;
    }
    Touch(file);
    return true;
}

// The path is good at the time of the call; a later download may push the file out through Trim.
std::string AssetDownloader::GetCachedAssetFilePath(const std::string& url) {
    return IsAssetCached(url) ? CachePath(url).string() : std::string();
}

uint64_t AssetDownloader::CacheBytes() const {
    uint64_t total = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(options_.cacheDir, ec)) {
        if (entry.is_regular_file(ec) && IsHashName(entry.path().filename().string()))
            total += entry.file_size(ec);
    }
    return total;
}

void AssetDownloader::Download(bool isContent, const std::string& url, float delay, int retry,
                               bool disableCache, Callback callback) {
    const std::string key = HashKey(url);
    const auto waiting = taskDict.find(key);
    // A second request for a URL still in progress only adds its callback. The isContent, retry
    // and other settings of the first request stay in force.
    if (waiting != taskDict.end()) {
        log_.Debug("AssetDownloader Task already existed, url: {}", url);
        waiting->second.push_back(std::move(callback));
        return;
    }
    auto task = std::make_shared<DownloadTask>();
    task->url = url;
    task->isContent = isContent;
    task->callback = callback;
    task->delay = delay;
    // A negative count becomes 0, which means a single attempt.
    task->retry = std::max(retry, 0);
    task->hashKey = key;
    task->disableCache = disableCache;
    taskDict[key].push_back(std::move(callback));
    taskList.push_back(std::move(task));
    Run();
}

// The client from the options wins, then the engine's, then one created on first need and kept.
// The choice is made anew for each request.
engine::WebClient* AssetDownloader::Web() {
    if (options_.web) return options_.web;
    if (engine::HasCurrent() && engine::Current().web) return engine::Current().web;
    if (!ownWeb_)
        ownWeb_ = std::make_unique<engine::WebClient>(engine::HasCurrent() ? &engine::Current()
                                                                           : nullptr);
    return ownWeb_.get();
}

void AssetDownloader::Run() {
    if (isRunning || taskList.empty()) return;
    isRunning = true;
    // The task stays at the front of the list while its request runs; OnAnswer removes it on
    // success or on the last failure.
    currentTask = taskList.front();
    ++requests_;
    std::weak_ptr<bool> alive = alive_;
    auto task = currentTask;
    Web()->Get(
        task->url,
        [this, alive, task](const engine::WebResponse& response) {
            if (alive.expired()) return;
            OnAnswer(task, response);
        },
        // The transfer stops as soon as it is longer than the text or the picture may be.
        options_.timeoutSeconds,
        static_cast<std::size_t>(task->isContent ? options_.maxContentBytes
                                                 : options_.maxFileBytes));
}

void AssetDownloader::OnAnswer(const std::shared_ptr<DownloadTask>& task,
                               const engine::WebResponse& response) {
    // Cleared before anything else, since Run does nothing while it is set and both ways out of
    // this method end in Run.
    isRunning = false;
    currentTask = nullptr;
    std::string problem;
    // The first problem found is the one logged. Pictures are checked in memory here, so a bad one
    // never reaches the cache folder.
    if (!response.error.empty()) problem = response.error;
    else if (!response.ok()) problem = "HTTP status " + std::to_string(response.status);
    else if (task->isContent && response.body.size() > options_.maxContentBytes)
        problem = "the text of " + std::to_string(response.body.size()) + " bytes is over the " +
                  std::to_string(options_.maxContentBytes) + " bytes allowed";
    else if (!task->isContent && response.body.size() > options_.maxFileBytes)
        problem = "the file of " + std::to_string(response.body.size()) + " bytes is over the " +
                  std::to_string(options_.maxFileBytes) + " bytes allowed";
    else if (!task->isContent) problem = CheckPicture(response.body);

    fs::path file;
    if (problem.empty() && !task->isContent) problem = Store(*task, response.body, &file);

    if (!problem.empty()) {
        log_.Warning("AssetDownloader: {} ({})", problem, task->url);
        // With retry 2 a URL gets up to three requests: two failures lower it to 0 and the third
        // drops the task, together with its callbacks, which are not called. Until then the task
        // stays in front, so Run sends it again before the others.
        if (task->retry <= 0) {
            if (!taskList.empty() && taskList.front() == task) taskList.pop_front();
            taskDict.erase(task->hashKey);
        } else {
            --task->retry;
        }
        Run();
        return;
    }

    // The callbacks are moved out and the entry erased before any of them runs. One that calls
    // Download for the same URL then starts a new task instead of growing the vector being looped
    // over. Callbacks must leave this downloader alive, because Run follows them.
    std::vector<Callback> callbacks;
    if (auto it = taskDict.find(task->hashKey); it != taskDict.end()) {
        callbacks = std::move(it->second);
        taskDict.erase(it);
    }
    if (!taskList.empty() && taskList.front() == task) taskList.pop_front();
    // Callers get the text itself for content and the path of the cached file for a picture.
    const std::string result = task->isContent ? response.body : file.string();
    for (const auto& callback : callbacks)
        if (callback) callback(result);
    Run();
}

// Returns an empty string on success, and sets path only then. The body goes to a temporary name
// first, so a write cut short never appears under the name that IsAssetCached looks up.
std::string AssetDownloader::Store(const DownloadTask& task, const std::string& body,
                                   fs::path* path) {
    std::error_code ec;
    fs::create_directories(options_.cacheDir, ec);
    const fs::path file = options_.cacheDir / task.hashKey;
    const fs::path part = options_.cacheDir / (task.hashKey + std::string(kPartSuffix));
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(body.data(), static_cast<std::streamsize>(body.size()));
        // Flushed before the test so that a full disk is noticed here. The enclosing block closes
        // the stream before the rename.
        out.flush();
        if (!out) {
            fs::remove(part, ec);
            return "cannot write " + part.string();
        }
    }
    // Replaces an older copy of the same URL in one step.
    fs::rename(part, file, ec);
    if (ec) {
        fs::remove(part, ec);
        return "cannot move the download to " + file.string() + ": " + ec.message();
    }
    *path = file;
    Trim(file);
    return {};
}

void AssetDownloader::Touch(const fs::path& file) {
    std::error_code ec;
    fs::last_write_time(file, fs::file_time_type::clock::now(), ec);
}

// Removes the least recently used files until the total is within the cap. With a cap of 100 and
// files of 50, 40 and 30, oldest first, the total of 120 drops to 70 after one removal and the
// loop stops.
void AssetDownloader::Trim(const fs::path& keep) {
    struct Entry {
        fs::path path;
        uint64_t size;
        fs::file_time_type time;
    };
    std::vector<Entry> entries;
    uint64_t total = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(options_.cacheDir, ec)) {
        if (!entry.is_regular_file(ec) || !IsHashName(entry.path().filename().string())) continue;
        const uint64_t size = entry.file_size(ec);
        entries.push_back({entry.path(), size, entry.last_write_time(ec)});
        total += size;
    }
    if (total <= options_.cacheCapBytes) return;
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.time < b.time; });
    for (const Entry& entry : entries) {
        if (total <= options_.cacheCapBytes) break;
        // The file just stored is spared even when it alone exceeds the cap, since its path is
        // about to be handed to the callbacks.
        if (entry.path == keep) continue;
        // Only a real removal lowers the total; if one fails, the next oldest file is tried.
        if (fs::remove(entry.path, ec)) {
            total -= entry.size;
            log_.Debug("AssetDownloader: cache over {} bytes, removed {}", options_.cacheCapBytes,
                       entry.path.filename().string());
        }
    }
}

}  // namespace KX
