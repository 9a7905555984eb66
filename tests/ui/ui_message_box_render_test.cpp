// Offscreen frames of the pop-ups (a yes/no box, the quit box, a toast, the start box in both
// orientations and the more-games panel), written to <build>/ui_frames/ for people to look
// at, with a few pixels checked.

#include <filesystem>

#include "engine/headless_backend.h"
#include "presentation/i18n_manager.h"
#include "ui/ui_message_box.h"
#include "ui/ui_more_game.h"
#include "ui/ui_start_game_box.h"
#include "ui/ui_toast.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

// Backdrop behind the pop-ups in these frames. A pixel that still matches it was neither dimmed
// nor covered, so the checks below compare against it.
constexpr engine::Color kTable = engine::Color::FromRGBA8(30, 110, 60);

// Compares red, green and blue separately and ignores alpha. The bound is inclusive: with channels
// running from 0 to 1, the default 0.03 allows about 7 steps of an 8-bit channel.
bool Near(engine::Color a, engine::Color b, float tolerance = 0.03f) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

// Creating a directory that already exists is not an error, so each save can go through here
// without checking first.
std::filesystem::path FramesDir() {
    auto dir = std::filesystem::path(KX_BINARY_DIR) / "ui_frames";
    std::filesystem::create_directories(dir);
    return dir;
}

// The interface atlas when the build made it; plain colours otherwise.
// The shipped translation tables, English current.
void UseEnglish() {
    engine::Resources shipped({std::filesystem::path(KX_SOURCE_DIR) / "assets"});
    I18NManager::Create()->Table().Load(shipped, I18NManager::kTableFolder,
                                        I18NManager::suportLanguages);
    I18NManager::Create()->Table().SetCurrentLanguage("English");
}

void UseAtlas() {
    // Static, so the atlas is read on the first call and reused by later tests in the same
    // process. It also lets the loader below use the list without capturing it, long after this
    // function has returned.
    static std::vector<std::shared_ptr<engine::Sprite>> sprites =
        engine::Resources({std::filesystem::path(KX_BINARY_DIR) / "assets"}).LoadAll("Texture/UI");
    // Matches the exact sprite name. An unknown name gives null rather than a substitute picture.
    ui::SetUISpriteLoader([](std::string_view name) -> std::shared_ptr<engine::Sprite> {
        for (auto& s : sprites)
            if (s->name == name) return s;
        return nullptr;
    });
}

class PopUpFrames : public UITest {
protected:
    PopUpFrames() {
        UseAtlas();
        UseEnglish();
        engine::Canvas* table = head_->CreateCanvas("Table", {720, 1280}, 0.5f, 0);
        table->node()->AddComponent<engine::Image>()->color = kTable;
        // Registration has to come before a test's first Show, which needs a prefab to build the
        // view from.
        UIMessageBox::RegisterPrefabs();
        UIToast::RegisterPrefab();
        UIStartGameBox::RegisterPrefab();
        UIMoreGame::RegisterPrefab();
    }
    // Renders the scene as it stands now. At reads the frame drawn here, so call Save first. A
    // failed assertion leaves this helper but not the calling test.
    void Save(const char* name) {
        offscreen_.Render(head_.engine());
        ASSERT_TRUE(offscreen_.SaveFramePng((FramesDir() / name).string()));
    }
    // Takes a point with y counted upwards and flips it, because frame rows count from the top. In
    // a frame 1280 high, y = 20 reads row 1259.
    engine::Color At(engine::Vec2 p) {
        return offscreen_.PixelAt(static_cast<int>(p.x),
                                  offscreen_.height() - 1 - static_cast<int>(p.y));
    }
    engine::OffscreenRenderer offscreen_;
};

TEST_F(PopUpFrames, YesNoBoxOverADimmedTable) {
    UIMessageBox* box = UIMessageBox::Show(UIMessageBoxStyle::YN, "Start a new game?", {}, {});
    Settle();
    Save("message_box_yn.png");
    // The table is dimmed around the box, and the box itself is light.
    EXPECT_FALSE(Near(At({20, 20}), kTable));
    // The sample sits 120 units above the centre. The table's red is 30/255, about 0.12, so bare
    // table cannot pass the 0.8 limit.
    EXPECT_GT(At(box->messageBoxTrans->WorldRect().center() + engine::Vec2{0, 120}).r, 0.8f);
}

TEST_F(PopUpFrames, QuitBoxAndAToast) {
    UIMessageBox::Show(UIMessageBoxStyle::Quit, "Quit the game? Your current game will be saved.",
                       {}, {});
    Settle();
    Save("message_box_quit.png");
    // The quit box has to be gone before the toast frame, or its dimming would spoil the undimmed
    // check below.
    manager_->CloseTop();
    Settle();
    UIToast::Show("The new setting applies from the next deal.", 5.0f);
    head_.Run(2);
    Save("toast.png");
    // Above the toast the table shows undimmed.
    EXPECT_TRUE(Near(At({360, 900}), kTable));
}

TEST_F(PopUpFrames, StartBoxPortraitAndMoreGames) {
    UIStartGameBoxHooks hooks;
    hooks.gameState = [] { return 2; };
    hooks.isTodayDailySolved = [] { return false; };
    // Registers again after the constructor's plain registration and before Show, so that these
    // hooks are in place when the box is asked for.
    UIStartGameBox::RegisterPrefab(hooks);
    auto* box = manager_->Show<UIStartGameBox>();
    Settle();
    Save("start_box_portrait.png");
    EXPECT_FALSE(Near(At(box->tipBoxTrans->WorldRect().center()), kTable));
    // Closed first so that the start box does not appear in the more-games picture.
    box->Hide();
    Settle();
    manager_->Show<UIMoreGame>();
    Settle();
    Save("more_games.png");
}

// Builds its own engine and manager instead of using PopUpFrames, whose table is laid out for 720
// by 1280.
TEST(PopUpFramesLandscape, StartBoxInALandscapeWindow) {
    engine::HeadlessEngine head(1280, 720);
    engine::Resources resources(std::vector<std::filesystem::path>{});
    // The engine keeps a pointer to this local object, so it must stay alive while views are being
    // made.
    head->resources = &resources;
    UseAtlas();
    UseEnglish();
    engine::Canvas* table = head->CreateCanvas("Table", {1280, 720}, 0.5f, 0);
    table->node()->AddComponent<engine::Image>()->color = kTable;
    UIManager* manager = UIManager::Create();
    // Matches the window size, so that the lengths checked below are in window pixels.
    manager->uiRoot->GetComponent<engine::Canvas>()->referenceResolution = {1280, 720};
    UIStartGameBox::RegisterPrefab();
    manager->ChangeUIOrientation(true);
    auto* box = manager->Show<UIStartGameBox>();
    ASSERT_NE(box, nullptr);
    head.RunFor(1.0);
    engine::OffscreenRenderer offscreen;
    offscreen.Render(head.engine());
    ASSERT_TRUE(offscreen.SaveFramePng((FramesDir() / "start_box_landscape.png").string()));
    const engine::Rect r = box->tipBoxTrans->WorldRect();
    EXPECT_NEAR(r.w, 1000.0f, 1.0f);
    EXPECT_NEAR(r.y, 160.0f, 1.0f);
    // The loader is set through a free function and outlives this test's engine, so it is cleared
    // for the tests that follow.
    ui::SetUISpriteLoader(nullptr);
}

}  // namespace
}  // namespace uitest
