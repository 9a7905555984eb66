#pragma once
// BackdropLoader: loads backdrop pictures asynchronously and keeps the recent ones in memory.
//
// A load is a routine on the frame loop: a picture already cached is handed to the callback at
// once, inside the call; otherwise its file is requested through the engine's web client (a
// file:// address) and decoded on a worker thread, and the callback runs in a later frame with
// the picture or, when the file is missing or not a picture, with nullptr (the failure goes to
// the debug log). A path that would leave its folder (absolute, or with a ".." step) is refused
// with nullptr and a warning. Callbacks always run on the frame-loop thread, and no frame waits
// for a file or a decode.
//
// Full pictures are large, so their cache is bounded: before a new picture is added while more
// than MaxCache are held, the oldest entry is dropped, so at most MaxCache + 1 stay in memory.
// Small pictures (previews) are cached without a bound. Two loads of the same uncached path both
// read the file; the first picture to arrive stays in the cache.
//
// Following the window: a full picture keeps only the pixels that cover the window (never more
// than its file has), so that it is drawn as it is, without a scaled copy. Once the window has
// kept a new size for kSettleSeconds of the engine clock, every cached full picture that would
// now keep another size of pixels follows it: one still in use (its sprite or texture held outside the cache)
// is read again through the web client and decoded at the new cover size on a worker thread,
// drawing its old pixels until the new ones are handed over; its texture then takes a new id,
// so that a renderer uploads it afresh and lets the old upload go. One in use by nobody is
// dropped from the cache, to be read at the new size when it is asked for again. A decode
// overtaken by a later resize, or that fails, is dropped (the picture keeps its pixels).
//
// Created on first use (Instance()) and kept for the whole run. Without a web client installed
// on the engine, the loader runs one of its own.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/routine.h"
#include "engine/sprite.h"
#include "foundation/singleton.h"

namespace engine {
class WebClient;
}

class BackdropLoader : public Singleton<BackdropLoader> {
public:
    using Picture = std::shared_ptr<engine::Sprite>;
    using Callback = std::function<void(Picture)>;

    BackdropLoader();
    ~BackdropLoader() override;

    static constexpr size_t MaxCache = 8;
    // How long the window must keep a size before the pictures follow it.
    static constexpr double kSettleSeconds = 0.4;
    // Where a picture is read from.
    static constexpr int kFromStreamingAssets = 0;
    static constexpr int kFromPersistent = 1;

    // Loads "bg/<id>" from the streaming assets.
    void LoadBackdrop(const std::string& id, Callback callback);
    // The loading routine for full pictures; `source` is kFromStreamingAssets or kFromPersistent.
    void LoadBgTexture(const std::string& path, int source, Callback callback);
    // The same for small pictures, always from the streaming assets, cached without a bound.
    void LoadBgSmallTexture(const std::string& path, Callback callback);

    // file:// addresses of a path (without extension: the first picture file found with .png,
    // .jpg or .jpeg) in the streaming assets (the engine's asset folders) or the app's data
    // folder. A text that already is a file address is answered as it is.
    static std::string UriForStreamingAssets(std::string_view path);
    static std::string UriForPersistent(std::string_view path);
    // The app's data folder; the app sets it at start-up (default: the current folder).
    static void SetPersistentDataPath(std::filesystem::path folder);

    size_t CacheCount() const { return cacheTexture.size(); }
    size_t SmallCacheCount() const { return cacheSmallTexture.size(); }
    bool IsCached(std::string_view path) const;
    // File requests started so far.
    uint64_t RequestCount() const { return requests_; }
    // Pictures decoded again for a new window size and handed over so far, and those under way.
    uint64_t Redecodes() const { return redecodes_; }
    size_t RedecodesUnderWay() const { return redecodesUnderWay_; }

    // Follows the window's size (see above).
    void Update(float dt) override;

protected:
    void OnDestroy() override;

private:
    struct PendingRequest;
    // A window size in pixels.
    struct Cover {
        int width = 0;
        int height = 0;
        bool operator==(const Cover&) const = default;
    };
    // A cached full picture, with what it is read from and the size its pixels keep (or will
    // keep, once a decode under way hands them over).
    struct Entry {
        std::string path;
        Picture picture;
        std::string uri;
        Cover kept;
    };
    std::shared_ptr<PendingRequest> StartRequest(const std::string& uri);
    static std::function<bool()> IsDone(std::shared_ptr<PendingRequest> pending);
    static void StartDecode(const std::shared_ptr<PendingRequest>& pending, Cover cover);
    static std::function<bool()> IsDecoded(std::shared_ptr<PendingRequest> pending);
    static void Answer(const Callback& callback, Picture picture);
    static Cover ScreenCover();
    engine::Routine LoadRoutine(std::string path, int source, Callback callback, bool small);
    engine::Routine RedecodeRoutine(std::string path, std::string uri, Cover cover, Cover kept);
    void FollowCover(Cover cover);
    engine::WebClient* Web();
    Picture FindCached(std::string_view path, bool small) const;
    Entry* FindEntry(std::string_view path);
    void AddToCache(const std::string& path, Picture picture, bool small, std::string uri,
                    Cover kept);

    // Insertion order is the eviction order.
    std::vector<Entry> cacheTexture;
    std::map<std::string, Picture, std::less<>> cacheSmallTexture;
    std::unique_ptr<engine::WebClient> ownWeb_;
    uint64_t requests_ = 0;
    uint64_t redecodes_ = 0;
    size_t redecodesUnderWay_ = 0;
    // The window size the cached pictures follow, the latest size seen and since when.
    Cover followed_;
    Cover wanted_;
    double wantedSince_ = 0.0;
};
