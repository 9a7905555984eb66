/*
 * Turns the node tree into a list of draw commands and carries out as few of them as will give the
 * right picture. Draw() walks the canvases; images and text end as quads, which become rectangle
 * copies on a software renderer and batched triangles otherwise, recorded in list_ in painting
 * order. Finish() compares list_ with previous_ and redraws a few boxes, or a kept picture of the
 * unchanged beginning plus the rest, or the whole list. Commands hold raw texture pointers, so
 * textures and scaled copies are swept after Finish().
 */
#include "engine/renderer.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/components.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "engine/png.h"

namespace engine {

namespace {

// Every pixel fully opaque (a backdrop): drawn unfaded, it needs no blending.
bool Opaque(const SDL_Surface& s) {
    // RGBA32 puts alpha in the fourth byte of each pixel, which the loop below relies on. Another
    // format answers false, which costs blending but does not change the picture.
    if (s.format->format != SDL_PIXELFORMAT_RGBA32) return false;
    for (int y = 0; y < s.h; ++y) {
        // Rows are found through the pitch because a surface may pad its rows beyond four bytes a
        // pixel.
        const auto* row = static_cast<const uint8_t*>(s.pixels) + y * s.pitch;
        for (int x = 0; x < s.w; ++x)
            if (row[4 * x + 3] != 255) return false;
    }
    return true;
}

// The node's alpha is multiplied in before clamping, and clamping comes before the cast so that a
// channel above 1 cannot wrap round. Alpha 0.5 under a group alpha of 0.5 gives 63.75, rounded to
// 64.
SDL_Color ToSdl(Color c, float alpha) {
    auto ch = [](float v) {
        return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    return {ch(c.r), ch(c.g), ch(c.b), ch(c.a * alpha)};
}

// No value means "not clipped", so two rectangles that miss each other must give an empty
// rectangle and not nullopt, which would lift the clip altogether.
std::optional<SDL_Rect> Intersect(const std::optional<SDL_Rect>& a, const SDL_Rect& b) {
    if (!a) return b;
    SDL_Rect out;
    if (SDL_IntersectRect(&*a, &b, &out) == SDL_TRUE) return out;
    return SDL_Rect{0, 0, 0, 0};
}

bool Empty(const SDL_Rect& r) { return r.w <= 0 || r.h <= 0; }

// The width is widened to 64 bits before multiplying, so a huge box cannot overflow an int.
int64_t AreaOf(const SDL_Rect& r) { return Empty(r) ? 0 : int64_t{r.w} * r.h; }

// An empty side is ignored, so a running union can start from {0, 0, 0, 0} without being stretched
// to the origin.
SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
    if (Empty(a)) return b;
    if (Empty(b)) return a;
    SDL_Rect out;
    SDL_UnionRect(&a, &b, &out);
    return out;
}

// Shared edges count as inside, so a box contains itself.
bool Contains(const SDL_Rect& outer, const SDL_Rect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

// Joins boxes that overlap or lie so close that one box around both costs little more than the
// two, then the pairs whose joining adds least until at most kMostBoxes are left.
void MergeBoxes(std::vector<SDL_Rect>& boxes) {
    constexpr size_t kMostBoxes = 8;
    constexpr int64_t kSlack = 32 * 32;  // pixels a join may add for free
    bool joined = true;
    // The search starts over after each join because the larger box may now be close to one that
    // was passed over. Two 10x10 boxes 10 pixels apart join, as 300 <= 200 + 1024; two 100x100
    // boxes 50 apart stay separate, as 25000 > 20000 + 1024.
    while (joined) {
        joined = false;
        for (size_t i = 0; i < boxes.size() && !joined; ++i)
            for (size_t j = i + 1; j < boxes.size() && !joined; ++j) {
                const SDL_Rect both = Union(boxes[i], boxes[j]);
                if (AreaOf(both) <= AreaOf(boxes[i]) + AreaOf(boxes[j]) + kSlack) {
                    boxes[i] = both;
                    boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(j));
                    joined = true;
                }
            }
    }
    // Each pass removes one box, so this ends. Since bi < bj, erasing bj leaves the joined box at
    // bi where it is.
    while (boxes.size() > kMostBoxes) {
        size_t bi = 0, bj = 1;
        int64_t least = std::numeric_limits<int64_t>::max();
        for (size_t i = 0; i < boxes.size(); ++i)
            for (size_t j = i + 1; j < boxes.size(); ++j) {
                const int64_t added =
                    AreaOf(Union(boxes[i], boxes[j])) - AreaOf(boxes[i]) - AreaOf(boxes[j]);
                if (added < least) least = added, bi = i, bj = j;
            }
        boxes[bi] = Union(boxes[bi], boxes[bj]);
        boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(bj));
    }
}

// Fits a w:h picture inside `box`, centred.
Rect FitAspect(Rect box, float w, float h) {
    // A side of zero or less would make the scale meaningless, so the box is returned as it is.
    // Otherwise the tighter side decides: a 200x100 picture in a 100x100 box gets scale 0.5 and
    // becomes 100x50, moved in by 25.
    if (w <= 0 || h <= 0 || box.w <= 0 || box.h <= 0) return box;
    float scale = std::min(box.w / w, box.h / h);
    Vec2 size{w * scale, h * scale};
    return {box.x + (box.w - size.x) * 0.5f, box.y + (box.h - size.y) * 0.5f, size.x, size.y};
}

}  // namespace

Renderer::Renderer(SDL_Renderer* sdl, Fonts& fonts) : sdl_(sdl), text_(fonts) {
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
    SDL_RendererInfo info{};
    // Upright quads are drawn as rectangle copies, and the frame's unchanged part is kept, on
    // SDL's software renderer only. If SDL cannot describe the renderer, it counts as not being
    // one.
    blitUpright_ = SDL_GetRendererInfo(sdl_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}

// Finds or makes the part `src` of a texture already scaled to width x height, so that later
// frames can copy it pixel for pixel. Null means that it could not be made, and Blit() then scales
// the source itself. The pointer leads into scaled_ and holds until that entry is erased.
const Renderer::Scaled* Renderer::ScaledCopy(uint64_t id, SDL_Texture* source, const SDL_Rect& src,
                                             int width, int height) {
    const ScaledKey key{id, src.x, src.y, src.w, src.h, width, height};
    if (auto it = scaled_.find(key); it != scaled_.end()) {
        // Marks the copy as drawn in this frame, which keeps TrimScaledCopies() from evicting it
        // for the budget.
        it->second.lastFrame = frames_;
        return &it->second;
    }
    Uint32 format = 0;
    if (SDL_QueryTexture(source, &format, nullptr, nullptr, nullptr) != 0) return nullptr;
    SDL_Texture* copy = SDL_CreateTexture(sdl_, format, SDL_TEXTUREACCESS_TARGET, width, height);
    if (!copy) return nullptr;
    // The source's pixels scaled as they are (colour, alpha and all), with nothing under them.
    SDL_Texture* target = SDL_GetRenderTarget(sdl_);
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    SDL_GetTextureBlendMode(source, &blend);
    // Switching the target in the middle of recording does not disturb the frame, whose own
    // commands are carried out later by Execute().
    bool made = SDL_SetRenderTarget(sdl_, copy) == 0;
    if (made) {
        SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 0);
        SDL_RenderClear(sdl_);
        // With blending on, the colours would be multiplied by their alpha here and once more when
        // the copy is drawn. The colour and alpha mods are neutral for a similar reason: one copy
        // then serves any tint or fade.
        SDL_SetTextureBlendMode(source, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(source, 255, 255, 255);
        SDL_SetTextureAlphaMod(source, 255);
        const SDL_Rect whole{0, 0, width, height};
        made = SDL_RenderCopy(sdl_, source, &src, &whole) == 0;
        SDL_SetTextureBlendMode(source, blend);
    }
    int tileWidth = 0, tileHeight = 0;
    // This has to happen while the copy is still the render target, because the pixels are read
    // back from the current target.
    SDL_Texture* tile =
        made ? TileOfUniformCopy(format, width, height, &tileWidth, &tileHeight) : nullptr;
    // The caller's target is put back before either way out below.
    SDL_SetRenderTarget(sdl_, target);
    if (!made) {
        SDL_DestroyTexture(copy);
        return nullptr;
    }
    size_t bytes = static_cast<size_t>(width) * height * 4;
    // The tile replaces the full copy, and the size counted against the budget becomes the tile's.
    // A tile width and height of 0 in the entry mean that the copy was kept whole.
    if (tile) {
        SDL_DestroyTexture(copy);
        copy = tile;
        bytes = static_cast<size_t>(tileWidth) * tileHeight * 4;
    }
    SDL_SetTextureBlendMode(copy, SDL_BLENDMODE_BLEND);
    Scaled& entry = scaled_[key];
    // The copy's own id goes into the commands that draw it. Same() compares it beside the
    // pointer, because SDL may hand out the address of a destroyed texture again for a new one.
    entry = Scaled{copy, Texture::NextId(), frames_, bytes, tileWidth, tileHeight};
    scaledBytes_ += bytes;
    ++scaledMade_;
    return &entry;
}

// Looks for a copy that has one colour along each row, or along each column, and keeps a 64 pixel
// strip of it instead. A 1920x100 picture shaded from top to bottom shrinks from 768000 bytes to a
// 64x100 tile of 25600. Null means "keep the copy whole", and the two sizes are written only on
// success.
SDL_Texture* Renderer::TileOfUniformCopy(Uint32 format, int width, int height, int* tileWidth,
                                         int* tileHeight) {
    // Copies smaller than this are kept whole; a tile is this many pixels across.
    constexpr size_t kTileAbove = 64u << 10;
    constexpr int kTile = 64;
    // A side must be longer than two tiles to be worth cutting. The pixel comparison below works
    // on 32-bit values, so formats of another size are left whole.
    if (static_cast<size_t>(width) * height * 4 < kTileAbove || SDL_BYTESPERPIXEL(format) != 4 ||
        (width <= 2 * kTile && height <= 2 * kTile))
        return nullptr;
    std::vector<Uint32> pixels(static_cast<size_t>(width) * height);
    // Reads the current render target, which ScaledCopy() has left set to the new copy.
    if (SDL_RenderReadPixels(sdl_, nullptr, format, pixels.data(), width * 4) != 0) return nullptr;
    auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; };
    auto rowsUniform = [&] {
        for (int y = 0; y < height; ++y)
            for (int x = 1; x < width; ++x)
                if (at(x, y) != at(0, y)) return false;
        return true;
    };
    auto columnsUniform = [&] {
        for (int y = 1; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (at(x, y) != at(x, 0)) return false;
        return true;
    };
    // Across the longer side first: fewer, longer tiles.
    const bool across = width > 2 * kTile && (width >= height || height <= 2 * kTile);
    // Just one side is cut to 64 and the other stays full length, so Blit() repeats the tile in
    // one direction.
    int w = width, h = height;
    if (across && rowsUniform()) w = kTile;
    else if (height > 2 * kTile && columnsUniform()) h = kTile;
    else if (!across && width > 2 * kTile && rowsUniform()) w = kTile;
    else return nullptr;
    // The upload below passes the full copy's row length as the pitch, so a tile 64 wide takes the
    // first 64 pixels of each row and skips the rest.
    SDL_Texture* tile = SDL_CreateTexture(sdl_, format, SDL_TEXTUREACCESS_STATIC, w, h);
    // The tile holds the copy's own first columns (rows), byte for byte.
    if (!tile || SDL_UpdateTexture(tile, nullptr, pixels.data(), width * 4) != 0) {
        if (tile) SDL_DestroyTexture(tile);
        return nullptr;
    }
    *tileWidth = w;
    *tileHeight = h;
    return tile;
}

// Frees scaled copies in two steps: first those whose source texture is gone, then the ones idle
// longest while the total is over the budget. It must run after Finish(), since list_ names the
// copies until then. previous_ and layerList_ may go on holding freed pointers, but they are
// compared and not drawn.
void Renderer::TrimScaledCopies() {
    // Keeps scaledBytes_ in step with the map; erasing an entry in another way would let the count
    // drift.
    auto drop = [this](std::map<ScaledKey, Scaled>::iterator it) {
        SDL_DestroyTexture(it->second.texture);
        scaledBytes_ -= it->second.bytes;
        return scaled_.erase(it);
    };
    for (auto it = scaled_.begin(); it != scaled_.end();) {
        // The key holds the source texture's id. An entry missing from textures_ has been swept
        // already; a stale one is still waiting for the next Sweep().
        auto owner = textures_.find(it->first.texture);
        it = owner == textures_.end() || owner->second.Stale(owner->first) ? drop(it)
                                                                           : std::next(it);
    }
    size_t drawn = 0;
    for (const auto& [key, copy] : scaled_)
        if (copy.lastFrame == frames_) drawn += copy.bytes;
    // What this frame drew does not count against the budget. With 10 MB drawn, a budget of 20 MB
    // and 35 MB held, idle copies go until at most 30 MB are left.
    if (scaledBytes_ <= drawn + scaledCopyBudget) return;
    // Keys are gathered first because drop() changes the map. Sorting the pairs puts the smallest
    // frame number, the copy unused for longest, at the front.
    std::vector<std::pair<uint64_t, ScaledKey>> idle;
    for (const auto& [key, copy] : scaled_)
        if (copy.lastFrame != frames_) idle.emplace_back(copy.lastFrame, key);
    std::sort(idle.begin(), idle.end());
    for (const auto& [frame, key] : idle) {
        if (scaledBytes_ <= drawn + scaledCopyBudget) break;
        drop(scaled_.find(key));
    }
}

// Draws an upright quad as a rectangle instead of two triangles. False means that Quad() must use
// triangles after all; true means that it is dealt with, even when there was nothing to draw. The
// corners are expected on whole pixels, as Quad() rounds them.
bool Renderer::Blit(const std::shared_ptr<Texture>& texture, SDL_FPoint topLeft,
                    SDL_FPoint bottomRight, Rect uv, SDL_Color color) {
    const SDL_FRect dst{topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y};
    if (dst.w <= 0 || dst.h <= 0) return false;  // mirrored: the triangles handle it
    if (!texture) {
        // Triangles collected so far lie beneath this rectangle, so they must enter the list
        // before it.
        Flush();
        Command fill;
        fill.kind = Command::Kind::Fill;
        fill.color = color;
        // An opaque colour blended gives the colour itself; SDL fills it many times faster
        // unblended.
        fill.blend = color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
        fill.dst = dst;
        Emit(fill);
        return true;
    }
    SDL_Texture* gpu = Upload(texture);
    if (!gpu) return true;  // nothing to draw, as with the triangles
    int tw = 0, th = 0;
    SDL_QueryTexture(gpu, nullptr, nullptr, &tw, &th);
    // The uv fractions become texture pixels: 0.25 across a texture 128 wide is column 32. A
    // mirrored uv has a negative size, which the check below sends to the triangles.
    const SDL_Rect src{
        static_cast<int>(std::lround(uv.x * tw)), static_cast<int>(std::lround(uv.y * th)),
        static_cast<int>(std::lround(uv.w * tw)), static_cast<int>(std::lround(uv.h * th))};
    if (src.w <= 0 || src.h <= 0) return false;
    Flush();
    const int width = static_cast<int>(std::lround(dst.w));
    const int height = static_cast<int>(std::lround(dst.h));
    Command draw;
    draw.kind = Command::Kind::Copy;
    draw.texture = gpu;
    draw.textureId = texture->id;
    draw.src = src;
    draw.dst = dst;
    draw.color = color;
    int tileWidth = 0, tileHeight = 0;
    // A kept copy pays off only when the size differs, and it must land on whole pixels at exactly
    // its own size, or it would be resampled a second time.
    if (keepScaledCopies && (width != src.w || height != src.h) && width > 0 && height > 0 &&
        dst.x == std::round(dst.x) && dst.y == std::round(dst.y) && dst.w == width &&
        dst.h == height) {
        if (const Scaled* copy = ScaledCopy(texture->id, gpu, src, width, height)) {
            draw.texture = copy->texture;
            draw.textureId = copy->id;
            // Source and destination now have the same size, so an opaque copy can also count as a
            // cover in Covers().
            draw.src = {0, 0, width, height};
            tileWidth = copy->tileWidth;
            tileHeight = copy->tileHeight;
        }
    }
    // An opaque picture drawn unfaded is copied, not blended.
    const bool opaque = color.a == 255 && textures_[texture->id].opaque;
    // For an opaque, unfaded picture both modes give the same pixels; without blending it is
    // cheaper and also lets Execute() leave out what lies beneath.
    draw.blend = opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
    if (tileWidth <= 0 || tileHeight <= 0) {
        Emit(draw);
        return true;
    }
    // A copy kept as a tile is laid side by side (or one under another) over the size drawn.
    for (int x = 0; x < width; x += tileWidth)
        for (int y = 0; y < height; y += tileHeight) {
            // The last piece is cut to what remains: a width of 200 with a 64 wide tile gives
            // pieces of 64, 64, 64 and 8. Source and destination are cut alike, so no piece is
            // scaled.
            Command piece = draw;
            piece.src = {0, 0, std::min(tileWidth, width - x), std::min(tileHeight, height - y)};
            piece.dst = {dst.x + x, dst.y + y, float(piece.src.w), float(piece.src.h)};
            Emit(piece);
        }
    return true;
}

// Stamps the current clip on the command. SetClip() flushes the batch before it changes the clip,
// so collected triangles get the clip they were added under.
void Renderer::Emit(Command command) {
    command.clipped = currentClip_.has_value();
    if (currentClip_) command.clip = *currentClip_;
    list_.commands.push_back(command);
}

// Tells whether two commands draw the same thing, each looked up in its own list. The comparison
// is by bytes, so values that differ in bits but draw alike cost a redraw, not a wrong picture.
// Triangles are compared by their vertices and not by firstVertex, as equal runs may start at
// different places in the two lists.
bool Renderer::Same(const DrawList& a, const Command& x, const DrawList& b, const Command& y) {
    auto rect = [](const SDL_Rect& p, const SDL_Rect& q) {
        return p.x == q.x && p.y == q.y && p.w == q.w && p.h == q.h;
    };
    if (x.kind != y.kind || x.clipped != y.clipped || (x.clipped && !rect(x.clip, y.clip)) ||
        x.blend != y.blend || x.texture != y.texture || x.textureId != y.textureId ||
        std::memcmp(&x.color, &y.color, sizeof x.color) != 0)
        return false;
    switch (x.kind) {
        case Command::Kind::Clear: return true;
        case Command::Kind::Fill: return std::memcmp(&x.dst, &y.dst, sizeof x.dst) == 0;
        case Command::Kind::Copy:
            return rect(x.src, y.src) && std::memcmp(&x.dst, &y.dst, sizeof x.dst) == 0;
        case Command::Kind::Triangles:
            return x.vertexCount == y.vertexCount &&
                   std::memcmp(a.vertices.data() + x.firstVertex, b.vertices.data() + y.firstVertex,
                               sizeof(SDL_Vertex) * x.vertexCount) == 0;
    }
    return false;
}

// Counts how many commands from the front are alike in both lists, up to `limit` and the shorter
// list.
size_t Renderer::CommonStart(const DrawList& a, const DrawList& b, size_t limit) {
    limit = std::min({limit, a.commands.size(), b.commands.size()});
    size_t i = 0;
    while (i < limit && Same(a, a.commands[i], b, b.commands[i])) ++i;
    return i;
}

// Answers the pixels that a command is sure to overwrite, cut to the output and to its clip, or
// nullopt when it might let something show through. When in doubt it must answer nullopt, because
// Execute() drops whatever lies under the rectangle.
std::optional<SDL_Rect> Renderer::Covers(const DrawList& list, const Command& c) {
    // A fill or an unscaled copy made without blending sets every pixel of its whole-pixel
    // rectangle, whatever was there.
    if (c.blend != SDL_BLENDMODE_NONE) return std::nullopt;
    if (c.kind != Command::Kind::Fill &&
        !(c.kind == Command::Kind::Copy && c.dst.w == c.src.w && c.dst.h == c.src.h))
        return std::nullopt;
    const SDL_FRect& d = c.dst;
    // A rectangle with fractional edges may touch its border pixels only in part, so it is not
    // trusted as a cover.
    if (d.x != std::floor(d.x) || d.y != std::floor(d.y) || d.w != std::floor(d.w) ||
        d.h != std::floor(d.h) || d.w <= 0 || d.h <= 0)
        return std::nullopt;
    SDL_Rect box{static_cast<int>(d.x), static_cast<int>(d.y), static_cast<int>(d.w),
                 static_cast<int>(d.h)};
    const SDL_Rect output{0, 0, list.width, list.height};
    SDL_Rect inside{0, 0, 0, 0};
    if (SDL_IntersectRect(&box, &output, &inside) != SDL_TRUE) return std::nullopt;
    box = inside;
    if (c.clipped && SDL_IntersectRect(&box, &c.clip, &inside) != SDL_TRUE) return std::nullopt;
    if (c.clipped) box = inside;
    return box;
}

// Carries out the commands from `from` up to but not including `to`, restricted to the box
// `within` if one is given, and answers how many it ran. A backward pass marks what need not be
// drawn, then a forward pass draws the rest in painting order.
size_t Renderer::Execute(const DrawList& list, size_t from, size_t to, const SDL_Rect* within) {
    bool first = true, clipped = false;
    SDL_Rect clip{0, 0, 0, 0};
    size_t ran = 0;
    // A command whose every pixel (in `within`) a later one of the run sets without blending
    // is left out: what it draws is overwritten.
    const SDL_Rect scope = within ? *within : SDL_Rect{0, 0, list.width, list.height};
    hidden_.assign(to - from, false);
    covering_.clear();
    // Going backwards means that the covers gathered so far belong to later commands. With a
    // clear, a full-size opaque backdrop and a small panel, the backdrop becomes a cover before
    // the clear is reached, so the clear is left out.
    for (size_t i = to; i-- > from;) {
        const Command& c = list.commands[i];
        SDL_Rect reach = Extent(list, c, list.width, list.height), inside{0, 0, 0, 0};
        if (SDL_IntersectRect(&reach, &scope, &inside) != SDL_TRUE) {
            // A command that misses the box is left out. Without a box it still runs and is
            // counted, and SDL cuts it away.
            hidden_[i - from] = within != nullptr;
            continue;
        }
        if (!skipOverdrawn) continue;
        // One cover has to contain the whole reach; several that hide it only together are not
        // noticed, which costs time but no pixels.
        for (const SDL_Rect& cover : covering_)
            if (Contains(cover, inside)) {
                hidden_[i - from] = true;
                ++overdrawn_;
                break;
            }
        // A hidden command adds no cover, because its reach already lies inside an existing one.
        if (hidden_[i - from]) continue;
        if (const std::optional<SDL_Rect> cover = Covers(list, c)) covering_.push_back(*cover);
    }
    for (size_t i = from; i < to; ++i) {
        if (hidden_[i - from]) continue;
        const Command& c = list.commands[i];
        bool cut = c.clipped;
        SDL_Rect cutTo = c.clip;
        if (within) {
            // Inside a box the clip is the box cut by the command's own clip; a command left with
            // nothing is skipped.
            cut = true;
            cutTo = *within;
            if (c.clipped && SDL_IntersectRect(&c.clip, within, &cutTo) != SDL_TRUE) continue;
        }
        ++ran;
        // SDL is told about the clip only when it changes. The first command sets it regardless,
        // because the target may still carry a clip from an earlier run.
        if (first || cut != clipped ||
            (cut &&
             (cutTo.x != clip.x || cutTo.y != clip.y || cutTo.w != clip.w || cutTo.h != clip.h))) {
            SDL_RenderSetClipRect(sdl_, cut ? &cutTo : nullptr);
            first = false;
            clipped = cut;
            clip = cutTo;
        }
        switch (c.kind) {
            case Command::Kind::Clear:
                SDL_SetRenderDrawColor(sdl_, c.color.r, c.color.g, c.color.b, c.color.a);
                if (within) {
                    // A clear ignores the clip: the box is filled with the colour instead, which
                    // gives the same pixels.
                    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
                    SDL_RenderFillRect(sdl_, within);
                    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
                } else {
                    SDL_RenderClear(sdl_);
                }
                break;
            case Command::Kind::Fill:
                SDL_SetRenderDrawColor(sdl_, c.color.r, c.color.g, c.color.b, c.color.a);
                SDL_SetRenderDrawBlendMode(sdl_, c.blend);
                SDL_RenderFillRectF(sdl_, &c.dst);
                // Untextured triangles blend by the renderer's draw mode, so a fill must not leave
                // its own mode behind.
                SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
                break;
            case Command::Kind::Copy:
                SDL_SetTextureColorMod(c.texture, c.color.r, c.color.g, c.color.b);
                SDL_SetTextureAlphaMod(c.texture, c.color.a);
                SDL_SetTextureBlendMode(c.texture, c.blend);
                SDL_RenderCopyF(sdl_, c.texture, &c.src, &c.dst);
                // Triangles drawn later from this texture use its blend mode, so an unblended copy
                // must not leave NONE in place.
                SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
                SDL_SetTextureColorMod(c.texture, 255, 255, 255);
                SDL_SetTextureAlphaMod(c.texture, 255);
                break;
            case Command::Kind::Triangles:
                SDL_RenderGeometry(sdl_, c.texture, list.vertices.data() + c.firstVertex,
                                   static_cast<int>(c.vertexCount), nullptr, 0);
                break;
        }
    }
    return ran;
}

// Lines up the commands of the last frame with those of this one and gives the boxes around those
// left without a partner in either list. Matched commands keep their relative order, so a pixel
// outside the boxes is painted by the same commands as before. False means that too much differs,
// and `boxes` is then left untouched.
bool Renderer::Unmatched(std::vector<SDL_Rect>* boxes) const {
    const std::vector<Command>& a = previous_.commands;
    const std::vector<Command>& b = list_.commands;
    // How far ahead in either list a match is looked for once two commands differ.
    constexpr size_t kLookAhead = 12;
    // More unmatched commands than this: most of the frame changed. (Cards in flight while
    // the deal runs leave some tens of commands unmatched in each frame.)
    const size_t most = std::max<size_t>(32, (a.size() + b.size()) / 2);
    const int w = list_.width, h = list_.height;
    std::vector<SDL_Rect> found;
    size_t unmatched = 0;
    // Commands of the old list count too: where something vanished, the pixels have to be drawn
    // again.
    auto leave = [&](const DrawList& list, const Command& c) {
        ++unmatched;
        const SDL_Rect box = Extent(list, c, w, h);
        if (!Empty(box)) found.push_back(box);
    };
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size() && unmatched <= most) {
        if (Same(previous_, a[i], list_, b[j])) {
            ++i, ++j;
            continue;
        }
        // The nearest pair ahead that is alike, skipping the fewest commands of both lists.
        size_t skipA = 1, skipB = 1;
        bool resumed = false;
        // s is the number of commands skipped in both lists together, at most 12 in each. For one
        // command inserted into the new frame, s = 1 with da = 0 and db = 1 finds the match, and
        // only the new command is left over. If nothing matches, one command of each list is given
        // up.
        for (size_t s = 1; s <= 2 * kLookAhead && !resumed; ++s)
            for (size_t da = s > kLookAhead ? s - kLookAhead : 0; da <= std::min(s, kLookAhead);
                 ++da) {
                const size_t db = s - da;
                if (i + da < a.size() && j + db < b.size() &&
                    Same(previous_, a[i + da], list_, b[j + db])) {
                    skipA = da, skipB = db;
                    resumed = true;
                    break;
                }
            }
        for (size_t k = 0; k < skipA && i < a.size(); ++k) leave(previous_, a[i++]);
        for (size_t k = 0; k < skipB && j < b.size(); ++k) leave(list_, b[j++]);
    }
    while (i < a.size() && unmatched <= most) leave(previous_, a[i++]);
    while (j < b.size() && unmatched <= most) leave(list_, b[j++]);
    if (unmatched > most) return false;
    const SDL_Rect output{0, 0, w, h};
    boxes->clear();
    // Boxes are cut to the output so that parts outside it do not count as area to draw.
    for (const SDL_Rect& box : found) {
        SDL_Rect inside{0, 0, 0, 0};
        if (SDL_IntersectRect(&box, &output, &inside) == SDL_TRUE) boxes->push_back(inside);
    }
    MergeBoxes(*boxes);
    return true;
}

// Grows the boxes until each scaled picture or run of triangles that touches one lies wholly
// inside it, so that it is drawn under the same clip as in a full redraw. False means that the
// boxes did not settle within the rounds; they may have grown by then.
bool Renderer::WidenForScaled(std::vector<SDL_Rect>* boxes) const {
    // SDL copies a picture unscaled when the whole-pixel size it is drawn at is its own.
    auto scaled = [](const Command& c) {
        return c.kind == Command::Kind::Triangles ||
               (c.kind == Command::Kind::Copy &&
                (static_cast<int>(c.dst.w) != c.src.w || static_cast<int>(c.dst.h) != c.src.h));
    };
    constexpr int kRounds = 8;
    // A grown box can touch further scaled commands, and merging can grow it again, so true is
    // answered only after a round that changed nothing.
    for (int round = 0; round < kRounds; ++round) {
        bool widened = false;
        for (const Command& c : list_.commands) {
            if (!scaled(c)) continue;
            const SDL_Rect reach = Extent(list_, c, list_.width, list_.height);
            if (Empty(reach)) continue;
            for (SDL_Rect& box : *boxes) {
                SDL_Rect inside{0, 0, 0, 0};
                if (SDL_IntersectRect(&reach, &box, &inside) == SDL_TRUE && !Contains(box, reach)) {
                    box = Union(box, reach);
                    widened = true;
                }
            }
        }
        if (!widened) return true;
        MergeBoxes(*boxes);
    }
    return false;
}

// Redraws the whole list once for each box and answers how many commands reach at least one box,
// counting each command once.
size_t Renderer::DrawInBoxes(const std::vector<SDL_Rect>& boxes) {
    // Each run starts from the clear that Finish() requires as the first command, so where two
    // boxes overlap the pixels are built up afresh and come out the same.
    for (const SDL_Rect& box : boxes) Execute(list_, 0, list_.commands.size(), &box);
    size_t reached = 0;
    for (const Command& c : list_.commands) {
        const SDL_Rect reach = Extent(list_, c, list_.width, list_.height);
        for (const SDL_Rect& box : boxes) {
            SDL_Rect inside{0, 0, 0, 0};
            if (SDL_IntersectRect(&reach, &box, &inside) == SDL_TRUE) {
                ++reached;
                break;
            }
        }
    }
    return reached;
}

// Makes the next Finish() treat the output as unknown: a previous size of 0x0 matches no real
// output, so no changed area is derived and no boxes are drawn on top of the old picture.
void Renderer::ForgetOutput() {
    previous_.Clear();
    previous_.width = previous_.height = 0;
    outputKept_ = false;
}

// Gives a box that holds each pixel the command may touch. It may be too large, which costs work,
// but not too small, or changed pixels would be missed. A clear answers the whole output.
SDL_Rect Renderer::Extent(const DrawList& list, const Command& c, int width, int height) {
    SDL_Rect box{0, 0, width, height};
    if (c.kind == Command::Kind::Fill || c.kind == Command::Kind::Copy) {
        // Edges are rounded outwards: x 10.5 with a width of 4 gives the columns from 10 up to 15,
        // a width of 5.
        const int x0 = static_cast<int>(std::floor(c.dst.x)),
                  y0 = static_cast<int>(std::floor(c.dst.y));
        box = {x0, y0, static_cast<int>(std::ceil(c.dst.x + c.dst.w)) - x0,
               static_cast<int>(std::ceil(c.dst.y + c.dst.h)) - y0};
    } else if (c.kind == Command::Kind::Triangles && c.vertexCount > 0) {
        // The starting values lie far outside any screen, so the first vertex replaces them.
        // Vertices from x 10.4 to 20.6 give a box that starts at 9 and is 14 wide.
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (uint32_t i = 0; i < c.vertexCount; ++i) {
            const SDL_FPoint p = list.vertices[c.firstVertex + i].position;
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
        // A pixel whose centre any triangle covers; one more on each side for rounding.
        box = {static_cast<int>(std::floor(x0)) - 1, static_cast<int>(std::floor(y0)) - 1,
               static_cast<int>(std::ceil(x1 - x0)) + 3, static_cast<int>(std::ceil(y1 - y0)) + 3};
    }
    // SDL_RenderClear() ignores the clip, so a clear keeps the full box.
    if (c.clipped && c.kind != Command::Kind::Clear) {
        SDL_Rect cut{0, 0, 0, 0};
        if (SDL_IntersectRect(&box, &c.clip, &cut) != SDL_TRUE) return {0, 0, 0, 0};
        box = cut;
    }
    return box;
}

// The coarser answer for when Unmatched() gives up: one box around whatever lies between the
// common beginning and the common end of the two lists.
SDL_Rect Renderer::ChangedSince(size_t stable, int width, int height) const {
    // The two frames begin with `stable` commands alike and may end alike too. A pixel that no
    // command between touches, in this frame or the one before, is touched by the same commands
    // in the same order in both, so it is as it was.
    const size_t now = list_.commands.size(), before = previous_.commands.size();
    // Stopping at the shorter list keeps the common end from running into the common beginning.
    // With 10 commands before, 11 now and one inserted at index 4, stable is 4 and end is 6, so
    // only the new command is added.
    size_t end = 0;
    while (
        stable + end < std::min(now, before) &&
        Same(list_, list_.commands[now - 1 - end], previous_, previous_.commands[before - 1 - end]))
        ++end;
    SDL_Rect area{0, 0, 0, 0};
    auto add = [&](const DrawList& list) {
        for (size_t i = stable; i + end < list.commands.size(); ++i) {
            const SDL_Rect box = Extent(list, list.commands[i], width, height);
            if (box.w <= 0 || box.h <= 0) continue;
            if (area.w <= 0 || area.h <= 0) area = box;
            else SDL_UnionRect(&area, &box, &area);
        }
    };
    add(list_);
    add(previous_);
    const SDL_Rect output{0, 0, width, height};
    SDL_Rect inside{0, 0, 0, 0};
    if (area.w > 0 && area.h > 0 && SDL_IntersectRect(&area, &output, &inside) == SDL_TRUE)
        return inside;
    return {0, 0, 0, 0};
}

// Also resets the count and the list, so that Finish() cannot take an old list for the contents of
// a missing texture.
void Renderer::DropLayer() {
    if (layer_) SDL_DestroyTexture(layer_);
    layer_ = nullptr;
    layerCount_ = 0;
    layerList_.Clear();
}

// Brings the recorded list to the output. First it works out what changed since the last frame,
// then it picks one of three ways: the whole list, a few boxes, or the kept picture of the
// beginning followed by the rest. Each way ends by swapping the lists, so this frame becomes
// previous_ for the next.
void Renderer::Finish() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdl_, &w, &h);
    list_.width = w;
    list_.height = h;
    const size_t n = list_.commands.size();
    drawn_ = n;
    layerUsed_ = 0;
    overdrawn_ = 0;
    // Keeping pictures needs the software renderer, a known output format and drawing straight to
    // the output, since the target is set back to null after the layer is filled.
    const bool layered = keepUnchangedLayer && blitUpright_ && outputFormat != 0 &&
                         SDL_GetRenderTarget(sdl_) == nullptr;
    const bool sameSize = previous_.width == w && previous_.height == h;
    const size_t stable = sameSize ? CommonStart(list_, previous_, n) : 0;
    std::vector<SDL_Rect> boxes;
    const bool known = sameSize && !previous_.commands.empty();
    const bool matched = known && Unmatched(&boxes);
    auto around = [](const std::vector<SDL_Rect>& all) {
        SDL_Rect box{0, 0, 0, 0};
        for (const SDL_Rect& b : all) box = Union(box, b);
        return box;
    };
    // Without a comparable frame changed_ has no value. That differs from an empty rectangle,
    // which says that nothing changed.
    if (!known) {
        changed_.reset();
        changedBoxes_.clear();
    } else if (matched) {
        changed_ = around(boxes);
        changedBoxes_ = boxes;
    } else {
        changed_ = ChangedSince(stable, w, h);
        changedBoxes_.assign(Empty(*changed_) ? 0 : 1, *changed_);
    }
    drewInBoxes_ = false;
    // Here outputKept_ is cleared, so the next frame does not build on what is on the output now.
    if (!layered) {
        DropLayer();
        Execute(list_, 0, n);
        outputKept_ = false;
        std::swap(previous_, list_);
        return;
    }
    // More commands than this after the unchanged beginning, and the frame before still on the
    // output: only the boxes around what changed are drawn again, when they cover at most half
    // the output.
    constexpr size_t kFewAfterStart = 4;
    // Drawing only boxes needs the last picture still in place outside them and a clear as the
    // first command to wipe them inside. WidenForScaled() comes last because it changes the boxes.
    if (outputKept_ && matched && n - stable > kFewAfterStart &&
        list_.commands.front().kind == Command::Kind::Clear && WidenForScaled(&boxes)) {
        int64_t area = 0;
        for (const SDL_Rect& box : boxes) area += AreaOf(box);
        // At 1280x720 the boxes may cover at most 460800 of the 921600 pixels; beyond that the way
        // below is taken.
        if (area * 2 <= int64_t{w} * h) {
            changed_ = around(boxes);
            changedBoxes_ = boxes;
            // Counts the commands that did not have to be drawn again. The layer and its list are
            // left alone and can still serve a later frame.
            layerUsed_ = n - DrawInBoxes(boxes);
            drewInBoxes_ = true;
            std::swap(previous_, list_);
            return;
        }
    }
    // Fewer unchanged commands than this are drawn directly: copying the picture would cost
    // about as much as drawing them.
    constexpr size_t kLeast = 4;
    // The picture is drawn anew when this many more commands than it holds have stood still.
    constexpr size_t kRegrow = 8;
    if (layer_ && (layerList_.width != w || layerList_.height != h)) DropLayer();
    // The layer is usable only if each command painted into it still begins this frame, in the
    // same order.
    const bool fits =
        layer_ && layerCount_ > 0 && CommonStart(list_, layerList_, layerCount_) == layerCount_;
    // A layer of 20 commands is kept while up to 27 stand still, the extra ones being drawn on
    // top, and is painted anew at 28. One that no longer fits is replaced at once if at least four
    // commands are stable.
    if ((!fits || stable >= layerCount_ + kRegrow) && stable >= kLeast) {
        if (!layer_) {
            layer_ = SDL_CreateTexture(sdl_, outputFormat, SDL_TEXTUREACCESS_TARGET, w, h);
            if (layer_) SDL_SetTextureBlendMode(layer_, SDL_BLENDMODE_NONE);
        }
        if (layer_ && SDL_SetRenderTarget(sdl_, layer_) == 0) {
            Execute(list_, 0, stable);
            SDL_SetRenderTarget(sdl_, nullptr);
            // Copied and not swapped, because list_ is still needed for the rest of this frame.
            // Only the first layerCount_ commands of the copy describe the picture.
            layerList_ = list_;
            layerCount_ = stable;
            ++layerRebuilds_;
        } else {
            spdlog::warn("renderer: cannot keep the unchanged part of the frame: {}",
                         SDL_GetError());
            DropLayer();
            // Turns the layer off for later frames too, so the failure is not repeated and logged
            // each time; this frame is drawn in full below.
            keepUnchangedLayer = false;
        }
    } else if (!fits) {
        // The picture no longer fits the frame; its texture stays for the next one.
        layerCount_ = 0;
        layerList_.Clear();
    }
    if (layer_ && layerCount_ > 0) {
        // The output may still carry the clip of the last command drawn on it, which would cut the
        // picture.
        SDL_RenderSetClipRect(sdl_, nullptr);
        SDL_RenderCopy(sdl_, layer_, nullptr, nullptr);
        Execute(list_, layerCount_, n);
        layerUsed_ = layerCount_;
    } else {
        Execute(list_, 0, n);
    }
    // From here on the output holds the complete frame, so the next one may redraw only boxes of
    // it.
    outputKept_ = true;
    std::swap(previous_, list_);
}

// Must run while the SDL renderer still exists, because SDL_DestroyRenderer() frees the renderer's
// textures itself and these calls would then free them twice.
Renderer::~Renderer() {
    DropLayer();
    for (auto& [key, copy] : scaled_) SDL_DestroyTexture(copy.texture);
    for (auto& [id, cached] : textures_)
        if (cached.texture) SDL_DestroyTexture(cached.texture);
}

// Answers the SDL texture for a picture, making it on first use and finding it by id afterwards.
// Null means that there is nothing to draw yet or at all.
SDL_Texture* Renderer::Upload(const std::shared_ptr<Texture>& texture) {
    if (!texture) return nullptr;
    auto it = textures_.find(texture->id);
    if (it != textures_.end()) {
        // A failed upload is cached as null as well, so it is not tried and logged again while the
        // picture lives.
        if (!it->second.owner.expired()) return it->second.texture;
        if (it->second.texture) SDL_DestroyTexture(it->second.texture);
        textures_.erase(it);
    }
    // Nothing is cached here, so the next draw asks again and a picture still being decoded
    // appears once it is ready.
    if (!Unpack(*texture)) return nullptr;  // no pixels yet (still decoding), or none at all
    // Has to be worked out now, because the pixels may be released just below.
    const bool opaque = Opaque(*texture->pixels);
    SDL_Texture* gpu = SDL_CreateTextureFromSurface(sdl_, texture->pixels.get());
    // The renderer's copy is all that is drawn from now on.
    if (gpu && releasePixelsOnUpload) texture->pixels.reset();
    if (gpu == nullptr) {
        spdlog::warn("renderer: cannot upload a {}x{} texture: {}", texture->width, texture->height,
                     SDL_GetError());
    } else {
        SDL_SetTextureBlendMode(gpu, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(gpu, SDL_ScaleModeLinear);
    }
    textures_[texture->id] = Cached{texture, gpu, opaque};
    // Makes Draw() sweep at the end of this frame, so replaced pictures are freed without waiting
    // for the 60th frame.
    uploaded_ = true;
    return gpu;
}

// Destroys textures whose entry is stale. Commands hold raw pointers, so this must not run between
// recording and Finish().
void Renderer::Sweep() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.Stale(it->first)) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

// World y grows upwards and screen y downwards. With an output 720 high and a scale of 2, the
// point (10, 20) lands at (20, 680).
SDL_FPoint Renderer::ToScreen(Vec2 world) const {
    return {world.x * frame_.pointScale.x, frame_.outputHeight - world.y * frame_.pointScale.y};
}

// Turns the collected triangles into one command. It has to run before anything else is recorded,
// or the painting order would change.
void Renderer::Flush() {
    if (batch_.empty()) return;
    Command triangles;
    triangles.kind = Command::Kind::Triangles;
    triangles.texture = batchTexture_;
    triangles.textureId = batchTextureId_;
    // An index and not a pointer, because the vertex array may move as it grows.
    triangles.firstVertex = static_cast<uint32_t>(list_.vertices.size());
    triangles.vertexCount = static_cast<uint32_t>(batch_.size());
    list_.vertices.insert(list_.vertices.end(), batch_.begin(), batch_.end());
    Emit(triangles);
    batch_.clear();
}

void Renderer::SetClip(const std::optional<SDL_Rect>& clip) {
    auto same = [](const std::optional<SDL_Rect>& a, const std::optional<SDL_Rect>& b) {
        if (a.has_value() != b.has_value()) return false;
        return !a || (a->x == b->x && a->y == b->y && a->w == b->w && a->h == b->h);
    };
    // An unchanged clip keeps the batch open, so neighbouring nodes with the same texture can
    // share one command.
    if (same(clip, currentClip_)) return;
    Flush();
    currentClip_ = clip;
}

// Adds vertices to the open batch, which holds one texture at a time; another texture closes it
// first. A picture that cannot be uploaded yet is left out and leaves the batch as it was.
void Renderer::Triangles(const std::shared_ptr<Texture>& texture,
                         const std::vector<SDL_Vertex>& vertices) {
    SDL_Texture* gpu = texture ? Upload(texture) : nullptr;
    if (texture && gpu == nullptr) return;
    const uint64_t id = texture ? texture->id : 0;
    if (gpu != batchTexture_ || id != batchTextureId_) {
        Flush();
        batchTexture_ = gpu;
        batchTextureId_ = id;
    }
    batch_.insert(batch_.end(), vertices.begin(), vertices.end());
}

// Draws one textured or plain rectangle given in the node's own coordinates. Upright ones go to
// Blit() when that is enabled; rotated, skewed or mirrored ones become two triangles.
void Renderer::Quad(const std::shared_ptr<Texture>& texture, const Matrix& world, Rect local,
                    Rect uv, SDL_Color color) {
    if (local.w == 0 || local.h == 0 || color.a == 0) return;
    // The corners run top left, top right, bottom right, bottom left. Blit() takes p[0] and p[2]
    // as opposite corners, and the texture corners below follow the same order.
    SDL_FPoint p[4] = {ToScreen(world.Apply({local.xMin(), local.yMax()})),
                       ToScreen(world.Apply({local.xMax(), local.yMax()})),
                       ToScreen(world.Apply({local.xMax(), local.yMin()})),
                       ToScreen(world.Apply({local.xMin(), local.yMin()}))};
    // An upright quad is snapped to whole pixels: neighbouring quads (the pieces of a sliced
    // panel) then share their edge pixel for pixel, with no seam between them.
    const bool upright = world.b == 0.0f && world.c == 0.0f;
    if (upright)
        for (auto& point : p) point = {std::round(point.x), std::round(point.y)};
    if (upright && blitUpright_ && Blit(texture, p[0], p[2], uv, color)) {
        ++quads_;
        return;
    }
    SDL_FPoint t[4] = {
        {uv.x, uv.y}, {uv.x + uv.w, uv.y}, {uv.x + uv.w, uv.y + uv.h}, {uv.x, uv.y + uv.h}};
    std::vector<SDL_Vertex> v;
    v.reserve(6);
    for (int i : {0, 1, 2, 0, 2, 3}) v.push_back(SDL_Vertex{p[i], color, t[i]});
    Triangles(texture, v);
    ++quads_;
}

// Draws one frame: records a clear and each canvas in sort order, lets Finish() bring the list to
// the output, then frees what is no longer needed. The frees come last because the recorded
// commands still point at those textures.
void Renderer::Draw(Engine& engine) {
    // The frame's number: the scaled copies it draws carry it.
    ++frames_;
    const Screen& screen = engine.GetScreen();
    list_.Clear();
    // Tells DrawTree() to leave its commands in the list instead of carrying them out at once.
    recording_ = true;
    currentClip_.reset();
    Command clear;
    clear.kind = Command::Kind::Clear;
    clear.color = ToSdl(clearColor, 1);
    clear.color.a = 255;
    Emit(clear);
    quads_ = 0;

    Node* root = engine.Root();
    std::vector<std::pair<int, Node*>> layers;
    for (const auto& child : root->children()) {
        const Canvas* canvas = child->GetComponent<Canvas>();
        layers.emplace_back(canvas ? canvas->sortOrder : 0, child.get());
    }
    // The sort is stable, so canvases with the same order, and children without a canvas at order
    // 0, keep their order among the root's children.
    std::stable_sort(layers.begin(), layers.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [order, node] : layers) {
        const Canvas* canvas = node->GetComponent<Canvas>();
        DrawTree(node, canvas ? canvas->scaleFactor() : 1.0f, screen.size());
    }
    recording_ = false;
    Finish();
    text_.EndFrame();
    if (frames_ % 60 == 0 || uploaded_) Sweep();
    uploaded_ = false;
    TrimScaledCopies();
}

// Records one subtree, either as part of Draw() or by itself. Alone, it starts a fresh list,
// carries it out straight away and leaves previous_ as it was.
void Renderer::DrawTree(Node* node, float canvasScale, Vec2 screenSize) {
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(sdl_, &outW, &outH);
    frame_.outputHeight = static_cast<float>(outH);
    // Output pixels per screen unit: 1920 pixels for a width of 1280 give 1.5. A screen without a
    // size falls back to 1 to avoid dividing by zero.
    frame_.pointScale = {screenSize.x > 0 ? outW / screenSize.x : 1.0f,
                         screenSize.y > 0 ? outH / screenSize.y : 1.0f};
    // DrawNode() starts at this node, so the fading of the groups above it has to be gathered
    // here.
    float parentAlpha = node->parent() ? GroupAlpha(node->parent()) : 1.0f;
    // Drawn by itself (not inside Draw), the tree's commands are carried out at once.
    const bool alone = !recording_;
    if (alone) list_.Clear();
    currentClip_.reset();
    DrawNode(node, parentAlpha, canvasScale, std::nullopt);
    Flush();
    SetClip(std::nullopt);
    if (alone) {
        Execute(list_, 0, list_.commands.size());
        list_.Clear();
        // Drawn over the output, the frame before is no longer all it holds.
        if (SDL_GetRenderTarget(sdl_) == nullptr) outputKept_ = false;
    }
}

// Draws a node's own graphics, then its children on top of them. Alpha and clip are handed down by
// value, so one branch cannot affect its siblings.
void Renderer::DrawNode(Node* node, float parentAlpha, float canvasScale,
                        std::optional<SDL_Rect> clip) {
    if (!node->activeSelf() || node->IsDestroyed()) return;
    float alpha = parentAlpha;
    if (const auto* group = node->GetComponent<CanvasGroup>(); group && group->enabled())
        alpha *= group->alpha;
    // Returns for the whole subtree, as the alpha handed down to the children would be zero as
    // well.
    if (alpha <= 0.0f) return;

    const Matrix world = node->WorldMatrix();
    const Mask* mask = node->GetComponent<Mask>();
    if (mask && !mask->enabled()) mask = nullptr;

    // Set again for each node, because a sibling drawn before may have left its own mask's clip in
    // place.
    SetClip(clip);
    // A mask that hides its graphic still clips the children. The node's own graphics are drawn
    // before that clip is applied.
    if (!mask || mask->showMaskGraphic) {
        for (const auto& component : node->components()) {
            if (!component->enabled()) continue;
            if (auto* image = dynamic_cast<const Image*>(component.get()))
                DrawImage(*node, *image, world, alpha);
            else if (auto* raw = dynamic_cast<const RawImage*>(component.get()))
                DrawRawImage(*node, *raw, world, alpha);
            else if (auto* text = dynamic_cast<const Text*>(component.get()))
                DrawText(*node, *text, world, alpha, canvasScale);
        }
    }

    if (mask) {
        Rect bounds = node->WorldRect();
        SDL_FPoint a = ToScreen({bounds.xMin(), bounds.yMax()});
        SDL_FPoint b = ToScreen({bounds.xMax(), bounds.yMin()});
        // Rounded outwards, so pixels that the mask covers only in part still show the children.
        SDL_Rect r{static_cast<int>(std::floor(a.x)), static_cast<int>(std::floor(a.y)),
                   static_cast<int>(std::ceil(b.x) - std::floor(a.x)),
                   static_cast<int>(std::ceil(b.y) - std::floor(a.y))};
        // Nested masks narrow each other. When nothing is left, the children are skipped
        // altogether.
        clip = Intersect(clip, r);
        if (clip->w <= 0 || clip->h <= 0) return;
    }
    for (const auto& child : node->children()) DrawNode(child.get(), alpha, canvasScale, clip);
}

void Renderer::DrawImage(const Node& node, const Image& image, const Matrix& world, float alpha) {
    SDL_Color color = ToSdl(image.color, alpha);
    Rect local = node.LocalRect();
    const Sprite* sprite = image.sprite.get();
    if (!sprite || !sprite->texture) {
        // An image without a sprite is a plain coloured rectangle, while a sprite that has no
        // texture draws nothing.
        if (!sprite) Quad(nullptr, world, local, {0, 0, 1, 1}, color);
        return;
    }
    const auto& texture = sprite->texture;
    // At least 1, so that the division into texture fractions cannot be by zero.
    const float tw = static_cast<float>(std::max(1, texture->width));
    const float th = static_cast<float>(std::max(1, texture->height));
    const Rect px = sprite->rect;
    auto uvOf = [&](Rect pixels) {
        return Rect{pixels.x / tw, pixels.y / th, pixels.w / tw, pixels.h / th};
    };

    switch (image.type) {
        case Image::Type::Simple: {
            Rect box = image.preserveAspect ? FitAspect(local, px.w, px.h) : local;
            Quad(texture, world, box, uvOf(px), color);
            break;
        }
        case Image::Type::Sliced: {
            // Borders keep their pixel size (one reference pixel per sprite pixel); when the rect
            // is smaller than the two borders together, both shrink alike.
            float l = sprite->border[0], b = sprite->border[1], r = sprite->border[2],
                  t = sprite->border[3];
            if (l + r <= 0 && b + t <= 0) {
                Quad(texture, world, local, uvOf(px), color);
                break;
            }
            // Borders of 20 and 20 in a rect 30 wide are scaled by 0.75 to 15 each, which leaves
            // the middle column with no width. Borders that fit keep a scale of 1.
            float sx = (l + r > local.w && l + r > 0) ? local.w / (l + r) : 1.0f;
            float sy = (b + t > local.h && b + t > 0) ? local.h / (b + t) : 1.0f;
            const float xs[4] = {local.xMin(), local.xMin() + l * sx, local.xMax() - r * sx,
                                 local.xMax()};
            const float ys[4] = {local.yMin(), local.yMin() + b * sy, local.yMax() - t * sy,
                                 local.yMax()};
            // Source columns left to right, rows bottom to top (pixel rows run top down).
            const float us[4] = {px.x, px.x + l, px.x + px.w - r, px.x + px.w};
            const float vs[4] = {px.y + px.h, px.y + px.h - b, px.y + t, px.y};
            // Nine pieces, from the bottom row up. Neighbours share their edge values, so after
            // the rounding in Quad() they meet without a gap.
            for (int row = 0; row < 3; ++row) {
                for (int col = 0; col < 3; ++col) {
                    Rect piece{xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]};
                    Rect src{us[col], vs[row + 1], us[col + 1] - us[col], vs[row] - vs[row + 1]};
                    // A missing border or a squeezed middle gives pieces without area, which are
                    // skipped.
                    if (piece.w <= 0 || piece.h <= 0 || src.w <= 0 || src.h <= 0) continue;
                    Quad(texture, world, piece, uvOf(src), color);
                }
            }
            break;
        }
        case Image::Type::Filled: {
            float amount = std::clamp(image.fillAmount, 0.0f, 1.0f);
            if (amount <= 0) break;
            Rect box = image.preserveAspect ? FitAspect(local, px.w, px.h) : local;
            // The rectangle and the source are cut by the same share, so the picture is uncovered
            // and not squeezed.
            if (image.fillMethod == Image::FillMethod::Horizontal) {
                Quad(texture, world, {box.x, box.y, box.w * amount, box.h},
                     uvOf({px.x, px.y, px.w * amount, px.h}), color);
            } else if (image.fillMethod == Image::FillMethod::Vertical) {
                // Filling rises from the bottom, but texture rows run from the top, so the source
                // starts lower down: at 0.25 of a sprite 100 pixels high it takes the last 25
                // rows, from 75.
                Quad(texture, world, {box.x, box.y, box.w, box.h * amount},
                     uvOf({px.x, px.y + px.h * (1 - amount), px.w, px.h * amount}), color);
            } else {
                // Radial: a fan from the centre, clockwise from the bottom edge's middle.
                Vec2 c = box.center();
                // Follows a ray from the centre to the rectangle's edge: the nearer of the
                // vertical and the horizontal side is hit first. A ray parallel to a side gets a
                // huge distance, so the other side decides.
                auto boundary = [&](float angle) {
                    Vec2 d{std::sin(angle), -std::cos(angle)};  // 0 = straight down, clockwise
                    float tx = d.x != 0 ? (box.w * 0.5f) / std::abs(d.x) : 1e9f;
                    float ty = d.y != 0 ? (box.h * 0.5f) / std::abs(d.y) : 1e9f;
                    return c + d * std::min(tx, ty);
                };
                auto vertex = [&](Vec2 p) {
                    float fu = (p.x - box.x) / box.w, fv = 1 - (p.y - box.y) / box.h;
                    return SDL_Vertex{ToScreen(world.Apply(p)),
                                      color,
                                      {(px.x + fu * px.w) / tw, (px.y + fv * px.h) / th}};
                };
                std::vector<float> angles;
                const float end = amount * 2 * kPi;
                const int steps = 64;
                // 65 angles with both ends included, so the fan begins and ends exactly at the
                // filled share.
                for (int i = 0; i <= steps; ++i) angles.push_back(end * i / steps);
                // The corners, so the fan follows the rectangle exactly.
                for (float corner :
                     {std::atan2(box.w, box.h), kPi - std::atan2(box.w, box.h),
                      kPi + std::atan2(box.w, box.h), 2 * kPi - std::atan2(box.w, box.h)})
                    if (corner < end) angles.push_back(corner);
                // Neighbours in the sorted list form one triangle with the centre, so the corners
                // must be in their place. Half of a square has 65 angles and two corners, which
                // gives 66 triangles.
                std::sort(angles.begin(), angles.end());
                std::vector<SDL_Vertex> v;
                for (size_t i = 0; i + 1 < angles.size(); ++i) {
                    v.push_back(vertex(c));
                    v.push_back(vertex(boundary(angles[i])));
                    v.push_back(vertex(boundary(angles[i + 1])));
                }
                // A fan is not a rectangle, so it goes straight to the batch and is counted as one
                // quad.
                Triangles(texture, v);
                ++quads_;
            }
            break;
        }
    }
}

// Draws a texture through its uvRect. With `cover` set, the shown part is cropped around its
// middle until its shape matches the rectangle's, so the picture fills it undistorted.
void Renderer::DrawRawImage(const Node& node, const RawImage& raw, const Matrix& world,
                            float alpha) {
    SDL_Color color = ToSdl(raw.color, alpha);
    const Rect local = node.LocalRect();
    Rect shown = raw.uvRect;
    if (raw.cover && raw.texture && raw.texture->width > 0 && raw.texture->height > 0) {
        const auto length = [](SDL_FPoint p, SDL_FPoint q) {
            return std::hypot(q.x - p.x, q.y - p.y);
        };
        // The sides are measured on the screen, so the node's scale and rotation and uneven point
        // scales are taken into account.
        const SDL_FPoint corner = ToScreen(world.Apply({local.xMin(), local.yMin()}));
        const float onScreenW = length(corner, ToScreen(world.Apply({local.xMax(), local.yMin()})));
        const float onScreenH = length(corner, ToScreen(world.Apply({local.xMin(), local.yMax()})));
        const float pictureW = std::abs(shown.w) * raw.texture->width;
        const float pictureH = std::abs(shown.h) * raw.texture->height;
        if (onScreenW > 0 && onScreenH > 0 && pictureW > 0 && pictureH > 0) {
            // Keep the whole of the picture's shorter way round and the middle of the other.
            const float keep = (onScreenW / onScreenH) / (pictureW / pictureH);
            // A 200x100 picture in a square has keep = 0.5: x moves in by a quarter and half the
            // width is shown. A 100x200 picture has keep = 2, and the same happens to its height.
            if (keep < 1.0f) {
                shown.x += shown.w * (1.0f - keep) / 2.0f;
                shown.w *= keep;
            } else {
                shown.y += shown.h * (1.0f - 1.0f / keep) / 2.0f;
                shown.h /= keep;
            }
        }
    }
    // uvRect counts from the bottom left; texture rows run from the top.
    Rect uv{shown.x, 1.0f - shown.y - shown.h, shown.w, shown.h};
    Quad(raw.texture, world, local, uv, color);
}

// Draws a text as one finished picture from text_, placed in the node's rect by its alignment. The
// block is made in output pixels and divided back into canvas units for Quad(). A font size of 20
// at a canvas scale of 1.5 and a point scale of 2 is rendered at 60 pixels.
void Renderer::DrawText(const Node& node, const Text& text, const Matrix& world, float alpha,
                        float canvasScale) {
    if (text.text.empty()) return;
    // Text is rendered at the size it has on the canvas, in output pixels, so it stays sharp;
    // the node's own scale and rotation then apply to the finished block.
    const float pixelsPerUnit = std::max(0.01f, canvasScale * frame_.pointScale.y);
    Rect local = node.LocalRect();
    Vec2 fraction = AnchorFraction(text.alignment);
    TextStyle style;
    style.family = text.fontFamily;
    style.language = text.language;
    // Bounded so that a wild size cannot ask the font library for a giant face.
    constexpr int kLargestPixelSize = 1024;
    style.pixelSize = std::clamp(static_cast<int>(std::lround(text.fontSize * pixelsPerUnit)), 1,
                                 kLargestPixelSize);
    style.bold = text.bold;
    style.wrap = text.wrap;
    // Rounded to the nearest whole pixel and at least 1 when wrapping, because 0 is what is passed
    // for text that does not wrap.
    style.maxWidth =
        text.wrap ? std::max(1, static_cast<int>(std::floor(local.w * pixelsPerUnit + 0.5f))) : 0;
    style.lineSpacing = text.lineSpacing;
    style.alignX = fraction.x;
    // A minimum font size above zero chooses the fitted rendering, which is given the rect's size
    // and that minimum in pixels.
    auto block =
        text.minFontSize > 0
            ? text_.RenderFitted(style, text.text, local.w * pixelsPerUnit, local.h * pixelsPerUnit,
                                 static_cast<int>(std::lround(text.minFontSize * pixelsPerUnit)))
            : text_.Render(style, text.text);
    if (!block) return;
    Vec2 size{block->width / pixelsPerUnit, block->height / pixelsPerUnit};
    // The fraction shares out the free space: 0 puts the block at the rect's lower edge on that
    // axis, 0.5 in the middle, 1 at the upper edge. A block larger than the rect has negative free
    // space and sticks out by the same shares.
    Rect box{local.x + (local.w - size.x) * fraction.x, local.y + (local.h - size.y) * fraction.y,
             size.x, size.y};
    Quad(block, world, box, {0, 0, 1, 1}, ToSdl(text.color, alpha));
}

// Copies the current render target into a new RGBA surface that the caller shares. Null when the
// surface cannot be made or the pixels cannot be read.
std::shared_ptr<SDL_Surface> Renderer::ReadPixels() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdl_, &w, &h);
    auto surface =
        ShareSurface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32));
    if (!surface) return nullptr;
    if (SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_RGBA32, surface->pixels,
                             surface->pitch) != 0) {
        spdlog::error("renderer: cannot read the frame back: {}", SDL_GetError());
        return nullptr;
    }
    return surface;
}

// False when either the read-back or the writing fails; nothing is written without a surface.
bool Renderer::SaveFramePng(const std::string& file) const {
    auto surface = ReadPixels();
    return surface && SavePng(surface.get(), file);
}

}  // namespace engine
