// Offscreen frames of the guide's first and last pages, written to <build>/ui_frames/.

#include <filesystem>

#include "engine/headless_backend.h"
#include "presentation/i18n_manager.h"
#include "ui/ui_tip_guide.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

TEST(GuideFrames, FirstAndLastPage) {
    FrameStage stage;
    engine::HeadlessEngine& head = stage.head;
    UIManager* manager = UIManager::Create();
    UITipGuide::RegisterPrefab();
    auto* guide = dynamic_cast<UITipGuide*>(
        manager->Show(UITipGuide::kAssetName, UITipGuide::Style::FirstOpen));
    ASSERT_NE(guide, nullptr);
    // Time for the opening to finish, so the frame shows a page at rest; the shorter runs after
    // each turn serve the same end.
    head.RunFor(1.0);
    const auto dir = std::filesystem::path(KX_BINARY_DIR) / "ui_frames";
    std::filesystem::create_directories(dir);
    engine::OffscreenRenderer offscreen;
    offscreen.Render(head.engine());
    ASSERT_TRUE(offscreen.SaveFramePng((dir / "guide_page1.png").string()));
    // Three turns lead from index 0 to index 3, the last page. The picture names count from 1,
    // hence guide_page4.
    for (int i = 0; i < 3; ++i) {
        guide->OnNextClick();
        head.RunFor(0.5);
    }
    offscreen.Render(head.engine());
    ASSERT_TRUE(offscreen.SaveFramePng((dir / "guide_page4.png").string()));
    EXPECT_EQ(guide->currentPage, 3);
    // The loader is set through a free function and not on the stage, so it is cleared by hand at
    // the end.
    ui::SetUISpriteLoader(nullptr);
}

}  // namespace
}  // namespace uitest
