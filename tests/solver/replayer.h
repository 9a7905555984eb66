#pragma once
// A second, deliberately plain implementation of the table's rules, written apart from the
// solver's own, to check that a solution really wins: the waste is one list (its last card is
// the playable one), the stock another (its last card is drawn next).
#include <string>
#include <vector>

#include "solver/position.h"

namespace replay {

struct Result {
    bool won = false;
    std::string failure;  // the first refused move and why, when not won
};

Result Replay(const solver::Position& start, const std::vector<std::string>& moves);

}  // namespace replay
