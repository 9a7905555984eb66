#include "presentation/backdrop_loader.h"

#include <SDL.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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

// The pixels of a picture that cover a window of width x height, keeping its shape: all it has
// when the window is larger or either size is unknown.
std::pair<int, int> CoverPixels(const engine::Texture& picture, int width, int height) {
    if (width <= 0 || height <= 0 || picture.width <= 0 || picture.height <= 0)
        return {picture.width, picture.height};
    const double scale = std::min(1.0, std::max(static_cast<double>(width) / picture.width,
                                                static_cast<double>(height) / picture.height));
    auto side = [scale](int pixels) {
        return std::max(1, static_cast<int>(std::ceil(pixels * scale - 1e-6)));
    };
    return {side(picture.width), side(picture.height)};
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
                           [&](const Entry& e) { return e.path == path; });
    return it == cacheTexture.end() ? nullptr : it->picture;
}

BackdropLoader::Entry* BackdropLoader::FindEntry(std::string_view path) {
    auto it = std::find_if(cacheTexture.begin(), cacheTexture.end(),
                           [&](const Entry& e) { return e.path == path; });
    return it == cacheTexture.end() ? nullptr : &*it;
}

void BackdropLoader::AddToCache(const std::string& path, Picture picture, bool small,
                                std::string uri, Cover kept) {
    if (small) {
        cacheSmallTexture.emplace(path, std::move(picture));
        return;
    }
    if (cacheTexture.size() > MaxCache) cacheTexture.erase(cacheTexture.begin());
    if (!FindCached(path, false))
        cacheTexture.push_back({path, std::move(picture), std::move(uri), kept});
}

BackdropLoader::Cover BackdropLoader::ScreenCover() {
    const engine::Screen& screen = engine::Current().GetScreen();
    return {screen.width(), screen.height()};
}

void BackdropLoader::Update(float) {
    engine::Engine& eng = engine::Current();
    const Cover now = ScreenCover();
    const double clock = eng.GetTime().unscaledTime;
    if (followed_ == Cover{}) followed_ = wanted_ = now;  // the size the first pictures cover
    if (!(now == wanted_)) {
        wanted_ = now;
        wantedSince_ = clock;
    }
    if (wanted_ == followed_) return;
    const double left = wantedSince_ + kSettleSeconds - clock;
    if (left > 0.0) {
        eng.RequestFrameIn(left);
        return;
    }
    followed_ = wanted_;
    FollowCover(followed_);
}

void BackdropLoader::FollowCover(Cover cover) {
    for (auto it = cacheTexture.begin(); it != cacheTexture.end();) {
        const engine::Texture& texture = *it->picture->texture;
        const auto [keptW, keptH] = CoverPixels(texture, cover.width, cover.height);
        if (Cover{keptW, keptH} == it->kept) {
            ++it;
            continue;
        }
        // The cache's own references: the entry's sprite, and the sprite's hold on its texture.
        const bool inUse = it->picture.use_count() > 1 || it->picture->texture.use_count() > 1;
        if (!inUse) {
            KXLog::Debug("LoadBackdrop {} dropped from the cache: the window changed size",
                         it->path);
            it = cacheTexture.erase(it);
            continue;
        }
        it->kept = {keptW, keptH};
        KXLog::Debug("LoadBackdrop {} decoded again for a window of {}x{}", it->path, cover.width,
                     cover.height);
        engine::Current().Routines().Start(RedecodeRoutine(it->path, it->uri, cover, it->kept),
                                           node());
        ++it;
    }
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
    struct Decoded {
        std::shared_ptr<engine::Texture> texture;
        Cover kept;  // the size of its pixels
    };
    std::future<Decoded> decoded;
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
void BackdropLoader::StartDecode(const std::shared_ptr<PendingRequest>& pending, Cover cover) {
    std::promise<PendingRequest::Decoded> promise;
    pending->decoded = promise.get_future();
    std::thread([promise = std::move(promise), bytes = std::move(pending->response.body),
                 cover]() mutable {
        PendingRequest::Decoded decoded{engine::DecodeTexture(bytes)};
        if (decoded.texture) {
            const auto [w, h] = CoverPixels(*decoded.texture, cover.width, cover.height);
            engine::FitPixels(*decoded.texture, w, h);
            if (const auto& pixels = decoded.texture->pixels)
                decoded.kept = Cover{pixels->w, pixels->h};
        }
        // SDL keeps a failed decode's error text per thread and frees it only for its own
        // threads; this one is not, so its storage is released here.
        SDL_TLSCleanup();
        promise.set_value(std::move(decoded));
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
    StartDecode(result, ScreenCover());
    co_await engine::WaitUntil(IsDecoded(result));
    PendingRequest::Decoded decoded = result->decoded.get();
    std::shared_ptr<engine::Texture> texture = std::move(decoded.texture);
    if (!texture) {
        KXLog::Debug("LoadBackdrop {} failed: {} is not a picture", path, uri);
        Answer(callback, nullptr);
        co_return;
    }
    const std::string name = fs::path(path).filename().string();
    Picture picture = engine::WholeSprite(std::move(texture), name);
    AddToCache(path, picture, small, uri, decoded.kept);
    if (!small) KXLog::Debug("LoadBackdrop onLoaded success:{}", picture != nullptr);
    Answer(callback, std::move(picture));
}

engine::Routine BackdropLoader::RedecodeRoutine(std::string path, std::string uri, Cover cover,
                                                Cover kept) {
    ++redecodesUnderWay_;
    std::shared_ptr<PendingRequest> result = StartRequest(uri);
    co_await engine::WaitUntil(IsDone(result));
    if (result->response.ok()) {
        StartDecode(result, cover);
        co_await engine::WaitUntil(IsDecoded(result));
    }
    --redecodesUnderWay_;
    Entry* entry = FindEntry(path);
    // Dropped from the cache meanwhile, or overtaken by a decode for a later size.
    if (!entry || !(entry->kept == kept)) co_return;
    engine::Texture& texture = *entry->picture->texture;
    PendingRequest::Decoded decoded;
    if (result->response.ok()) decoded = result->decoded.get();
    if (!decoded.texture || decoded.texture->width != texture.width ||
        decoded.texture->height != texture.height) {
        KXLog::Warning(
            "LoadBackdrop {} could not be read again for the new window size; it keeps "
            "its pixels",
            KXLog::Cut(path));
        co_return;
    }
    texture.pixels = std::move(decoded.texture->pixels);
    texture.id = engine::Texture::NextId();
    ++redecodes_;
    engine::Current().RequestFrame();
}
