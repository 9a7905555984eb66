// Drawing in software through the kept picture of the frame's unchanged beginning and through
// scaled copies gives, frame after frame, the very pixels of drawing every command with SDL
// scaling each picture: over a drag, a flip, a fade, a clip, a turn and a text change.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/components.h"
#include "engine/headless.h"
#include "engine/headless_backend.h"
#include "engine/png.h"

namespace {

using engine::Color;
using engine::Node;
using engine::Vec2;

// A picture whose pixels are set by a function of (x, y), y counted from the top row.
template <class F>
std::shared_ptr<engine::Texture> MakeTexture(int w, int h, F rgba) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const SDL_Color c = rgba(x, y);
            const Uint32 v = SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a);
            std::memcpy(static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4, &v, 4);
        }
    return engine::TextureFromSurface(s);
}

std::shared_ptr<engine::Sprite> Piece(const std::shared_ptr<engine::Texture>& texture,
                                      engine::Rect rect) {
    auto sprite = std::make_shared<engine::Sprite>();
    sprite->texture = texture;
    sprite->rect = rect;
    return sprite;
}

// Row y of two frames is alike (checked once, at its first pixel x = 0).
bool SameRow(const SDL_Surface& a, const SDL_Surface& b, int y, int x) {
    return x == 0 && std::memcmp(static_cast<const Uint8*>(a.pixels) + y * a.pitch,
                                 static_cast<const Uint8*>(b.pixels) + y * b.pitch, 4 * a.w) == 0;
}

// Pixels where two frames differ, and the first of them.
std::string Differences(const SDL_Surface& a, const SDL_Surface& b) {
    if (a.w != b.w || a.h != b.h) return "sizes differ";
    int count = 0, fx = -1, fy = -1;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w && !SameRow(a, b, y, x); ++x)
            if (std::memcmp(static_cast<const Uint8*>(a.pixels) + y * a.pitch + 4 * x,
                            static_cast<const Uint8*>(b.pixels) + y * b.pitch + 4 * x, 4) != 0) {
                if (count++ == 0) fx = x, fy = y;
            }
    if (count == 0) return "";
    return std::to_string(count) + " pixels differ, the first at " + std::to_string(fx) + "," +
           std::to_string(fy);
}

// Pixels that differ between two frames outside every one of `boxes`.
int Outside(const SDL_Surface& a, const SDL_Surface& b, const std::vector<SDL_Rect>& boxes) {
    int count = 0;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w && !SameRow(a, b, y, x); ++x) {
            const SDL_Point p{x, y};
            bool inside = false;
            for (const SDL_Rect& box : boxes) inside = inside || SDL_PointInRect(&p, &box);
            if (inside) continue;
            if (std::memcmp(static_cast<const Uint8*>(a.pixels) + y * a.pitch + 4 * x,
                            static_cast<const Uint8*>(b.pixels) + y * b.pitch + 4 * x, 4) != 0)
                ++count;
        }
    return count;
}

int Outside(const SDL_Surface& a, const SDL_Surface& b, const SDL_Rect& area) {
    return Outside(a, b, std::vector<SDL_Rect>{area});
}

// A 300x200 screen over a 150x100 canvas, so every picture is drawn at twice its units: a
// backdrop, a row of cards cut from one atlas (soft, partly transparent edges), a dimmed strip,
// a clipped panel, a turned badge, a text and a card on top.
class KeptLayer : public ::testing::Test {
protected:
    KeptLayer() : headless_(300, 200) {
        canvas_ = headless_->CreateCanvas("Canvas", {150, 100}, 0.0f);
        Node* root = canvas_->node();
        auto backdrop = MakeTexture(37, 23, [](int x, int y) {
            return SDL_Color{Uint8(x * 7), Uint8(y * 11), Uint8(90 + x * y % 50), 255};
        });
        Node* bg = backdrop_ = Add("Backdrop", root, {0, 0}, {0, 0});
        bg->anchorMin = {0, 0};
        bg->anchorMax = {1, 1};
        bg->AddComponent<engine::Image>()->sprite = engine::WholeSprite(backdrop, "bg");

        atlas_ = MakeTexture(64, 40, [](int x, int y) {
            const int edge = std::min({x % 16, 15 - x % 16, y, 39 - y});
            return SDL_Color{Uint8(200 + x), Uint8(40 * (x / 16)), Uint8(y * 6),
                             Uint8(edge >= 3 ? 255 : 60 + edge * 60)};
        });
        for (int i = 0; i < 4; ++i) {
            auto* card = Add("Card", root, {23, 31}, {-55.0f + i * 19.0f, 10.0f - i * 3.0f})
                             ->AddComponent<engine::Image>();
            card->sprite = Face(i);
            cards_.push_back(card);
        }
        auto* strip = Add("Dim", root, {150, 14}, {0, -35})->AddComponent<engine::Image>();
        strip->color = {0, 0, 0, 0.45f};

        panel_ = Add("Panel", root, {40, 30}, {50, 20});
        panel_->AddComponent<engine::Image>()->color = {0.9f, 0.9f, 0.8f, 1};
        panel_->AddComponent<engine::Mask>();
        group_ = panel_->AddComponent<engine::CanvasGroup>();
        inside_ = Add("Inside", panel_, {30, 20}, {12, -8});
        inside_->AddComponent<engine::Image>()->sprite = Face(2);

        badge_ = Add("Badge", root, {16, 16}, {-50, -30});
        badge_->AddComponent<engine::Image>()->sprite = Face(3);
        badge_->localRotation = 30.0f;

        label_ = Add("Label", root, {80, 16}, {20, 40})->AddComponent<engine::Text>();
        label_->text = "00:00";
        label_->fontSize = 12;
        label_->color = {1, 1, 0.6f, 1};

        top_ = Add("Top", root, {23, 31}, {0, 0});
        top_->AddComponent<engine::Image>()->sprite = Face(1);
    }

    Node* Add(const char* name, Node* parent, Vec2 size, Vec2 pos) {
        Node* n = headless_->CreateNode(name, parent);
        n->sizeDelta = size;
        n->anchoredPosition = pos;
        return n;
    }
    std::shared_ptr<engine::Sprite> Face(int i) const {
        return Piece(atlas_, {16.0f * i, 0, 16, 40});
    }

    // Steps a frame, draws it both ways and compares them.
    void Frame(const std::string& what) {
        SCOPED_TRACE(what);
        headless_.Run(1);
        kept_.Render(headless_.engine());
        full_.Render(headless_.engine());
        if (!configured_) {  // the renderers exist once they have drawn
            full_.renderer()->keepUnchangedLayer = false;
            full_.renderer()->skipOverdrawn = false;
            full_.renderer()->keepScaledCopies = !sdlScales_;
            configured_ = true;
            if (keptScalesToo_) {
                kept_.renderer()->keepScaledCopies = false;
                kept_.Render(headless_.engine());
            }
            full_.Render(headless_.engine());
        }
        auto a = kept_.renderer()->ReadPixels();
        auto b = full_.renderer()->ReadPixels();
        ASSERT_TRUE(a && b);
        EXPECT_EQ(Differences(*a, *b), "");
        // Every pixel that changed since the frame before lies in the area said to change.
        const std::optional<SDL_Rect>& area = kept_.renderer()->ChangedArea();
        if (last_ && area) {
            EXPECT_EQ(Outside(*last_, *a, *area), 0)
                << "area " << area->x << "," << area->y << " " << area->w << "x" << area->h;
            // And inside the boxes that the window sends.
            EXPECT_EQ(Outside(*last_, *a, kept_.renderer()->ChangedBoxes()), 0);
        }
        areas_.push_back(area ? area->w * area->h : a->w * a->h);
        last_ = a;
        fromLayer_.push_back(kept_.renderer()->CommandsFromLayer());
        drawn_.push_back(kept_.renderer()->CommandsDrawn());
        inBoxes_.push_back(kept_.renderer()->DrewInBoxes());
    }

    engine::HeadlessEngine headless_;
    engine::OffscreenRenderer kept_, full_;
    bool configured_ = false;
    bool sdlScales_ = false;      // the full redraw lets SDL scale every picture as it draws
    bool keptScalesToo_ = false;  // and so does the renderer through the kept picture
    engine::Canvas* canvas_ = nullptr;
    Node* backdrop_ = nullptr;
    std::vector<bool> inBoxes_;
    std::shared_ptr<engine::Texture> atlas_;
    std::vector<engine::Image*> cards_;
    Node *panel_ = nullptr, *inside_ = nullptr, *badge_ = nullptr, *top_ = nullptr;
    engine::CanvasGroup* group_ = nullptr;
    engine::Text* label_ = nullptr;
    std::vector<size_t> fromLayer_, drawn_;
    std::shared_ptr<SDL_Surface> last_;
    std::vector<int> areas_;  // pixels of each frame's changed area
};

TEST_F(KeptLayer, EveryFrameIsTheFullRedrawPixelForPixel) {
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const std::vector<Step> steps = {
        {"nothing changes", [] {}},
        {"nothing changes again", [] {}},
        {"the top card is dragged",
         [&] {
             top_->anchoredPosition += Vec2{3.5f, -2.25f};
         }},
        {"and dragged on",
         [&] {
             top_->anchoredPosition += Vec2{4, 1};
         }},
        {"over the panel",
         [&] {
             top_->anchoredPosition = {45, 18};
         }},
        {"partly off the screen",
         [&] {
             top_->anchoredPosition = {70, 45};
         }},
        {"a card under it turns over", [&] { cards_[1]->sprite = Face(3); }},
        {"and narrows as it turns",
         [&] {
             cards_[1]->node()->localScale = {0.4f, 1};
         }},
        {"and widens again",
         [&] {
             cards_[1]->node()->localScale = {1, 1};
         }},
        {"the first card moves",
         [&] {
             cards_[0]->node()->anchoredPosition += Vec2{1, 1};
         }},
        {"the clock's text changes", [&] { label_->text = "00:01"; }},
        {"the panel fades", [&] { group_->alpha = 0.5f; }},
        {"its content slides in the clip",
         [&] {
             inside_->anchoredPosition += Vec2{-6, 5};
         }},
        {"the badge turns", [&] { badge_->localRotation = 55.0f; }},
        {"a card is put away", [&] { cards_[2]->node()->SetActive(false); }},
        {"a card is dimmed",
         [&] {
             cards_[3]->color = {0.5f, 0.5f, 0.5f, 0.7f};
         }},
        {"the top card goes under the row", [&] { top_->SetAsFirstSibling(); }},
        {"nothing changes at the end", [] {}},
        {"nor after it", [] {}},
    };
    for (const Step& step : steps) {
        step.change();
        Frame(step.what);
    }
    ASSERT_EQ(fromLayer_.size(), steps.size());
    // The kept picture was used: while only the top card moved, everything under it came
    // from the picture, and once nothing changes, the whole frame does.
    EXPECT_GT(drawn_[3], 10u);
    EXPECT_EQ(fromLayer_[3], drawn_[3] - 1);
    EXPECT_EQ(fromLayer_.back(), drawn_.back());
    // A drag changes about the card's own place; a frame like the one before changes nothing.
    EXPECT_LT(areas_[3], 300 * 200 / 4);
    EXPECT_EQ(areas_.back(), 0);
    EXPECT_GT(kept_.renderer()->ScaledCopies(), 0u);
    // A change early in the list (the first card moved, a card of the row put away) is drawn
    // again only in the boxes around it, over the frame before.
    for (const char* what : {"the first card moves", "a card is put away"}) {
        size_t i = 0;
        while (i < steps.size() && std::string(steps[i].what) != what) ++i;
        ASSERT_LT(i, steps.size());
        EXPECT_TRUE(inBoxes_[i]) << what;
        EXPECT_LT(areas_[i], 300 * 200 / 4) << what;
        EXPECT_GT(fromLayer_[i], 0u) << what;
    }
}

// As cards are dealt: each leaves the front of the row (early in the list) for a place further
// on, and moves on in every frame while the rest stands still. A frame where a card leaves, or
// where the card moving is not the last one drawn, is drawn in the boxes around the places that
// changed; one where only the last card moves comes from the kept picture but that card.
TEST_F(KeptLayer, CardsDealtFromTheFrontAreDrawnInBoxes) {
    Frame("first");
    Frame("settled");
    const Vec2 step{6.0f, -4.5f};
    Node* first = cards_[0]->node();
    first->SetSiblingIndex(cards_[3]->node()->GetSiblingIndex());  // after the row
    first->anchoredPosition += step;
    Frame("the first card leaves");
    EXPECT_TRUE(inBoxes_.back());
    for (int i = 0; i < 4; ++i) {
        first->anchoredPosition += step;
        Frame("on its way, frame " + std::to_string(i));
        EXPECT_TRUE(inBoxes_.back()) << i;
        EXPECT_LT(areas_.back(), 300 * 200 / 6) << i;
    }
    Node* second = cards_[1]->node();
    second->SetAsLastSibling();
    second->anchoredPosition += Vec2{-3, -20};
    Frame("the next card leaves");
    EXPECT_TRUE(inBoxes_.back());
    for (int i = 0; i < 3; ++i) {
        second->anchoredPosition += step;
        Frame("the last card drawn moves, frame " + std::to_string(i));
        EXPECT_TRUE(inBoxes_.back() || fromLayer_.back() + 1 == drawn_.back()) << i;
    }
    Frame("at rest");
    EXPECT_EQ(areas_.back(), 0);
}

// Cards under an opaque panel are not drawn at all, in full frames and in boxes, and the frames
// are still those of drawing every command.
TEST_F(KeptLayer, CardsUnderAnOpaquePanelAreLeftOut) {
    Node* cover = Add("Cover", canvas_->node(), {40, 40}, {-40, 0});
    cover->SetSiblingIndex(cards_[3]->node()->GetSiblingIndex() + 1);  // over the row
    cover->AddComponent<engine::Image>()->color = {0.2f, 0.3f, 0.9f, 1};
    for (int i = 0; i < 2; ++i) cards_[i]->node()->anchoredPosition = {-45.0f + 4 * i, 2};
    Frame("first");
    // The two cards, and the clear under the opaque backdrop.
    const size_t underOpaque = kept_.renderer()->CommandsOverdrawn();
    EXPECT_GE(underOpaque, 3u);
    EXPECT_EQ(full_.renderer()->CommandsOverdrawn(), 0u);
    // A card under it moves, and another comes out from under it halfway.
    cards_[0]->node()->anchoredPosition += Vec2{2, -1};
    Frame("a hidden card moves");
    cards_[1]->node()->anchoredPosition += Vec2{-12, 0};
    Frame("a card comes out halfway");
    cards_[1]->node()->anchoredPosition += Vec2{-12, 0};
    Frame("and on");
    cover->GetComponent<engine::Image>()->color = {0.2f, 0.3f, 0.9f, 0.6f};
    Frame("the panel lets them show through");
    EXPECT_LE(kept_.renderer()->CommandsOverdrawn() + 2, underOpaque);
}

// The scaled copies drawn in a frame stay whatever the budget for those not drawn: with none,
// frames that draw the same pictures make no copy again, and a picture put away loses its copy.
TEST_F(KeptLayer, ScaledCopiesDrawnStayBeyondTheBudget) {
    Frame("first");
    kept_.renderer()->scaledCopyBudget = 0;
    Frame("no budget");
    const uint64_t made = kept_.renderer()->ScaledCopiesMade();
    const size_t kept = kept_.renderer()->ScaledCopies();
    for (int i = 0; i < 3; ++i) {
        top_->anchoredPosition += Vec2{2, 1};
        Frame("the top card moves, frame " + std::to_string(i));
    }
    EXPECT_EQ(kept_.renderer()->ScaledCopiesMade(), made);
    EXPECT_EQ(kept_.renderer()->ScaledCopies(), kept);
    backdrop_->SetActive(false);
    Frame("the backdrop put away");
    EXPECT_LT(kept_.renderer()->ScaledCopies(), kept);
}

// Drawn with SDL scaling every picture, a box that cuts a scaled picture (the neighbour a moved
// card overlaps, the turned badge) takes in the whole of it, so SDL samples it as in the full
// redraw.
TEST_F(KeptLayer, ABoxThatCutsAScaledPictureTakesItWhole) {
    sdlScales_ = true;
    keptScalesToo_ = true;
    backdrop_->SetActive(false);  // scaled over the whole window, it would take in everything
    Frame("first");
    Frame("settled");
    const std::vector<std::function<void()>> changes = {
        [&] {
            cards_[1]->node()->anchoredPosition += Vec2{2.5f, -3.0f};
        },
        [&] {
            cards_[1]->node()->anchoredPosition += Vec2{3.0f, 1.5f};
        },
        [&] {
            cards_[0]->node()->anchoredPosition += Vec2{-1.0f, 17.0f};
        },
        [&] {
            inside_->anchoredPosition += Vec2{-5, 4};
        },
    };
    int boxed = 0;
    for (size_t i = 0; i < changes.size(); ++i) {
        changes[i]();
        Frame("change " + std::to_string(i));
        boxed += inBoxes_.back() ? 1 : 0;
    }
    EXPECT_GE(boxed, 3);
}

// SDL's own scaling of a picture that a clip cuts samples it afresh from the cut, so there the
// copy scaled whole and then cut is compared only with itself above; everywhere else the
// copies give SDL's own pixels.
TEST_F(KeptLayer, ScaledCopiesGiveTheScaledPixelsOfSdl) {
    sdlScales_ = true;
    inside_->SetActive(false);
    Frame("first");
    for (int i = 0; i < 6; ++i) {
        top_->anchoredPosition += Vec2{7.25f, 3.5f};
        cards_[1]->node()->localScale = {1.0f - 0.15f * i, 1};
        Frame("a drag and a flip, frame " + std::to_string(i));
    }
    EXPECT_GT(kept_.renderer()->ScaledCopies(), 5u);
}

TEST_F(KeptLayer, ACommandThatChangesUnderTheKeptPictureIsDrawnAnew) {
    Frame("first");
    Frame("again: kept whole");
    const uint64_t rebuilds = kept_.renderer()->LayerRebuilds();
    // A backdrop pixel that changes colour only through the tint: the picture must not be
    // copied with the old colour.
    cards_[0]->color = {1, 0.2f, 0.2f, 1};
    Frame("the first card tinted");
    EXPECT_LT(kept_.renderer()->CommandsFromLayer(), kept_.renderer()->CommandsDrawn());
    Frame("the tint stays");
    Frame("and is kept");
    EXPECT_GT(kept_.renderer()->LayerRebuilds(), rebuilds);
    EXPECT_EQ(kept_.renderer()->CommandsFromLayer(), kept_.renderer()->CommandsDrawn());
}

// A large scaled copy whose every row (or every column) is one colour, as the stretched middle
// of a panel with a gradient, is kept as a narrow tile laid side by side: it takes far less
// memory and still gives SDL's own scaled pixels, where the panel stands and once it moved. A
// middle that breaks the pattern by one pixel is kept whole.
TEST_F(KeptLayer, AStretchedMiddleOfOneColourPerRowIsKeptAsATile) {
    sdlScales_ = true;
    struct Case {
        const char* name;
        Vec2 size;  // drawn at twice this: the middle is (2 w - 32) x (2 h - 32) pixels
        std::function<SDL_Color(int, int)> middle;
        bool tiled;
    };
    const std::vector<Case> cases = {
        {"each row one colour",
         {140, 90},
         [](int, int y) {
             return SDL_Color{Uint8(40 + 20 * y), 90, Uint8(200 - 9 * y), Uint8(150 + 12 * y)};
         },
         true},
        {"each column one colour",
         {75, 98},
         [](int x, int) {
             return SDL_Color{Uint8(30 * x), Uint8(200 - 20 * x), 80, Uint8(120 + 15 * x)};
         },
         true},
        {"each row one colour but one pixel",
         {140, 90},
         [](int x, int y) {
             if (x == 3 && y == 5) return SDL_Color{250, 250, 0, 255};
             return SDL_Color{Uint8(40 + 20 * y), 90, Uint8(200 - 9 * y), Uint8(150 + 12 * y)};
         },
         false},
    };
    Frame("first");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto texture = MakeTexture(24, 24, [&](int x, int y) {
            if (x >= 8 && x < 16 && y >= 8 && y < 16) return c.middle(x - 8, y - 8);
            return SDL_Color{Uint8(x * 10), Uint8(y * 10), 120, Uint8(255 - x - y)};
        });
        Node* panel = Add("Slices", canvas_->node(), c.size, {2, -1});
        auto* image = panel->AddComponent<engine::Image>();
        image->type = engine::Image::Type::Sliced;
        image->sprite = Piece(texture, {0, 0, 24, 24});
        for (float& border : image->sprite->border) border = 8;
        const size_t before = kept_.renderer()->ScaledCopyBytes();
        Frame("shown");
        const size_t added = kept_.renderer()->ScaledCopyBytes() - before;
        const size_t whole = size_t(2 * c.size.x - 32) * size_t(2 * c.size.y - 32) * 4;
        if (c.tiled) EXPECT_LT(added, whole);  // the tile and the four scaled edges
        else EXPECT_GE(added, whole);
        panel->anchoredPosition += Vec2{3, -2};
        Frame("moved");
        panel->SetActive(false);
        Frame("put away");
    }
}

}  // namespace
