#pragma once
// The score, the step count and the play time of the game on the table. Points come from the
// rules (CardGame::AddPointsToScore); this class adds them, takes them back on undo, charges for
// undo and adds the step bonus on a win.

#include <cstdint>
#include <string>
#include <vector>

#include "table/table_services.h"

class ShareData;

class GameScore : public IGameScore {
public:
    // Games won in fewer steps than this earn the difference as a bonus.
    static constexpr int kStepBonusLimit = 200;

    // The score of the game on `board` (its rules give the points).
    explicit GameScore(ShareData& board) : board_(board) {}

    void Reset();
    void Init(int score, int step, int64_t time);
    void Set(int score, int64_t time, int step, bool win);
    int GetScore() const { return score; }
    int GetStep() const { return step; }
    int64_t GetTime() const { return time; }
    void AddStep() { ++step; }
    void AddTime(int64_t seconds) { time += seconds; }

    void Move(Card* card, Stack* destination);
    void Move(const std::vector<Card*>& cards, const std::vector<Stack*>& destinations) override;
    void Undo(Card* card, Stack* stack);
    void Undo(const std::vector<Card*>& cards, const std::vector<Stack*>& stacks) override;
    // The undo charge; an undo also counts as a step.
    void Undo();
    void ReduceScore(int value) override;
    int GetStepExtraScore() const;
    void AddExtraScore();
    std::string TimeString() const;

    int score = 0;
    int step = 0;
    int64_t time = 0;

private:
    ShareData& board_;
};
