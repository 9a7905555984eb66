#pragma once
// Positions for the solver tests, from the text form or from a deal's card ids.
#include <gtest/gtest.h>

#include "solver/deals.h"
#include "solver/position.h"

namespace solver {

inline Position FromText(const char* text, int draw) {
    std::string error;
    auto p = Position::Parse(text, draw, &error);
    EXPECT_TRUE(p) << error;
    return p ? *p : Position{};
}

inline Position FromIds(const char* ids, int draw) {
    auto order = ParseDeal(ids);
    EXPECT_TRUE(order);
    return *Position::FromDeal(*order, draw);
}

}  // namespace solver
