/*
 * Pins down the deal generator, the text form of a deal, the player that follows hints alone, and
 * the score that ranks deals by difficulty. A deal is a vector of the 52 card ids with the top
 * card last. The tests share no state and build their inputs from fixed seeds or literal text, so
 * a failing case repeats on the next run.
 */
#include "solver/deals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>

#include "solver/difficulty.h"
#include "solver/position.h"
#include "solver/rules.h"

namespace solver {
namespace {

TEST(RandomDeal, PermutationsThatDependOnSeedAndIndexOnly) {
    std::set<std::vector<int>> seen;
    for (std::uint64_t seed : {1ull, 2ull}) {
        for (std::uint64_t i = 0; i < 50; ++i) {
            std::vector<int> d = RandomDeal(seed, i);
            EXPECT_EQ(d, RandomDeal(seed, i));
            std::vector<int> sorted = d;
            std::sort(sorted.begin(), sorted.end());
            std::vector<int> all(52);
            std::iota(all.begin(), all.end(), 0);
            ASSERT_EQ(sorted, all);
            seen.insert(d);
        }
    }
    // Two seeds with 50 indexes each make 100 deals, and the set drops equal ones, so ignoring the
    // seed or the index would leave fewer.
    EXPECT_EQ(seen.size(), 100u);
    // Every card reaches every place: over many deals the top card is spread over all 52 ids.
    std::set<int> tops;
    for (std::uint64_t i = 0; i < 2000; ++i) tops.insert(RandomDeal(9, i).back());
    EXPECT_EQ(tops.size(), 52u);
}

TEST(ParseDeal, ReadsAndRefuses) {
    std::vector<int> d = RandomDeal(5, 5);
    EXPECT_EQ(ParseDeal(FormatDeal(d)), d);
    std::string spaced = FormatDeal(d);
    std::replace(spaced.begin(), spaced.end(), ',', ' ');
    struct Case {
        std::string text;
        const char* why;
    };
    std::string shortDeal = FormatDeal(std::vector<int>(d.begin(), d.end() - 1));
    std::string repeated = FormatDeal(d);
    // Puts the second id in place of the first: 52 entries remain, so the duplicate is what must
    // be refused.
    repeated.replace(0, repeated.find(','), std::to_string(d[1]));
    // Appending 52 to the short deal brings the count back to 52, so that case has to fail on the
    // range.
    for (const Case& c :
         {Case{"", "not a card id"}, Case{shortDeal, "52"}, Case{repeated, "repeated"},
          Case{shortDeal + ",52", "out of range"}, Case{spaced, "not a card id"}}) {
        std::string error;
        EXPECT_FALSE(ParseDeal(c.text, &error)) << c.text;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.text << " gave: " << error;
    }
}

TEST(PlainPlayer, WinsAnOpenPositionAndStopsWhenStuck) {
    // Every card face up: the hints alone play it out.
    auto easy = Position::Parse("t0: KD QC JD; t1: KC; s: QD", 1);
    ASSERT_TRUE(easy);
    PlainPlay won = PlayPlain(*easy);
    EXPECT_TRUE(won.won);
    EXPECT_GT(won.steps, 0);
    // A deal whose stock is all it can use and which it cannot win: it must stop, not loop.
    auto stuck = Position::Parse("s: 6C 5C KC QC 4C JC TC 3C 9C 8C 2C 7C AC", 3);
    ASSERT_TRUE(stuck);
    PlainPlay lost = PlayPlain(*stuck);
    EXPECT_FALSE(lost.won);
    EXPECT_LT(lost.steps, 2000);
}

TEST(DifficultyRate, PlainWinsRankFirst) {
    struct Case {
        bool won;
        int plainSteps, solutionSteps, rate;
    };
    // A win is expected to score the mean of both step counts, held below 1000: 100 and 80 give
    // 90, while 2950 becomes 999. A loss scores 1000 plus the solution's steps, so 40 and 80 give
    // 1080.
    for (const Case& c : {Case{true, 100, 80, 90}, Case{true, 5000, 900, 999},
                          Case{false, 40, 80, 1080}, Case{false, 0, 0, 1000}}) {
        EXPECT_EQ(DifficultyRate(PlainPlay{c.won, c.plainSteps}, c.solutionSteps), c.rate);
    }
}

}  // namespace
}  // namespace solver
