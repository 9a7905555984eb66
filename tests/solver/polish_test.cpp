#include "solver/polish.h"

#include <gtest/gtest.h>

#include <tuple>

#include "replayer.h"
#include "solver/deals.h"
#include "solver/rules.h"
#include "solver/solver.h"
#include "test_positions.h"

namespace solver {
namespace {

// Taps that draw the whole stock of a fresh deal and turn the waste back over: the talon is as it
// was, so the taps are a pure detour.
std::vector<std::string> FullTurnOfTheStock(const Position& fresh) {
    const int cards = static_cast<int>(fresh.stacks[kStock].size());
    return std::vector<std::string>((cards + fresh.draw - 1) / fresh.draw + 1, FormatTap());
}

// Solved lines of fresh deals, lengthened by a full turn of the stock, and of positions in the
// middle of them (waste fanned over its slots, passes of the stock already made).
TEST(Polish, SolvedLinesStillWinAndNeverGrow) {
    Budget budget;
    budget.maxSeconds = 5;
    budget.maxStates = 400'000;
    for (int draw : {1, 3}) {
        int solved = 0;
        for (int deal = 0; deal < 40 && solved < 8; ++deal) {
            const Position start = *Position::FromDeal(RandomDeal(77, deal), draw);
            SolveResult r = Solve(start, budget);
            if (r.outcome != Outcome::kSolved) continue;
            ++solved;
            Position mid = start;
            const std::size_t cut = r.moves.size() / 2;
            for (std::size_t i = 0; i < cut; ++i) ASSERT_TRUE(ApplyMove(mid, r.moves[i]));
            const std::vector<std::string> rest(r.moves.begin() + static_cast<long>(cut),
                                                r.moves.end());

            std::vector<std::string> padded = FullTurnOfTheStock(start);
            padded.insert(padded.end(), r.moves.begin(), r.moves.end());
            ASSERT_TRUE(replay::Replay(start, padded).won);

            for (const auto& [from, line, given] :
                 {std::tuple{start, r.moves, padded}, std::tuple{mid, rest, rest}}) {
                const std::vector<std::string> out = Polish(from, given, 1.0);
                const replay::Result played = replay::Replay(from, out);
                EXPECT_TRUE(played.won)
                    << "draw " << draw << " deal " << deal << ": " << played.failure;
                EXPECT_LE(out.size(), line.size()) << "draw " << draw << " deal " << deal;
            }
        }
        EXPECT_GE(solved, 4) << "draw " << draw;
    }
}

// Three columns that each hold one suit, the king at the bottom; the hearts' five is walked over
// both black sixes before it goes home.
TEST(Polish, ACardWalkedToAndFroIsSentHomeAtOnce) {
    const Position start = FromText(
        "t0: #KC #QC #JC #TC #9C #8C #7C 6C; t1: #KS #QS #JS #TS #9S #8S #7S 6S;"
        "t2: #KH #QH #JH #TH #9H #8H #7H #6H 5H;"
        "f7: AC 2C 3C 4C 5C; f8: AS 2S 3S 4S 5S; f9: AH 2H 3H 4H;"
        "f10: AD 2D 3D 4D 5D 6D 7D 8D 9D TD JD QD KD",
        1);
    std::vector<std::string> line = {"T:2-8-0", "T:0-8-1", "T:1-8-9"};
    Position p = start;
    for (const std::string& m : line) ASSERT_TRUE(ApplyMove(p, m));
    while (!IsWon(p)) {
        std::string home;
        for (const std::string& m : LegalMoves(p))
            if (ParseMove(m)->to >= kFirstFoundation) home = m;
        ASSERT_FALSE(home.empty());
        ASSERT_TRUE(ApplyMove(p, home));
        line.push_back(home);
    }
    ASSERT_EQ(line.size(), 27u);

    const std::vector<std::string> out = Polish(start, line, 1.0);
    EXPECT_TRUE(replay::Replay(start, out).won);
    EXPECT_EQ(out.size(), 25u);  // one move per card still to go home
}

TEST(Polish, ShortBudgetsGiveAWinningLineAndBrokenLinesComeBackAsGiven) {
    const Position start = *Position::FromDeal(RandomDeal(5, 1), 1);
    SolveResult r = Solve(start);
    ASSERT_EQ(r.outcome, Outcome::kSolved);

    // No time at all, and time that runs out in the middle of the work.
    for (double seconds : {0.0, 0.0002}) {
        const std::vector<std::string> out = Polish(start, r.moves, seconds);
        EXPECT_TRUE(replay::Replay(start, out).won) << seconds;
        EXPECT_LE(out.size(), r.moves.size()) << seconds;
    }

    std::vector<std::string> unfinished(r.moves.begin(), r.moves.end() - 1);
    std::vector<std::string> unreadable = r.moves;
    unreadable[unreadable.size() / 2] = "T:3-x-9";
    std::vector<std::string> illegal = r.moves;
    illegal.insert(illegal.begin(), "T:14-0-0");  // stock cards are only drawn
    for (const auto& broken : {unfinished, unreadable, illegal})
        EXPECT_EQ(Polish(start, broken, 1.0), broken);
}

}  // namespace
}  // namespace solver
