#pragma once
// Draws the scene onto an SDL_Renderer.
//
// Canvases (children of the scene root with a Canvas) are drawn by sortOrder, lowest first;
// inside a canvas every active node is drawn before its children, children in order. A node
// shows its Image (simple, sliced, filled, preserveAspect), RawImage or Text, tinted by the
// graphic's colour and faded by every CanvasGroup above it; a Mask clips its subtree to its
// rectangle. Quads go through the node's full world transform (scale, rotation, position), so
// what is drawn matches the layout and the hit tests exactly.
//
// World space is screen points (origin bottom left, y up); the output may have more pixels
// than points (a high-density window), the renderer scales.
//
// GPU copies of textures are made on first use and kept per renderer while the texture lives.
//
// A frame is first written down as a list of drawing commands (clear, fill, copy, triangles,
// each with its clip), then carried out. Drawing in software, the commands that did not change
// since the frame before (the longest common beginning of the two lists: the backdrop and the
// cards at rest, when only a dragged card or the clock's text changes) are kept drawn in a
// picture of the output's size and pixel format; a frame whose list begins the same way copies
// that picture and draws only the rest. The same commands on the same pixels in the same order,
// so the frame is what drawing every command would give, pixel for pixel.
//
// When many commands follow that beginning (a card leaving the stock, early in the list, while
// it is dealt), the two lists are matched command by command in order instead: a pixel that no
// unmatched command touches (one changed, added or left out, in either frame) is touched by the
// same commands in the same order in both frames, so it keeps its colour. The output still holds
// the frame before, so only the boxes around the unmatched commands are drawn again, each by
// every command that reaches into it, cut to the box.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <SDL.h>

#include "engine/fonts.h"
#include "engine/math.h"
#include "engine/sprite.h"
#include "engine/text_render.h"

namespace engine {

class Engine;
class Node;
class Image;
class RawImage;
class Text;

class Renderer {
public:
    // `sdl` is not owned and must outlive the renderer.
    Renderer(SDL_Renderer* sdl, Fonts& fonts);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Clears with clearColor and draws the engine's scene (does not present).
    void Draw(Engine& engine);
    // Draws one subtree with a given canvas scale (text is rendered at fontSize * scale).
    void DrawTree(Node* node, float canvasScale, Vec2 screenSize);

    Color clearColor = Color::Black();
    SDL_Renderer* sdl() const { return sdl_; }
    // Frees a texture's decoded pixels once this renderer holds its copy: for the one renderer
    // of a window (another renderer could not draw the texture any more).
    bool releasePixelsOnUpload = false;

    // The pixels drawn so far this frame as an RGBA32 surface.
    std::shared_ptr<SDL_Surface> ReadPixels() const;
    // Writes them as PNG (false and logged on failure).
    bool SaveFramePng(const std::string& file) const;

    // Drawing in software, a picture drawn at another size than its pixels is scaled once into
    // a copy of the size it is drawn at, and that copy is blended in every later frame (SDL would
    // otherwise scale it, through temporary surfaces, in every frame). The copies are what SDL's
    // own scaling produces, so the frame is the same pixel for pixel; false scales every time.
    bool keepScaledCopies = true;
    // The copies kept take at most this many bytes beyond those drawn in the last frame.
    size_t scaledCopyBudget = 16u << 20;

    // Keeps the unchanged beginning of the frame drawn (software drawing with a known output
    // format only); false draws every command in every frame.
    bool keepUnchangedLayer = true;
    // A command whose pixels a later one sets without blending (a card under the opaque face
    // of the card on it) is not carried out; false carries out every command.
    bool skipOverdrawn = true;
    // The output's pixel format (the window's, or the surface drawn on): the kept picture has
    // the same, so copying it gives the very pixels. 0 (unknown) keeps nothing.
    Uint32 outputFormat = 0;

    // Statistics of the last Draw: quads sent and textures on the GPU.
    int QuadsDrawn() const { return quads_; }
    size_t TexturesCached() const { return textures_.size(); }
    // Scaled copies kept, and their pixel bytes.
    size_t ScaledCopies() const { return scaled_.size(); }
    size_t ScaledCopyBytes() const { return scaledBytes_; }
    // Scaled copies made so far.
    uint64_t ScaledCopiesMade() const { return scaledMade_; }
    // Commands of the last Draw, and how many of them came from the kept picture.
    size_t CommandsDrawn() const { return drawn_; }
    size_t CommandsFromLayer() const { return layerUsed_; }
    // The part of the output the last Draw may have changed from the Draw before it (empty: no
    // pixel changed); nullopt when that is not known (the first frame, a new size): all of it.
    const std::optional<SDL_Rect>& ChangedArea() const { return changed_; }
    // Times the kept picture was drawn anew.
    uint64_t LayerRebuilds() const { return layerRebuilds_; }
    // Commands the last Draw left out because later ones overwrite all they would draw.
    size_t CommandsOverdrawn() const { return overdrawn_; }
    // The boxes inside ChangedArea() that the last Draw may have changed (when it is known).
    const std::vector<SDL_Rect>& ChangedBoxes() const { return changedBoxes_; }
    // The last Draw drew only inside ChangedBoxes(), over the frame before left on the output.
    bool DrewInBoxes() const { return drewInBoxes_; }
    // The output lost the frame drawn on it (a new window surface): the next Draw draws it all.
    void ForgetOutput();

private:
    struct Cached {
        std::weak_ptr<Texture> owner;
        SDL_Texture* texture = nullptr;
        bool opaque = false;
        // Its picture is gone, or has taken other pixels under a new id.
        bool Stale(uint64_t id) const {
            auto alive = owner.lock();
            return !alive || alive->id != id;
        }
    };
    // A picture's rectangle drawn at a size: one scaled copy.
    struct ScaledKey {
        uint64_t texture = 0;
        int x = 0, y = 0, w = 0, h = 0;  // the source rectangle in texture pixels
        int width = 0, height = 0;       // the size drawn
        auto operator<=>(const ScaledKey&) const = default;
    };
    struct Scaled {
        SDL_Texture* texture = nullptr;
        uint64_t id = 0;  // the copy's own identity
        uint64_t lastFrame = 0;
        size_t bytes = 0;
        // A copy whose every row (or every column) is one colour keeps only a tile of its first
        // columns (rows), drawn side by side across the size drawn; 0 when it is kept whole.
        int tileWidth = 0, tileHeight = 0;
    };
    struct Frame {
        Vec2 pointScale{1, 1};  // output pixels per screen point
        float outputHeight = 0;
    };
    // One drawing command as it is carried out.
    struct Command {
        enum class Kind : uint8_t { Clear, Fill, Copy, Triangles };
        Kind kind = Kind::Clear;
        bool clipped = false;
        SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
        SDL_Color color{0, 0, 0, 0};
        SDL_Texture* texture = nullptr;
        uint64_t textureId = 0;  // what the texture shows: ids are never reused
        SDL_Rect clip{0, 0, 0, 0};
        SDL_Rect src{0, 0, 0, 0};
        SDL_FRect dst{0, 0, 0, 0};
        uint32_t firstVertex = 0, vertexCount = 0;
    };
    struct DrawList {
        std::vector<Command> commands;
        std::vector<SDL_Vertex> vertices;
        int width = 0, height = 0;
        void Clear() {
            commands.clear();
            vertices.clear();
        }
    };

    void DrawNode(Node* node, float parentAlpha, float canvasScale, std::optional<SDL_Rect> clip);
    void DrawImage(const Node& node, const Image& image, const Matrix& world, float alpha);
    void DrawRawImage(const Node& node, const RawImage& raw, const Matrix& world, float alpha);
    void DrawText(const Node& node, const Text& text, const Matrix& world, float alpha,
                  float canvasScale);
    // A textured quad: local rectangle -> world through `world`; uv in texture fractions with
    // v from the top.
    void Quad(const std::shared_ptr<Texture>& texture, const Matrix& world, Rect local, Rect uv,
              SDL_Color color);
    void Triangles(const std::shared_ptr<Texture>& texture,
                   const std::vector<SDL_Vertex>& vertices);
    // An upright quad as one copy (or fill) instead of two triangles: a software renderer fills
    // triangles pixel by pixel but copies rectangles with its blitters, many times faster.
    // False when the quad must go as triangles after all.
    bool Blit(const std::shared_ptr<Texture>& texture, SDL_FPoint topLeft, SDL_FPoint bottomRight,
              Rect uv, SDL_Color color);
    SDL_FPoint ToScreen(Vec2 world) const;
    SDL_Texture* Upload(const std::shared_ptr<Texture>& texture);
    // The copy of `src` of `source` scaled to width x height, made on first use; nullptr when
    // it cannot be made (the caller then scales as it draws). A large copy whose rows (or
    // columns) are each one colour, as the stretched middle of a panel with a gradient, is kept
    // as a narrow tile of itself (Scaled::tileWidth, tileHeight).
    const Scaled* ScaledCopy(uint64_t id, SDL_Texture* source, const SDL_Rect& src, int width,
                             int height);
    // The tile of the copy being made (the render target, width x height) when every row or
    // every column of it is one colour and the copy is large; nullptr otherwise.
    SDL_Texture* TileOfUniformCopy(Uint32 format, int width, int height, int* tileWidth,
                                   int* tileHeight);
    // Drops copies of textures gone, then the least recently drawn beyond the budget.
    void TrimScaledCopies();
    void Flush();
    void SetClip(const std::optional<SDL_Rect>& clip);
    void Sweep();
    // A picture was uploaded this frame: one that took new pixels leaves its old copy behind.
    bool uploaded_ = false;
    void Emit(Command command);
    // Carries out commands [from, to) of `list` on the current target; with `within`, only
    // the commands that reach into it, cut to it (a clear fills it). Answers how many ran.
    size_t Execute(const DrawList& list, size_t from, size_t to, const SDL_Rect* within = nullptr);
    // The pixels a command sets whatever was under them (a fill or unscaled copy without
    // blending, on whole pixels), if any.
    static std::optional<SDL_Rect> Covers(const DrawList& list, const Command& c);
    std::vector<bool> hidden_;
    std::vector<SDL_Rect> covering_;
    // Matches the commands of the frame before with this frame's, in order, and gives the boxes
    // around those left unmatched in either; false when too many are.
    bool Unmatched(std::vector<SDL_Rect>* boxes) const;
    // Widens the boxes to the whole of every picture drawn scaled or as triangles that reaches
    // into one (SDL samples those afresh from the part a clip leaves), merging boxes that then
    // overlap; false when that does not settle.
    bool WidenForScaled(std::vector<SDL_Rect>* boxes) const;
    // Draws the frame again inside the boxes only; answers how many commands ran.
    size_t DrawInBoxes(const std::vector<SDL_Rect>& boxes);
    // Carries out the frame's list, through the kept picture where it can.
    void Finish();
    // How many commands the two lists begin with alike.
    static size_t CommonStart(const DrawList& a, const DrawList& b, size_t limit);
    static bool Same(const DrawList& a, const Command& x, const DrawList& b, const Command& y);
    void DropLayer();
    // The output pixels a command may touch (its clip applied).
    static SDL_Rect Extent(const DrawList& list, const Command& c, int width, int height);
    // The box around what the commands between the beginning (`stable` commands) and the end
    // the two frames share touch, now or in the frame before.
    SDL_Rect ChangedSince(size_t stable, int width, int height) const;

    SDL_Renderer* sdl_;
    TextRenderer text_;
    Frame frame_;
    std::unordered_map<uint64_t, Cached> textures_;
    std::map<ScaledKey, Scaled> scaled_;
    size_t scaledBytes_ = 0;
    uint64_t scaledMade_ = 0;
    // Batched geometry for one texture and one clip.
    SDL_Texture* batchTexture_ = nullptr;
    uint64_t batchTextureId_ = 0;
    std::vector<SDL_Vertex> batch_;
    std::optional<SDL_Rect> currentClip_;
    // The frame being written down, the one before it, and what the kept picture holds.
    DrawList list_, previous_, layerList_;
    SDL_Texture* layer_ = nullptr;
    size_t layerCount_ = 0;  // commands of layerList_ drawn in layer_
    size_t layerUsed_ = 0;
    size_t drawn_ = 0;
    size_t overdrawn_ = 0;
    std::optional<SDL_Rect> changed_;
    std::vector<SDL_Rect> changedBoxes_;
    bool drewInBoxes_ = false;
    // The output holds the frame of previous_, as drawn (nothing else drew on it since).
    bool outputKept_ = false;
    uint64_t layerRebuilds_ = 0;
    bool recording_ = false;
    int quads_ = 0;
    uint64_t frames_ = 0;
    bool blitUpright_ = false;  // software drawing: upright quads are copied
};

}  // namespace engine
