// The gifts and the rating request as the scene wires them, with the shipped assets: the daily
// login gift's pop-up, the rewarded-video offer behind the power-up "+" buttons (no video is
// ever ready without an ad library), and the rating request on the win that reaches the
// threshold, remembered in the preference store.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "common/temp_dir.h"
#include "engine/components.h"
#include "engine/preferences.h"
#include "engine/resources.h"
#include "engine/wall_clock.h"
#include "foundation/event_manager.h"
#include "foundation/msg_type.h"
#include "player/data_login_gift.h"
#include "player/player_manager.h"
#include "presentation/i18n_manager.h"
#include "scene_fixture.h"
#include "table/card.h"
#include "table/share_data.h"
#include "table/stack.h"
#include "ui/ui_game_complete.h"
#include "ui/ui_get_magic_wand.h"
#include "ui/ui_manager.h"
#include "ui/ui_menu.h"
#include "ui/ui_message_box.h"
#include "ui/ui_rate.h"
#include "ui/ui_watch_video_get_gift.h"

namespace {

namespace fs = std::filesystem;

const fs::path kAssets = fs::path(KX_BINARY_DIR) / "assets";

// The view shown under an asset name, when it is open.
template <class T>
T* OpenView(const std::string& asset) {
    // The answer is null in three cases: no view under this name, a view that is closed, or one of
    // another type than T. find() is used so that asking adds no entry to the dictionary.
    UIManager* ui = UIManager::Instance();
    auto it = ui->viewDict.find("Prefabs/" + asset);
    if (it == ui->viewDict.end() || !it->second->IsActive()) return nullptr;
    return dynamic_cast<T*>(it->second);
}

std::string Text(const char* key) { return I18NManager::Instance()->Localize(key); }

// Presses the button by a pointer tap at its centre, then gives the views a second of game time to
// open or close. The null check ends only this helper; the calling test goes on with a failure
// recorded.
void TapButton(SceneRun& run, engine::Button* button) {
    ASSERT_NE(button, nullptr);
    run.Tap(button->node()->WorldRect().center());
    run.Headless().RunFor(1.0);
}

// One launch over the store file with the shipped assets, settled, with the first-open guide
// put away.
class Launch {
public:
    // The checks here are EXPECT because a fatal gtest assertion can't be used in a constructor; a
    // launch that didn't settle is recorded and the test continues.
    Launch(const fs::path& store, IDealSource* deals) {
        run.emplace(store, deals, 720, 1280, false, &resources);
        EXPECT_TRUE(run->Settle(20));
        for (int i = 0; i < 4; ++i) {
            auto* guide = OpenView<UIView>("UITipGuide");
            if (!guide) break;
            guide->Hide();
            run->Headless().RunFor(2.0);
        }
        run->Headless().RunFor(1.0);
    }
    // The body runs before the members are destroyed, so the engine is paused while the scene is
    // still whole.
    ~Launch() {
        if (run) run->Headless()->SetPaused(true);
    }
    // Declared before run, which is given its address: members are destroyed in reverse order, so
    // the resources outlive the scene.
    engine::Resources resources{{kAssets}};
    std::optional<SceneRun> run;
};

class GiftWiring : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::is_directory(kAssets)) << kAssets << " (build the assets)";
    }
    // gtest makes a new fixture for each test, so launches within one test share prefs.db and no
    // state passes to the next test through it.
    kxtest::TempDir dir_{"kx-e2e-gifts"};
    FixedDeals deals_{SeededOrder(7)};
};

TEST_F(GiftWiring, TheDailyLoginGiftShowsItsPopUpOncePerDay) {
    engine::ManualWallClock clock({2024, 3, 10, 12, 0, 0});
    engine::SetWallClock(&clock);
    struct Seen {
        bool popUp = false;
        int wands = 0;
    };
    // The date is saved, and this Preferences object gone, before the launch opens the same store.
    // The wand count is read before OK is tapped, so the +1 expected below must be in the count
    // while the pop-up is still open.
    auto launch = [&](bool lastGiftYesterday) {
        if (lastGiftYesterday) {
            engine::Preferences prefs(dir_ / "prefs.db");
            prefs.SetString(DataLoginGift::Prefs_LoginGift_LastDate, "2024-03-09");
            prefs.Save();
        }
        Launch l(dir_ / "prefs.db", &deals_);
        Seen seen;
        seen.wands = PlayerManager::Instance()->MagicWandCount;
        auto* popUp = OpenView<UIGetMagicWand>(UIGetMagicWand::kMagicWandAsset);
        seen.popUp = popUp != nullptr;
        if (popUp) {
            EXPECT_EQ(popUp->countText->text, "+1");
            EXPECT_EQ(popUp->rewardText->text, Text("menu.dailyLogin"));
            TapButton(*l.run, popUp->okButton);
            EXPECT_FALSE(popUp->IsActive());
        }
        return seen;
    };
    // Both of the first two launches find yesterday's date in the store. They differ in that the
    // second finds a store that has been played on, so the first shows that a new player gets no
    // gift even when the date would allow it.
    const Seen first = launch(true);
    EXPECT_FALSE(first.popUp) << "first play";
    const Seen second = launch(true);
    EXPECT_TRUE(second.popUp);
    EXPECT_EQ(second.wands, first.wands + 1);
    // The date is not rewritten from here on, so this launch depends on what the second one stored
    // when it gave the gift.
    const Seen third = launch(false);
    EXPECT_FALSE(third.popUp) << "already given today";
    EXPECT_EQ(third.wands, second.wands);
    // 86400 seconds is one day: the clock goes from noon on 10 March to noon on 11 March.
    clock.Advance(86400);
    const Seen fourth = launch(false);
    EXPECT_TRUE(fourth.popUp) << "the next day";
    EXPECT_EQ(fourth.wands, third.wands + 1);
    // The clock is a local of this test, so the global pointer to it must be cleared before it
    // goes.
    engine::SetWallClock(nullptr);
}

TEST_F(GiftWiring, APowerUpPlusButtonOffersAVideoAndSaysNoneIsAvailable) {
    Launch l(dir_ / "prefs.db", &deals_);
    PlayerManager* player = PlayerManager::Instance();
    // The argument is a change, not the new value: with 3 wands, adding -3 leaves 0. At zero the
    // power-up buttons act as the "+" offer.
    player->SetMagicWandCount(-player->MagicWandCount);
    player->AddShuffleCount(-player->ShuffleCount);
    l.run->Frames(2);
    UIMenu* menu = UIManager::Instance()->GetUIView<UIMenu>();
    ASSERT_NE(menu, nullptr);
    struct Case {
        engine::Button* plus;
        const char* offer;
    };
    for (const Case& c : {Case{menu->magicButton, UIWatchVideoGetGift::kGiftAsset},
                          Case{menu->shuffleButton, UIWatchVideoGetGift::kShuffleAsset}}) {
        SCOPED_TRACE(c.offer);
        TapButton(*l.run, c.plus);
        auto* offer = OpenView<UIWatchVideoGetGift>(c.offer);
        ASSERT_NE(offer, nullptr) << "the + button opens the offer";
        TapButton(*l.run, offer->okButton);
        EXPECT_FALSE(offer->IsActive());
        auto* box = OpenView<UIMessageBox>(UIMessageBox::AssetName(UIMessageBoxStyle::OK));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->contentText->text, Text("menu.videoUnavailable"));
        // The box is closed so that it doesn't cover the menu when the next case taps its button.
        TapButton(*l.run, box->okButton);
        EXPECT_EQ(player->MagicWandCount + player->ShuffleCount, 0);
        EXPECT_EQ(OpenView<UIGetMagicWand>(UIGetMagicWand::kMagicWandAsset), nullptr);
        EXPECT_EQ(OpenView<UIGetMagicWand>(UIGetMagicWand::kShuffleAsset), nullptr);
    }
}

// Every card onto its foundation, then the move notice: the game is won by rule.
void WinTheGame(SceneRun& run) {
    // Ranks are the outer loop, so each foundation is built upward one card at a time. Cards lie
    // suit by suit and the foundations are stacks 7 to 10: suit 2, rank 4 is card 30 and goes to
    // stack 9.
    for (int rank = 0; rank < 13; ++rank)
        for (int suit = 0; suit < 4; ++suit) {
            Card* c = run.Board().cards[suit * 13 + rank];
            c->RemoveFromCurrentStack();
            run.Board().stacks[7 + suit]->AddCard(c);
            c->Flip(true, false);
        }
    // The cards were moved directly, not by play, so the move is announced here for the game to
    // notice the win. The four seconds after it let the completion screen open.
    EventManager::Create()->PostMessage(MsgType::Game_Card_Move);
    run.Settle();
    run.Headless().RunFor(4.0);
}

TEST_F(GiftWiring, TheRatingRequestComesOnTheWinThatReachesTheThresholdAndOnlyOnce) {
    const int threshold = RateManager().showAfterWin;
    // Wins are counted from 1 below, so a threshold under 1 would never be met.
    ASSERT_GE(threshold, 1);
    {
        Launch l(dir_ / "prefs.db", &deals_);
        // One win more than the threshold: with a threshold of 3, wins 1 and 2 bring no request,
        // win 3 does, and win 4 shows that it doesn't come again.
        for (int win = 1; win <= threshold + 1; ++win) {
            SCOPED_TRACE(win);
            WinTheGame(*l.run);
            auto* complete = UIManager::Instance()->GetUIView<UIGameComplete>();
            ASSERT_NE(complete, nullptr);
            ASSERT_TRUE(complete->IsActive());
            TapButton(*l.run, complete->newGameButton);
            auto* rate = OpenView<UIRate>(UIRate::kAssetName);
            EXPECT_EQ(rate != nullptr, win == threshold);
            if (rate) TapButton(*l.run, rate->closeButton);
            // Either way the next game is dealt.
            ASSERT_TRUE(l.run->Settle(20));
            EXPECT_TRUE(l.run->Manager()->Logic()->IsGamePlayStete());
        }
    }
    {
        engine::Preferences stored(dir_ / "prefs.db");
        // A missing record reads as an empty object, which makes isRated false and fails the check
        // below rather than the parse.
        const auto record = nlohmann::json::parse(stored.GetString(RateCtrlSaveDate::kKey, "{}"));
        EXPECT_EQ(record.value("isRated", false), true);
    }
    // A later launch remembers that the player was asked.
    Launch l(dir_ / "prefs.db", &deals_);
    WinTheGame(*l.run);
    TapButton(*l.run, UIManager::Instance()->GetUIView<UIGameComplete>()->newGameButton);
    EXPECT_EQ(OpenView<UIRate>(UIRate::kAssetName), nullptr);
}

}  // namespace
