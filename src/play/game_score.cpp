/*
 * Keeps the running score, steps and time, asking the current game's rules for the points of each
 * move. A move passes the stacks the cards leave, then those they go to; an undo swaps the two
 * lists. Both read the cards' own stack ids, so call them before the cards change stacks.
 * Deductions share one helper that stops at zero.
 */
#include "play/game_score.h"

#include "foundation/common_tools.h"
#include "table/card.h"
#include "table/card_game.h"
#include "table/share_data.h"
#include "table/stack.h"

void GameScore::Reset() {
    score = 0;
    step = 0;
    time = 0;
}

void GameScore::Init(int s, int st, int64_t t) {
    score = s;
    step = st;
    time = t;
}

// Takes time before step, the reverse of Init, so the arguments swap here.
void GameScore::Set(int s, int64_t t, int st, bool) { Init(s, st, t); }

namespace {

std::vector<int> StackIdsOf(const std::vector<Card*>& cards) {
    std::vector<int> ids;
    ids.reserve(cards.size());
    for (const Card* c : cards) ids.push_back(c->GetStackId());
    return ids;
}

std::vector<int> IdsOf(const std::vector<Stack*>& stacks) {
    std::vector<int> ids;
    ids.reserve(stacks.size());
    // A null stack becomes -1, so each id keeps the position of its stack.
    for (const Stack* s : stacks) ids.push_back(s ? s->id : -1);
    return ids;
}

// New score after taking `points` back: never below 0.
int TakeBack(int score, int points) { return points < score ? score - points : 0; }

}  // namespace

void GameScore::Move(Card* card, Stack* destination) {
    Move(std::vector<Card*>{card}, std::vector<Stack*>{destination});
}

void GameScore::Move(const std::vector<Card*>& cards, const std::vector<Stack*>& destinations) {
    if (!board_.currentGame) return;
    score +=
        board_.currentGame->AddPointsToScore(cards, StackIdsOf(cards), IdsOf(destinations), false);
}

void GameScore::Undo(Card* card, Stack* stack) {
    Undo(std::vector<Card*>{card}, std::vector<Stack*>{stack});
}

void GameScore::Undo(const std::vector<Card*>& cards, const std::vector<Stack*>& stacks) {
    if (!board_.currentGame) return;
    const int points =
        board_.currentGame->AddPointsToScore(cards, IdsOf(stacks), StackIdsOf(cards), true);
    score = TakeBack(score, points);
}

void GameScore::Undo() {
    // Without a game the undo costs nothing, but it still counts as a step.
    const int cost = board_.currentGame ? board_.currentGame->UndoCostScore() : 0;
    score = TakeBack(score, cost);
    ++step;
}

void GameScore::ReduceScore(int value) { score = TakeBack(score, value); }

int GameScore::GetStepExtraScore() const {
    // 150 steps earn 50; 200 or more earn 0.
    return step < kStepBonusLimit ? kStepBonusLimit - step : 0;
}

void GameScore::AddExtraScore() { score += GetStepExtraScore(); }

std::string GameScore::TimeString() const {
    return CommonTools::TimeString(static_cast<int32_t>(time));
}
