#include "presentation/backdrop_loader.h"

#include <SDL_thread.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <optional>
#include <thread>

#include "engine/engine.h"
#include "engine/png.h"
#include "engine/resources.h"
#include "engine/web.h"
#include "foundation/kx_log.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFileScheme = "file://";
const std::vector<std::string> kPictureExtensions = {".png", ".jpg", ".jpeg", ""};

fs::path& PersistentFolder() {
    static fs::path folder = ".";
    return folder;
}

// Bytes outside the unreserved set are percent-encoded so blanks and '#' survive in the address.
std::string FileUri(const fs::path& file) {
    std::error_code ec;
    fs::path absolute = fs::absolute(file, ec);
    if (ec) absolute = file;
    std::string out(kFileScheme);
    for (unsigned char c : absolute.string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out += fmt::format("%{:02X}", c);
        }
    }
    return out;
}

// Pictures are read from inside the two folders only: no absolute paths, no ".." steps, and no
// address of any kind (a catalogue entry naming "file://host/..." or "http://..." would have the
// web client look a host up instead of reading a file of ours).
bool StaysInsideFolder(const std::string& path) {
    if (path.find("://") != std::string::npos || path.find("file:") != std::string::npos)
        return false;
    const fs::path p(path);
    if (p.is_absolute()) return false;
    for (const fs::path& part : p)
        if (part == "..") return false;
    return true;
}

std::optional<fs::path> FindPicture(const fs::path& base) {
    for (const std::string& ext : kPictureExtensions) {
        fs::path candidate = base;
        candidate += ext;
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

}  // namespace

BackdropLoader::BackdropLoader() = default;
BackdropLoader::~BackdropLoader() = default;

void BackdropLoader::SetPersistentDataPath(fs::path folder) {
    PersistentFolder() = std::move(folder);
}

std::string BackdropLoader::UriForStreamingAssets(std::string_view path) {
    if (path.find(kFileScheme) != std::string_view::npos) return std::string(path);
    engine::Resources* resources = engine::HasCurrent() ? engine::Current().resources : nullptr;
    if (resources) {
        if (auto file = resources->Resolve(path, kPictureExtensions)) return FileUri(*file);
        if (!resources->Roots().empty())
            return FileUri(resources->Roots().front() / fs::path(path));
    }
    return FileUri(fs::path(path));
}

std::string BackdropLoader::UriForPersistent(std::string_view path) {
    if (path.find(kFileScheme) != std::string_view::npos) return std::string(path);
    const fs::path base = PersistentFolder() / fs::path(path);
    return FileUri(FindPicture(base).value_or(base));
}

void BackdropLoader::LoadBackdrop(const std::string& id, Callback callback) {
    const std::string path = fmt::format("bg/{0}", id);
    KXLog::Debug("LoadBackdrop:{} ,path:{},from:{}", id, path, kFromStreamingAssets);
    LoadBgTexture(path, kFromStreamingAssets, std::move(callback));
}

void BackdropLoader::LoadBgTexture(const std::string& path, int source, Callback callback) {
    engine::Current().Routines().Start(LoadRoutine(path, source, std::move(callback), false),
                                       node());
}

void BackdropLoader::LoadBgSmallTexture(const std::string& path, Callback callback) {
    engine::Current().Routines().Start(
        LoadRoutine(path, kFromStreamingAssets, std::move(callback), true), node());
}

bool BackdropLoader::IsCached(std::string_view path) const {
    return FindCached(path, false) != nullptr;
}

BackdropLoader::Picture BackdropLoader::FindCached(std::string_view path, bool small) const {
    if (small) {
        auto it = cacheSmallTexture.find(path);
        return it == cacheSmallTexture.end() ? nullptr : it->second;
    }
    auto it = std::find_if(cacheTexture.begin(), cacheTexture.end(),
                           [&](const auto& e) { return e.first == path; });
    return it == cacheTexture.end() ? nullptr : it->second;
}

void BackdropLoader::AddToCache(const std::string& path, Picture picture, bool small) {
    if (small) {
        cacheSmallTexture.emplace(path, std::move(picture));
        return;
    }
    if (cacheTexture.size() > MaxCache) cacheTexture.erase(cacheTexture.begin());
    if (!FindCached(path, false)) cacheTexture.emplace_back(path, std::move(picture));
}

engine::WebClient* BackdropLoader::Web() {
    engine::Engine& eng = engine::Current();
    if (eng.web) return eng.web;
    if (!ownWeb_) ownWeb_ = std::make_unique<engine::WebClient>(&eng);
    return ownWeb_.get();
}

void BackdropLoader::OnDestroy() {
    // Joins the worker while the engine can still take its completions.
    ownWeb_.reset();
}

// The request and the waits' predicates are built outside the coroutine body: GCC 12 destroys a
// lambda written inside a co_await expression twice, so one that captures a shared_ptr by value
// there drops a reference too many (a use-after-free under AddressSanitizer).
struct BackdropLoader::PendingRequest {
    bool done = false;
    engine::WebResponse response;
    std::future<std::shared_ptr<engine::Texture>> decoded;
};

std::shared_ptr<BackdropLoader::PendingRequest> BackdropLoader::StartRequest(
    const std::string& uri) {
    auto pending = std::make_shared<PendingRequest>();
    ++requests_;
    Web()->Get(uri, [pending](const engine::WebResponse& response) {
        pending->response = response;
        pending->done = true;
    });
    return pending;
}

std::function<bool()> BackdropLoader::IsDone(std::shared_ptr<PendingRequest> pending) {
    return [pending] { return pending->done; };
}

// A full backdrop takes tens of milliseconds to decode, so it is decoded off the frame thread.
// The decoding thread is detached and its answer kept through a promise: a future of std::async
// would make the end of a run wait for a decode still under way, this one is simply dropped. The
// decode itself refuses pictures larger than the game uses before taking any pixel memory.
// A backdrop covers the screen and never more: the decoded pixels are then halved while they
// still cover it.
void BackdropLoader::StartDecode(const std::shared_ptr<PendingRequest>& pending) {
    std::promise<std::shared_ptr<engine::Texture>> promise;
    pending->decoded = promise.get_future();
    const engine::Screen& screen = engine::Current().GetScreen();
    std::thread([promise = std::move(promise), bytes = std::move(pending->response.body),
                 screenW = screen.width(), screenH = screen.height()]() mutable {
        std::shared_ptr<engine::Texture> texture = engine::DecodeTexture(bytes);
        if (texture && screenW > 0 && screenH > 0 && texture->width > 0 && texture->height > 0)
            engine::ReducePixels(*texture,
                                 std::max(static_cast<double>(screenW) / texture->width,
                                          static_cast<double>(screenH) / texture->height));
        // SDL keeps a failed decode's error text per thread and frees it only for its own
        // threads; this one is not, so its storage is released here.
        SDL_TLSCleanup();
        promise.set_value(std::move(texture));
    }).detach();
}

std::function<bool()> BackdropLoader::IsDecoded(std::shared_ptr<PendingRequest> pending) {
    return [pending] {
        return pending->decoded.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    };
}

void BackdropLoader::Answer(const Callback& callback, Picture picture) {
    if (callback) callback(std::move(picture));
}

engine::Routine BackdropLoader::LoadRoutine(std::string path, int source, Callback callback,
                                            bool small) {
    if (path.empty()) {
        Answer(callback, nullptr);
        co_return;
    }
    if (Picture cached = FindCached(path, small)) {
        Answer(callback, std::move(cached));
        co_return;
    }
    if (!StaysInsideFolder(path)) {
        KXLog::Warning("LoadBackdrop {} refused: the path leaves the picture folder",
                       KXLog::Cut(path));
        Answer(callback, nullptr);
        co_return;
    }

    const std::string uri =
        source == kFromPersistent ? UriForPersistent(path) : UriForStreamingAssets(path);
    std::shared_ptr<PendingRequest> result = StartRequest(uri);
    co_await engine::WaitUntil(IsDone(result));

    const engine::WebResponse& response = result->response;
    if (!response.ok()) {
        KXLog::Debug(
            "LoadBackdrop {} failed: {}", path,
            response.error.empty() ? fmt::format("status {}", response.status) : response.error);
        Answer(callback, nullptr);
        co_return;
    }
    StartDecode(result);
    co_await engine::WaitUntil(IsDecoded(result));
    std::shared_ptr<engine::Texture> texture = result->decoded.get();
    if (!texture) {
        KXLog::Debug("LoadBackdrop {} failed: {} is not a picture", path, uri);
        Answer(callback, nullptr);
        co_return;
    }
    const std::string name = fs::path(path).filename().string();
    Picture picture = engine::WholeSprite(std::move(texture), name);
    AddToCache(path, picture, small);
    if (!small) KXLog::Debug("LoadBackdrop onLoaded success:{}", picture != nullptr);
    Answer(callback, std::move(picture));
}
