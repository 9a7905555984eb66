/*
 * Turns asset paths into text, bytes, textures, sprites and view nodes by trying the root folders
 * with a list of extensions. Textures are remembered by file through weak references, so one is
 * shared while something holds it and read again afterwards. After DecodeInBackground, a new atlas
 * page comes back with its size but usually no pixels yet: a worker decodes it and hands the
 * result to the poster. Pages that state their density are listed, and FollowDisplayScale has them
 * decoded again once a new display scale has settled. The destructor joins the workers, which use
 * the shared background state.
 */
#include "engine/resources.h"

#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>

#include "engine/png.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kTextExtensions = {".txt", ".csv", ".json", ".bytes", ""};
const std::vector<std::string> kPictureExtensions = {".png", ".jpg", ".jpeg"};

std::string LastPart(std::string_view path) {
    auto slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Cuts every decoded, unreduced page whose sprites cover less than `share` of it into a texture
// per sprite (exact pixel copies, packed when `pack`), so that nothing holds the page any more.
void CutSparsePages(std::vector<std::shared_ptr<Sprite>>& sprites, double share, bool pack) {
    // Summed over all sprites before any is cut, because cutting replaces sprite->texture. With a
    // share of 0.5, a 100 x 100 page whose sprites add up to 3000 pixels is cut (3000 < 5000); one
    // with 6000 stays. Overlapping sprites count twice.
    std::map<const Texture*, double> covered;
    for (const auto& s : sprites) covered[s->texture.get()] += double(s->rect.w) * s->rect.h;
    auto whole = [](float v) { return v == std::floor(v); };
    for (auto& sprite : sprites) {
        const Texture& page = *sprite->texture;
        const Rect r = sprite->rect;
        // A page still waiting for its background decode has no pixels and stays whole. So does a
        // reduced one, whose surface is smaller than the width and height it states: the sprite
        // rectangles are in full-size pixels and would miss the right place in it. Fractional
        // rectangles cannot be copied exactly.
        if (!page.pixels || page.pixels->w != page.width || page.pixels->h != page.height ||
            page.pixels->format->format != SDL_PIXELFORMAT_RGBA32 ||
            covered[&page] >= share * page.width * page.height || !whole(r.x) || !whole(r.y) ||
            !whole(r.w) || !whole(r.h))
            continue;
        // Address of the sprite's first pixel: whole rows by pitch, then 4 bytes per RGBA32 pixel.
        // At x 10, y 2 with a pitch of 400 that is 2 * 400 + 10 * 4 = 840 bytes in.
        const auto* corner = static_cast<const uint8_t*>(page.pixels->pixels) +
                             static_cast<int>(r.y) * page.pixels->pitch + static_cast<int>(r.x) * 4;
        if (pack) {
            auto texture = std::make_shared<Texture>();
            texture->width = static_cast<int>(r.w);
            texture->height = static_cast<int>(r.h);
            texture->packed =
                PackPixels(corner, texture->width, texture->height, page.pixels->pitch);
            sprite->texture = std::move(texture);
            // The piece starts at its own origin, so the offset into the page goes; the size, and
            // with it the border, stays valid.
            sprite->rect = {0, 0, r.w, r.h};
            continue;
        }
        SDL_Surface* piece = SDL_CreateRGBSurfaceWithFormat(
            0, static_cast<int>(r.w), static_cast<int>(r.h), 32, SDL_PIXELFORMAT_RGBA32);
        // Without a surface the sprite keeps its page, which then stays in memory with it.
        if (!piece) continue;
        const int bytes = static_cast<int>(r.w) * 4;
        // Row by row, since the page's pitch spans its full width while the piece has a pitch of
        // its own.
        for (int y = 0; y < piece->h; ++y)
            std::memcpy(static_cast<uint8_t*>(piece->pixels) + y * piece->pitch,
                        corner + y * page.pixels->pitch, bytes);
        auto texture = std::make_shared<Texture>();
        texture->width = piece->w;
        texture->height = piece->h;
        texture->pixels = ShareSurface(piece);
        sprite->texture = std::move(texture);
        sprite->rect = {0, 0, r.w, r.h};
    }
}

}  // namespace

// A prefab registered with an empty function gives nullptr instead of throwing.
Node* Prefab::Instantiate(Node* parent) const { return factory ? factory(parent) : nullptr; }

Resources::Resources(std::vector<fs::path> roots)
    : roots_(std::move(roots)), background_(std::make_unique<Background>()) {}

Resources::~Resources() { StopBackgroundDecoding(); }

void Resources::DecodeInBackground(Poster post) {
    // The workers read `post` under the same mutex. Setting it is also what switches LoadPage and
    // DecodeLater to background work.
    std::lock_guard lock(background_->mutex);
    background_->post = std::move(post);
}

// Clearing `post` makes DecodeLater refuse new work and makes workers still decoding drop their
// results. A decode under way is not interrupted, so this waits for it to end.
void Resources::StopBackgroundDecoding() {
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(background_->mutex);
        background_->post = nullptr;
        // The threads are taken out under the lock but joined after it is released: a finishing
        // worker needs the mutex, and joining while holding it would deadlock.
        workers.swap(background_->workers);
    }
    for (std::thread& worker : workers) worker.join();
}

// Gives an atlas page, reduced to the share `keep` of its pixels when that is below 1. With a
// poster set the texture may be returned before its pixels exist; without one it is decoded here.
std::shared_ptr<Texture> Resources::LoadPage(const fs::path& file, double keep) {
    auto reduced = [keep](std::shared_ptr<Texture> texture) {
        if (texture && keep < 1.0) ReducePixels(*texture, keep);
        return texture;
    };
    {
        std::lock_guard lock(background_->mutex);
        if (!background_->post) return reduced(LoadTexture(file));
    }
    // A page still alive is shared as it is, with the reduction it was loaded with; `keep` is not
    // applied again.
    if (auto it = textures_.find(file); it != textures_.end())
        if (auto alive = it->second.lock()) return alive;
    auto bytes = ReadFile(file);
    if (!bytes) return nullptr;
    // The header alone gives the size, which LoadAtlas needs at once to check the sprite
    // rectangles against the page.
    const std::optional<PictureSize> size = PictureHeaderSize(*bytes);
    if (!size || size->width <= 0 || size->height <= 0 || size->width > kMaxPictureSide ||
        size->height > kMaxPictureSide || size->width * size->height > kMaxPicturePixels) {
        auto texture = reduced(DecodeTexture(*bytes));  // refused as ever, with its warning
        if (texture) textures_[file] = texture;
        return texture;
    }
    auto texture = std::make_shared<Texture>();
    texture->width = static_cast<int>(size->width);
    texture->height = static_cast<int>(size->height);
    // Remembered before the decode starts, so another load of this file meanwhile shares the
    // texture instead of decoding it twice.
    textures_[file] = texture;
    if (!DecodeLater(*bytes, texture, keep, file.string(), false)) {
        // The workers were stopped meanwhile: decode at once.
        auto decoded = reduced(DecodeTexture(*bytes));
        if (decoded) texture->pixels = decoded->pixels;
    }
    return texture;
}

// Starts one thread that decodes `bytes` for `target`. False means no poster is set; `bytes` is
// then not moved from, and the callers rely on that to decode it themselves. `replace` tells a new
// decode of a page in use from its first one.
bool Resources::DecodeLater(std::string& bytes, const std::shared_ptr<Texture>& target, double keep,
                            std::string name, bool replace) {
    std::lock_guard lock(background_->mutex);
    if (!background_->post) return false;
    ++backgroundDecodes_;
    // The worker holds the texture weakly, so a page nobody uses any more can go while it is being
    // decoded. The plain pointer to the background state stays valid because the destructor joins
    // the workers. `id` is the texture's identity at the time of the request.
    background_->workers.emplace_back([state = background_.get(), bytes = std::move(bytes),
                                       target = std::weak_ptr<Texture>(target), keep,
                                       name = std::move(name), replace, id = target->id] {
        // Decoded without the lock, so that several pages can be decoded at the same time.
        std::shared_ptr<Texture> decoded = DecodeTexture(bytes);
        if (decoded && keep < 1.0) ReducePixels(*decoded, keep);
        // SDL keeps per-thread state (its error text) for a thread it did not start.
        SDL_TLSCleanup();
        // Held through the call to `post`: a stop either comes first, and the result is dropped,
        // or waits until the call has returned. The texture itself is changed inside the posted
        // function, not here.
        std::lock_guard lock(state->mutex);
        if (!state->post) return;
        state->post([decoded, target, name, replace, id] {
            auto texture = target.lock();
            // A first decode overtaken by a later one at another scale is dropped.
            if (!texture || (!replace && texture->id != id)) return;
            // The sprites' rectangles were checked against the size the texture already states, so
            // a picture of another size must not take its place.
            if (!decoded || decoded->width != texture->width ||
                decoded->height != texture->height) {
                spdlog::warn("resources: atlas page {} could not be decoded; its sprites {}", name,
                             replace ? "keep their pixels" : "stay empty");
                return;
            }
            texture->pixels = decoded->pixels;
            // The new id makes a renderer's copy of the old pixels stale
            // (Renderer::Cached::Stale), so they are not drawn on.
            if (replace) texture->id = Texture::NextId();
        });
    });
    return true;
}

// Takes the display's current scale and the time in seconds, and answers how long until it should
// be called again, infinity when nothing is pending. The pages are decoded anew only after a scale
// has held for kSettleSeconds, so dragging a window between displays does not decode at every
// step.
double Resources::FollowDisplayScale(double scale, double now) {
    constexpr double kNever = std::numeric_limits<double>::infinity();
    if (displayScale <= 0.0 || scale <= 0.0) return kNever;
    // Each different value restarts the wait. With the pages at 1, a change to 2 at time 10 is due
    // at 10 + kSettleSeconds; going back to 1 before then cancels it by the test below.
    if (scale != wantedScale_) {
        wantedScale_ = scale;
        wantedSince_ = now;
    }
    if (wantedScale_ == displayScale) return kNever;
    const double left = wantedSince_ + kSettleSeconds - now;
    if (left > 0.0) return left;
    displayScale = wantedScale_;
    RescalePages();
    return kNever;
}

void Resources::RescalePages() {
    // Textures that are gone leave the list first, since the loop uses what lock() gives without a
    // test.
    std::erase_if(densePages_, [](const DensePage& p) { return p.texture.expired(); });
    for (DensePage& page : densePages_) {
        auto texture = page.texture.lock();
        const double keep = displayScale / page.perUnit;
        // Pages are reduced by halvings, so a new scale that needs the same number of them would
        // give the same pixels again and is passed over. The comparison is with the `keep` of the
        // last decode asked for.
        if (HalvingsFor(texture->width, texture->height, keep) ==
            HalvingsFor(texture->width, texture->height, page.keep))
            continue;
        // Noted before the file is read: after a failure the page is not tried again until a scale
        // asks for another number of halvings.
        page.keep = keep;
        auto bytes = ReadFile(page.file);
        if (!bytes) continue;  // logged; the page keeps the pixels it has
        ++rescales_;
        spdlog::debug("resources: atlas page {} decoded again for a display scale of {}",
                      page.file.string(), displayScale);
        // When this is true the worker replaces the pixels later and the old ones are drawn until
        // then. Otherwise the bytes are still here and the same replacement is done at once below.
        if (DecodeLater(*bytes, texture, keep, page.file.string(), true)) continue;
        std::shared_ptr<Texture> decoded = DecodeTexture(*bytes);
        if (!decoded || decoded->width != texture->width || decoded->height != texture->height) {
            spdlog::warn("resources: atlas page {} could not be decoded again; it keeps its pixels",
                         page.file.string());
            continue;
        }
        if (keep < 1.0) ReducePixels(*decoded, keep);
        texture->pixels = decoded->pixels;
        texture->id = Texture::NextId();
    }
}

// Roots are the outer loop, so an earlier root wins whatever the extension: "cards.jpg" in the
// first root comes before "cards.png" in the second. The error code keeps a failed query from
// throwing; it counts as no file.
std::optional<fs::path> Resources::Resolve(std::string_view path,
                                           const std::vector<std::string>& extensions) const {
    if (path.empty()) return std::nullopt;
    std::error_code ec;
    for (const auto& root : roots_) {
        for (const auto& ext : extensions) {
            fs::path candidate = root / (std::string(path) + ext);
            if (fs::is_regular_file(candidate, ec)) return candidate;
        }
    }
    return std::nullopt;
}

// An empty file gives an empty string, not nullopt; nullopt means it could not be opened. Only
// files opened are counted in filesRead_.
std::optional<std::string> Resources::ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        spdlog::warn("resources: cannot open {}", file.string());
        return std::nullopt;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    ++filesRead_;
    return std::move(buffer).str();
}

std::optional<std::string> Resources::LoadText(std::string_view path) {
    auto file = Resolve(path, kTextExtensions);
    if (!file) {
        spdlog::warn("resources: no text asset at \"{}\"", path);
        return std::nullopt;
    }
    return ReadFile(*file);
}

std::shared_ptr<TextAsset> Resources::LoadTextAsset(std::string_view path) {
    auto text = LoadText(path);
    if (!text) return nullptr;
    auto asset = std::make_shared<TextAsset>();
    asset->name = LastPart(path);
    asset->text = std::move(*text);
    return asset;
}

std::optional<std::string> Resources::LoadBytes(std::string_view path) {
    auto file = Resolve(path, kTextExtensions);
    if (!file) {
        spdlog::warn("resources: no file at \"{}\"", path);
        return std::nullopt;
    }
    return ReadFile(*file);
}

// A failed load is not remembered, so the next call tries the file again.
std::shared_ptr<Texture> Resources::LoadTexture(const fs::path& file) {
    auto it = textures_.find(file);
    if (it != textures_.end())
        if (auto alive = it->second.lock()) return alive;
    auto texture = LoadTextureFile(file);
    if (!texture) return nullptr;
    ++filesRead_;
    textures_[file] = texture;
    return texture;
}

std::shared_ptr<Sprite> Resources::LoadPicture(std::string_view path) {
    auto file = Resolve(path, kPictureExtensions);
    if (!file) {
        spdlog::warn("resources: no picture at \"{}\"", path);
        return nullptr;
    }
    return WholeSprite(LoadTexture(*file), LastPart(path));
}

// Reads the manifest, then its pages, then its sprites. A bad page or sprite is logged and left
// out while the rest still load; a manifest without both arrays gives an empty list.
std::vector<std::shared_ptr<Sprite>> Resources::LoadAtlas(const fs::path& manifest,
                                                          std::string_view path) {
    std::vector<std::shared_ptr<Sprite>> sprites;
    auto text = ReadFile(manifest);
    if (!text) return sprites;

    // Parsing with exceptions off returns a discarded value for broken JSON, which the next test
    // catches.
    nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("pages") ||
        !doc["pages"].is_array() || !doc.contains("sprites") || !doc["sprites"].is_array()) {
        spdlog::warn("resources: atlas manifest {} is not a valid atlas; no sprites loaded",
                     manifest.string());
        return sprites;
    }

    double keep = 1.0;  // the share of the page pixels the display needs
    double perUnit = 0.0;
    if (displayScale > 0.0 && doc.contains("pixelsPerUnit") && doc["pixelsPerUnit"].is_number()) {
        perUnit = doc["pixelsPerUnit"].get<double>();
        // Pages drawn at 4 pixels per unit on a display of scale 2 keep 2 / 4 = 0.5. A result of 1
        // or more leaves the page as it is.
        if (perUnit > 0.0) keep = displayScale / perUnit;
    }
    std::vector<std::shared_ptr<Texture>> pages;
    for (const auto& page : doc["pages"]) {
        if (!page.is_string()) {
            spdlog::warn("resources: atlas {} has a page that is not a file name",
                         manifest.string());
            // An empty place keeps the numbering: sprites name their page by its index in this
            // list.
            pages.push_back(nullptr);
            continue;
        }
        const fs::path file = manifest.parent_path() / page.get<std::string>();
        auto texture = LoadPage(file, keep);
        // Pages that state their density follow the display from now on.
        if (texture && perUnit > 0.0 &&
            std::none_of(densePages_.begin(), densePages_.end(),
                         [&](const DensePage& p) { return p.texture.lock() == texture; }))
            densePages_.push_back({file, texture, perUnit, keep});
        if (!texture)
            spdlog::warn("resources: atlas {} page {} cannot be read", manifest.string(),
                         page.get<std::string>());
        pages.push_back(std::move(texture));
    }

    for (const auto& entry : doc["sprites"]) {
        // Caught per entry, so a missing field or a wrong type costs that one sprite and not the
        // atlas.
        try {
            auto name = entry.at("name").get<std::string>();
            auto page = entry.value("page", 0);
            if (page < 0 || page >= static_cast<int>(pages.size()) || !pages[page]) {
                spdlog::warn("resources: atlas {}: sprite \"{}\" has no readable page",
                             manifest.string(), name);
                continue;
            }
            Rect rect{entry.at("x").get<float>(), entry.at("y").get<float>(),
                      entry.at("w").get<float>(), entry.at("h").get<float>()};
            const auto& texture = pages[page];
            // Touching the edge is allowed: on a page 256 wide, x 200 with w 56 fits and w 57 does
            // not. The page's width and height are those of the full picture even when its pixels
            // are reduced or not there yet.
            if (rect.x < 0 || rect.y < 0 || rect.w <= 0 || rect.h <= 0 ||
                rect.x + rect.w > texture->width || rect.y + rect.h > texture->height) {
                spdlog::warn("resources: atlas {}: sprite \"{}\" lies outside its page",
                             manifest.string(), name);
                continue;
            }
            auto sprite = std::make_shared<Sprite>();
            sprite->name = std::move(name);
            sprite->texture = texture;
            sprite->rect = rect;
            if (entry.contains("border")) {
                const auto& border = entry["border"];
                // At most four values are taken; with fewer, the remaining sides keep the Sprite's
                // default.
                for (size_t i = 0; i < 4 && i < border.size(); ++i)
                    sprite->border[i] = border[i].get<float>();
            }
            sprites.push_back(std::move(sprite));
        } catch (const nlohmann::json::exception& e) {
            spdlog::warn("resources: atlas {}: a sprite entry is malformed ({})", manifest.string(),
                         e.what());
        }
    }
    // Comes last because the share is counted over every sprite of the atlas. Cut sprites have
    // textures of their own that are not in densePages_, so they do not follow later changes of
    // the display scale.
    if (cutPagesBelow > 0.0) CutSparsePages(sprites, cutPagesBelow, packCutPieces);
    spdlog::debug("resources: atlas \"{}\" with {} sprites", path, sprites.size());
    return sprites;
}

// A manifest wins over a picture of the same name. A single picture gives a list of one sprite, a
// failure an empty list.
std::vector<std::shared_ptr<Sprite>> Resources::LoadAll(std::string_view path) {
    if (auto manifest = Resolve(path, {".json"})) return LoadAtlas(*manifest, path);
    if (auto picture = Resolve(path, kPictureExtensions)) {
        if (auto sprite = WholeSprite(LoadTexture(*picture), LastPart(path))) return {sprite};
        return {};
    }
    spdlog::warn("resources: nothing to load at \"{}\"", path);
    return {};
}

// Reads the manifest without touching its pages, so it is cheap, but it may name sprites that
// LoadAtlas would leave out for a bad page or rectangle.
std::vector<std::string> Resources::SpriteNames(std::string_view path) {
    std::vector<std::string> names;
    if (auto manifest = Resolve(path, {".json"})) {
        auto text = ReadFile(*manifest);
        // An unreadable manifest becomes a null document, which fails the same test as a malformed
        // one.
        nlohmann::json doc = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
        if (!doc.is_object() || !doc.contains("sprites") || !doc["sprites"].is_array()) {
            spdlog::warn("resources: atlas manifest {} is not a valid atlas; no sprite names",
                         manifest->string());
            return names;
        }
        for (const auto& entry : doc["sprites"])
            if (entry.is_object() && entry.contains("name") && entry["name"].is_string())
                names.push_back(entry["name"].get<std::string>());
        return names;
    }
    if (Resolve(path, kPictureExtensions)) names.emplace_back(LastPart(path));
    return names;
}

void Resources::RegisterPrefab(std::string path, std::function<Node*(Node* parent)> factory) {
    auto prefab = std::make_shared<Prefab>();
    // Copied here, because `path` is moved into the map's key below.
    prefab->path = path;
    prefab->factory = std::move(factory);
    // Registering a path again replaces the prefab; whoever holds the earlier one keeps it alive
    // through its shared pointer.
    prefabs_[std::move(path)] = std::move(prefab);
}

bool Resources::HasPrefab(std::string_view path) const {
    return prefabs_.find(path) != prefabs_.end();
}

std::shared_ptr<const Prefab> Resources::LoadPrefab(std::string_view path) const {
    auto it = prefabs_.find(path);
    if (it == prefabs_.end()) {
        spdlog::warn("resources: no view registered as \"{}\"", path);
        return nullptr;
    }
    return it->second;
}

// nullptr can mean that nothing is registered at the path, that its factory is empty, or that the
// factory itself returned nullptr; only the first is logged here.
Node* Resources::Instantiate(std::string_view path, Node* parent) const {
    auto prefab = LoadPrefab(path);
    return prefab ? prefab->Instantiate(parent) : nullptr;
}

}  // namespace engine
