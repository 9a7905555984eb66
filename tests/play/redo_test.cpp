// Redo on the live table: random play with random undos and redos, each redo checked against the
// position before the undo it makes good, and the stored form of the redo list.
#include <gtest/gtest.h>

#include <random>

#include "foundation/kx_log.h"
#include "foundation/prefs_key.h"
#include "play_fixture.h"

class RedoTest : public PlayFixture {
protected:
    Position Snapshot() const {
        Position p;
        const LiveBoard b{*board_};
        for (int s = 0; s < klondike::kStackCount; ++s)
            for (int i = 0; i < b.Size(s); ++i) p.Push(s, b.Id(s, i), b.Up(s, i));
        return p;
    }
    // One random legal action on the live table (a stock tap or a card move), settled with the
    // waste refills that follow it. False when the stock tap did nothing.
    bool PlayRandom(std::mt19937& rng) {
        Position pure = Snapshot();
        std::vector<CardAndStack> moves;
        klondike::LegalMoves(pure, moves);
        if (moves.empty() || rng() % 3 == 0) {
            if (game_->MainStackTouch() == 0) return false;
        } else {
            const CardAndStack m = moves[rng() % moves.size()];
            moving_->Reset();
            moving_->Add(C(m.cardId));
            moving_->MoveToDestination(S(m.stackId), true);
        }
        Settle();
        game_->TestAfterMove();
        Settle();
        return true;
    }
};

TEST_F(RedoTest, EveryRedoRestoresThePositionAndCountersBeforeItsUndo) {
    std::mt19937 rng(2718);
    int redos = 0, cleared = 0;
    for (int game = 0; game < 4; ++game) {
        const bool drawThree = game % 2 == 1;
        KXPlayerPrefs::SetInt(PrefsKey::Setting_Difficulty, drawThree ? 3 : 1);
        logic_->NewGame(GameType::Normal, {});
        Settle(3.0);
        headless_.RunFor(0.5);
        // What each undo took the table away from, newest last: a redo must come back to it.
        struct Before {
            Position position;
            int score, step;
        };
        std::vector<Before> undone;
        int step = 0;
        for (int turn = 0; turn < 70; ++turn) {
            SCOPED_TRACE(::testing::Message() << "game " << game << " turn " << turn);
            const unsigned roll = rng() % 8;
            if (roll < 2 && records_->Count() > 0) {
                undone.push_back({Snapshot(), score_->GetScore(), step});
                ASSERT_TRUE(records_->Undo(undone.back().score, undone.back().step));
                Settle();
                ++step;
                EXPECT_EQ(records_->RedoCount(), undone.size());
            } else if (roll < 5 && !undone.empty()) {
                const size_t undosBefore = records_->Count();
                const std::optional<RecordList::Counters> c = records_->Redo();
                ASSERT_TRUE(c);
                Settle();
                ASSERT_EQ(Snapshot(), undone.back().position)
                    << "live:\n"
                    << Snapshot().ToString() << "expected:\n"
                    << undone.back().position.ToString();
                EXPECT_EQ(c->score, undone.back().score);
                EXPECT_EQ(c->step, undone.back().step);
                // The move is back on the undo list, whole: undoing it again works.
                EXPECT_EQ(records_->Count(), undosBefore + 1);
                score_->score = c->score;
                step = c->step;
                undone.pop_back();
                ++redos;
            } else {
                if (!PlayRandom(rng)) continue;
                ++step;
                if (!undone.empty()) ++cleared;
                undone.clear();
                ASSERT_FALSE(records_->CanRedo()) << "a new move leaves something to redo";
            }
        }
    }
    EXPECT_GT(redos, 20) << redos;
    EXPECT_GT(cleared, 8) << cleared;
}

TEST_F(RedoTest, ARedoWhoseCardsWereMovedElsewhereIsRefused) {
    ClearTable();
    Place(0, {Id("KC")});
    Place(1, {Id("QH")});
    MoveGroup(Id("QH"), 0);
    ASSERT_TRUE(records_->Undo(10, 1));
    Settle();
    ASSERT_EQ(records_->RedoCount(), 1u);
    // Something outside the lists moves the queen: the redo would take it from the wrong place.
    board_->MoveToStack(C(Id("QH")), S(2), ShareData::OPTION_NO_RECORD, false, 0);
    KXLogCapture log;
    EXPECT_FALSE(records_->Redo());
    EXPECT_TRUE(log.Contains(KXLog::Level::Warning, "the redo list is dropped"));
    EXPECT_FALSE(records_->CanRedo());
    EXPECT_EQ(Ids(2), std::vector<int>{Id("QH")});
}

TEST_F(RedoTest, StoredRedoListRoundTripsAndDamagedOnesAreDropped) {
    ClearTable();
    Place(0, {-Id("5D") - 1, Id("KC")});
    Place(1, {Id("QH")});
    Place(11, {Id("2S")});
    MoveGroup(Id("KC"), 2);  // uncovers and turns the five
    MoveGroup(Id("QH"), 2);
    ASSERT_TRUE(records_->Undo(7, 2));
    ASSERT_TRUE(records_->Undo(5, 3));
    Settle();
    const std::vector<RedoSaveData> saved = records_->GetRedoSaveData();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[1].destinations, std::vector<int>{2});
    EXPECT_EQ(saved[1].record.flips, std::vector<int>{Id("5D")});
    const std::string text = RedoToJson(saved);
    const auto parsed = RedoFromJson(text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, saved);

    // A fresh list loads it and makes both moves again.
    records_->Reset();
    ASSERT_TRUE(records_->LoadRedo(*parsed));
    const auto first = records_->Redo();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->score, 5);
    EXPECT_EQ(first->step, 3);
    ASSERT_TRUE(records_->Redo());
    Settle();
    EXPECT_EQ(Ids(2), (std::vector<int>{Id("KC"), Id("QH")}));
    EXPECT_TRUE(C(Id("5D"))->isUp);
    EXPECT_EQ(records_->Count(), 2u);

    struct Case {
        const char* name;
        std::string text;
        bool parses;  // false: RedoFromJson refuses it; true: it parses, LoadRedo refuses it
    } cases[] = {
        {"not json", "[{", false},
        {"no destinations", R"([{"cards":[1],"origins":[0],"places":[0],"score":0,"step":0}])",
         false},
        {"a destination short",
         R"([{"cards":[1,2],"origins":[0,0],"destinations":[3],"places":[0,1],"score":0,"step":0}])",
         false},
        {"no places", R"([{"cards":[1],"origins":[0],"destinations":[3],"score":0,"step":0}])",
         false},
        {"no score", R"([{"cards":[1],"origins":[0],"destinations":[3],"places":[0],"step":0}])",
         false},
        {"a text for a step",
         R"([{"cards":[1],"origins":[0],"destinations":[3],"places":[0],"score":0,"step":"2"}])",
         false},
        {"an unknown card",
         R"([{"cards":[52],"origins":[0],"destinations":[3],"places":[0],"score":0,"step":0}])",
         true},
        {"an unknown destination",
         R"([{"cards":[1],"origins":[0],"destinations":[15],"places":[0],"score":0,"step":0}])",
         true},
        {"an origin short",
         R"([{"cards":[1],"origins":[],"destinations":[3],"places":[0],"score":0,"step":0}])",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KXLogCapture log;
        ASSERT_TRUE(records_->LoadRedo(*parsed));
        const auto p = RedoFromJson(c.text);
        EXPECT_EQ(p.has_value(), c.parses);
        if (p) {
            EXPECT_FALSE(records_->LoadRedo(*p));
            EXPECT_FALSE(records_->CanRedo());
        }
        // Losing the redo is worth a warning, not an error.
        EXPECT_TRUE(log.Contains(KXLog::Level::Warning, "redo"));
        EXPECT_FALSE(log.Contains(KXLog::Level::Error, "redo"));
    }
}
