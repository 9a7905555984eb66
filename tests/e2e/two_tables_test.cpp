// Two tables in one process, under one engine: each is built on its own board with its own
// cards, stacks, rules, score and undo list, so dealing, moving and undoing on one leaves the
// other exactly as it was.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <string>

#include "../play/play_fixture.h"
#include "scene_fixture.h"

namespace {

// One table with its game-play services; its winnable deals come from a fixed order.
struct PlayTable {
    PlayTable(engine::HeadlessEngine& headless, const std::string& name, unsigned seed)
        : table(headless, name), play(table.board), deals(SeededOrder(seed)) {
        play.logic.dealSource = &deals;
    }

    // Everything the board holds that a move could change, as text: every stack's cards with
    // their faces and places, the rules' flags, the game state, the deal, the score and the
    // undo list.
    std::string State() const {
        std::string out;
        for (const Stack* s : table.board.stacks) {
            out += fmt::format("{}:", s->id);
            for (const Card* c : s->cardList) {
                const engine::Vec3 p = c->node()->localPosition();
                out += fmt::format(" {}{}@{},{}", c->isUp ? "" : "#", c->Id(), p.x, p.y);
            }
            out += "\n";
        }
        const GameScore& score = play.score;
        out += fmt::format("autoPlay {} moving {} state {} deal {}\n", table.game->IsAutoPlay(),
                           table.game->IsMovingCard(), static_cast<int>(play.logic.GetGameState()),
                           fmt::join(play.logic.GetRandomCardIds(), ","));
        out += fmt::format("score {} step {} time {}\n", score.GetScore(), score.GetStep(),
                           score.GetTime());
        out += "undo " + RecordsToJson(play.records.GetSaveData());
        return out;
    }

    // Plays the move the hint search offers, as a tap would: the card and those above it go to
    // the found stack as one recorded and scored move.
    bool PlayHintedMove() {
        const std::optional<CardAndStack> move = table.game->HintTest();
        Card* card = move ? move->GetCard(table.board) : nullptr;
        Stack* destination = move ? move->GetStack(table.board) : nullptr;
        if (!card || !destination) return false;
        table.moving->Reset();
        table.moving->Add(card);
        table.moving->MoveToDestination(destination, true);
        play.score.AddStep();
        return true;
    }

    TestTable table;
    TestPlay play;
    FixedDeals deals;
};

class TwoTables : public ::testing::Test {
protected:
    void SetUp() override {
        headless_->preferences = &prefs_;
        KXPlayerPrefs::Bind(&prefs_);
        a_ = std::make_unique<PlayTable>(headless_, "TableA", 3);
        b_ = std::make_unique<PlayTable>(headless_, "TableB", 5);
    }
    void TearDown() override { KXPlayerPrefs::Bind(nullptr); }

    // Runs frames until neither table has a card in flight or plays by itself.
    void Settle() {
        const double end = headless_.clock().Seconds() + 10.0;
        headless_.Run(1);
        auto busy = [](const PlayTable& t) { return t.table.Busy() || t.table.game->IsAutoPlay(); };
        while (headless_.clock().Seconds() < end && (busy(*a_) || busy(*b_))) headless_.Run(1);
        headless_.Run(2);  // the waste refill waits a frame after a move
    }

    engine::HeadlessEngine headless_{720, 1280};
    engine::Preferences prefs_;
    std::unique_ptr<PlayTable> a_;
    std::unique_ptr<PlayTable> b_;
};

TEST_F(TwoTables, DealingMovingAndUndoingOnOneLeaveTheOtherAsItWas) {
    // Table B: a dealt game with one move made, so it has a score and an undo record to lose.
    b_->play.logic.NewGame(GameType::Winnable, {});
    Settle();
    ASSERT_TRUE(b_->PlayHintedMove()) << "the deal of table B offers no move";
    Settle();
    ASSERT_EQ(b_->play.records.Count(), 1u);
    const std::string b = b_->State();
    const std::string aBefore = a_->State();

    // The deal on A, checked while its cards are still in flight and once they have landed.
    a_->play.logic.NewGame(GameType::Winnable, {});
    headless_.RunFor(0.1);
    ASSERT_TRUE(a_->table.game->IsAutoPlay()) << "the deal of table A is over too soon";
    EXPECT_EQ(b_->State(), b) << "while A deals";
    Settle();
    EXPECT_EQ(a_->play.logic.GetGameState(), GameState::Playing);
    for (int s = 0; s <= klondike::kLastTableau; ++s) EXPECT_EQ(a_->table.S(s)->GetSize(), s + 1);
    EXPECT_EQ(b_->State(), b) << "after A dealt";
    const std::string aDealt = a_->State();
    EXPECT_NE(aDealt, aBefore);

    // A move on A.
    ASSERT_TRUE(a_->PlayHintedMove()) << "the deal of table A offers no move";
    Settle();
    EXPECT_EQ(a_->play.records.Count(), 1u);
    EXPECT_NE(a_->State(), aDealt);
    EXPECT_EQ(b_->State(), b) << "after A moved";

    // The undo on A takes A's move back and nothing of B.
    ASSERT_TRUE(a_->play.records.Undo());
    Settle();
    EXPECT_EQ(a_->play.records.Count(), 0u);
    EXPECT_EQ(b_->State(), b) << "after A undid";

    // And B's own undo still takes back B's move.
    ASSERT_TRUE(b_->play.records.Undo());
    Settle();
    EXPECT_EQ(b_->play.records.Count(), 0u);
    EXPECT_NE(b_->State(), b);
}

}  // namespace
