// Playing the cards with the keys only: the arrows walk a focus frame over the table, Space
// picks up and drops, Tab draws, Escape puts a picked-up run back, and the interface's ring keeps
// the keys of the dialogs and the bars.

#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "engine/engine.h"
#include "engine/resources.h"
#include "foundation/kx_player_prefs.h"
#include "foundation/prefs_key.h"
#include "play/game_logic.h"
#include "play/keyboard_play.h"
#include "player/player_manager.h"
#include "scene_fixture.h"
#include "solver/solver.h"
#include "table/card.h"
#include "table/card_game.h"
#include "table/klondike_rules.h"
#include "table/share_data.h"
#include "table/stack.h"
#include "ui/ui_focus.h"
#include "ui/ui_manager.h"
#include "ui/ui_menu.h"
#include "ui/ui_menu_buttons.h"
#include "ui/ui_message_box.h"
#include "ui/ui_option.h"

namespace {

// A deal the solver wins (the pointer's play-to-win test plays it too).
constexpr unsigned kWinnableSeed = 11;

struct Shape {
    const char* name;
    int width, height;
};

class KeyboardPlayBase : public ::testing::Test {
protected:
    void Boot(const Shape& shape) {
        ASSERT_TRUE(std::filesystem::is_directory(kAssets)) << kAssets << " (build the assets)";
        run_ = std::make_unique<SceneRun>(dir_ / "prefs.db", &deals_, shape.width, shape.height,
                                          false, &resources_);
        ASSERT_TRUE(run_->Settle(20));
        for (int i = 0; i < 4 && Ui()->CloseTop(); ++i) run_->Headless().RunFor(2.0);
        run_->Headless().RunFor(1.0);
        keys_ = run_->Scene().keys;
        ASSERT_NE(keys_, nullptr);
        focus_ = Ui()->node()->GetComponent<UIFocus>();
        ASSERT_NE(focus_, nullptr);
        ASSERT_TRUE(run_->Manager()->Logic()->IsGamePlayStete());
    }

    UIManager* Ui() const { return UIManager::Instance(); }
    Stack* S(int id) const { return run_->Board().stacks[id]; }

    // Frames of a slow machine (20 a second) keep the long game short; every animation still
    // runs its course.
    static constexpr float kFrame = 0.05f;
    void Key(SDL_Keycode key, uint16_t mod = 0) {
        run_->Headless()->GetInput().QueueKeyDown(key, mod, false);
        run_->Headless().Run(1, kFrame);
    }
    bool Settle() {
        for (int i = 0; i < 200; ++i) {
            const ShareData& board = run_->Board();
            bool busy = board.currentGame &&
                        (board.currentGame->IsAutoPlay() || board.currentGame->IsMovingCard());
            for (const Card* c : board.cards) busy = busy || !c->IsIdel();
            if (!busy) return true;
            run_->Headless().Run(1, kFrame);
        }
        return false;
    }

    // Where a place sits: a column by its first card's slot, the others by their top card.
    static engine::Vec2 Where(const Stack* stack) {
        const Card* top = stack->GetTopCard();
        const bool column = stack->id <= klondike::kLastTableau;
        return (top && !column ? top->node()->WorldRect() : stack->node()->WorldRect()).center();
    }

    // Arrows the focus onto `card` of `stack` (its top or the empty place when `card` is null),
    // looking only at where the frame is after each key: up or down to the row first, then
    // along it. False when it never gets there.
    bool FocusOn(const Stack* stack, const Card* card) {
        if (!keys_->FrameShown()) Key(SDLK_DOWN);
        const float rowGap = S(0)->node()->WorldRect().h * 0.5f;
        for (int i = 0; i < 80; ++i) {
            const Stack* at = keys_->FocusedStack();
            const Card* focused = keys_->FocusedCard();
            if (at == stack && (!card || focused == card)) return true;
            if (at == stack && card && focused) {
                Key(stack->GetIndexOfCard(card) < stack->GetIndexOfCard(focused) ? SDLK_UP
                                                                                 : SDLK_DOWN);
                continue;
            }
            const engine::Vec2 from = Where(at), to = Where(stack);
            const float dx = to.x - from.x, dy = to.y - from.y;
            const SDL_Keycode across = dx < 0 ? SDLK_LEFT : SDLK_RIGHT;
            const SDL_Keycode upDown = dy < 0 ? SDLK_DOWN : SDLK_UP;
            const bool vertical = std::fabs(dy) > rowGap;
            Key(vertical ? upDown : across);
            if (keys_->FocusedStack() == at && keys_->FocusedCard() == focused)
                Key(vertical ? across : upDown);
        }
        return false;
    }

    // One solver move by keys only; a failure text, empty when it landed.
    std::string PlayByKeys(const std::string& move) {
        if (move.rfind("M:", 0) == 0) {
            const int before = S(klondike::kStock)->GetSize();
            if (!keys_->FrameShown()) Key(SDLK_DOWN);  // Tab draws while the frame is shown
            Key(SDLK_TAB);
            if (!Settle()) return move + ": animations never ended";
            if (before > 0 && S(klondike::kStock)->GetSize() >= before) return move + ": no draw";
            return {};
        }
        int from = -1, index = -1, to = -1;
        if (std::sscanf(move.c_str(), "T:%d-%d-%d", &from, &index, &to) != 3)
            return "unreadable move " + move;
        if (index < 0 || index >= S(from)->GetSize()) return move + ": no such card";
        const Card* card = S(from)->GetCard(index);
        if (!FocusOn(S(from), card)) return move + ": the focus never reaches the card";
        Key(SDLK_SPACE);
        if (keys_->HeldCard() != card) return move + ": Space did not pick the card up";
        if (!FocusOn(S(to), nullptr)) return move + ": the focus never reaches the destination";
        Key(SDLK_RETURN);
        if (!Settle()) return move + ": animations never ended";
        if (card->stack != S(to)) return move + ": " + card->ToString() + " did not land";
        if (keys_->HeldCard()) return move + ": the run is still held after the drop";
        return {};
    }

    const std::filesystem::path kAssets = std::filesystem::path(KX_BINARY_DIR) / "assets";
    engine::Resources resources_{{kAssets}};
    FixedDeals deals_{SeededOrder(kWinnableSeed)};
    kxtest::TempDir dir_{"kx-e2e-keyplay"};
    std::unique_ptr<SceneRun> run_;
    KeyboardPlay* keys_ = nullptr;
    UIFocus* focus_ = nullptr;
};

constexpr Shape kPortrait{"portrait", 720, 1280};

class KeyboardPlayGame : public KeyboardPlayBase {
protected:
    void SetUp() override { Boot(kPortrait); }
};

class KeyboardPlayTest : public KeyboardPlayBase, public ::testing::WithParamInterface<Shape> {
protected:
    void SetUp() override { Boot(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(Shapes, KeyboardPlayTest,
                         ::testing::Values(kPortrait, Shape{"landscape", 1280, 720}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyboardPlayGame, AWholeGameIsPlayedToTheWinWithTheKeysOnly) {
    solver::Budget budget;
    budget.maxSeconds = 60;
    const solver::SolveResult solved = solver::Solve(run_->SolverPosition(), budget);
    ASSERT_EQ(solved.outcome, solver::Outcome::kSolved) << solver::OutcomeName(solved.outcome);

    // The first arrow only shows the frame; the ring on the bars stays away.
    EXPECT_FALSE(keys_->FrameShown());
    Key(SDLK_RIGHT);
    EXPECT_TRUE(keys_->FrameShown());
    EXPECT_FALSE(focus_->RingShown());

    for (size_t i = 0; i < solved.moves.size(); ++i) {
        const std::string failure = PlayByKeys(solved.moves[i]);
        ASSERT_EQ(failure, "") << "move " << i << " of " << solved.moves.size();
        ASSERT_FALSE(Ui()->GetUIView<UIMessageBox>() && Ui()->GetUIView<UIMessageBox>()->IsActive())
            << "a key opened a message box at move " << i;
    }
    run_->Settle(5);
    GameLogic* logic = run_->Manager()->Logic();
    EXPECT_TRUE(logic->IsWin());
    EXPECT_EQ(logic->GetGameState(), GameState::Complete);
    // Each key move counted as the pointer's would.
    EXPECT_EQ(run_->Manager()->Score().GetStep(), static_cast<int>(solved.moves.size()));
    EXPECT_EQ(PlayerManager::Create()->GetTotalWin(), 1);
}

TEST_P(KeyboardPlayTest, TheArrowsReachEveryPlaceAndEveryFaceUpCardOfAColumn) {
    for (int id = 0; id <= klondike::kStock; ++id) {
        if (klondike::IsWaste(id) && id != klondike::kWaste1) continue;
        Stack* stack = id == klondike::kWaste1 ? nullptr : S(id);
        if (!stack) {
            for (int w = klondike::kWaste1; w <= klondike::kWaste3 && !stack; ++w)
                if (!S(w)->IsEmpty()) stack = S(w);
            if (!stack) stack = S(klondike::kWaste1);
        }
        SCOPED_TRACE("place " + std::to_string(id));
        EXPECT_TRUE(FocusOn(stack, nullptr));
        if (id <= klondike::kLastTableau && !stack->IsEmpty()) {
            // The frame surrounds the run from the focused card up.
            const engine::Rect frame = keys_->FocusFrame()->WorldRect();
            EXPECT_TRUE(frame.Contains(stack->GetTopCard()->node()->WorldRect().center()));
            const Card* first = stack->GetFirstUpCard();
            EXPECT_TRUE(FocusOn(stack, first));
            EXPECT_TRUE(
                keys_->FocusFrame()->WorldRect().Contains(first->node()->WorldRect().center()));
        }
    }
}

TEST_P(KeyboardPlayTest, EscapePutsAPickedUpRunBackAndOnlyThenAsksToQuit) {
    // A face-up card of the first column that has one.
    const Card* card = nullptr;
    for (int s = 0; s <= klondike::kLastTableau && !card; ++s) card = S(s)->GetTopCard();
    ASSERT_NE(card, nullptr);
    const BoardSnapshot before = run_->Snapshot();
    ASSERT_TRUE(FocusOn(card->stack, card));
    Key(SDLK_SPACE);
    ASSERT_EQ(keys_->HeldCard(), card);
    EXPECT_TRUE(keys_->HeldFrame()->activeSelf());
    // Away to another column, then back: Escape drops nothing and opens nothing.
    const Stack* other = S(card->stack->id == 0 ? 1 : 0);
    ASSERT_TRUE(FocusOn(other, nullptr));
    Key(SDLK_ESCAPE);
    run_->Headless().RunFor(1.0);
    EXPECT_EQ(keys_->HeldCard(), nullptr);
    EXPECT_FALSE(keys_->HeldFrame()->activeSelf());
    EXPECT_EQ(run_->Snapshot(), before);
    EXPECT_EQ(run_->Manager()->Score().GetStep(), 0);
    const UIMessageBox* box = Ui()->GetUIView<UIMessageBox>();
    EXPECT_FALSE(box && box->IsActive());
    // With nothing held, Escape is the back key again: the quit question.
    Key(SDLK_ESCAPE);
    run_->Headless().RunFor(1.2);
    box = Ui()->GetUIView<UIMessageBox>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->IsActive());
    // The open box has the keys: Tab moves the ring in it, the table does not draw.
    const int stock = S(klondike::kStock)->GetSize();
    Key(SDLK_TAB);
    run_->Headless().Run(2);
    EXPECT_TRUE(focus_->RingShown());
    EXPECT_EQ(S(klondike::kStock)->GetSize(), stock);
    EXPECT_FALSE(keys_->FrameShown());
}

TEST_P(KeyboardPlayTest, AWrongDropKeepsTheRunAndAKeyMoveIsUndoneLikeADrag) {
    // Two face-up column tops that cannot go on each other, and a move the rules allow.
    const solver::Budget budget;
    const solver::SolveResult solved = solver::Solve(run_->SolverPosition(), budget);
    ASSERT_EQ(solved.outcome, solver::Outcome::kSolved);
    std::string firstMove;
    size_t drawsBefore = 0;
    for (const std::string& m : solved.moves) {
        if (m.rfind("T:", 0) == 0) {
            firstMove = m;
            break;
        }
        ++drawsBefore;
    }
    ASSERT_FALSE(firstMove.empty());
    for (size_t i = 0; i < drawsBefore; ++i) ASSERT_EQ(PlayByKeys(solved.moves[i]), "");
    int from = 0, index = 0, to = 0;
    ASSERT_EQ(std::sscanf(firstMove.c_str(), "T:%d-%d-%d", &from, &index, &to), 3);
    const Card* card = S(from)->GetCard(index);

    // Dropped on the stock, the run stays held and nothing moves.
    const BoardSnapshot start = run_->Snapshot();
    ASSERT_TRUE(FocusOn(S(from), card));
    Key(SDLK_SPACE);
    ASSERT_EQ(keys_->HeldCard(), card);
    ASSERT_TRUE(FocusOn(S(klondike::kStock), nullptr));
    Key(SDLK_SPACE);
    run_->Settle();
    EXPECT_EQ(run_->Snapshot(), start);
    EXPECT_EQ(keys_->HeldCard(), card);

    // The right place takes it; Ctrl+Z takes it back as after a drag.
    const int steps = run_->Manager()->Score().GetStep();
    ASSERT_TRUE(FocusOn(S(to), nullptr));
    Key(SDLK_SPACE);
    ASSERT_TRUE(run_->Settle());
    EXPECT_EQ(card->stack, S(to));
    EXPECT_EQ(run_->Manager()->Score().GetStep(), steps + 1);
    Key(SDLK_z, KMOD_LCTRL);
    ASSERT_TRUE(run_->Settle());
    EXPECT_EQ(card->stack, S(from));
}

TEST_P(KeyboardPlayTest, F6HandsTheKeysToTheBarsAndThePointerHidesTheFrame) {
    Key(SDLK_LEFT);
    ASSERT_TRUE(keys_->FrameShown());
    Key(SDLK_F6);
    EXPECT_FALSE(keys_->FrameShown());
    EXPECT_TRUE(focus_->RingShown());
    // On the bars, the arrows and Enter are the ring's: Enter opens the settings.
    UIMenuButtons* bar = Ui()->GetUIView<UIMenu>()->menuButtons;
    for (int i = 0; i < 20 && focus_->Focused() != bar->settingButton; ++i) Key(SDLK_TAB);
    ASSERT_EQ(focus_->Focused(), bar->settingButton);
    EXPECT_FALSE(keys_->FrameShown());
    Key(SDLK_RETURN);
    run_->Headless().RunFor(1.2);
    UIOption* options = Ui()->GetUIView<UIOption>();
    ASSERT_TRUE(options && options->IsActive());
    Key(SDLK_ESCAPE);
    run_->Headless().RunFor(1.2);
    ASSERT_FALSE(options->IsActive());
    // F6 brings the keys back to the table.
    Key(SDLK_F6);
    EXPECT_TRUE(keys_->FrameShown());
    EXPECT_FALSE(focus_->RingShown());
    run_->Headless()->GetInput().QueuePointerDown({5, 5});
    run_->Headless().Run(2);
    run_->Headless()->GetInput().QueuePointerUp({5, 5});
    run_->Headless().Run(2);
    EXPECT_FALSE(keys_->FrameShown());
}

}  // namespace
