// An offscreen frame of the rating dialog with three stars chosen, written to <build>/ui_frames/.

#include <filesystem>

#include "engine/headless_backend.h"
#include "presentation/i18n_manager.h"
#include "ui/ui_rate.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

TEST(RateFrames, ThreeStarsChosen) {
    FrameStage stage;
    engine::HeadlessEngine& head = stage.head;
    UIManager::Create();
    UIRate::RegisterPrefab();
    UIRate* rate = UIRate::Show({});
    ASSERT_NE(rate, nullptr);
    head.RunFor(1.0);
    // Select without closing, to see the stars.
    rate->hadRate = true;
    for (int i = 0; i < 3; ++i) rate->stars[i]->node()->Find("Selected")->SetActive(true);
    head.Run(1);
    const auto dir = std::filesystem::path(KX_BINARY_DIR) / "ui_frames";
    std::filesystem::create_directories(dir);
    engine::OffscreenRenderer offscreen;
    offscreen.Render(head.engine());
    ASSERT_TRUE(offscreen.SaveFramePng((dir / "rate.png").string()));
    EXPECT_EQ(rate->SelectedStars(), 3);
    ui::SetUISpriteLoader(nullptr);
}

}  // namespace
}  // namespace uitest
