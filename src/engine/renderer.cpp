#include "engine/renderer.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

#include "engine/components.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "engine/png.h"

namespace engine {

namespace {

// Every pixel fully opaque (a backdrop): drawn unfaded, it needs no blending.
bool Opaque(const SDL_Surface& s) {
    if (s.format->format != SDL_PIXELFORMAT_RGBA32) return false;
    for (int y = 0; y < s.h; ++y) {
        const auto* row = static_cast<const uint8_t*>(s.pixels) + y * s.pitch;
        for (int x = 0; x < s.w; ++x)
            if (row[4 * x + 3] != 255) return false;
    }
    return true;
}

SDL_Color ToSdl(Color c, float alpha) {
    auto ch = [](float v) {
        return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    return {ch(c.r), ch(c.g), ch(c.b), ch(c.a * alpha)};
}

std::optional<SDL_Rect> Intersect(const std::optional<SDL_Rect>& a, const SDL_Rect& b) {
    if (!a) return b;
    SDL_Rect out;
    if (SDL_IntersectRect(&*a, &b, &out) == SDL_TRUE) return out;
    return SDL_Rect{0, 0, 0, 0};
}

// Fits a w:h picture inside `box`, centred.
Rect FitAspect(Rect box, float w, float h) {
    if (w <= 0 || h <= 0 || box.w <= 0 || box.h <= 0) return box;
    float scale = std::min(box.w / w, box.h / h);
    Vec2 size{w * scale, h * scale};
    return {box.x + (box.w - size.x) * 0.5f, box.y + (box.h - size.y) * 0.5f, size.x, size.y};
}

}  // namespace

Renderer::Renderer(SDL_Renderer* sdl, Fonts& fonts) : sdl_(sdl), text_(fonts) {
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
    SDL_RendererInfo info{};
    blitUpright_ = SDL_GetRendererInfo(sdl_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}

SDL_Texture* Renderer::ScaledCopy(uint64_t id, SDL_Texture* source, const SDL_Rect& src, int width,
                                  int height) {
    const ScaledKey key{id, src.x, src.y, src.w, src.h, width, height};
    if (auto it = scaled_.find(key); it != scaled_.end()) {
        it->second.lastFrame = frames_;
        return it->second.texture;
    }
    Uint32 format = 0;
    if (SDL_QueryTexture(source, &format, nullptr, nullptr, nullptr) != 0) return nullptr;
    SDL_Texture* copy = SDL_CreateTexture(sdl_, format, SDL_TEXTUREACCESS_TARGET, width, height);
    if (!copy) return nullptr;
    // The source's pixels scaled as they are (colour, alpha and all), with nothing under them.
    SDL_Texture* target = SDL_GetRenderTarget(sdl_);
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    SDL_GetTextureBlendMode(source, &blend);
    bool made = SDL_SetRenderTarget(sdl_, copy) == 0;
    if (made) {
        SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 0);
        SDL_RenderClear(sdl_);
        SDL_SetTextureBlendMode(source, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(source, 255, 255, 255);
        SDL_SetTextureAlphaMod(source, 255);
        const SDL_Rect whole{0, 0, width, height};
        made = SDL_RenderCopy(sdl_, source, &src, &whole) == 0;
        SDL_SetTextureBlendMode(source, blend);
    }
    SDL_SetRenderTarget(sdl_, target);
    if (currentClip_) SDL_RenderSetClipRect(sdl_, &*currentClip_);
    else SDL_RenderSetClipRect(sdl_, nullptr);
    if (!made) {
        SDL_DestroyTexture(copy);
        return nullptr;
    }
    SDL_SetTextureBlendMode(copy, SDL_BLENDMODE_BLEND);
    const size_t bytes = static_cast<size_t>(width) * height * 4;
    scaled_[key] = Scaled{copy, frames_, bytes};
    scaledBytes_ += bytes;
    ++scaledMade_;
    return copy;
}

void Renderer::TrimScaledCopies() {
    auto drop = [this](std::map<ScaledKey, Scaled>::iterator it) {
        SDL_DestroyTexture(it->second.texture);
        scaledBytes_ -= it->second.bytes;
        return scaled_.erase(it);
    };
    for (auto it = scaled_.begin(); it != scaled_.end();) {
        auto owner = textures_.find(it->first.texture);
        it = owner == textures_.end() || owner->second.owner.expired() ? drop(it) : std::next(it);
    }
    size_t drawn = 0;
    for (const auto& [key, copy] : scaled_)
        if (copy.lastFrame == frames_) drawn += copy.bytes;
    if (scaledBytes_ <= drawn + scaledCopyBudget) return;
    std::vector<std::pair<uint64_t, ScaledKey>> idle;
    for (const auto& [key, copy] : scaled_)
        if (copy.lastFrame != frames_) idle.emplace_back(copy.lastFrame, key);
    std::sort(idle.begin(), idle.end());
    for (const auto& [frame, key] : idle) {
        if (scaledBytes_ <= drawn + scaledCopyBudget) break;
        drop(scaled_.find(key));
    }
}

bool Renderer::Blit(const std::shared_ptr<Texture>& texture, SDL_FPoint topLeft,
                    SDL_FPoint bottomRight, Rect uv, SDL_Color color) {
    const SDL_FRect dst{topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y};
    if (dst.w <= 0 || dst.h <= 0) return false;  // mirrored: the triangles handle it
    if (!texture) {
        Flush();
        SDL_SetRenderDrawColor(sdl_, color.r, color.g, color.b, color.a);
        // An opaque colour blended gives the colour itself; SDL fills it many times faster
        // unblended.
        if (color.a == 255) SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
        SDL_RenderFillRectF(sdl_, &dst);
        if (color.a == 255) SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
        return true;
    }
    SDL_Texture* gpu = Upload(texture);
    if (!gpu) return true;  // nothing to draw, as with the triangles
    int tw = 0, th = 0;
    SDL_QueryTexture(gpu, nullptr, nullptr, &tw, &th);
    const SDL_Rect src{
        static_cast<int>(std::lround(uv.x * tw)), static_cast<int>(std::lround(uv.y * th)),
        static_cast<int>(std::lround(uv.w * tw)), static_cast<int>(std::lround(uv.h * th))};
    if (src.w <= 0 || src.h <= 0) return false;
    Flush();
    const int width = static_cast<int>(std::lround(dst.w));
    const int height = static_cast<int>(std::lround(dst.h));
    SDL_Rect from = src;
    if (keepScaledCopies && (width != src.w || height != src.h) && width > 0 && height > 0 &&
        dst.x == std::round(dst.x) && dst.y == std::round(dst.y) && dst.w == width &&
        dst.h == height) {
        if (SDL_Texture* copy = ScaledCopy(texture->id, gpu, src, width, height)) {
            gpu = copy;
            from = {0, 0, width, height};
        }
    }
    SDL_SetTextureColorMod(gpu, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(gpu, color.a);
    // An opaque picture drawn unfaded is copied, not blended.
    const bool copy = color.a == 255 && textures_[texture->id].opaque;
    if (copy) SDL_SetTextureBlendMode(gpu, SDL_BLENDMODE_NONE);
    SDL_RenderCopyF(sdl_, gpu, &from, &dst);
    if (copy) SDL_SetTextureBlendMode(gpu, SDL_BLENDMODE_BLEND);
    SDL_SetTextureColorMod(gpu, 255, 255, 255);  // the triangles bring their own colour
    SDL_SetTextureAlphaMod(gpu, 255);
    return true;
}

Renderer::~Renderer() {
    for (auto& [key, copy] : scaled_) SDL_DestroyTexture(copy.texture);
    for (auto& [id, cached] : textures_)
        if (cached.texture) SDL_DestroyTexture(cached.texture);
}

SDL_Texture* Renderer::Upload(const std::shared_ptr<Texture>& texture) {
    if (!texture) return nullptr;
    auto it = textures_.find(texture->id);
    if (it != textures_.end()) {
        if (!it->second.owner.expired()) return it->second.texture;
        if (it->second.texture) SDL_DestroyTexture(it->second.texture);
        textures_.erase(it);
    }
    if (!texture->pixels) return nullptr;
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
    return gpu;
}

void Renderer::Sweep() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.owner.expired()) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

SDL_FPoint Renderer::ToScreen(Vec2 world) const {
    return {world.x * frame_.pointScale.x, frame_.outputHeight - world.y * frame_.pointScale.y};
}

void Renderer::Flush() {
    if (batch_.empty()) return;
    SDL_RenderGeometry(sdl_, batchTexture_, batch_.data(), static_cast<int>(batch_.size()), nullptr,
                       0);
    batch_.clear();
}

void Renderer::SetClip(const std::optional<SDL_Rect>& clip) {
    auto same = [](const std::optional<SDL_Rect>& a, const std::optional<SDL_Rect>& b) {
        if (a.has_value() != b.has_value()) return false;
        return !a || (a->x == b->x && a->y == b->y && a->w == b->w && a->h == b->h);
    };
    if (same(clip, currentClip_)) return;
    Flush();
    currentClip_ = clip;
    if (clip) SDL_RenderSetClipRect(sdl_, &*clip);
    else SDL_RenderSetClipRect(sdl_, nullptr);
}

void Renderer::Triangles(const std::shared_ptr<Texture>& texture,
                         const std::vector<SDL_Vertex>& vertices) {
    SDL_Texture* gpu = texture ? Upload(texture) : nullptr;
    if (texture && gpu == nullptr) return;
    if (gpu != batchTexture_) {
        Flush();
        batchTexture_ = gpu;
    }
    batch_.insert(batch_.end(), vertices.begin(), vertices.end());
}

void Renderer::Quad(const std::shared_ptr<Texture>& texture, const Matrix& world, Rect local,
                    Rect uv, SDL_Color color) {
    if (local.w == 0 || local.h == 0 || color.a == 0) return;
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

void Renderer::Draw(Engine& engine) {
    const Screen& screen = engine.GetScreen();
    SDL_SetRenderDrawColor(sdl_, ToSdl(clearColor, 1).r, ToSdl(clearColor, 1).g,
                           ToSdl(clearColor, 1).b, 255);
    SDL_RenderSetClipRect(sdl_, nullptr);
    SDL_RenderClear(sdl_);
    quads_ = 0;

    Node* root = engine.Root();
    std::vector<std::pair<int, Node*>> layers;
    for (const auto& child : root->children()) {
        const Canvas* canvas = child->GetComponent<Canvas>();
        layers.emplace_back(canvas ? canvas->sortOrder : 0, child.get());
    }
    std::stable_sort(layers.begin(), layers.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [order, node] : layers) {
        const Canvas* canvas = node->GetComponent<Canvas>();
        DrawTree(node, canvas ? canvas->scaleFactor() : 1.0f, screen.size());
    }
    text_.EndFrame();
    TrimScaledCopies();
    if (++frames_ % 60 == 0) Sweep();
}

void Renderer::DrawTree(Node* node, float canvasScale, Vec2 screenSize) {
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(sdl_, &outW, &outH);
    frame_.outputHeight = static_cast<float>(outH);
    frame_.pointScale = {screenSize.x > 0 ? outW / screenSize.x : 1.0f,
                         screenSize.y > 0 ? outH / screenSize.y : 1.0f};
    float parentAlpha = node->parent() ? GroupAlpha(node->parent()) : 1.0f;
    currentClip_.reset();
    SDL_RenderSetClipRect(sdl_, nullptr);
    DrawNode(node, parentAlpha, canvasScale, std::nullopt);
    Flush();
    SetClip(std::nullopt);
}

void Renderer::DrawNode(Node* node, float parentAlpha, float canvasScale,
                        std::optional<SDL_Rect> clip) {
    if (!node->activeSelf() || node->IsDestroyed()) return;
    float alpha = parentAlpha;
    if (const auto* group = node->GetComponent<CanvasGroup>(); group && group->enabled())
        alpha *= group->alpha;
    if (alpha <= 0.0f) return;

    const Matrix world = node->WorldMatrix();
    const Mask* mask = node->GetComponent<Mask>();
    if (mask && !mask->enabled()) mask = nullptr;

    SetClip(clip);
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
        SDL_Rect r{static_cast<int>(std::floor(a.x)), static_cast<int>(std::floor(a.y)),
                   static_cast<int>(std::ceil(b.x) - std::floor(a.x)),
                   static_cast<int>(std::ceil(b.y) - std::floor(a.y))};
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
        if (!sprite) Quad(nullptr, world, local, {0, 0, 1, 1}, color);
        return;
    }
    const auto& texture = sprite->texture;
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
            float sx = (l + r > local.w && l + r > 0) ? local.w / (l + r) : 1.0f;
            float sy = (b + t > local.h && b + t > 0) ? local.h / (b + t) : 1.0f;
            const float xs[4] = {local.xMin(), local.xMin() + l * sx, local.xMax() - r * sx,
                                 local.xMax()};
            const float ys[4] = {local.yMin(), local.yMin() + b * sy, local.yMax() - t * sy,
                                 local.yMax()};
            // Source columns left to right, rows bottom to top (pixel rows run top down).
            const float us[4] = {px.x, px.x + l, px.x + px.w - r, px.x + px.w};
            const float vs[4] = {px.y + px.h, px.y + px.h - b, px.y + t, px.y};
            for (int row = 0; row < 3; ++row) {
                for (int col = 0; col < 3; ++col) {
                    Rect piece{xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]};
                    Rect src{us[col], vs[row + 1], us[col + 1] - us[col], vs[row] - vs[row + 1]};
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
            if (image.fillMethod == Image::FillMethod::Horizontal) {
                Quad(texture, world, {box.x, box.y, box.w * amount, box.h},
                     uvOf({px.x, px.y, px.w * amount, px.h}), color);
            } else if (image.fillMethod == Image::FillMethod::Vertical) {
                Quad(texture, world, {box.x, box.y, box.w, box.h * amount},
                     uvOf({px.x, px.y + px.h * (1 - amount), px.w, px.h * amount}), color);
            } else {
                // Radial: a fan from the centre, clockwise from the bottom edge's middle.
                Vec2 c = box.center();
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
                for (int i = 0; i <= steps; ++i) angles.push_back(end * i / steps);
                // The corners, so the fan follows the rectangle exactly.
                for (float corner :
                     {std::atan2(box.w, box.h), kPi - std::atan2(box.w, box.h),
                      kPi + std::atan2(box.w, box.h), 2 * kPi - std::atan2(box.w, box.h)})
                    if (corner < end) angles.push_back(corner);
                std::sort(angles.begin(), angles.end());
                std::vector<SDL_Vertex> v;
                for (size_t i = 0; i + 1 < angles.size(); ++i) {
                    v.push_back(vertex(c));
                    v.push_back(vertex(boundary(angles[i])));
                    v.push_back(vertex(boundary(angles[i + 1])));
                }
                Triangles(texture, v);
                ++quads_;
            }
            break;
        }
    }
}

void Renderer::DrawRawImage(const Node& node, const RawImage& raw, const Matrix& world,
                            float alpha) {
    SDL_Color color = ToSdl(raw.color, alpha);
    // uvRect counts from the bottom left; texture rows run from the top.
    Rect uv{raw.uvRect.x, 1.0f - raw.uvRect.y - raw.uvRect.h, raw.uvRect.w, raw.uvRect.h};
    Quad(raw.texture, world, node.LocalRect(), uv, color);
}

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
    style.maxWidth =
        text.wrap ? std::max(1, static_cast<int>(std::floor(local.w * pixelsPerUnit + 0.5f))) : 0;
    style.lineSpacing = text.lineSpacing;
    style.alignX = fraction.x;
    auto block =
        text.minFontSize > 0
            ? text_.RenderFitted(style, text.text, local.w * pixelsPerUnit, local.h * pixelsPerUnit,
                                 static_cast<int>(std::lround(text.minFontSize * pixelsPerUnit)))
            : text_.Render(style, text.text);
    if (!block) return;
    Vec2 size{block->width / pixelsPerUnit, block->height / pixelsPerUnit};
    Rect box{local.x + (local.w - size.x) * fraction.x, local.y + (local.h - size.y) * fraction.y,
             size.x, size.y};
    Quad(block, world, box, {0, 0, 1, 1}, ToSdl(text.color, alpha));
}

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

bool Renderer::SaveFramePng(const std::string& file) const {
    auto surface = ReadPixels();
    return surface && SavePng(surface.get(), file);
}

}  // namespace engine
