// A deal played from the first start to the win with pointer events only.

#include <gtest/gtest.h>

#include "common/temp_dir.h"
#include "foundation/event_manager.h"
#include "foundation/kx_player_prefs.h"
#include "foundation/msg_type.h"
#include "foundation/prefs_key.h"
#include "player/player_manager.h"
#include "scene_fixture.h"
#include "solver/solver.h"
#include "table/klondike_rules.h"
#include "table/share_data.h"

namespace {

// One seed serves every shape, so the cases differ in window, hand and layout but start from the
// same card order.
constexpr unsigned kSeed = 11;

// The solver's moves for the position on the table.
std::vector<std::string> SolveDeal(const solver::Position& p) {
    // A failed solve only records a failure here; the caller stops the test when the returned list
    // is empty.
    solver::Budget budget;
    budget.maxSeconds = 60;
    budget.polishSeconds = 1;  // enough for the shortening to finish: the same line on any machine
    solver::SolveResult r = solver::Solve(p, budget);
    EXPECT_EQ(r.outcome, solver::Outcome::kSolved)
        << solver::OutcomeName(r.outcome) << " " << r.error;
    return r.moves;
}

// The score the rules give for the same moves, independently of the live table.
int ExpectedScore(const solver::Position& start, const std::vector<std::string>& moves,
                  int* steps) {
    // The moves are replayed on a separate rules position, filled stack by stack in the order the
    // solver's start position lists its cards, so each card index in a move means the same card
    // here.
    Position p;
    for (int s = 0; s < 15; ++s)
        for (const auto& c : start.stacks[s]) p.Push(s, c.id, c.up);
    int score = 0;
    *steps = 0;
    for (const std::string& m : moves) {
        // Each entry counts as one step, a stock tap included; the waste refill below adds none.
        ++*steps;
        // Moves come in two forms. A prefix of "M:" is a tap on the stock, which counts as a step
        // but adds nothing to the score here. Otherwise the text gives source stack, card index
        // and target stack: "T:6-3-2" takes the card at index 3 of stack 6 to stack 2.
        if (m.rfind("M:", 0) == 0) {
            klondike::ApplyStockTap(p, start.draw == 3);
            continue;
        }
        int from = 0, index = 0, to = 0;
        std::sscanf(m.c_str(), "T:%d-%d-%d", &from, &index, &to);
        score += klondike::ApplyMove(p, p.Id(from, index), to);
        // The refill has to follow the move, since it acts on the waste after the card has left,
        // and the next move's index is read from the resulting position.
        if (klondike::IsWaste(from)) klondike::ApplyWasteRefill(p);
    }
    return score;
}

}  // namespace

struct TableShape {
    // Used in the test's name and the temporary directory's, so it must be unique and hold only
    // letters, digits and underscores.
    const char* name;
    int width;
    int height;
    bool leftHand;
    bool landscapeSetting;  // chosen through the orientation setting after the deal
};

class PlayToWin : public ::testing::TestWithParam<TableShape> {};

INSTANTIATE_TEST_SUITE_P(
    Shapes, PlayToWin,
    ::testing::Values(TableShape{"portrait", 720, 1280, false, false},
                      TableShape{"landscape", 720, 1280, false, true},
                      TableShape{"left_handed_landscape", 1300, 900, true, true},
                      TableShape{"left_handed_wide_portrait", 900, 1300, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(PlayToWin, FirstStartDealsAWinnableGameThatPointerEventsPlayToTheWin) {
    const TableShape shape = GetParam();
    const kxtest::TempDir dir(std::string("kx-e2e-win-") + shape.name);
    // The option is saved, and this Preferences object closed, before the scene opens the same
    // file.
    if (shape.leftHand) {
        engine::Preferences prefs(dir / "prefs.db");
        prefs.SetInt(PrefsKey::Setting_LeftHand_1, 1);
        prefs.Save();
    }
    FixedDeals deals(SeededOrder(kSeed));
    SceneRun run(dir / "prefs.db", &deals, shape.width, shape.height);
    ASSERT_TRUE(run.Settle(20));
    // The stored choice is portrait: the window is turned to that shape at start.
    const engine::Screen& screen = run.Headless()->GetScreen();
    EXPECT_FALSE(run.Manager()->isLandscape);
    EXPECT_LE(screen.width(), screen.height());
    if (shape.landscapeSetting) {
        // The value 1 asks for landscape. The 0 sent half a second later arrives while the change
        // is still marked as running, so the table must end in landscape with the mark cleared.
        EventManager::Create()->PostMessageData(MsgType::UI_Setting_Orientation_Changed, 1);
        run.Headless().RunFor(0.5);
        EXPECT_TRUE(run.Manager()->isChangeOrientation);
        EventManager::Create()->PostMessageData(MsgType::UI_Setting_Orientation_Changed, 0);
        run.Headless().RunFor(2.0);
        ASSERT_TRUE(run.Manager()->isLandscape) << "a second request within 2 s is dropped";
        EXPECT_GT(screen.width(), screen.height());
        EXPECT_FALSE(run.Manager()->isChangeOrientation);
    }
    GameLogic* logic = run.Manager()->Logic();
    ASSERT_NE(logic, nullptr);
    ASSERT_TRUE(logic->IsGamePlayStete());
    EXPECT_EQ(logic->GetGameType(), GameType::Winnable);
    EXPECT_EQ(logic->GetLevelCode(), 4242);

    // Taken before the first move, because both the solver and the expected score start from this
    // position.
    const solver::Position start = run.SolverPosition();
    const std::vector<std::string> moves = SolveDeal(start);
    ASSERT_FALSE(moves.empty());
    int steps = 0;
    const int points = ExpectedScore(start, moves, &steps);

    // Records each offer in order, true for shown and false for withdrawn; a message without a
    // bool counts as false.
    std::vector<bool> autoCompleteOffers;
    const EventManager::ListenerId offers = EventManager::Create()->AddListener(
        MsgType::Game_ShowAutoComplete,
        [&](const Message& m) { autoCompleteOffers.push_back(m.Get<bool>(false)); });
    for (size_t i = 0; i < moves.size(); ++i) {
        // An empty string means the move was played. The test stops at the first failure, since
        // every later move relies on the position this one leaves.
        const std::string failure = run.PlayMove(moves[i]);
        ASSERT_EQ(failure, "") << "move " << i << " of " << moves.size();
    }
    run.Settle(5);

    EXPECT_TRUE(logic->IsWin());
    EXPECT_EQ(logic->GetGameState(), GameState::Complete);
    EXPECT_EQ(KXPlayerPrefs::GetInt(PrefsKey::GameData_State, -1), 3);
    EXPECT_EQ(run.Manager()->Score().GetStep(), steps);
    // Each step short of the limit earns one point: finishing 10 steps under it adds 10. At or
    // over the limit the bonus is 0, never negative.
    const int bonus = steps < GameScore::kStepBonusLimit ? GameScore::kStepBonusLimit - steps : 0;
    EXPECT_EQ(run.Manager()->Score().GetScore(), points + bonus);
    EXPECT_FALSE(run.Controller()->IsTimerRunning());
    PlayerManager* player = PlayerManager::Create();
    // The preferences started in a new directory, so this win is the first one counted, and the
    // best score must equal the final score with its bonus.
    EXPECT_EQ(player->GetSuitStatisticsWin(1), 1);
    EXPECT_EQ(player->GetTotalWin(), 1);
    EXPECT_EQ(player->GetSuitStatisticsBestScore(1), points + bonus);
    for (const Card* c : run.Board().cards)
        EXPECT_FALSE(c->node()->activeSelf()) << "cards are hidden at the win";
    // The last cards were played by hand with every card face up, so the auto-complete button
    // was on offer before the winning move; the won game takes the offer back.
    EventManager::Create()->RemoveListener(MsgType::Game_ShowAutoComplete, offers);
    // Two entries are required before the second to last is read, as the unsigned index would wrap
    // on a shorter list.
    ASSERT_GE(autoCompleteOffers.size(), 2u);
    EXPECT_TRUE(autoCompleteOffers[autoCompleteOffers.size() - 2]);
    EXPECT_FALSE(autoCompleteOffers.back());
}
