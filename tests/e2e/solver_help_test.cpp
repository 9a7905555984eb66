// The solver's help in the live scene: the winnable mark after moves, back to the last winnable
// position by B (charged undo by undo), and the solver's hint when that setting is on.
#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include <chrono>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "common/temp_dir.h"
#include "foundation/event_manager.h"
#include "foundation/kx_player_prefs.h"
#include "foundation/msg_type.h"
#include "play/solver_at_table.h"
#include "play/solver_bridge.h"
#include "player/setting_manager.h"
#include "scene_fixture.h"
#include "solver/deals.h"
#include "solver/rules.h"
#include "table/game_controller.h"
#include "table/hint.h"
#include "table/hint_cards.h"
#include "ui/ui_long_press.h"
#include "ui/ui_manager.h"
#include "ui/ui_menu.h"
#include "ui/ui_menu_buttons.h"
#include "ui/ui_start_game_box.h"
#include "ui/ui_win_mark.h"

namespace {

int Id(const std::string& s) {
    static const std::string ranks = "A23456789TJQK", suits = "CHSD";
    return static_cast<int>(suits.find(s[1]) * 13 + ranks.find(s[0]));
}

using Layout = std::vector<std::pair<int, std::string>>;

// Lays the table out as given ("#" marks a face-down card), every other card face down on the
// stock in id order, and forgets the undo history.
void Arrange(SceneRun& run, const Layout& layout) {
    ShareData& board = run.Board();
    for (Stack* s : board.stacks) {
        for (Card* c : s->cardList) c->stack = nullptr;
        s->Reset();
    }
    std::vector<bool> placed(52, false);
    for (const auto& [stack, text] : layout) {
        std::istringstream in(text);
        for (std::string token; in >> token;) {
            const bool up = token[0] != '#';
            Card* c = board.cards[Id(up ? token : token.substr(1))];
            board.stacks[stack]->AddCard(c);
            c->Flip(up, false);
            placed[c->Id()] = true;
        }
    }
    for (int id = 0; id < 52; ++id)
        if (!placed[id]) {
            board.stacks[14]->AddCard(board.cards[id]);
            board.cards[id]->Flip(false, false);
        }
    for (Card* c : board.cards) c->node()->SetActive(true);
    board.UpdateStackSpacing();
    run.Manager()->Records()->Reset();
    run.Settle();
}

// Hearts are up to the two; the three of hearts can follow, which frees the three of diamonds
// and then the ace of clubs. The two of clubs on the first column is the rules' first hint:
// laid on the three of hearts it shuts in its own ace and both threes it could leave for (the
// black fours lie deepest), and the game is lost.
const Layout kTwoOfClubsTrap = {{8, "AH 2H"}, {0, "#9D 2C"}, {3, "#4C #4S #AC #3D 3H"}};

}  // namespace

class SolverHelp : public ::testing::Test {
protected:
    void SetUp() override {
        dir_.emplace("kx-e2e-solver-help");
        ASSERT_TRUE(std::filesystem::is_directory(kAssets)) << kAssets << " (build the assets)";
        run_ =
            std::make_unique<SceneRun>(*dir_ / "prefs.db", &deals_, 720, 1280, false, &resources_);
        ASSERT_TRUE(run_->Settle(20));
        // The first-open guide and the start box lie over the table.
        UIManager* ui = run_->Scene().ui;
        for (int i = 0; i < 4 && ui->CloseTop(); ++i) run_->Headless().RunFor(2.0);
        ui->Close<UIStartGameBox>();
        run_->Headless().RunFor(1.0);
        run_->Manager()->hooks.showToast = [this](const std::string& t) { toasts_.push_back(t); };
        help_ = run_->Scene().solverHelp;
        ASSERT_NE(help_, nullptr);
    }

    // Runs frames until the mark has a verdict for the position shown and the worker is idle
    // (a hang guard in real time, not a speed check).
    WinVerdict Verdict() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            run_->Frames(1);
            const WinVerdict v = help_->Watch()->Current();
            if (v != WinVerdict::kUnknown && !help_->Watch()->Busy()) return v;
            if (std::chrono::steady_clock::now() > end) return WinVerdict::kUnknown;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    UIWinMark::State Mark() {
        run_->Frames(1);
        return help_->Mark() ? help_->Mark()->Showing() : UIWinMark::State::kNothing;
    }
    void Key(int key) {
        run_->Manager()->HandleShortcut(key, 0);
        run_->Frames(1);
    }

    const std::filesystem::path kAssets = std::filesystem::path(KX_BINARY_DIR) / "assets";
    engine::Resources resources_{{kAssets}};
    FixedDeals deals_{solver::RandomDeal(4242, 135)};
    std::optional<kxtest::TempDir> dir_;
    std::unique_ptr<SceneRun> run_;
    SolverAtTable* help_ = nullptr;
    std::vector<std::string> toasts_;

    // The trap, by a tap on the two of clubs (its one destination).
    std::string PlayTrap() {
        Card* two = run_->Board().cards[Id("2C")];
        run_->Tap(run_->CardPoint(two));
        if (!run_->Settle()) return "never settled";
        return two->GetStackId() == 3
                   ? ""
                   : "the two of clubs lies on " + std::to_string(two->GetStackId());
    }
};

TEST_F(SolverHelp, TheMarkFollowsTheVerdictOfThePositionShown) {
    ASSERT_NE(help_->Mark(), nullptr) << "the mark sits under the top bar";
    // The dealt game is won by the solver in draw one.
    EXPECT_EQ(Verdict(), WinVerdict::kWinnable);
    EXPECT_EQ(Mark(), UIWinMark::State::kCanWin);
    Arrange(*run_, kTwoOfClubsTrap);
    EXPECT_EQ(Verdict(), WinVerdict::kWinnable);
    ASSERT_EQ(PlayTrap(), "");
    EXPECT_EQ(Verdict(), WinVerdict::kLost);
    EXPECT_EQ(Mark(), UIWinMark::State::kCannotWin);
    // Turned off, the mark shows nothing, whatever is known.
    SettingManager::Instance()->SetWinIndicator(false);
    EXPECT_EQ(Mark(), UIWinMark::State::kNothing);
    SettingManager::Instance()->SetWinIndicator(true);
    EXPECT_EQ(Mark(), UIWinMark::State::kCannotWin);
    // Undo costs no solve: the position before is known.
    run_->Manager()->HandleEventUndo();
    ASSERT_TRUE(run_->Settle());
    EXPECT_EQ(help_->Watch()->Current(), WinVerdict::kWinnable);
    EXPECT_FALSE(help_->Watch()->Busy());
    EXPECT_EQ(Mark(), UIWinMark::State::kCanWin);
}

TEST_F(SolverHelp, BackToWinnableUndoesEachStepWithItsCharge) {
    GameScore& score = run_->Manager()->Score();
    // The trap, then two draws: three records past the winnable position. Then back, by B, by
    // a long press on Undo, or by three presses of Undo: the same table, score and moves.
    struct Result {
        BoardSnapshot table;
        int score, steps;
    };
    auto playTrap = [&] {
        Arrange(*run_, kTwoOfClubsTrap);
        ASSERT_EQ(PlayTrap(), "");
        for (const char* move : {"M:14", "M:14"}) ASSERT_EQ(run_->PlayMove(move), "");
        ASSERT_EQ(run_->Manager()->Records()->Count(), 3u);
        score.Init(500, 10, score.GetTime());
    };
    auto walkBack = [&] {
        EXPECT_TRUE(help_->GoingBack());
        for (int i = 0; i < 600 && help_->GoingBack(); ++i) run_->Frames(1);
    };
    const UIMenu* menu = run_->Scene().ui->GetUIView<UIMenu>();
    ASSERT_TRUE(menu && menu->menuButtons && menu->menuButtons->undoButton);
    const engine::Vec2 undo = menu->menuButtons->undoButton->node()->WorldRect().center();
    struct Way {
        const char* name;
        std::function<void()> back;
    };
    const Way ways[] = {
        {"the B key",
         [&] {
             Key(SDLK_b);
             walkBack();
         }},
        {"a long press on Undo",
         [&] {
             engine::Input& input = run_->Headless()->GetInput();
             input.QueuePointerDown(undo);
             run_->Headless().RunFor(ui::LongPress::kDefaultSeconds + 0.2);
             input.QueuePointerUp(undo);
             run_->Frames(1);
             walkBack();
         }},
        {"three presses of Undo",
         [&] {
             for (int i = 0; i < 3; ++i) {
                 EventManager::Create()->PostMessage(MsgType::UI_Menu_Undo);
                 ASSERT_TRUE(run_->Settle());
             }
         }},
    };
    Arrange(*run_, kTwoOfClubsTrap);
    ASSERT_EQ(Verdict(), WinVerdict::kWinnable);
    const BoardSnapshot winnable = run_->Snapshot();
    std::optional<Result> first;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        playTrap();
        ASSERT_EQ(Verdict(), WinVerdict::kLost);
        way.back();
        ASSERT_TRUE(run_->Settle());
        const Result r{run_->Snapshot(), score.GetScore(), score.GetStep()};
        EXPECT_EQ(r.table, winnable);
        EXPECT_EQ(run_->Manager()->Records()->Count(), 0u);
        // Each undo counts as a move and costs its charge.
        EXPECT_EQ(r.steps, 13);
        EXPECT_LT(r.score, 500);
        if (!first) first = r;
        EXPECT_EQ(r.score, first->score);
    }
}

TEST_F(SolverHelp, BackToWinnableSaysSoWhenThereIsNowhereToGo) {
    struct Case {
        const char* what;
        bool solving;
        const char* toast;
    };
    // Nothing solved first: the cache would otherwise know the arranged position.
    const Case cases[] = {
        {"nothing was solved (mark and solver hints off)", false, "win.backNone"},
        {"the position shown is winnable", true, "win.backHere"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SettingManager::Instance()->SetWinIndicator(c.solving);
        Arrange(*run_, kTwoOfClubsTrap);
        if (c.solving) ASSERT_EQ(Verdict(), WinVerdict::kWinnable);
        else ASSERT_EQ(PlayTrap(), "");
        const BoardSnapshot shown = run_->Snapshot();
        toasts_.clear();
        Key(SDLK_b);
        EXPECT_FALSE(help_->GoingBack());
        ASSERT_TRUE(run_->Settle());
        EXPECT_EQ(run_->Snapshot(), shown);
        ASSERT_EQ(toasts_.size(), 1u);
        EXPECT_EQ(toasts_[0], run_->Manager()->hooks.localize(c.toast));
        EXPECT_NE(toasts_[0], c.toast) << "shown in the player's language";
    }
}

TEST_F(SolverHelp, TheSolverHintShowsTheNextMoveOfAWinningLine) {
    Arrange(*run_, kTwoOfClubsTrap);
    ASSERT_EQ(Verdict(), WinVerdict::kWinnable);
    const solver::Position position = solverbridge::ToPosition(run_->Board());
    const std::optional<std::string> next = help_->Watch()->NextWinningMove(position);
    ASSERT_TRUE(next);
    const std::optional<solverbridge::TableMove> expected =
        solverbridge::ToTableMove(run_->Board(), position, *next);
    ASSERT_TRUE(expected);
    ::Hint* hint = run_->Controller()->UserHintService();
    auto ask = [&]() -> std::optional<CardAndStack> {
        run_->Headless().RunFor(2.0);  // the frame of an earlier hint is gone
        EventManager::Create()->PostMessage(MsgType::UI_Menu_Hit);
        run_->Frames(1);
        if (!run_->Controller()->userHint) return std::nullopt;
        if (hint->visited.empty()) return CardAndStack{-1, 14};  // the stock
        return hint->visited.back();
    };
    // Off (the default): the rules' own hint.
    const std::optional<CardAndStack> rules = ask();
    ASSERT_TRUE(rules);
    // On: the solver's move, framed and slid like any hint.
    SettingManager::Instance()->SetSolverHint(true);
    const std::optional<CardAndStack> solverHint = ask();
    ASSERT_TRUE(solverHint);
    if (expected->stockTap) {
        EXPECT_EQ(solverHint->stackId, 14);
    } else {
        EXPECT_EQ(solverHint->cardId, expected->card->Id());
        EXPECT_EQ(solverHint->stackId, expected->destination->id);
        EXPECT_EQ(run_->Controller()->userHint->copies.size(), CardsFrom(expected->card).size());
    }
    // The rules would have shown the trap's move; the solver does not.
    EXPECT_EQ(rules->cardId, Id("2C")) << "the fixture's point: the rules' hint is the trap";
    EXPECT_NE(solverHint->cardId, Id("2C"));
}

TEST(SolverAtTheDeal, NoHalfDealtPositionIsSolvedOnlyTheDealtOne) {
    const kxtest::TempDir dir("kx-e2e-solver-deal");
    FixedDeals deals(solver::RandomDeal(4242, 135));
    SceneRun run(dir / "prefs.db", &deals);
    SolverAtTable* help = run.Scene().solverHelp;
    ASSERT_NE(help, nullptr);
    run.Frames(2);
    ASSERT_TRUE(run.Manager()->IsAutoPlay()) << "the first deal runs";
    // Every frame of the deal lays a card somewhere else: none of those positions is the game's.
    int frames = 0, solving = 0;
    for (; run.Manager()->IsAutoPlay() && frames < 600; ++frames) {
        if (help->Watch()->Busy()) ++solving;
        run.Frames(1);
    }
    ASSERT_FALSE(run.Manager()->IsAutoPlay());
    EXPECT_GT(frames, 30);
    EXPECT_EQ(solving, 0) << "frames of the deal with a solve under way";
    // The dealt position is the first one handed to the watch.
    run.Frames(1);
    EXPECT_TRUE(help->Watch()->Busy() || help->Watch()->Current() != WinVerdict::kUnknown);
}
