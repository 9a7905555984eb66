// Offscreen frames of the statistics dialog, the theme dialog and its three pickers, drawn with
// the generated atlases, written to <build>/ui_frames/ for people to look at.

#include <filesystem>

#include "engine/headless_backend.h"
#include "presentation/res_manager.h"
#include "ui/ui_statistics.h"
#include "ui/ui_theme.h"
#include "ui/ui_theme_backdrop.h"
#include "ui/ui_theme_card_back.h"
#include "ui/ui_theme_card_front.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

// Shows five dialogs one after the other on a headless engine and saves a picture of each, once in
// portrait and once in landscape. Frames does the work: it sizes the stage, registers each dialog
// with hooks that return fixed sample data, and then shows, settles, renders, saves and closes
// them in turn. Prefabs have to be registered before the loop shows them by name. What is checked
// is that each view opens and its picture is written; the look is left to the reader.
std::filesystem::path FramesDir() {
    auto dir = std::filesystem::path(KX_BINARY_DIR) / "ui_frames";
    std::filesystem::create_directories(dir);
    return dir;
}

// Two unlike sets, one for difficulty 1 and one for the rest, so the columns can be told apart in
// the picture: 83 won of 128 against 14 of 37.
SuitStatistics Sample(int difficulty) {
    SuitStatistics s;
    s.difficulty = difficulty;
    s.gamePlayed = difficulty == 1 ? 128 : 37;
    s.gameWin = difficulty == 1 ? 83 : 14;
    s.winningStreak = difficulty == 1 ? 9 : 3;
    s.bestSteps = difficulty == 1 ? 96 : 131;
    s.bestScore = difficulty == 1 ? 1285 : 940;
    s.bestTime = difficulty == 1 ? 171 : 412;
    s.totalScore = difficulty == 1 ? 84210 : 12890;
    return s;
}

std::shared_ptr<engine::Sprite> Card(const std::string& name) {
    return ResManager::LoadCardSprite(name);
}
std::shared_ptr<engine::Sprite> Thumbnail(const std::string& id) {
    return ResManager::LoadBackdropSprite(id);
}

void Frames(int width, int height, const std::string& suffix) {
    FrameStage stage(width, height);
    engine::HeadlessEngine& head = stage.head;
    ResManager::ResetForTests();
    UIManager* manager = UIManager::Create();
    // The reference size follows the frame size, so the landscape run is not laid out against a
    // portrait canvas.
    manager->uiRoot->GetComponent<engine::Canvas>()->referenceResolution = {
        static_cast<float>(width), static_cast<float>(height)};
    manager->ChangeUIOrientation(width > height);

    UIStatisticsHooks statistics;
    statistics.statistics = Sample;
    UIStatistics::RegisterPrefab(statistics);
    UIThemeHooks theme;
    // This id and the card back id below also occur in the lists given to the pickers, so each
    // picker has an entry to match the current choice.
    theme.backdropId = [] { return std::string("wood_walnut"); };
    theme.cardBackStyleId = [] { return std::string("Card-Back-BG-03"); };
    theme.cardFrontStyleName = [] { return std::string("Card-Style-01"); };
    theme.backdropSprite = Thumbnail;
    theme.cardSprite = Card;
    UITheme::RegisterPrefab(theme);
    UIBackdropHooks backdrop;
    backdrop.backdropList = [] {
        return std::vector<std::string>{"felt_green",    "felt_blue",    "felt_red",
                                        "wood_walnut",   "night_sky",    "deco_teal",
                                        "velvet_purple", "sunset_dunes", "marble_slate"};
    };
    backdrop.backdropId = theme.backdropId;
    backdrop.isAutoBackdrop = [] { return true; };
    backdrop.backdropSprite = Thumbnail;
    UIBackdrop::RegisterPrefab(backdrop);
    UICardBackStyleHooks back;
    back.cardBackStyleList = [] {
        std::vector<std::string> names;
        // The fixed 0 suits single digits; a tenth name would come out as Card-Back-BG-010.
        for (int i = 1; i <= 8; ++i) names.push_back("Card-Back-BG-0" + std::to_string(i));
        return names;
    };
    back.cardBackStyleId = theme.cardBackStyleId;
    back.cardSprite = Card;
    UICardBackStyle::RegisterPrefab(back);
    UICardFrontStyleHooks front;
    front.cardFrontStyleList = [] { return std::vector<int>{0, 1}; };
    front.cardFrontStyleId = [] { return 0; };
    // Ids start at 0 and names at 01, so id 0 gives Card-Style-01 and id 1 gives Card-Style-02.
    // The current id 0 thus agrees with the name given to the theme dialog.
    front.cardFrontStyleName = [](int style) {
        return std::string(style == 1 ? "Card-Style-02" : "Card-Style-01");
    };
    front.cardSprite = Card;
    UICardFrontStyle::RegisterPrefab(front);

    engine::OffscreenRenderer offscreen;
    for (const char* asset : {UIStatistics::kAssetName, UITheme::kAssetName, UIBackdrop::kAssetName,
                              UICardBackStyle::kAssetName, UICardFrontStyle::kAssetName}) {
        SCOPED_TRACE(asset);
        UIView* view = manager->Show(asset);
        ASSERT_NE(view, nullptr);
        head.RunFor(1.0);
        offscreen.Render(head.engine());
        // The suffix keeps the two runs from writing over each other's pictures in the shared
        // folder.
        const std::string file = std::string(asset) + "_" + suffix + ".png";
        ASSERT_TRUE(offscreen.SaveFramePng((FramesDir() / file).string()));
        manager->CloseTop();
        // Time for the closed dialog to leave, so that it does not show up in the next dialog's
        // picture.
        head.RunFor(1.0);
    }
    ResManager::ResetForTests();
    ui::SetUISpriteLoader(nullptr);
}

TEST(ThemeFrames, Portrait) { Frames(720, 1280, "portrait"); }
TEST(ThemeFrames, Landscape) { Frames(1280, 720, "landscape"); }

}  // namespace
}  // namespace uitest
