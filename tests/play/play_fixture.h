#pragma once
// The headless table with the real game-play services installed: score, undo list, game logic.

#include <memory>

#include "../table/table_fixture.h"
#include "play/game_logic.h"
#include "play/game_score.h"
#include "play/record_list.h"

class PlayFixture : public TableFixture {
protected:
    void SetUp() override {
        TableFixture::SetUp();
        score_ = std::make_unique<GameScore>();
        records_ = std::make_unique<RecordList>();
        logic_ = std::make_unique<GameLogic>(score_.get(), records_.get());
        ShareData::gameScore = score_.get();
        ShareData::recordList = records_.get();
        ShareData::gameLogic = logic_.get();
    }
    void TearDown() override {
        logic_.reset();
        records_.reset();
        score_.reset();
        TableFixture::TearDown();
    }

    // A tap-style move: the card and the cards above it go to `dest` as one move.
    void MoveGroup(int cardId, int dest) {
        moving_->Reset();
        moving_->Add(C(cardId));
        moving_->MoveToDestination(S(dest), true);
        Settle();
    }
    void UndoAll() {
        ASSERT_TRUE(records_->Undo());
        Settle();
    }

    std::unique_ptr<GameScore> score_;
    std::unique_ptr<RecordList> records_;
    std::unique_ptr<GameLogic> logic_;
};
