#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "solver/deals.h"
#include "solver/rules.h"
#include "solver/solver.h"

namespace solver {
namespace {

// Builds a position from the named stacks and puts every card the text does not name into the
// stock, so that a case names only the cards it is about.
Position WithRestInStock(const std::string& stacks) {
    std::set<int> named;
    std::istringstream words(stacks);
    for (std::string w; words >> w;) {
        if (!w.empty() && w.back() == ';') w.pop_back();
        if (!w.empty() && w[0] == '#') w.erase(0, 1);
        if (auto c = ParseCard(w)) named.insert(*c);
    }
    std::string stock = "s:";
    for (int c = 0; c < kCards; ++c)
        if (!named.count(c)) stock += " " + CardName(c);
    std::string error;
    auto p = Position::Parse(stacks + "; " + stock, 1, &error);
    EXPECT_TRUE(p) << stacks << ": " << error;
    return p ? *p : Position{};
}

// Late in a lost game, and the same with the two of hearts taken out of its column (so that it
// goes to the stock).
const std::string kRunsWaitOnCoveredTwos =
    "f7: AC 2C; f8: AH; f9: AS 2S 3S; f10: AD; t0: KD QS JH TC 9H 8S 7D 6S 5H 4S; "
    "t1: KH QC JD TS 9D 8C 7H; t2: KC QH JS TD; t3: 9C; t4: KS QD JC TH 9S 8D 7C 6D 5C 4H 3C; "
    "t5: #8H #2H #5S 7S 6H; t6: #6C #2D #3D 5D 4C 3H";
const std::string kRunsWithTwoOfHeartsFree = [] {
    std::string text = kRunsWaitOnCoveredTwos;
    return text.erase(text.find("#2H "), 4);
}();

TEST(ProvablyLost, CardsThatBlockThemselvesOrEachOther) {
    struct Case {
        const char* name;
        const char* stacks;
        bool lost;
    };
    const Case cases[] = {
        {"its ace and both threes it could go on lie below it", "t0: #AC #3H #3D 2C", true},
        {"a three it could go on is in the stock", "t0: #AC #3H 2C", false},
        {"its ace is in the stock", "t0: #3H #3D 2C", false},
        {"its ace is on the foundation", "f7: AC; t0: #3H #3D 2C", false},
        {"the lower card lies above it", "t0: #3H #3D #2C AC", false},
        {"each holds the other's way out", "t0: #AC #3H 2C; t1: #AS #3D 2S", true},
        {"one of the pair can go up, which frees the other", "t0: #AC #3H 2C; t1: #3D 2S", false},
        {"the blocked card is face down", "t0: #AC #3H #3D #2C 9S", true},
        {"a king may always find an empty column", "t0: #AC #QH KC", false},
        {"a holder below a card that can move stays reachable", "t0: #AC #3H 2C; t1: #3D 7S",
         false},
        // Late in a lost game: the two of hearts and the two of diamonds lie under runs whose every
        // holder is covered by cards that need those twos first. Only the order-free fixed point
        // sees it; the face-down rule alone does not.
        {"face-up runs whose ways out all wait on a covered two", kRunsWaitOnCoveredTwos.c_str(),
         true},
        {"the same with the two of hearts in the stock", kRunsWithTwoOfHeartsFree.c_str(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProvablyLost(WithRestInStock(c.stacks)), c.lost) << c.name;
}

TEST(ProvablyLost, SolveAnswersAtOnceAndOnlyWithPruning) {
    Position p = WithRestInStock("t0: #AC #3H 2C; t1: #AS #3D 2S");
    SolveResult r = Solve(p);
    EXPECT_EQ(r.outcome, Outcome::kImpossible);
    EXPECT_STREQ(DeciderName(r.decider), "proof");
    EXPECT_LE(r.states, 1u);
    Budget plain;
    plain.prune = false;
    plain.maxStates = 2000;
    EXPECT_NE(Solve(p, plain).outcome, Outcome::kSolved);
}

// The search without pruning agrees that the late position is lost, and the one with pruning
// says so without expanding a state.
TEST(ProvablyLost, RunsThatWaitOnCoveredCardsAreLostForTheFullSearchToo) {
    for (int draw : {1, 3}) {
        Position p = WithRestInStock(kRunsWaitOnCoveredTwos);
        p.draw = draw;
        SolveResult r = Solve(p);
        EXPECT_EQ(r.outcome, Outcome::kImpossible) << "draw " << draw;
        EXPECT_LE(r.states, 1u);
        Budget plain;
        plain.prune = false;
        plain.maxSeconds = 30;
        EXPECT_EQ(Solve(p, plain).outcome, Outcome::kImpossible) << "draw " << draw;
    }
}

// In draw three a talon card is in reach only at the places the groups of three allow, until
// cards around it leave the talon. That rule is what proves this deal lost in draw three without
// a search; in draw one, where every talon card is in reach, the same deal is won.
TEST(ProvablyLost, TalonCardsOutOfReachCountInDrawThreeOnly) {
    const std::vector<int> order = RandomDeal(4242, 135);
    EXPECT_TRUE(ProvablyLost(*Position::FromDeal(order, 3)));
    const Position one = *Position::FromDeal(order, 1);
    EXPECT_FALSE(ProvablyLost(one));
    EXPECT_EQ(Solve(one).outcome, Outcome::kSolved);
}

// The proof must never refuse a deal that can be won: every deal it calls lost is searched in
// full without it, and no search may find a win.
TEST(ProvablyLost, NeverClaimsAWinnableDeal) {
    Budget plain;
    plain.prune = false;
    plain.maxSeconds = 5;
    plain.maxStates = 5'000'000;
    for (int draw : {1, 3}) {
        int found = 0;
        for (int i = 0; i < 2000 && found < 3; ++i) {
            Position p = *Position::FromDeal(RandomDeal(99, i), draw);
            if (!ProvablyLost(p)) continue;
            ++found;
            SolveResult full = Solve(p, plain);
            EXPECT_NE(full.outcome, Outcome::kSolved) << "draw " << draw << " deal " << i;
        }
        EXPECT_GT(found, 0) << "draw " << draw;
    }
}

// Small end games, dealt at random: a few cards left per suit, spread over three columns (face
// down under one face-up top, as in play) and the talon. Their spaces are small enough for the
// search without pruning to settle them, so every position the proofs call lost, and every
// verdict of the pruned search, can be checked against it.
// Puts each suit on its foundation up to a random height, leaving 0 to `maxLeft` of its cards
// off; returns those, shuffled.
std::vector<Card> FoundationsUpToRandomHeights(Position& p, std::mt19937& rng, int maxLeft) {
    std::vector<Card> left;
    for (int suit = 0; suit < 4; ++suit) {
        const int height = 13 - static_cast<int>(rng() % (maxLeft + 1));
        for (int r = 1; r <= height; ++r)
            p.stacks[kFirstFoundation + suit].push_back({MakeCard(suit, r), true});
        for (int r = height + 1; r <= 13; ++r) left.push_back(MakeCard(suit, r));
    }
    std::shuffle(left.begin(), left.end(), rng);
    return left;
}

// The search without pruning, with a budget that settles these end games.
Budget Exhaustive() {
    Budget plain;
    plain.prune = false;
    plain.maxSeconds = 20;
    plain.maxStates = 5'000'000;
    return plain;
}

Position RandomEndGame(std::mt19937& rng, int draw) {
    Position p;
    p.draw = draw;
    for (Card c : FoundationsUpToRandomHeights(p, rng, 7)) {
        const int where = static_cast<int>(rng() % 4);  // deep columns block more often
        if (where < 3) {
            p.stacks[where].push_back({c, false});
        } else {
            p.stacks[kStock].push_back({c, false});
        }
    }
    for (int col = 0; col < kTableaux; ++col)
        if (!p.stacks[col].empty()) p.stacks[col].back().up = true;
    return p;
}

// End games with runs: up to six columns of two to four face-down cards under a run of up to four
// cards, built from what is left at random, and the rest in the talon. These hold many face-up
// cards that hold down no face-down card, often both twins of a pair: what the game with twins
// merged treats differently.
Position RandomEndGameWithRuns(std::mt19937& rng, int draw) {
    Position p;
    p.draw = draw;
    std::vector<Card> left = FoundationsUpToRandomHeights(p, rng, 9);
    auto take = [&](auto&& fits) -> int {
        for (std::size_t k = 0; k < left.size(); ++k)
            if (fits(left[k])) {
                const Card c = left[k];
                left.erase(left.begin() + static_cast<std::ptrdiff_t>(k));
                return c;
            }
        return -1;
    };
    for (int col = 0; col < 6 && !left.empty(); ++col) {
        for (int d = 2 + static_cast<int>(rng() % 3); d > 0 && !left.empty(); --d)
            p.stacks[col].push_back({static_cast<Card>(take([](Card) { return true; })), false});
        int top = take([](Card) { return true; });
        if (top < 0) break;
        p.stacks[col].push_back({static_cast<Card>(top), true});
        for (int n = static_cast<int>(rng() % 4); n > 0; --n) {
            const Card under = static_cast<Card>(top);
            top = take(
                [&](Card c) { return RankOf(c) == RankOf(under) - 1 && IsRed(c) != IsRed(under); });
            if (top < 0) break;
            p.stacks[col].push_back({static_cast<Card>(top), true});
        }
    }
    for (Card c : left) p.stacks[kStock].push_back({c, false});
    return p;
}

// Settles `count` random end games of each draw mode from `generate` with the search without
// pruning, and checks that every one `claimsLost` calls lost is lost there; both lost and won
// ones must come up. With `allSettled`, every end game must be settled (otherwise the unsettled
// ones are skipped). `alsoCheck(p, outcome)` runs on every settled one.
template <class Generate, class ClaimsLost, class AlsoCheck>
void CheckLossClaims(std::uint32_t seed, int count, Generate generate, ClaimsLost claimsLost,
                     bool allSettled, AlsoCheck alsoCheck) {
    std::mt19937 rng(seed);
    const Budget plain = Exhaustive();
    for (int draw : {1, 3}) {
        int lost = 0, won = 0;
        for (int i = 0; i < count; ++i) {
            const Position p = generate(rng, draw);
            ASSERT_EQ(Validate(p), "") << p.ToString();
            const Outcome outcome = Solve(p, plain).outcome;
            if (allSettled) {
                ASSERT_NE(outcome, Outcome::kUndecided) << p.ToString();
            } else if (outcome == Outcome::kUndecided) {
                continue;
            }
            won += outcome == Outcome::kSolved;
            if (claimsLost(p)) {
                ++lost;
                EXPECT_EQ(outcome, Outcome::kImpossible) << "draw " << draw << "\n" << p.ToString();
            }
            alsoCheck(p, outcome);
        }
        EXPECT_GT(lost, 0) << "draw " << draw << ", " << won << " won";
        EXPECT_GT(won, 0) << "draw " << draw;
    }
}

// The game with twins merged searched on its own (inside Solve the real search often settles an
// end game first): every end game it calls lost must be lost for the search without pruning.
TEST(ProvablyLost, TheGameWithTwinsMergedNeverLosesAWinnableEndGame) {
    CheckLossClaims(
        20261224, 300, RandomEndGameWithRuns,
        [](const Position& p) { return LostWithTwinsMerged(p, 1'000'000); }, false,
        [](const Position&, Outcome) {});
}

TEST(ProvablyLost, EndGamesAgreeWithTheSearchWithoutPruning) {
    CheckLossClaims(
        20261223, 400, RandomEndGame, ProvablyLost, true, [](const Position& p, Outcome outcome) {
            EXPECT_EQ(Solve(p).outcome, outcome) << "draw " << p.draw << "\n" << p.ToString();
        });
}

}  // namespace
}  // namespace solver
