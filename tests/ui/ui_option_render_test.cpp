// Offscreen frames of the options dialog and the language picker, written to
// <build>/ui_frames/ for people to look at.

#include <filesystem>

#include "engine/headless_backend.h"
#include "presentation/i18n_manager.h"
#include "ui/ui_languages.h"
#include "ui/ui_option.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

class FixedSettings : public IUIOptionSettings {
public:
    bool IsAutoHint() const override { return true; }
    void SetAutoHint(bool) override {}
    int GetDifficulty() const override { return 3; }
    void SetDifficulty(int) override {}
    bool IsLeftHand() const override { return false; }
    void SetLeftHand(bool) override {}
    bool IsPlaySound() const override { return true; }
    void SetSound(bool) override {}
    bool GetNotification() const override { return false; }
    void SetNotification(bool) override {}
    bool IsMagicWanbOpen() const override { return true; }
    void SetMagicWanbOpen(bool) override {}
    bool IsAutoBackdrop() const override { return false; }
    int GetScreenOrientation() const override { return 0; }
    void SetScreenOrientation(int) override {}
    std::string GetLanguage() const override { return "Japanese"; }
};

std::filesystem::path FramesDir() {
    auto dir = std::filesystem::path(KX_BINARY_DIR) / "ui_frames";
    std::filesystem::create_directories(dir);
    return dir;
}

void Frames(int width, int height, const char* optionsFile, const char* languagesFile) {
    FrameStage stage(width, height);
    engine::HeadlessEngine& head = stage.head;
    const engine::Vec2 reference{static_cast<float>(width), static_cast<float>(height)};
    UIManager* manager = UIManager::Create();
    manager->uiRoot->GetComponent<engine::Canvas>()->referenceResolution = reference;
    manager->ChangeUIOrientation(width > height);
    FixedSettings settings;
    UIOptionHooks hooks;
    hooks.isAndroid = true;
    UIOption::RegisterPrefab(&settings, hooks);
    UILanguages::RegisterPrefab(&settings);

    ASSERT_NE(manager->Show<UIOption>(), nullptr);
    head.RunFor(1.0);
    engine::OffscreenRenderer offscreen;
    offscreen.Render(head.engine());
    ASSERT_TRUE(offscreen.SaveFramePng((FramesDir() / optionsFile).string()));
    ASSERT_NE(manager->Show<UILanguages>(), nullptr);
    head.RunFor(1.0);
    offscreen.Render(head.engine());
    ASSERT_TRUE(offscreen.SaveFramePng((FramesDir() / languagesFile).string()));
    ui::SetUISpriteLoader(nullptr);
}

TEST(OptionFrames, Portrait) {
    Frames(720, 1280, "options_portrait.png", "languages_portrait.png");
}
TEST(OptionFrames, Landscape) {
    Frames(1280, 720, "options_landscape.png", "languages_landscape.png");
}

}  // namespace
}  // namespace uitest
