// Every shipped deal's solution, replayed through the table's own Klondike rules (the moves the
// live table plays, with its pick-up and placement tests), must end in a win.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "table/klondike_rules.h"

namespace {

// Empty when the moves win the deal; otherwise the first refused move and why.
std::string Check(const std::vector<int>& order, const std::vector<std::string>& moves, int draw) {
    Position p = Position::Deal(order);
    for (size_t n = 0; n < moves.size(); ++n) {
        const std::string& m = moves[n];
        const std::string where = "move " + std::to_string(n) + " " + m + ": ";
        if (m == "M:14") {
            if (klondike::ApplyStockTap(p, draw == 3) == 0)
                return where + "the stock tap does nothing";
            continue;
        }
        int from = -1, index = -1, to = -1;
        if (std::sscanf(m.c_str(), "T:%d-%d-%d", &from, &index, &to) != 3 || from < 0 ||
            from >= klondike::kStackCount || to < 0 || to >= klondike::kStackCount)
            return where + "unreadable";
        if (index < 0 || index >= p.Size(from)) return where + "no card at that index";
        if (!klondike::AddCardToMovementGameTest(p, from))
            return where + "the card cannot be picked up";
        if (klondike::IsFoundation(from) || klondike::IsWaste(from))
            if (index != p.Size(from) - 1)
                return where + "only the top card leaves a foundation or the waste";
        klondike::TestContext ctx;
        ctx.singleGroup = p.Size(from) - index == 1;
        if (!klondike::Test(p, p.Id(from, index), p.Up(from, index), to, ctx))
            return where + "the table refuses the move";
        klondike::ApplyMove(p, p.Id(from, index), to);
        if (klondike::IsWaste(from)) klondike::ApplyWasteRefill(p);
    }
    return klondike::WinTest(p) ? std::string() : "the moves end without a win";
}

TEST(Checker, EveryShippedSolutionWinsOnTheTable) {
    for (int draw : {1, 3}) {
        std::ifstream in(std::string(KX_SOURCE_DIR) + "/assets/levels/klondlike_" +
                         std::to_string(draw) + ".txt");
        ASSERT_TRUE(in) << "draw " << draw;
        nlohmann::json all = nlohmann::json::parse(in, nullptr, false);
        ASSERT_TRUE(all.is_array()) << "draw " << draw;
        ASSERT_GE(all.size(), 2000u);
        for (const auto& r : all) {
            std::string problem = Check(r["cards"].get<std::vector<int>>(),
                                        r["moves"].get<std::vector<std::string>>(), draw);
            EXPECT_EQ(problem, "") << "draw " << draw << " deal " << r["id"];
        }
    }
}

// The checker itself refuses what the table refuses.
TEST(Checker, RefusesBrokenSolutions) {
    std::ifstream in(std::string(KX_SOURCE_DIR) + "/assets/levels/klondlike_1.txt");
    nlohmann::json first = nlohmann::json::parse(in).at(0);
    auto order = first["cards"].get<std::vector<int>>();
    auto moves = first["moves"].get<std::vector<std::string>>();
    EXPECT_EQ(Check(order, moves, 1), "");
    auto shortened = moves;
    shortened.pop_back();
    EXPECT_NE(Check(order, shortened, 1), "");
    EXPECT_NE(Check(order, {"M:14"}, 1), "");      // one tap never wins
    EXPECT_NE(Check(order, {"T:1-0-2"}, 1), "");   // a face-down card
    EXPECT_NE(Check(order, {"T:12-0-2"}, 1), "");  // nothing on waste slot 12 yet
}

}  // namespace
