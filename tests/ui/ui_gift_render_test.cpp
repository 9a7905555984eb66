// Offscreen frames of the reward pop-ups and the rewarded-video offers, in a portrait and a
// landscape window, written to <build>/ui_frames/ for people to look at, with a few pixels
// checked.

#include <cmath>
#include <filesystem>
#include <string>

#include "engine/headless_backend.h"
#include "ui/ui_get_magic_wand.h"
#include "ui/ui_watch_video_get_gift.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

// Compares red, green and blue and leaves alpha out; each of the three has to lie within the
// tolerance. The default 0.04 is about ten steps of an 8-bit channel (0.04 x 255 = 10.2), so small
// shifts from blending or rounding still count as the same colour.
bool Near(engine::Color a, engine::Color b, float tolerance = 0.04f) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

// Each pass builds a stage, a manager and the prefabs afresh, shows one screen, renders it and
// saves the PNG before the box is checked, so a failed layout check still leaves a picture to look
// at.
TEST(GiftFrames, RewardPopUpsAndVideoOffersInBothOrientations) {
    struct Shape {
        const char* name;
        int width, height;
    };
    struct Screen {
        const char* file;
        // Shows the screen on the manager; answers its box.
        std::function<engine::Node*(UIManager*)> show;
    };
    const Screen screens[] = {
        {"get_magic_wand_login",
         [](UIManager* m) {
             return UIGetMagicWand::Show(m, {RewardType::MagicWand, GiftFrom::Login, 1})->box;
         }},
        {"get_shuffle_video",
         [](UIManager* m) {
             return UIGetMagicWand::Show(m, {RewardType::Shuffle, GiftFrom::AdVideo, 1})->box;
         }},
        {"watch_video_magic_wand",
         [](UIManager* m) { return UIWatchVideoGetGift::Show(m, RewardType::MagicWand)->box; }},
        {"watch_video_shuffle",
         [](UIManager* m) { return UIWatchVideoGetGift::Show(m, RewardType::Shuffle)->box; }},
    };
    {
        // The block ends this stage before the loop below builds its own. EXPECT rather than
        // ASSERT lets one run name both sprites if both are missing.
        FrameStage stage;
        for (const char* sprite : {"Reward-MagicWand", "Reward-Shuffle", "Badge-Video"})
            EXPECT_NE(ui::LoadUISprite(sprite), nullptr) << sprite << " is not in the atlas";
        ui::SetUISpriteLoader(nullptr);
    }
    const auto dir = std::filesystem::path(KX_BINARY_DIR) / "ui_frames";
    std::filesystem::create_directories(dir);
    for (const Shape shape : {Shape{"portrait", 720, 1280}, Shape{"landscape", 1280, 720}}) {
        for (const Screen& screen : screens) {
            const std::string file = std::string(screen.file) + "_" + shape.name + ".png";
            SCOPED_TRACE(file);
            FrameStage stage(shape.width, shape.height);
            UIManager* manager = UIManager::Create();
            // With the reference equal to the window, one canvas unit is one pixel. The checks
            // below rely on that when they compare world rectangles with the window's size and use
            // world points as pixel positions.
            manager->uiRoot->GetComponent<engine::Canvas>()->referenceResolution = {
                static_cast<float>(shape.width), static_cast<float>(shape.height)};
            manager->ChangeUIOrientation(shape.width > shape.height);
            UIGetMagicWand::RegisterPrefabs();
            UIWatchVideoGetGift::RegisterPrefabs();
            engine::Node* box = screen.show(manager);
            // Gives the pop-up a second to open, so the box is measured and drawn at rest.
            stage.head.RunFor(1.0);
            engine::OffscreenRenderer offscreen;
            offscreen.Render(stage.head.engine());
            ASSERT_TRUE(offscreen.SaveFramePng((dir / file).string()));
            // World y grows upwards while image rows count from the top, so the row is flipped: in
            // a frame 1280 high, y = 10 reads row 1280 - 1 - 10 = 1269.
            auto at = [&](engine::Vec2 p) {
                return offscreen.PixelAt(static_cast<int>(p.x),
                                         offscreen.height() - 1 - static_cast<int>(p.y));
            };
            const engine::Rect r = box->WorldRect();
            // The box stands whole inside the window, centred, over a dimmed table.
            EXPECT_GE(r.x, 0.0f);
            EXPECT_GE(r.y, 0.0f);
            EXPECT_LE(r.x + r.w, static_cast<float>(shape.width));
            EXPECT_LE(r.y + r.h, static_cast<float>(shape.height));
            EXPECT_NEAR(r.center().x, shape.width * 0.5f, 1.0f);
            // A point near the window's corner, outside the centred box. It has to differ from the
            // plain table green, which it would match if nothing dimmed the table.
            EXPECT_FALSE(Near(at({10, 10}), engine::Color::FromRGBA8(30, 110, 60)));
            // The reward's picture is drawn in colour over the light panel.
            const engine::Node* picture = box->Find("Reward");
            ASSERT_NE(picture, nullptr);
            const engine::Color middle = at(picture->WorldRect().center());
            // Compares the picture's centre with a point 30 units inside the box's left edge at
            // mid-height. A picture that was not drawn would leave the panel's colour at both
            // points.
            EXPECT_FALSE(Near(middle, at({r.x + 30.0f, r.center().y})));
            // The loader is set through a free function and not on the stage, so it is cleared by
            // hand at the end of each pass.
            ui::SetUISpriteLoader(nullptr);
        }
    }
}

}  // namespace
}  // namespace uitest
