// Offscreen frames of a dialog half-way through its slide and of the loading cover, written to
// <build>/ui_frames/ for people to look at, with a few pixels checked.

#include <filesystem>

#include "engine/headless_backend.h"
#include "ui/ui_loading_scene.h"
#include "ui/ui_timings.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

constexpr engine::Color kTable = engine::Color::FromRGBA8(30, 110, 60);

bool Near(engine::Color a, engine::Color b, float tolerance = 0.03f) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

class RenderTest : public UITest {
protected:
    RenderTest() {
        // The interface atlas when the build made it; plain colours otherwise.
        static std::vector<std::shared_ptr<engine::Sprite>> sprites;
        sprites = engine::Resources({std::filesystem::path(KX_BINARY_DIR) / "assets"})
                      .LoadAll("Texture/UI");
        ui::SetUISpriteLoader([](std::string_view name) -> std::shared_ptr<engine::Sprite> {
            for (auto& s : sprites)
                if (s->name == name) return s;
            return nullptr;
        });
        engine::Canvas* table = head_->CreateCanvas("Table", {720, 1280}, 0.5f, 0);
        table->node()->AddComponent<engine::Image>()->color = kTable;
        std::filesystem::create_directories(Dir());
    }
    static std::filesystem::path Dir() {
        return std::filesystem::path(KX_BINARY_DIR) / "ui_frames";
    }
    // Pixel at a screen point, y up.
    engine::Color At(float x, float y) {
        const int row = offscreen_.height() - 1 - static_cast<int>(y);
        return offscreen_.PixelAt(static_cast<int>(x), row);
    }
    engine::OffscreenRenderer offscreen_;
};

TEST_F(RenderTest, DialogHalfWayThroughItsSlide) {
    RegisterDialog<HideOtherDialog>("UIOption");
    ui::MakeToggleSwitch(manager_->Show("UIOption")->node()->Find("Panel"), "Switch", true);
    // Half of the 0.3 s slide: a quarter of the table width is still to go.
    head_.Run(9);
    offscreen_.Render(head_.engine());
    ASSERT_TRUE(offscreen_.SaveFramePng((Dir() / "dialog_sliding.png").string()));
    const float panelCentre = 360.0f - 720.0f * 0.25f;
    EXPECT_FALSE(Near(At(panelCentre, 640), kTable));       // the panel
    EXPECT_TRUE(Near(At(panelCentre + 330, 640), kTable));  // right of it: the table, no mask
}

TEST(RenderLandscape, DialogLaidOutForALandscapeWindow) {
    engine::HeadlessEngine head(1280, 720);
    engine::Resources resources(std::vector<std::filesystem::path>{});
    head->resources = &resources;
    UITest::NoAtlas();
    UIManager* manager = UIManager::Create();
    manager->uiRoot->GetComponent<engine::Canvas>()->referenceResolution = {1280, 720};
    resources.RegisterPrefab("Prefabs/UIOption", [](engine::Node* parent) {
        engine::Node* root = ui::MakeDialogSkeleton(parent, "UIOption", "Options");
        root->AddComponent<HideOtherDialog>();
        return root;
    });
    manager->ChangeUIOrientation(true);
    ASSERT_NE(manager->Show("UIOption"), nullptr);
    head.RunFor(0.5);
    engine::OffscreenRenderer offscreen;
    offscreen.Render(head.engine());
    std::filesystem::create_directories(std::filesystem::path(KX_BINARY_DIR) / "ui_frames");
    ASSERT_TRUE(offscreen.SaveFramePng(
        (std::filesystem::path(KX_BINARY_DIR) / "ui_frames" / "dialog_landscape.png").string()));
    // 1150 x 650 centred: the panel's edges lie 65 px in from the sides.
    EXPECT_TRUE(Near(offscreen.PixelAt(70, 400), ui::palette::kPanel));
    EXPECT_FALSE(Near(offscreen.PixelAt(60, 400), ui::palette::kPanel));
    EXPECT_TRUE(Near(offscreen.PixelAt(1210, 400), ui::palette::kPanel));
    ui::SetUISpriteLoader(nullptr);
}

TEST_F(RenderTest, LoadingCoverMidCount) {
    UILoadingScene* cover = UILoadingScene::Create(manager_->uiRoot);
    cover->Show();
    head_.RunFor(ui::timing::kLogoDelay + ui::timing::kLogoAppear + ui::timing::kLogoHold + 0.3);
    ASSERT_GT(cover->Percent(), 20);
    ASSERT_LT(cover->Percent(), 100);
    offscreen_.Render(head_.engine());
    ASSERT_TRUE(offscreen_.SaveFramePng((Dir() / "loading.png").string()));
    EXPECT_TRUE(Near(At(20, 20), ui::palette::kCoverBackground));
    // The bar's left end is filled, its right end is not.
    engine::Rect bar = cover->node()->Find("Progress")->WorldRect();
    EXPECT_TRUE(Near(At(bar.x + 4, bar.y + bar.h / 2), ui::palette::kProgressFill));
    EXPECT_TRUE(Near(At(bar.x + bar.w - 4, bar.y + bar.h / 2), ui::palette::kProgressTrack));
}

}  // namespace
}  // namespace uitest
