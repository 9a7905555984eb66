#pragma once
// The table of the first start with the real interface, its opening screens put away, for the
// tests that press keys: the interface's focus ring, the table's keyboard play and the demo at
// hand, and keys queued as the keyboard gives them.

#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include <filesystem>
#include <memory>
#include <string>

#include "common/temp_dir.h"
#include "engine/engine.h"
#include "engine/resources.h"
#include "play/game_logic.h"
#include "play/keyboard_play.h"
#include "play/table_demo.h"
#include "scene_fixture.h"
#include "ui/ui_focus.h"
#include "ui/ui_manager.h"
#include "ui/ui_menu.h"

class KeysAtTable : public ::testing::Test {
protected:
    // A deal the solver wins, so that the demo has a line to play.
    static constexpr unsigned kWinnableSeed = 11;

    explicit KeysAtTable(const std::string& dirName) : dir_(dirName) {}

    void SetUp() override {
        ASSERT_TRUE(std::filesystem::is_directory(kAssets)) << kAssets << " (build the assets)";
        run_ =
            std::make_unique<SceneRun>(dir_ / "prefs.db", &deals_, 720, 1280, false, &resources_);
        ASSERT_TRUE(run_->Settle(20));
        for (int i = 0; i < 4 && Ui()->CloseTop(); ++i) run_->Headless().RunFor(2.0);
        run_->Headless().RunFor(1.0);
        focus_ = Ui()->node()->GetComponent<UIFocus>();
        keys_ = run_->Scene().keys;
        demo_ = run_->Scene().demo;
        ASSERT_TRUE(focus_ && keys_ && demo_);
        ASSERT_TRUE(run_->Manager()->Logic()->IsGamePlayStete());
    }

    UIManager* Ui() const { return UIManager::Instance(); }
    // A key as the keyboard gives it: the press, then the text it types (if any).
    void Key(SDL_Keycode key, uint16_t mod = 0, const char* text = nullptr) {
        run_->Headless()->GetInput().QueueKeyDown(key, mod, false);
        if (text) run_->Headless()->GetInput().QueueText(text);
        run_->Headless().Run(2);
    }
    bool OnMenuBar(const engine::Component* c) const {
        const UIMenu* menu = Ui()->GetUIView<UIMenu>();
        for (const engine::Node* n = c ? c->node() : nullptr; n && menu; n = n->parent())
            if (n == menu->node()) return true;
        return false;
    }

    const std::filesystem::path kAssets = std::filesystem::path(KX_BINARY_DIR) / "assets";
    engine::Resources resources_{{kAssets}};
    FixedDeals deals_{SeededOrder(kWinnableSeed)};
    kxtest::TempDir dir_;
    std::unique_ptr<SceneRun> run_;
    UIFocus* focus_ = nullptr;
    KeyboardPlay* keys_ = nullptr;
    TableDemo* demo_ = nullptr;
};
