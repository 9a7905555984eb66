#include <SDL.h>
#include <gtest/gtest.h>

#include <SDL_image.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "common/temp_dir.h"
#include "engine/components.h"
#include "engine/headless.h"
#include "engine/headless_backend.h"
#include "engine/png.h"

namespace {

using engine::Color;
using engine::Node;
using engine::Vec2;

// A texture whose pixels are set by a function of (x, y), y counted from the top row.
template <class F>
std::shared_ptr<engine::Texture> MakeTexture(int w, int h, F colorAt) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Color c = colorAt(x, y);
            Uint32 v = SDL_MapRGBA(s->format, Uint8(c.r * 255), Uint8(c.g * 255), Uint8(c.b * 255),
                                   Uint8(c.a * 255));
            std::memcpy(static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4, &v, 4);
        }
    return engine::TextureFromSurface(s);
}

std::shared_ptr<engine::Sprite> Solid(Color c, int w = 4, int h = 4) {
    return engine::WholeSprite(MakeTexture(w, h, [c](int, int) { return c; }), "solid");
}

constexpr Color kGreen{0, 1, 0, 1};
constexpr Color kRed{1, 0, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};
constexpr Color kWhite{1, 1, 1, 1};

::testing::AssertionResult Near(Color got, Color want, float tolerance = 0.02f) {
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got (" << got.r << ", " << got.g << ", " << got.b << ") want (" << want.r << ", "
           << want.g << ", " << want.b << ")";
}

// A 200x100 screen and a canvas of the same reference size, under a green backdrop.
class PlatformRender : public ::testing::Test {
protected:
    explicit PlatformRender(int w = 200, int h = 100) : headless_(w, h) {
        canvas_ = headless_->CreateCanvas("Canvas", {200, 100}, 0.0f);
        Node* bg = Add("Backdrop", canvas_->node());
        bg->anchorMin = {0, 0};
        bg->anchorMax = {1, 1};
        bg->sizeDelta = {0, 0};
        bg->AddComponent<engine::Image>()->color = kGreen;
    }
    Node* Add(const char* name, Node* parent, Vec2 size = {100, 100}, Vec2 pos = {0, 0}) {
        Node* n = headless_->CreateNode(name, parent);
        n->sizeDelta = size;
        n->anchoredPosition = pos;
        return n;
    }
    engine::Image* AddImage(const char* name, Node* parent, Vec2 size, Vec2 pos, Color c) {
        auto* image = Add(name, parent, size, pos)->AddComponent<engine::Image>();
        image->sprite = Solid(c);
        return image;
    }
    // Pixel at a world point (y up).
    Color At(float x, float y) {
        return offscreen_.PixelAt(static_cast<int>(x),
                                  offscreen_.height() - 1 - static_cast<int>(y));
    }
    void Frame() {
        headless_.Run(1);
        offscreen_.Render(headless_.engine());
    }

    engine::HeadlessEngine headless_;
    engine::OffscreenRenderer offscreen_;
    engine::Canvas* canvas_ = nullptr;
};

TEST_F(PlatformRender, ImagesLandWhereTheirRectanglesAre) {
    // Centre of the canvas is (100, 50) on the screen.
    AddImage("Red", canvas_->node(), {40, 20}, {-50, 0}, kRed);  // x 30..70, y 40..60
    auto* tinted =
        AddImage("Tinted", canvas_->node(), {20, 20}, {50, 30}, kWhite);  // x 140..160, y 70..90
    tinted->color = kBlue;
    Frame();
    ASSERT_EQ(offscreen_.width(), 200);
    ASSERT_EQ(offscreen_.height(), 100);

    struct Probe {
        float x, y;
        Color want;
    };
    const Probe probes[] = {
        {50, 50, kRed},   {32, 42, kRed},   {68, 58, kRed},   {27, 50, kGreen},  {73, 50, kGreen},
        {50, 37, kGreen}, {50, 63, kGreen}, {150, 80, kBlue}, {150, 67, kGreen}, {5, 5, kGreen},
    };
    for (const auto& p : probes) {
        SCOPED_TRACE(testing::Message() << "at " << p.x << "," << p.y);
        EXPECT_TRUE(Near(At(p.x, p.y), p.want));
    }
}

TEST_F(PlatformRender, AWindowsRendererFreesDecodedPixelsAndStillDrawsFromItsCopy) {
    // A reduced texture (half its pixels, same size in units) draws like the full one.
    auto* red = AddImage("Red", canvas_->node(), {40, 20}, {-50, 0}, kRed);
    auto texture = MakeTexture(8, 8, [](int x, int) { return x < 4 ? kRed : kBlue; });
    ASSERT_EQ(engine::ReducePixels(*texture, 0.5), 1);
    Frame();  // the offscreen renderer is made by its first frame
    ASSERT_NE(offscreen_.renderer(), nullptr);
    offscreen_.renderer()->releasePixelsOnUpload = true;
    red->sprite = engine::WholeSprite(texture, "halves");
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        Frame();
        EXPECT_EQ(texture->pixels, nullptr);
        EXPECT_TRUE(Near(At(35, 50), kRed));   // left half of x 30..70
        EXPECT_TRUE(Near(At(65, 50), kBlue));  // right half
    }
}

// A texture kept packed draws exactly what its pixels draw, scaled and tinted too, and takes its
// pixels back only once it is drawn.
TEST_F(PlatformRender, APackedTextureDrawsItsOwnPixels) {
    auto picture = [](int x, int y) {
        if (y < 3) return Color{1, 0, 0, 1};
        if (x % 5 == 0) return Color{0.2f, 0.4f, 0.6f, 0.5f};
        return Color{x / 13.0f, y / 9.0f, 0.3f, 1};
    };
    auto plain = MakeTexture(13, 9, picture);
    auto packed = MakeTexture(13, 9, picture);
    packed->packed = engine::PackPixels(packed->pixels->pixels, 13, 9, packed->pixels->pitch);
    packed->pixels.reset();
    auto* image = AddImage("Picture", canvas_->node(), {52, 27}, {-20, 10}, kWhite);
    image->color = {1, 0.8f, 0.9f, 1};
    image->sprite = engine::WholeSprite(plain, "plain");
    Frame();
    const std::shared_ptr<SDL_Surface> want = offscreen_.renderer()->ReadPixels();
    image->sprite = engine::WholeSprite(packed, "packed");
    EXPECT_EQ(packed->pixels, nullptr);
    Frame();
    const std::shared_ptr<SDL_Surface> got = offscreen_.renderer()->ReadPixels();
    ASSERT_TRUE(want && got);
    ASSERT_EQ(want->h * want->pitch, got->h * got->pitch);
    EXPECT_EQ(std::memcmp(want->pixels, got->pixels, size_t(want->h) * want->pitch), 0);
    EXPECT_NE(packed->pixels, nullptr);
    EXPECT_EQ(packed->packed, nullptr);
}

// A raw image drawn as a cover shows the middle of its picture at the picture's own shape, for a
// picture wider or taller than its rectangle, and the whole picture when the shapes agree.
TEST_F(PlatformRender, ARawImageDrawnAsACoverKeepsThePicturesShape) {
    struct Case {
        const char* name;
        int pictureW, pictureH;  // three bands of one colour across the longer side
        Vec2 rect;
        bool cover;
        Color nearStart, middle, nearEnd;  // along the longer side, 4 units from each end
    };
    const Case cases[] = {
        {"wide picture in a square", 30, 10, {40, 40}, true, kBlue, kBlue, kBlue},
        {"tall picture in a square", 10, 30, {40, 40}, true, kBlue, kBlue, kBlue},
        {"same shape", 30, 10, {90, 30}, true, kRed, kBlue, kWhite},
        {"stretched without cover", 30, 10, {40, 40}, false, kRed, kBlue, kWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool wide = c.pictureW > c.pictureH;
        auto texture = MakeTexture(c.pictureW, c.pictureH, [&](int x, int y) {
            const int along = wide ? x : y, third = (wide ? c.pictureW : c.pictureH) / 3;
            return along < third ? kRed : along < 2 * third ? kBlue : kWhite;
        });
        Node* node = Add(c.name, canvas_->node(), c.rect, {0, 0});
        auto* raw = node->AddComponent<engine::RawImage>();
        raw->texture = texture;
        raw->cover = c.cover;
        Frame();
        // The rectangle is centred on (100, 50); texture rows run downwards, world y upwards.
        const float halfW = c.rect.x / 2, halfH = c.rect.y / 2;
        const Vec2 start = wide ? Vec2{100 - halfW + 4, 50} : Vec2{100, 50 + halfH - 4};
        const Vec2 end = wide ? Vec2{100 + halfW - 4, 50} : Vec2{100, 50 - halfH + 4};
        EXPECT_TRUE(Near(At(start.x, start.y), c.nearStart));
        EXPECT_TRUE(Near(At(100, 50), c.middle));
        EXPECT_TRUE(Near(At(end.x, end.y), c.nearEnd));
        engine::Destroy(node);
        headless_.Run(1);
    }
}

TEST_F(PlatformRender, RotatedAndScaledImages) {
    // 40x10 bar centred at (150, 50), turned a quarter: it now runs from y 30 to 70.
    Node* bar = AddImage("Bar", canvas_->node(), {40, 10}, {50, 0}, kBlue)->node();
    bar->localRotation = 90;
    // 10x10 square centred at (50, 50), scaled by 3: 35..65 on both axes.
    Node* square = AddImage("Square", canvas_->node(), {10, 10}, {-50, 0}, kRed)->node();
    square->localScale = {3, 3};
    // Mirrored (a card half-way through a flip): still drawn, at (100, 20) with 20x10.
    Node* mirrored = AddImage("Mirrored", canvas_->node(), {20, 10}, {0, -30}, kBlue)->node();
    mirrored->localScale = {-1, 1};
    Frame();
    EXPECT_TRUE(Near(At(100, 20), kBlue));
    EXPECT_TRUE(Near(At(92, 17), kBlue));
    EXPECT_TRUE(Near(At(112, 20), kGreen));

    struct Probe {
        float x, y;
        Color want;
    };
    const Probe probes[] = {
        {150, 66, kBlue},  {150, 34, kBlue},  {150, 50, kBlue}, {165, 50, kGreen},
        {135, 50, kGreen}, {150, 74, kGreen}, {37, 37, kRed},   {63, 63, kRed},
        {50, 50, kRed},    {32, 50, kGreen},  {50, 68, kGreen},
    };
    for (const auto& p : probes) {
        SCOPED_TRACE(testing::Message() << "at " << p.x << "," << p.y);
        EXPECT_TRUE(Near(At(p.x, p.y), p.want));
    }
}

TEST_F(PlatformRender, GroupAlphaMaskAndInactiveNodes) {
    Node* faded = AddImage("Faded", canvas_->node(), {20, 20}, {-60, 0}, kWhite)->node();
    faded->AddComponent<engine::CanvasGroup>()->alpha = 0.5f;  // over green: (0.5, 1, 0.5)

    // A 20x20 mask at (100, 50) with a 60x60 red child: only the mask's square shows red.
    Node* mask = Add("Mask", canvas_->node(), {20, 20}, {0, 0});
    mask->AddComponent<engine::Mask>()->showMaskGraphic = false;
    mask->AddComponent<engine::Image>()->color = kBlue;  // hidden: showMaskGraphic is off
    AddImage("Inside", mask, {60, 60}, {0, 0}, kRed);

    Node* hidden = AddImage("Hidden", canvas_->node(), {20, 20}, {60, 0}, kRed)->node();
    hidden->SetActive(false);
    Frame();

    EXPECT_TRUE(Near(At(40, 50), Color{0.5f, 1.0f, 0.5f, 1}, 0.03f));
    EXPECT_TRUE(Near(At(100, 50), kRed));
    EXPECT_TRUE(Near(At(93, 57), kRed));
    EXPECT_TRUE(Near(At(85, 50), kGreen));  // the child reaches here, the mask does not
    EXPECT_TRUE(Near(At(100, 68), kGreen));
    EXPECT_TRUE(Near(At(160, 50), kGreen));  // inactive
}

TEST_F(PlatformRender, SlicedImageKeepsItsBorders) {
    // A 30x30 sprite: a red 10-pixel frame around a blue centre, borders 10 on every side.
    auto texture = MakeTexture(30, 30, [](int x, int y) {
        bool frame = x < 10 || x >= 20 || y < 10 || y >= 20;
        return frame ? kRed : kBlue;
    });
    auto sprite = engine::WholeSprite(texture, "panel");
    for (float& b : sprite->border) b = 10;
    auto* panel = Add("Panel", canvas_->node(), {160, 60}, {0, 0})->AddComponent<engine::Image>();
    panel->sprite = sprite;
    panel->type = engine::Image::Type::Sliced;  // x 20..180, y 20..80
    Frame();

    EXPECT_TRUE(Near(At(100, 50), kBlue));  // the centre stretches
    EXPECT_TRUE(Near(At(40, 50), kBlue));
    EXPECT_TRUE(Near(At(25, 50), kRed));   // left border: 10 pixels wide
    EXPECT_TRUE(Near(At(100, 25), kRed));  // bottom border
    EXPECT_TRUE(Near(At(100, 75), kRed));  // top border
    EXPECT_TRUE(Near(At(175, 75), kRed));  // corner
    EXPECT_TRUE(Near(At(15, 50), kGreen));

    // At fractional scales and positions the nine pieces still meet without a seam of
    // backdrop between them.
    for (float scale : {0.75f, 0.6f, 1.3f}) {
        for (float offset : {0.0f, 0.25f, 0.5f}) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << " offset " << offset);
            panel->node()->localScale = {scale, scale};
            panel->node()->anchoredPosition = {offset, offset};
            Frame();
            const float halfW = 80 * scale - 2, halfH = 30 * scale - 2;
            int seams = 0;
            for (float x = 100 - halfW; x <= 100 + halfW; x += 1)
                seams += Near(At(x, 50), kGreen, 0.3f);
            for (float y = 50 - halfH; y <= 50 + halfH; y += 1)
                seams += Near(At(100, y), kGreen, 0.3f);
            EXPECT_EQ(seams, 0);
        }
    }
}

TEST_F(PlatformRender, FilledImageShowsItsShare) {
    auto* bar = AddImage("Bar", canvas_->node(), {100, 20}, {0, 0}, kRed);  // x 50..150
    bar->type = engine::Image::Type::Filled;
    bar->fillMethod = engine::Image::FillMethod::Horizontal;
    bar->fillAmount = 0.3f;  // x 50..80
    Frame();
    EXPECT_TRUE(Near(At(55, 50), kRed));
    EXPECT_TRUE(Near(At(77, 50), kRed));
    EXPECT_TRUE(Near(At(85, 50), kGreen));
    EXPECT_TRUE(Near(At(140, 50), kGreen));
}

TEST_F(PlatformRender, TextDrawsInsideItsRectangleInItsColour) {
    auto* text = Add("Label", canvas_->node(), {180, 60}, {0, 0})->AddComponent<engine::Text>();
    text->text = "Solitaire";
    text->fontSize = 30;
    text->color = kWhite;
    text->alignment = engine::TextAnchor::MiddleCenter;
    Frame();

    int lit = 0, outside = 0;
    for (int y = 0; y < offscreen_.height(); ++y)
        for (int x = 0; x < offscreen_.width(); ++x) {
            Color c = offscreen_.PixelAt(x, y);
            if (c.r > 0.9f && c.b > 0.9f) {
                ++lit;
                if (x < 10 || x > 190 || y < 20 || y > 80) ++outside;
            }
        }
    EXPECT_GT(lit, 50);
    EXPECT_EQ(outside, 0);
}

TEST_F(PlatformRender, FramePngHasTheScreenSize) {
    const kxtest::TempDir dir("kx_frame");
    const auto file = dir / "frame.png";
    Frame();
    ASSERT_TRUE(offscreen_.SaveFramePng(file.string()));
    SDL_Surface* png = IMG_Load(file.string().c_str());
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->w, 200);
    EXPECT_EQ(png->h, 100);
    SDL_FreeSurface(png);
}

// The canvas scales reference pixels to the window: a 400x200 window doubles everything.
class PlatformRenderScaled : public PlatformRender {
protected:
    PlatformRenderScaled() : PlatformRender(400, 200) {}
};

TEST_F(PlatformRenderScaled, CanvasScaleFactorAppliesToEveryRectangle) {
    AddImage("Red", canvas_->node(), {40, 20}, {-50, 0}, kRed);  // screen x 60..140, y 80..120
    Frame();
    EXPECT_FLOAT_EQ(canvas_->scaleFactor(), 2.0f);
    EXPECT_TRUE(Near(At(62, 82), kRed));
    EXPECT_TRUE(Near(At(138, 118), kRed));
    EXPECT_TRUE(Near(At(56, 100), kGreen));
    EXPECT_TRUE(Near(At(100, 124), kGreen));
}

}  // namespace
