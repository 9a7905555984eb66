#include "play/game_score.h"

#include <gtest/gtest.h>

#include "play_fixture.h"

class GameScoreTest : public PlayFixture {};

TEST_F(GameScoreTest, UndoChargeNeverGoesBelowZero) {
    struct Case {
        int score;
        int after;
    };
    for (Case c : {Case{3, 0}, Case{5, 0}, Case{6, 1}, Case{40, 35}, Case{-7, 0}}) {
        score_->Init(c.score, 10, 0);
        score_->Undo();
        EXPECT_EQ(score_->GetScore(), c.after) << c.score;
        EXPECT_EQ(score_->GetStep(), 11);  // an undo is a step
    }
}

TEST_F(GameScoreTest, FoundationBackToTableauAndItsUndo) {
    ClearTable();
    Place(7, {Id("AH"), Id("2H")});
    Place(0, {Id("3S")});
    score_->Init(0, 0, 0);
    MoveGroup(Id("2H"), 0);
    EXPECT_EQ(score_->GetScore(), -10);
    UndoAll();
    // -10 is not less than -10, so taking the move back leaves 0.
    EXPECT_EQ(score_->GetScore(), 0);
    EXPECT_EQ(Ids(7), (std::vector<int>{Id("AH"), Id("2H")}));
    // From a positive score the 10 points come back.
    score_->Init(50, 0, 0);
    MoveGroup(Id("2H"), 0);
    EXPECT_EQ(score_->GetScore(), 40);
    UndoAll();
    EXPECT_EQ(score_->GetScore(), 50);
}

TEST_F(GameScoreTest, StepBonusReduceScoreAndTime) {
    struct Bonus {
        int steps;
        int bonus;
    };
    for (Bonus b : {Bonus{150, 50}, Bonus{0, 200}, Bonus{199, 1}, Bonus{200, 0}, Bonus{450, 0}}) {
        score_->Init(100, b.steps, 0);
        EXPECT_EQ(score_->GetStepExtraScore(), b.bonus);
        score_->AddExtraScore();
        EXPECT_EQ(score_->GetScore(), 100 + b.bonus);
    }
    score_->Init(-30, 0, 0);
    score_->ReduceScore(0);  // turning the waste over at a negative score
    EXPECT_EQ(score_->GetScore(), 0);
    struct T {
        int64_t t;
        const char* text;
    };
    for (T t : {T{0, "00:00"}, T{59, "00:59"}, T{3599, "59:59"}, T{3600, "01:00:00"},
                T{3725, "01:02:05"}}) {
        score_->Init(0, 0, t.t);
        EXPECT_EQ(score_->TimeString(), t.text);
    }
}

TEST_F(GameScoreTest, PointsOfMovesAndFlips) {
    ClearTable();
    Place(11, {Id("5H")});
    Place(0, {Id("6S")});
    Place(1, {-Id("9C") - 1, Id("AH")});
    score_->Init(0, 0, 0);
    MoveGroup(Id("5H"), 0);  // waste to tableau
    EXPECT_EQ(score_->GetScore(), 5);
    MoveGroup(Id("AH"), 7);  // tableau to foundation, and the 9 of clubs turns up
    EXPECT_EQ(score_->GetScore(), 5 + 10 + 5);
    EXPECT_TRUE(C(Id("9C"))->isUp);
}
