#pragma once
// Loading the app's own assets by path.
//
// A resource path has no extension ("Text/default", "Texture/Card", "Prefabs/UIDaily"); the
// loader tries the extensions that fit the kind asked for, in each root folder in turn (the first
// root that has the file wins). Nothing here throws: a missing or broken file logs a warning
// and answers nothing (nullopt, nullptr or an empty list).
//
// Atlases: "X/Name" is a sheet of named sprites described by the manifest "X/Name.json":
//   {"pages": ["Name_0.png", ...],
//    "sprites": [{"name": "c1", "page": 0, "x": 0, "y": 0, "w": 300, "h": 384,
//                 "border": [l, b, r, t]}]}
// Page files are beside the manifest; x, y are pixels from the page's top-left corner; border
// is optional (slicing borders for panels). A sprite outside its page is skipped with a warning.
// An optional "pixelsPerUnit" says how many page pixels make one reference unit where the
// sprites are drawn largest; with displayScale set, the pages keep only the pixels the display
// shows (ReducePixels), while sprite rectangles stay in the manifest's pixels.
//
// Atlas pages can be decoded off the calling thread: once DecodeInBackground has been given a
// way to post calls to the frame thread, an atlas answers its sprites at once, over textures that
// have their size (read from the picture's header) but no pixels yet; a worker thread decodes
// and reduces each page, and the posted call hands the pixels to the texture. Until then the
// sprites draw nothing. A page whose header cannot be read is decoded at once, as without it.
//
// Following the display: FollowDisplayScale is told, every frame, the scale the display needs
// now. Once that has stayed put for kSettleSeconds of the clock, every loaded page that states
// its density and would now keep another number of halvings (it shows too few pixels, or more
// than twice what is needed) is decoded again at the new scale, the same way as it was first
// (on a worker thread when there is one). Its texture keeps its old pixels until the new ones
// are handed over; it then takes a new id, so that a renderer uploads it afresh.
//
// Views ("Prefabs/...") are C++ factories registered under their path; instantiating one builds
// the node tree under a parent.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/sprite.h"

namespace engine {

class Node;

// A registered view: builds its node tree under `parent` and answers the view's root node.
struct Prefab {
    std::string path;
    std::function<Node*(Node* parent)> factory;
    Node* Instantiate(Node* parent) const;
};

struct TextAsset {
    std::string name;  // the last part of the path
    std::string text;  // the file's bytes (UTF-8 for text tables)
};

class Resources {
public:
    explicit Resources(std::vector<std::filesystem::path> roots);
    ~Resources();
    Resources(const Resources&) = delete;
    Resources& operator=(const Resources&) = delete;

    // Posts a call to run on the frame thread (Engine::Post); callable from any thread.
    using Poster = std::function<void(std::function<void()>)>;
    // Atlas pages loaded from now on are decoded on worker threads, their pixels handed over
    // through `post`.
    void DecodeInBackground(Poster post);
    // Waits for the decodes under way (their results are dropped) and decodes at once from now
    // on. Call it before whatever `post` reaches goes away; the destructor calls it too.
    void StopBackgroundDecoding();
    // Pages handed to worker threads so far.
    uint64_t BackgroundDecodes() const { return backgroundDecodes_; }

    const std::vector<std::filesystem::path>& Roots() const { return roots_; }

    // Screen pixels per reference unit of the display the pictures are for (the canvas scale);
    // 0 keeps every atlas page at its full size and follows nothing. Pages loaded before a
    // change keep theirs until FollowDisplayScale reloads them.
    double displayScale = 0.0;

    // How long the display's scale must stay put before pages are reloaded at it.
    static constexpr double kSettleSeconds = 0.4;
    // The scale the display needs at clock time `now` (seconds). Does nothing while
    // displayScale is 0. Answers the clock seconds after which it wants to be called again to
    // finish a settle (infinity when nothing waits).
    double FollowDisplayScale(double scale, double now);
    // Pages decoded again for a new display scale so far.
    uint64_t Rescales() const { return rescales_; }
    // A page kept whole (not reduced) whose sprites cover less than this share of it is cut into
    // a texture per sprite, and the page itself is let go: the space between the sprites then
    // takes no memory. Each sprite's rectangle is then its whole texture. 0 never cuts.
    double cutPagesBelow = 0.0;
    // The textures cut from a page keep their pixels packed (PackPixels) until a renderer first
    // draws them: pictures never shown (another screen's, an ad's) then take a fraction of
    // their memory.
    bool packCutPieces = false;

    // The first existing file path + ext for ext in `extensions` ("" = the path as given).
    std::optional<std::filesystem::path> Resolve(std::string_view path,
                                                 const std::vector<std::string>& extensions) const;

    // Text assets: .txt, .csv, .json, .bytes, then the path as given.
    std::optional<std::string> LoadText(std::string_view path);
    std::shared_ptr<TextAsset> LoadTextAsset(std::string_view path);
    // Any file's bytes, same extensions as LoadText.
    std::optional<std::string> LoadBytes(std::string_view path);

    // A picture (.png, .jpg, .jpeg) as one sprite named after the last part of the path.
    std::shared_ptr<Sprite> LoadPicture(std::string_view path);
    // Every sprite at the path: all of an atlas, or the one picture there.
    std::vector<std::shared_ptr<Sprite>> LoadAll(std::string_view path);
    // The names LoadAll would answer, read from the manifest alone (no page is decoded).
    std::vector<std::string> SpriteNames(std::string_view path);

    void RegisterPrefab(std::string path, std::function<Node*(Node* parent)> factory);
    bool HasPrefab(std::string_view path) const;
    std::shared_ptr<const Prefab> LoadPrefab(std::string_view path) const;
    // Builds the registered view under parent; nullptr (logged) when none is registered.
    Node* Instantiate(std::string_view path, Node* parent) const;

    // Files read from disk so far (pictures read once stay shared while in use).
    uint64_t FilesRead() const { return filesRead_; }

private:
    std::optional<std::string> ReadFile(const std::filesystem::path& file);
    std::shared_ptr<Texture> LoadTexture(const std::filesystem::path& file);
    // An atlas page: decoded (and reduced to `keep`) on a worker thread when one is set up.
    std::shared_ptr<Texture> LoadPage(const std::filesystem::path& file, double keep);
    // Decodes `bytes` reduced to `keep` and gives the pixels to `target`, on a worker thread
    // when one is set up (taking the bytes; false, leaving them, when there is none);
    // `replace` gives the texture a new id.
    bool DecodeLater(std::string& bytes, const std::shared_ptr<Texture>& target, double keep,
                     std::string name, bool replace);
    // Decodes the tracked pages again whose halvings the current displayScale changes.
    void RescalePages();
    std::vector<std::shared_ptr<Sprite>> LoadAtlas(const std::filesystem::path& manifest,
                                                   std::string_view path);

    std::vector<std::filesystem::path> roots_;
    std::map<std::string, std::shared_ptr<const Prefab>, std::less<>> prefabs_;
    // Textures by file, reused while something still holds them.
    std::map<std::filesystem::path, std::weak_ptr<Texture>> textures_;
    uint64_t filesRead_ = 0;
    // Background decoding: the poster and the workers, shared with nothing else.
    struct Background {
        std::mutex mutex;
        Poster post;
        std::vector<std::thread> workers;
    };
    std::unique_ptr<Background> background_;
    uint64_t backgroundDecodes_ = 0;
    // Pages that state their density, with the share of their pixels they were reduced to.
    struct DensePage {
        std::filesystem::path file;
        std::weak_ptr<Texture> texture;
        double perUnit = 0.0;
        double keep = 1.0;
    };
    std::vector<DensePage> densePages_;
    double wantedScale_ = 0.0;  // the latest scale FollowDisplayScale was told
    double wantedSince_ = 0.0;  // clock time it was first told so
    uint64_t rescales_ = 0;
};

}  // namespace engine
