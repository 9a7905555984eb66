// A whole game from the deal to the win, played through MovingCards and stock taps, with the
// table orchestrator's answer to "Game_Card_Move" (the after-move test and the win test).
//
// The deal is built so that its winning line is known: the stock holds every card from ace to
// six, top first in foundation order, and every tableau column holds higher cards that grow
// towards the bottom. Playing any card that fits a foundation, and otherwise tapping the stock,
// therefore wins: the lowest card not yet home is always a column top or the drawn card.
#include <gtest/gtest.h>

#include "foundation/msg_type.h"
#include "foundation/prefs_key.h"
#include "play_fixture.h"

namespace {

int CardOf(int rank, int suit) { return suit * 13 + rank - 1; }

// Foundation order: rank by rank, clubs, hearts, spades, diamonds.
std::vector<int> KnownWinDeal() {
    std::vector<int> timeOrder;
    for (int rank = 1; rank <= 13; ++rank)
        for (int suit = 0; suit < 4; ++suit) timeOrder.push_back(CardOf(rank, suit));
    std::vector<int> order(52);
    // The stock: order[0..23], its top order[23] drawn first.
    for (int k = 0; k < 24; ++k) order[23 - k] = timeOrder[k];
    // The tableau: deal position (row r, column c) takes order[51 - k] for the k-th dealt card;
    // row 0 gets the seven highest cards, row 1 the next six, and so on.
    std::vector<int> high(timeOrder.begin() + 24, timeOrder.end());  // 28 cards, ascending
    int k = 0;
    int next = 27;
    std::vector<std::vector<int>> rows(7);
    for (int r = 0; r < 7; ++r)
        for (int c = r; c < 7; ++c) rows[r].push_back(high[next--]);
    for (int r = 0; r < 7; ++r)
        for (int c = r; c < 7; ++c) order[51 - k++] = rows[r][c - r];
    return order;
}

class ListDeal : public IDealSource {
public:
    std::vector<int> ids;
    std::optional<LevelDeal> Next(int) override { return LevelDeal{321, ids}; }
    std::optional<LevelDeal> Daily(int, const engine::CivilTime&) override { return std::nullopt; }
};

}  // namespace

class GameFlow : public PlayFixture {};

TEST_F(GameFlow, KnownDealIsPlayedToAWin) {
    KXPlayerPrefs::SetInt(PrefsKey::Setting_Difficulty, 1);
    ListDeal library;
    library.ids = KnownWinDeal();
    logic_->dealSource = &library;
    std::vector<int> states;
    int moves = 0;
    EventManager* bus = EventManager::Create();
    bus->AddListener(MsgType::Game_StateChange,
                     [&](const Message& m) { states.push_back(m.Get<int>(-1)); });
    bus->AddListener(MsgType::Game_Card_Move, [&](const Message&) {
        ++moves;
        if (!logic_->IsWin()) game_->TestAfterMove();
        logic_->CheckForAutoCompleteButton();
        logic_->TestIfWon();
    });

    logic_->NewGame(GameType::Winnable, {2026, 12, 22});
    EXPECT_EQ(logic_->GetGameState(), GameState::Started);
    Settle(3.0);
    headless_.RunFor(0.5);
    ASSERT_EQ(logic_->GetGameState(), GameState::Playing);
    EXPECT_EQ(logic_->GetLevelCode(), 321);

    int taps = 0, plays = 0, drags = 0;
    for (int guard = 0; guard < 400 && !logic_->IsWin(); ++guard) {
        Card* candidate = nullptr;
        Stack* target = nullptr;
        for (int s : {0, 1, 2, 3, 4, 5, 6, 11}) {
            Card* top = S(s)->GetTopCard();
            if (!top) continue;
            for (int f = 7; f <= 10 && !target; ++f)
                if (top->Test(S(f))) {
                    candidate = top;
                    target = S(f);
                }
            if (target) break;
        }
        if (target) {
            // Alternate between a drag of the card and a tap that sends it.
            moving_->Reset();
            moving_->Add(candidate,
                         {candidate->GetScreenPosition().x, candidate->GetScreenPosition().y});
            if (plays % 2 == 0) {
                moving_->SetMoveStarted(true);
                moving_->Move({5, -40});
                headless_.Run(1);
                ++drags;
            }
            moving_->MoveToDestination(target, true);
            moving_->Reset();
            score_->AddStep();
            ++plays;
        } else {
            ASSERT_EQ(game_->MainStackTouch(), Klondike::kDrawn);
            bus->PostMessage(MsgType::Game_Card_Move);  // as the table controller does after a tap
            score_->AddStep();
            ++taps;
        }
        Settle();
    }
    ASSERT_TRUE(logic_->IsWin());
    EXPECT_EQ(plays, 52);
    EXPECT_EQ(taps, 24);
    EXPECT_GT(drags, 20);
    EXPECT_EQ(states, (std::vector<int>{1, 2, 3}));
    // 52 cards home (+10 each), 21 face-down cards turned over (+5 each), and the step bonus of
    // 200 - 76 steps, added once.
    EXPECT_EQ(score_->GetScore(), 520 + 105 + 124);
    logic_->TestIfWon();
    EXPECT_EQ(score_->GetScore(), 520 + 105 + 124);
    EXPECT_EQ(KXPlayerPrefs::GetInt(PrefsKey::GameData_State), 3);
    EXPECT_EQ(records_->Count(), 0u);
    EXPECT_EQ(logic_->GetGameState(), GameState::Complete);
    EXPECT_GE(moves, 52);
}
