// Offscreen frames of the daily calendar, written to <build>/ui_frames/ for people to look at:
// a month with crowns and its first medal in both orientations, the medal overlay after a win,
// and the previous month with its medal tip box.

#include <filesystem>
#include <map>

#include "engine/headless_backend.h"
#include "engine/wall_clock.h"
#include "ui/ui_daily.h"
#include "ui/ui_daily_rewards.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

std::filesystem::path FramesDir() {
    auto dir = std::filesystem::path(KX_BINARY_DIR) / "ui_frames";
    std::filesystem::create_directories(dir);
    return dir;
}

void Frames(int width, int height, const std::string& suffix) {
    engine::ManualWallClock clock({2024, 3, 21, 18, 0, 0});
    engine::SetWallClock(&clock);
    FrameStage stage(width, height);
    engine::HeadlessEngine& head = stage.head;
    UIManager* manager = UIManager::Create();
    manager->uiRoot->GetComponent<engine::Canvas>()->referenceResolution = {
        static_cast<float>(width), static_cast<float>(height)};
    manager->ChangeUIOrientation(width > height);
    // Twelve days won in March (not the 6th nor the 9th), every day of February.
    std::map<std::pair<int, int>, std::vector<int>> won;
    for (int d = 1; d <= 14; ++d)
        if (d != 6 && d != 9) won[{2024, 3}].push_back(d);
    for (int d = 1; d <= 29; ++d) won[{2024, 2}].push_back(d);
    UIDailyHooks hooks;
    hooks.dayScore = [&won](int y, int m, int d) {
        for (int w : won[{y, m}])
            if (w == d) return 500 + d;
        return 0;
    };
    hooks.completeCount = [&won](int y, int m) { return static_cast<int>(won[{y, m}].size()); };
    hooks.totalCrown = [] { return 41; };
    UIDaily::RegisterPrefab(hooks);

    engine::OffscreenRenderer offscreen;
    auto save = [&](const std::string& name) {
        offscreen.Render(head.engine());
        ASSERT_TRUE(offscreen.SaveFramePng((FramesDir() / (name + suffix + ".png")).string()));
    };
    auto* view = static_cast<UIDaily*>(manager->Show("UIDaily"));
    ASSERT_NE(view, nullptr);
    head.RunFor(1.0);
    save("daily_month_");

    view->Hide();
    head.RunFor(1.0);
    manager->Show("UIDaily", UDDaily{{2024, 3, 14}, false, true, 0});
    head.RunFor(1.5);
    save("daily_medal_");
    head.RunFor(3.0);
    save("daily_after_medal_");

    view->OnPreBtnClick();
    view->OnMedalClick(2);
    head.RunFor(1.0);
    save("daily_previous_tip_");
    ui::SetUISpriteLoader(nullptr);
    engine::SetWallClock(nullptr);
}

TEST(DailyFrames, Portrait) { Frames(720, 1280, "portrait"); }
TEST(DailyFrames, Landscape) { Frames(1280, 720, "landscape"); }

}  // namespace
}  // namespace uitest
