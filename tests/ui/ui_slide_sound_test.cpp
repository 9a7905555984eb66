// The slide sounds of the dialogs and the start box, heard through the real sound manager over
// the build's generated sound files: every name the views ask for must be one the sound manager
// loaded, or the player hears nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/headless.h"
#include "engine/resources.h"
#include "foundation/event_manager.h"
#include "presentation/sound_manager.h"
#include "presentation/sound_res.h"
#include "ui/ui_dialog.h"
#include "ui/ui_manager.h"
#include "ui/ui_start_game_box.h"
#include "ui/ui_widgets.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

namespace fs = std::filesystem;

struct Heard {
    std::string name;
    bool loaded = false;
    int channel = -1;
};

class SlideSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::is_directory(kAssets / "Sound")) << kAssets << " (build the assets)";
        audio_ = engine::Audio::Open(8);
        head_ = std::make_unique<engine::HeadlessEngine>();
        (*head_)->resources = &resources_;
        (*head_)->audio = audio_.get();
        UITest::NoAtlas();
        EventManager::Create();
        sounds_ = SoundManager::Create([] { return true; });
        manager_ = UIManager::Create();
        manager_->playSound = [this](std::string_view name) {
            SoundManager* sounds = SoundManager::Instance();
            heard_.push_back({std::string(name), sounds->IsLoaded(name), sounds->PlaySound(name)});
        };
        resources_.RegisterPrefab("Prefabs/UIOption", [](engine::Node* parent) {
            engine::Node* root = ui::MakeDialogSkeleton(parent, "UIOption", "UIOption");
            root->AddComponent<UIDialog>();
            return root;
        });
        UIStartGameBox::RegisterPrefab();
        head_->Run(1);
    }
    void TearDown() override {
        ui::SetUISpriteLoader(nullptr);
        head_.reset();  // the manager and its clips go before the mixer closes
        audio_.reset();
    }

    // Opens the view, lets it settle, closes it and lets it settle; answers what was heard.
    std::vector<Heard> OpenAndClose(const char* name) {
        heard_.clear();
        UIView* view = manager_->Show(name);
        EXPECT_NE(view, nullptr) << name;
        if (!view) return {};
        head_->RunFor(1.0);
        view->Hide();
        head_->RunFor(1.0);
        return heard_;
    }

    const fs::path kAssets = fs::path(KX_BINARY_DIR) / "assets";
    engine::Resources resources_{{kAssets}};
    std::unique_ptr<engine::Audio> audio_;
    std::unique_ptr<engine::HeadlessEngine> head_;
    SoundManager* sounds_ = nullptr;
    UIManager* manager_ = nullptr;
    std::vector<Heard> heard_;
};

TEST_F(SlideSoundTest, DialogAndStartBoxSlidesPlayLoadedEffectsInAndOut) {
    ASSERT_TRUE(sounds_->IsLoaded(SoundRes::main_menu_slide_in));
    ASSERT_TRUE(sounds_->IsLoaded(SoundRes::main_menu_slide_out));
    for (const char* name : {"UIOption", UIStartGameBox::kAssetName}) {
        SCOPED_TRACE(name);
        const std::vector<Heard> heard = OpenAndClose(name);
        ASSERT_EQ(heard.size(), 2u) << "one sound for the opening, one for the closing";
        for (const Heard& h : heard) {
            SCOPED_TRACE(h.name);
            EXPECT_TRUE(h.loaded) << "not a sound the sound manager knows";
            if (audio_->IsOpen()) {
                EXPECT_GE(h.channel, 0) << "nothing was played";
            }
        }
        EXPECT_EQ(heard[0].name, SoundRes::main_menu_slide_in);
        EXPECT_EQ(heard[1].name, SoundRes::main_menu_slide_out);
    }
}

}  // namespace
}  // namespace uitest
