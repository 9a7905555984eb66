// Offscreen frames of the options dialog and the language picker, written to
// <build>/ui_frames/ for people to look at.

#include <filesystem>

#include "engine/fonts.h"
#include "engine/headless_backend.h"
#include "engine/text_render.h"
#include "presentation/i18n_manager.h"
#include "ui/ui_languages.h"
#include "ui/ui_option.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

// Opens the options dialog and the language picker in a headless engine, in portrait and
// landscape, and looks at how they are drawn. Frames saves one PNG of each view and checks that
// the views open and the files are written; the two text tests lay the labels out again with a
// TextRenderer of their own and compare the outcome with the size and box of each label. The
// settings here give fixed answers and drop what is written, so each opening starts from the same
// values. In each test the stage comes first, then the manager, then the prefabs, and Show after
// them.
class FixedSettings : public IUIOptionSettings {
public:
    bool IsAutoHint() const override { return true; }
    void SetAutoHint(bool) override {}
    // 3 shows the draw-three switch as on; 1 would show it as off.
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
    // The picker marks this language, while the language of the texts comes from the table of
    // I18NManager.
    std::string GetLanguage() const override { return "Japanese"; }
};

// create_directories leaves an existing directory as it is, so each call may ask for it again.
std::filesystem::path FramesDir() {
    auto dir = std::filesystem::path(KX_BINARY_DIR) / "ui_frames";
    std::filesystem::create_directories(dir);
    return dir;
}

// An ASSERT that fails here leaves this function at once, so a dialog that does not open gives
// neither picture.
void Frames(int width, int height, const char* optionsFile, const char* languagesFile) {
    FrameStage stage(width, height);
    engine::HeadlessEngine& head = stage.head;
    const engine::Vec2 reference{static_cast<float>(width), static_cast<float>(height)};
    UIManager* manager = UIManager::Create();
    // The canvas is laid out for the very size of the frame, 720 x 1280 or 1280 x 720.
    manager->uiRoot->GetComponent<engine::Canvas>()->referenceResolution = reference;
    // 1280 > 720 gives landscape and 720 > 1280 gives portrait; equal sides would count as
    // portrait.
    manager->ChangeUIOrientation(width > height);
    FixedSettings settings;
    UIOptionHooks hooks;
    // The quit row is shown on Android alone, so this brings it into the picture.
    hooks.isAndroid = true;
    UIOption::RegisterPrefab(&settings, hooks);
    UILanguages::RegisterPrefab(&settings);

    ASSERT_NE(manager->Show<UIOption>(), nullptr);
    // A second of engine time lets the dialog come to rest, so the frame does not catch it half
    // way.
    head.RunFor(1.0);
    engine::OffscreenRenderer offscreen;
    offscreen.Render(head.engine());
    ASSERT_TRUE(offscreen.SaveFramePng((FramesDir() / optionsFile).string()));
    // The options dialog is left open, so the second frame has the picker on top of it.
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

// Each switch label fits its box at its own size, and its row stays inside the panel.
void ExpectLabelsAtTheirOwnSize(UIOption* view, engine::TextRenderer& text) {
    const engine::Rect panel = view->uiPanel->WorldRect();
    for (engine::Node* row : view->switchRows) {
        const auto* label = row->Find("Label")->GetComponent<engine::Text>();
        // An empty label would fit at any size and prove nothing, so it stops the check.
        ASSERT_FALSE(label->text.empty()) << row->name;
        const engine::Vec2 box = label->node()->RectSize();
        engine::TextStyle style;
        style.language = label->language;
        style.pixelSize = label->fontSize;
        style.wrap = true;
        // The cast cuts the fraction off, so a box 300.7 wide wraps at 300 and no line is allowed
        // more than the box has.
        style.maxWidth = static_cast<int>(box.x);
        style.lineSpacing = label->lineSpacing;
        // Starts at 0, so the comparison below cannot hold unless RenderFitted has written the
        // size it used.
        int drawn = 0;
        const auto block =
            text.RenderFitted(style, label->text, box.x, box.y, label->minFontSize, &drawn);
        ASSERT_NE(block, nullptr);
        // RenderFitted may go down as far as minFontSize, and any step down is a failure here: a
        // label of size 30 drawn at 28 fits its box but does not pass.
        EXPECT_EQ(drawn, label->fontSize) << row->name << ": \"" << label->text << "\"";
        // Its lines stand inside the row, clear of the lines between the rows.
        EXPECT_LE(static_cast<float>(block->height), row->RectSize().y + 1.0f)
            << row->name << ": \"" << label->text << "\"";
        // y is the lower edge of a rectangle and grows upwards, so this catches rows that grew
        // taller and pushed the last ones out at the bottom.
        EXPECT_GE(row->WorldRect().y, panel.y) << row->name;
    }
}

// A long label keeps the row's size (on two lines, in a taller row) rather than being drawn
// smaller: in every shipped language, in both layouts, and after the language changed while
// the dialog was up.
TEST(OptionLabels, EveryLanguageKeepsTheSwitchRowsTextSize) {
    FrameStage stage(720, 1280);
    UIManager* manager = UIManager::Create();
    FixedSettings settings;
    // With default hooks the dialog is not the Android one, unlike in Frames.
    UIOption::RegisterPrefab(&settings, {});
    // Declared before the renderer that is built on it, so it is destroyed after it.
    engine::Fonts fonts;
    engine::TextRenderer text(fonts);
    I18NManager* i18n = I18NManager::Instance();
    for (const std::string& language : I18NManager::suportLanguages) {
        // Set before Show, so that the dialog opens in the new language.
        i18n->Table().SetCurrentLanguage(language);
        for (bool landscape : {false, true}) {
            SCOPED_TRACE(language + (landscape ? " landscape" : " portrait"));
            manager->ChangeUIOrientation(landscape);
            auto* view = manager->Show<UIOption>();
            ASSERT_NE(view, nullptr);
            // No frame runs between Show and the measuring, so texts and row sizes have to be
            // ready when Show returns.
            ExpectLabelsAtTheirOwnSize(view, text);
            manager->CloseTop();
            // Gives the closing time to end before the next round turns the layout and opens the
            // dialog again.
            stage.head.RunFor(0.5);
        }
    }
    // The loop ends in landscape and in the last language, so both are put back before the second
    // part.
    manager->ChangeUIOrientation(false);
    i18n->Table().SetCurrentLanguage("English");
    auto* view = manager->Show<UIOption>();
    stage.head.RunFor(0.5);
    // The dialog stays open here. What is measured after the one frame below is its own answer to
    // the change, not the work of a new opening.
    i18n->Table().SetCurrentLanguage("French");
    stage.head.Run(1);
    SCOPED_TRACE("French chosen while the dialog is up");
    ExpectLabelsAtTheirOwnSize(view, text);
    ui::SetUISpriteLoader(nullptr);
}

// Each language's own name in its button of the language picker stands on one line, at the
// title's size or fitted down to no less than its smallest size, inside the title's box: all
// thirteen, in both layouts.
TEST(LanguageNames, EachNameStandsOnOneLineInItsButton) {
    FrameStage stage(720, 1280);
    UIManager* manager = UIManager::Create();
    FixedSettings settings;
    UILanguages::RegisterPrefab(&settings);
    engine::Fonts fonts;
    engine::TextRenderer text(fonts);
    for (bool landscape : {false, true}) {
        manager->ChangeUIOrientation(landscape);
        auto* view = manager->Show<UILanguages>();
        ASSERT_NE(view, nullptr);
        stage.head.RunFor(0.5);
        // The loop below sees just the items that exist, so a missing language would pass
        // unnoticed without this count.
        ASSERT_EQ(view->itemDict.size(), I18NManager::suportLanguages.size());
        for (const auto& [language, item] : view->itemDict) {
            SCOPED_TRACE(language + (landscape ? " landscape" : " portrait"));
            const engine::Text* title = item->titleText;
            ASSERT_NE(title, nullptr);
            ASSERT_FALSE(title->text.empty());
            const engine::Vec2 box = title->node()->RectSize();
            engine::TextStyle style;
            style.language = title->language;
            style.pixelSize = title->fontSize;
            style.bold = title->bold;
            style.wrap = title->wrap;
            // Adding 0.5 rounds to the nearest whole number, so 239.6 gives 240. Without wrapping
            // the width is 0, the same value the one-line style below uses.
            style.maxWidth = title->wrap ? static_cast<int>(box.x + 0.5f) : 0;
            style.lineSpacing = title->lineSpacing;
            // Render reports no size, so the title's own size stands when the title has no
            // smallest size.
            int drawn = title->fontSize;
            const auto block = title->minFontSize > 0
                                   ? text.RenderFitted(style, title->text, box.x, box.y,
                                                       title->minFontSize, &drawn)
                                   : text.Render(style, title->text);
            ASSERT_NE(block, nullptr);
            // The same text is laid out again at the size really drawn, with wrapping off. That
            // height is one line: if it is 30 and the name broke in two, the block would be about
            // 60 and the comparison would fail.
            engine::TextStyle oneLine = style;
            oneLine.pixelSize = drawn;
            oneLine.wrap = false;
            oneLine.maxWidth = 0;
            const auto line = text.Render(oneLine, title->text);
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(block->height, line->height) << "\"" << title->text << "\" breaks";
            // One unit of slack allows for rounding: in a box 240 wide a block of 241 passes and
            // 242 does not.
            EXPECT_LE(static_cast<float>(block->width), box.x + 1.0f)
                << "\"" << title->text << "\"";
            EXPECT_GE(drawn, 20) << "\"" << title->text << "\" drawn too small";
        }
        manager->CloseTop();
        stage.head.RunFor(0.5);
    }
    ui::SetUISpriteLoader(nullptr);
}

}  // namespace
}  // namespace uitest
