#pragma once
// The headless table with the real game-play services installed: score, undo list, game logic.

#include <memory>

#include "../table/table_fixture.h"
#include "play/game_logic.h"
#include "play/game_score.h"
#include "play/record_list.h"

// The game-play services of one table, installed on its board.
struct TestPlay {
    explicit TestPlay(ShareData& board)
        : score(board), records(board), logic(board, &score, &records) {
        board.gameScore = &score;
        board.recordList = &records;
        board.gameLogic = &logic;
    }

    GameScore score;
    RecordList records;
    GameLogic logic;
};

class PlayFixture : public TableFixture {
protected:
    void SetUp() override {
        TableFixture::SetUp();
        play_ = std::make_unique<TestPlay>(*board_);
        score_ = &play_->score;
        records_ = &play_->records;
        logic_ = &play_->logic;
    }
    void TearDown() override {
        play_.reset();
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

    std::unique_ptr<TestPlay> play_;
    GameScore* score_ = nullptr;
    RecordList* records_ = nullptr;
    GameLogic* logic_ = nullptr;
};
