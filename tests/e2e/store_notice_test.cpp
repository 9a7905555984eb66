// Message boxes of the wired table: the store's troubles told on screen (a repaired store and a
// store kept in memory only each show one message box, in the player's language, naming where the
// damaged file went or why nothing is kept; a whole store shows none), and the question N asks
// before it throws a game with moves away.

#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/temp_dir.h"
#include "engine/components.h"
#include "engine/resources.h"
#include "foundation/kx_log.h"
#include "player/player_manager.h"
#include "scene_fixture.h"
#include "ui/ui_manager.h"
#include "ui/ui_message_box.h"

namespace {

namespace fs = std::filesystem;

const fs::path kAssets = fs::path(KX_BINARY_DIR) / "assets";

// The open message box of that asset, or nullptr when none is open.
UIMessageBox* OpenBox(const char* asset) {
    UIManager* ui = UIManager::Instance();
    auto it = ui->viewDict.find(std::string("Prefabs/") + asset);
    if (it == ui->viewDict.end() || !it->second->IsActive()) return nullptr;
    return dynamic_cast<UIMessageBox*>(it->second);
}

// The text of the open OK message box, or nullopt when none is open.
std::optional<std::string> OpenNotice() {
    UIMessageBox* box = OpenBox("UIMessageBoxOK");
    if (!box) return std::nullopt;
    return box->contentText ? box->contentText->text : std::string();
}

class StoreNotice : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::is_directory(kAssets)) << kAssets << " (build the assets)";
    }
    // One launch over `store`: the notice it showed (nullopt for none) and its log lines.
    std::optional<std::string> Launch(const fs::path& store, KXLogCapture& log) {
        SceneRun run(store, &deals_, 720, 1280, false, &resources_);
        EXPECT_TRUE(run.Settle(20));
        run.Headless().RunFor(1.0);
        std::optional<std::string> notice = OpenNotice();
        int shown = 0;
        for (const KXLog::Line& line : log.Lines())
            if (line.text.find("Store notice:") != std::string::npos) ++shown;
        EXPECT_LE(shown, 1) << "once per run";
        run.Headless()->SetPaused(true);
        return notice;
    }

    kxtest::TempDir dir_{"kx-e2e-notice"};
    FixedDeals deals_{SeededOrder(4)};
    engine::Resources resources_{{kAssets}};
};

TEST_F(StoreNotice, ARepairedStoreSaysWhereTheDamagedFileWentOnce) {
    const fs::path store = dir_ / "prefs.db";
    {
        std::ofstream out(store, std::ios::binary);
        for (int i = 0; i < 5000; ++i) out.put(static_cast<char>((i * 7919) % 251));
    }
    {
        KXLogCapture log;
        const std::optional<std::string> notice = Launch(store, log);
        ASSERT_TRUE(notice);
        EXPECT_NE(notice->find("Your saved progress was damaged"), std::string::npos) << *notice;
        bool named = false;
        for (const auto& entry : fs::directory_iterator(dir_.path()))
            if (entry.path().filename().string().find("prefs.db.corrupt-") == 0 &&
                notice->find(entry.path().string()) != std::string::npos)
                named = true;
        EXPECT_TRUE(named) << "the message names the set-aside file: " << *notice;
    }
    KXLogCapture log;
    EXPECT_FALSE(Launch(store, log)) << "the repaired store is whole on the next start";
}

TEST_F(StoreNotice, AStoreThatCannotBeWrittenSaysNothingWillBeKept) {
    std::ofstream(dir_ / "plain") << "a file where the data folder should be";
    KXLogCapture log;
    const std::optional<std::string> notice = Launch(dir_ / "plain" / "prefs.db", log);
    ASSERT_TRUE(notice);
    EXPECT_NE(notice->find("Your progress cannot be saved"), std::string::npos) << *notice;
    EXPECT_NE(notice->find("plain"), std::string::npos) << *notice;
}

TEST_F(StoreNotice, NWithMovesInProgressAsksWithTheYesNoBoxAndYesDeals) {
    SceneRun run(dir_ / "prefs.db", &deals_, 720, 1280, false, &resources_);
    ASSERT_TRUE(run.Settle(20));
    UIManager* ui = UIManager::Instance();
    for (int i = 0; i < 4; ++i) {
        auto it = ui->viewDict.find("Prefabs/UITipGuide");
        if (it == ui->viewDict.end() || !it->second->IsActive()) break;
        it->second->Hide();
        run.Headless().RunFor(2.0);
    }
    run.Manager()->AddStep();  // a move has been made in this game
    const int plays = PlayerManager::Create()->PlayTime;
    run.Headless()->GetInput().QueueKeyDown(SDLK_n);
    run.Headless().RunFor(1.0);
    UIMessageBox* box = OpenBox("UIMessageBoxYN");
    ASSERT_NE(box, nullptr) << "N asked nothing";
    ASSERT_NE(box->contentText, nullptr);
    EXPECT_EQ(box->contentText->text, "Start a new game? The game in progress counts as lost.");
    EXPECT_EQ(PlayerManager::Create()->PlayTime, plays) << "nothing is dealt before the answer";
    ASSERT_NE(box->okButton, nullptr);
    run.Tap(box->okButton->node()->WorldRect().center());
    ASSERT_TRUE(run.Settle(20));
    EXPECT_EQ(PlayerManager::Create()->PlayTime, plays + 1) << "yes deals a new game";
    run.Headless()->SetPaused(true);
}

}  // namespace
