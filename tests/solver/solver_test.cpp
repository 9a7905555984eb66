#include "solver/solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <unordered_set>
#include <utility>

#include "replayer.h"
#include "solver/batch.h"
#include "solver/deals.h"
#include "solver/detail/line_beam.h"
#include "solver/rules.h"
#include "solver/thread_clock.h"
#include "test_positions.h"

namespace solver {
namespace {

// Real deals: a solvable one and two impossible ones (a small and a larger search) per draw mode.
constexpr const char* kSolvable1 =
    "5,37,22,39,24,0,13,25,46,20,14,32,42,15,31,16,33,35,9,18,51,50,26,7,19,36,43,8,2,28,4,17,1,6,"
    "23,48,41,47,30,3,29,"
    "44,11,49,10,12,34,38,40,21,27,45";
constexpr const char* kImpossibleSmall1 =
    "14,26,43,42,27,11,31,13,10,22,4,0,32,51,48,19,39,49,37,38,1,25,16,17,30,44,12,40,2,6,29,41,36,"
    "18,33,15,50,28,3,7,"
    "8,34,45,5,23,35,9,21,24,46,20,47";
constexpr const char* kImpossibleLarge1 =
    "0,32,29,36,15,5,9,30,18,49,28,38,39,35,41,10,7,50,27,45,6,23,31,44,20,14,13,47,33,11,34,2,48,"
    "17,26,24,37,19,42,22,"
    "43,4,3,16,1,8,21,46,25,51,40,12";
constexpr const char* kSolvable3 =
    "13,42,15,11,38,48,25,32,30,5,17,39,6,44,21,2,36,18,9,8,37,31,29,22,34,24,35,16,41,7,20,50,3,"
    "10,33,49,28,0,47,51,27,"
    "45,4,46,1,12,14,40,23,43,19,26";
constexpr const char* kImpossibleSmall3 =
    "9,10,51,20,7,25,35,30,39,40,5,45,19,37,12,42,33,22,3,8,17,32,0,43,1,27,50,44,15,14,31,24,11,"
    "47,41,38,34,6,16,23,48,"
    "28,26,36,21,18,2,4,29,49,46,13";
constexpr const char* kImpossibleLarge3 =
    "2,37,1,42,17,23,38,16,50,7,45,24,43,22,46,40,33,9,0,28,44,51,18,29,3,26,48,31,41,6,47,19,35,"
    "12,39,32,36,49,5,8,10,"
    "27,34,11,14,13,30,20,4,15,25,21";

struct Fixture {
    const char* name;
    Position position;
    Outcome expected;
};

std::vector<Fixture> Fixtures() {
    return {
        // A king over the last buried card and the clubs in the stock.
        {"simple solvable, draw 1", FromText("t0: #TC KD; s: KC QC JC", 1), Outcome::kSolved},
        {"simple solvable, draw 3", FromText("t0: #TC KD; s: KC QC JC", 3), Outcome::kSolved},
        // Draw three reaches only every third stock card (2C, 3C, 4C, 5C, 6C) and none can be played
        // at once: the win needs kings taken down from two foundations to dig out a red three.
        {"digging the foundations, draw 3",
         FromText("s: 6C 5C KC QC 4C JC TC 3C 9C 8C 2C 7C AC", 3), Outcome::kSolved},
        {"the same stock, draw 1", FromText("s: 6C 5C KC QC 4C JC TC 3C 9C 8C 2C 7C AC", 1),
         Outcome::kSolved},
        {"complex solvable, draw 1", FromIds(kSolvable1, 1), Outcome::kSolved},
        {"complex solvable, draw 3", FromIds(kSolvable3, 3), Outcome::kSolved},
        {"simple impossible deal, draw 1", FromIds(kImpossibleSmall1, 1), Outcome::kImpossible},
        {"simple impossible deal (no first move), draw 3", FromIds(kImpossibleSmall3, 3),
         Outcome::kImpossible},
        {"larger impossible deal, draw 1", FromIds(kImpossibleLarge1, 1), Outcome::kImpossible},
        {"larger impossible deal, draw 3", FromIds(kImpossibleLarge3, 3), Outcome::kImpossible},
    };
}

TEST(Solve, FixturesGetTheirVerdictAndEverySolutionWins) {
    for (const Fixture& f : Fixtures()) {
        SolveResult r = Solve(f.position);
        EXPECT_EQ(OutcomeName(r.outcome), std::string(OutcomeName(f.expected)))
            << f.name << " " << r.error;
        EXPECT_EQ(r.reason, UndecidedReason::kNone) << f.name;
        EXPECT_GE(r.decideSeconds, 0.0) << f.name;
        EXPECT_LE(r.decideSeconds, r.seconds) << f.name;
        if (r.outcome == Outcome::kSolved) {
            replay::Result played = replay::Replay(f.position, r.moves);
            EXPECT_TRUE(played.won) << f.name << ": " << played.failure;
        } else {
            EXPECT_TRUE(r.moves.empty()) << f.name;
            EXPECT_GT(r.states, 0u) << f.name;
        }
    }
}

// The move filters must never change a verdict: without them the search is the plain
// exhaustive one over every legal move.
TEST(Solve, PruningKeepsTheVerdicts) {
    Budget plain;
    plain.prune = false;
    plain.maxSeconds = 60;
    plain.maxStates = 30'000'000;
    for (const Fixture& f : Fixtures()) {
        SolveResult pruned = Solve(f.position);
        SolveResult full = Solve(f.position, plain);
        EXPECT_NE(full.outcome, Outcome::kUndecided) << f.name;
        EXPECT_EQ(pruned.outcome, full.outcome) << f.name;
        if (full.outcome == Outcome::kSolved) {
            EXPECT_TRUE(replay::Replay(f.position, full.moves).won) << f.name;
        }
    }
    // And on a spread of fresh deals of both draw modes.
    for (int draw : {1, 3}) {
        for (int i = 0; i < 12; ++i) {
            Position p = *Position::FromDeal(RandomDeal(2024, i), draw);
            Budget quick;
            quick.maxSeconds = 5;
            SolveResult pruned = Solve(p, quick);
            if (pruned.outcome == Outcome::kUndecided) continue;
            SolveResult full = Solve(p, plain);
            if (full.outcome == Outcome::kUndecided) continue;
            EXPECT_EQ(pruned.outcome, full.outcome) << "draw " << draw << " deal " << i;
        }
    }
}

// A draw-three deal is also searched as a draw-one game: a proof that it is lost there carries
// over, a win there does not.
TEST(Solve, DrawThreeTakesTheDrawOneProofButNotItsWin) {
    // Lost in both modes. Within this state budget only the draw-one search can finish (the
    // draw-three one alone needs well over a million states).
    Budget capped;
    capped.maxStates = 600'000;
    const SolveResult lost = Solve(*Position::FromDeal(RandomDeal(5150, 910), 3), capped);
    EXPECT_STREQ(OutcomeName(lost.outcome), "impossible");
    EXPECT_STREQ(DeciderName(lost.decider), "draw-one-twins-merged");
    // Won in draw one, lost in draw three: the draw-one games, won, prove nothing, and a search
    // in the deal's own draw mode decides.
    const std::vector<int> deal = RandomDeal(5150, 44);
    EXPECT_STREQ(OutcomeName(Solve(*Position::FromDeal(deal, 1)).outcome), "solved");
    const SolveResult three = Solve(*Position::FromDeal(deal, 3));
    EXPECT_STREQ(OutcomeName(three.outcome), "impossible");
    EXPECT_TRUE(three.decider == Decider::kSearch || three.decider == Decider::kTwinsMerged)
        << DeciderName(three.decider);
}

// Every deal is also searched with twins merged (a face-up card not holding down face-down cards
// may be itself or its twin): a proof that this coarser game is lost carries over.
TEST(Solve, TakesTheProofOfTheGameWithTwinsMerged) {
    // Lost. The search of the real game needs about 150 K states; with twins merged, about 13 K.
    Budget capped;
    capped.maxStates = 60'000;
    const SolveResult one = Solve(*Position::FromDeal(RandomDeal(5151, 178), 1), capped);
    EXPECT_STREQ(OutcomeName(one.outcome), "impossible");
    EXPECT_STREQ(DeciderName(one.decider), "twins-merged");
    // A draw-three deal is also searched as a draw-one game with twins merged. Lost: that game is
    // lost within about 350 K states; within this budget no other search of the deal finishes.
    capped.maxStates = 800'000;
    const SolveResult three = Solve(*Position::FromDeal(RandomDeal(5150, 410), 3), capped);
    EXPECT_STREQ(OutcomeName(three.outcome), "impossible");
    EXPECT_STREQ(DeciderName(three.decider), "draw-one-twins-merged");
}

// The search with twins merged plays the real cards; a win of it that never changes a card for
// its twin is a line of the deal, and it tries such moves last. Won: the real searches need well
// over 60 K states for these deals, the one with twins merged finds such a win within about 35 K
// and 15 K (the second only with the twins' moves last: its first win used to take four).
TEST(Solve, TakesAWinOfTheGameWithTwinsMergedThatNeverSwapsTwins) {
    Budget capped;
    capped.maxStates = 60'000;
    for (const auto& [seed, index] : {std::pair{20270103, 207}, std::pair{20270104, 250}}) {
        SCOPED_TRACE(index);
        const Position deal = *Position::FromDeal(RandomDeal(seed, index), 1);
        const SolveResult r = Solve(deal, capped);
        ASSERT_STREQ(OutcomeName(r.outcome), "solved") << r.error;
        EXPECT_STREQ(DeciderName(r.decider), "twins-merged");
        const replay::Result played = replay::Replay(deal, r.moves);
        EXPECT_TRUE(played.won) << played.failure;
    }
}

TEST(Solve, ARanOutBudgetNeverClaimsImpossible) {
    Budget tiny;
    tiny.maxStates = 50;
    // Deals that need a search (a deal whose cards block one another is lost without one).
    for (const char* ids : {kImpossibleSmall1, kSolvable1}) {
        ASSERT_FALSE(ProvablyLost(FromIds(ids, 1)));
        SolveResult r = Solve(FromIds(ids, 1), tiny);
        EXPECT_EQ(r.outcome, Outcome::kUndecided);
        EXPECT_EQ(r.decider, Decider::kNone);
        EXPECT_LE(r.states, 200u);
    }
    std::atomic<bool> cancel{true};
    Budget cancelled;
    cancelled.cancel = &cancel;
    EXPECT_NE(Solve(FromIds(kImpossibleSmall1, 1), cancelled).outcome, Outcome::kImpossible);
}

// An undecided result says which budget ran out first. The deals need well over a thousand
// states in every search.
TEST(Solve, AnUndecidedResultSaysWhichBudgetRanOut) {
    std::atomic<bool> cancel{true};
    Budget fewStates, noTime, cancelled;
    fewStates.maxStates = 50;
    noTime.maxSeconds = 1e-9;
    cancelled.cancel = &cancel;
    const struct {
        Budget budget;
        UndecidedReason reason;
    } cases[] = {{fewStates, UndecidedReason::kStates},
                 {noTime, UndecidedReason::kTime},
                 {cancelled, UndecidedReason::kCancelled}};
    for (const auto& c : cases) {
        for (int draw : {1, 3}) {
            const std::vector<int> deal = draw == 1 ? RandomDeal(5151, 178) : RandomDeal(5150, 910);
            SolveResult r = Solve(*Position::FromDeal(deal, draw), c.budget);
            EXPECT_EQ(r.outcome, Outcome::kUndecided) << "draw " << draw;
            EXPECT_STREQ(UndecidedReasonName(r.reason), UndecidedReasonName(c.reason))
                << "draw " << draw;
        }
    }
}

TEST(Solve, RefusesInvalidPositions) {
    Position p = FromText("t0: KD", 1);
    p.stacks[9].pop_back();  // a card lost
    SolveResult r = Solve(p);
    EXPECT_EQ(r.outcome, Outcome::kInvalid);
    EXPECT_EQ(r.reason, UndecidedReason::kNone);
    EXPECT_NE(r.error.find("missing"), std::string::npos);
}

// The game asks about live positions: cut a solution in the middle and solve from there, with
// the waste fanned over its three slots and a pass already made.
TEST(Solve, MidGamePositions) {
    for (int draw : {1, 3}) {
        Position start = FromIds(draw == 1 ? kSolvable1 : kSolvable3, draw);
        SolveResult first = Solve(start);
        ASSERT_EQ(first.outcome, Outcome::kSolved);
        for (size_t cut :
             {first.moves.size() / 3, first.moves.size() / 2, first.moves.size() - 1}) {
            Position mid = start;
            for (size_t i = 0; i < cut; ++i) ASSERT_TRUE(ApplyMove(mid, first.moves[i]));
            SolveResult r = Solve(mid);
            ASSERT_EQ(r.outcome, Outcome::kSolved) << "draw " << draw << " cut " << cut;
            EXPECT_TRUE(replay::Replay(mid, r.moves).won) << "draw " << draw << " cut " << cut;
        }
    }
}

// The search for lines with fewer recycles only ever replaces the polished line by a shorter one
// that still wins. Polishing is given time to finish, so that both runs polish the first line
// alike on any machine.
TEST(Solve, FewerRecyclesGiveShorterLinesThatStillWin) {
    struct Case {
        int draw;
        std::uint64_t seed, index;
    };
    const Case cases[] = {{1, 4242, 1}, {1, 4242, 3}, {3, 4242, 2}, {3, 4242, 4}};
    int shorter = 0;
    for (const Case& c : cases) {
        const auto start = Position::FromDeal(RandomDeal(c.seed, c.index), c.draw);
        ASSERT_TRUE(start);
        Budget plain;
        plain.polishSeconds = 1;
        plain.recycleStates = 0;
        plain.lineSeconds = 0;  // the beam by line length would leave fewer lines to shorten
        Budget fewer = plain;
        fewer.recycleStates = 20'000;
        const SolveResult a = Solve(*start, plain);
        const SolveResult b = Solve(*start, fewer);
        ASSERT_EQ(a.outcome, Outcome::kSolved) << c.draw << "/" << c.index;
        ASSERT_EQ(b.outcome, Outcome::kSolved) << c.draw << "/" << c.index;
        const replay::Result played = replay::Replay(*start, b.moves);
        EXPECT_TRUE(played.won) << c.draw << "/" << c.index << ": " << played.failure;
        EXPECT_LE(b.moves.size(), a.moves.size()) << c.draw << "/" << c.index;
        shorter += b.moves.size() < a.moves.size();
    }
    EXPECT_GT(shorter, 0);
}

// The beam search by line length only ever replaces the polished line by a shorter one that
// still wins, from the deal and from a position part way through a game (cards up, cards on the
// waste); on most deals it finds one. The other shortening steps are off so that the beam's share
// shows.
TEST(Solve, TheBeamByLineLengthGivesShorterLinesThatStillWin) {
    struct Case {
        int draw;
        std::uint64_t seed, index;
        std::size_t cut;  // moves of the first line made before solving again
    };
    const Case cases[] = {{1, 4242, 1, 0}, {1, 4242, 3, 30}, {3, 4242, 2, 0}, {3, 4242, 4, 30}};
    int shorter = 0;
    for (const Case& c : cases) {
        auto start = Position::FromDeal(RandomDeal(c.seed, c.index), c.draw);
        ASSERT_TRUE(start);
        Budget plain;
        plain.polishSeconds = 1;
        plain.recycleStates = 0;
        plain.lineSeconds = 0;
        if (c.cut > 0) {
            const SolveResult first = Solve(*start, plain);
            ASSERT_EQ(first.outcome, Outcome::kSolved) << c.draw << "/" << c.index;
            ASSERT_GT(first.moves.size(), c.cut);
            for (std::size_t k = 0; k < c.cut; ++k) ASSERT_TRUE(ApplyMove(*start, first.moves[k]));
        }
        Budget beam = plain;
        // Processor time: enough for these lines in an optimised build several times over, so a
        // sanitized build on a busy machine still finds them (0.04 s was just enough unoptimised).
        beam.lineSeconds = 0.3;
        const SolveResult a = Solve(*start, plain);
        const SolveResult b = Solve(*start, beam);
        ASSERT_EQ(a.outcome, Outcome::kSolved) << c.draw << "/" << c.index;
        ASSERT_EQ(b.outcome, Outcome::kSolved) << c.draw << "/" << c.index;
        const replay::Result played = replay::Replay(*start, b.moves);
        EXPECT_TRUE(played.won) << c.draw << "/" << c.index << ": " << played.failure;
        EXPECT_LE(b.moves.size(), a.moves.size()) << c.draw << "/" << c.index;
        EXPECT_LT(b.decideSeconds, b.seconds) << c.draw << "/" << c.index;
        shorter += b.moves.size() < a.moves.size();
    }
    EXPECT_GE(shorter, 3);
}

// The fewest moves (stock taps included) that win from a small position in at most `atMost`, by
// a breadth-first search over every legal move (positions that differ only in the order of the
// columns are one), leaving out positions that could not win in time even with a move for each
// card not home and a tap for each draw from the stock: the measure the beam is held to.
std::string ColumnsInAnyOrder(const Position& p) {
    std::vector<std::string> columns;
    for (int col = kFirstTableau; col < kFirstTableau + kTableaux; ++col) {
        std::string text;
        for (const PlacedCard& c : p.stacks[col]) text += (c.up ? "" : "#") + CardName(c.id) + " ";
        columns.push_back(text);
    }
    std::sort(columns.begin(), columns.end());
    std::string key;
    for (const std::string& c : columns) key += c + ";";
    for (int s = kFirstFoundation; s < kStacks; ++s) {
        for (const PlacedCard& c : p.stacks[s]) key += CardName(c.id);
        key += ";";
    }
    return key;
}

int ShortestWin(const Position& start, int atMost) {
    auto fewestLeft = [](const Position& p) {
        int home = 0;
        for (int f = kFirstFoundation; f < kFirstFoundation + kFoundations; ++f)
            home += static_cast<int>(p.stacks[f].size());
        const int stock = static_cast<int>(p.stacks[kStock].size());
        return kCards - home + (stock + p.draw - 1) / p.draw;
    };
    std::unordered_set<std::string> seen{ColumnsInAnyOrder(start)};
    std::vector<Position> layer{start};
    for (int depth = 0; !layer.empty() && depth <= atMost; ++depth) {
        std::vector<Position> next;
        for (const Position& p : layer) {
            if (IsWon(p)) return depth;
            for (const std::string& m : LegalMoves(p)) {
                Position q = p;
                if (ApplyMove(q, m) && depth + 1 + fewestLeft(q) <= atMost &&
                    seen.insert(ColumnsInAnyOrder(q)).second)
                    next.push_back(q);
            }
        }
        layer = std::move(next);
    }
    return -1;
}

// Small positions where cards lie over lower cards of their suit (face down, in the face-up run
// and on the waste), which the beam counts among the moves a line still needs. Asked for a line
// shorter than the shortest plus one, the beam finds one as short as the shortest, so the count
// never asks for more moves than a line really makes; asked for one shorter than the shortest, it
// finds none, so its costs count every move and tap.
TEST(LineBeam, FindsTheShortestLineOfSmallPositionsAndNoneShorter) {
    struct Case {
        const char* text;
        int draw;
    };
    const Case cases[] = {
        {"t0: #JC KD QC; t1: JH; s: KC QH KH", 1},
        {"t0: #9S #JS TS; t1: JH; t2: KC QH; s: QS KS KH", 1},
        {"t0: #9S #JS TS; t1: JH; t2: KC QH; s: QS KS KH", 3},
        {"t0: #JC #JH KH QC; s: KC QH", 1},  // a run of two that lie over lower cards
        {"t0: #JC #JH KH QC; s: KC QH", 3},
        {"w: 9H JH; t0: #TH KS; s: KH QH", 1},
        {"w: 9H JH; t0: #TH KS; s: KH QH", 3},
        {"w: JH KH; t0: QH", 1},
    };
    for (const Case& c : cases) {
        const Position start = FromText(c.text, c.draw);
        const detail::LineBeam::Weights weights;
        std::vector<detail::Undo> line;
        detail::LineBeam any(start, true);
        ASSERT_TRUE(any.Run(1 << 16, weights, 1000, ThreadSeconds() + 10, nullptr, line)) << c.text;
        const int shortest = ShortestWin(start, detail::State::PathCost(line));
        ASSERT_GT(shortest, 0) << c.text;

        detail::LineBeam exact(start, true);
        ASSERT_TRUE(exact.Run(1 << 16, weights, shortest + 1, ThreadSeconds() + 10, nullptr, line))
            << c.draw << ": " << c.text;
        EXPECT_EQ(detail::State::PathCost(line), shortest) << c.draw << ": " << c.text;
        detail::LineBeam shorter(start, true);
        EXPECT_FALSE(shorter.Run(1 << 16, weights, shortest, ThreadSeconds() + 10, nullptr, line))
            << c.draw << ": " << c.text;
    }
}

// A caller that wants only the verdict turns shortening off: then no budget of the shortening
// steps costs a state, and the time to the verdict is all the time spent. With shortening on,
// the verdict is the same and known before the extra searches start.
TEST(Solve, AVerdictOnlyBudgetSpendsNothingOnShortening) {
    for (const Position& start : {FromIds(kSolvable1, 1), FromIds(kSolvable3, 3)}) {
        Budget verdict;
        verdict.shorten = false;
        Budget generous = verdict;
        generous.shortenStates = 1'000'000;
        generous.recycleStates = 1'000'000;
        generous.polishSeconds = 1;
        const SolveResult a = Solve(start, verdict);
        const SolveResult b = Solve(start, generous);
        const SolveResult shortened = Solve(start);
        ASSERT_EQ(a.outcome, Outcome::kSolved) << start.draw;
        ASSERT_EQ(b.outcome, Outcome::kSolved) << start.draw;
        ASSERT_EQ(shortened.outcome, Outcome::kSolved) << start.draw;
        EXPECT_EQ(a.states, b.states) << start.draw;
        EXPECT_EQ(a.moves, b.moves) << start.draw;
        EXPECT_TRUE(replay::Replay(start, a.moves).won) << start.draw;
        EXPECT_GT(shortened.states, a.states) << start.draw;
        EXPECT_GT(shortened.decideSeconds, 0.0) << start.draw;
        EXPECT_LT(shortened.decideSeconds, shortened.seconds) << start.draw;
    }
}

TEST(Solve, AWonPositionNeedsNoMoves) {
    Position won = FromText("", 1);
    SolveResult r = Solve(won);
    EXPECT_EQ(r.outcome, Outcome::kSolved);
    EXPECT_TRUE(r.moves.empty());
}

TEST(SolveMany, EveryPositionOnceWithItsOwnVerdict) {
    std::vector<Position> positions;
    std::vector<Outcome> expected;
    for (const Fixture& f : Fixtures())
        positions.push_back(f.position), expected.push_back(f.expected);
    std::map<size_t, Outcome> got;
    SolveMany(positions, Budget{}, 4, [&](size_t i, SolveResult&& r) {
        EXPECT_FALSE(got.count(i));
        got[i] = r.outcome;
    });
    ASSERT_EQ(got.size(), positions.size());
    for (size_t i = 0; i < positions.size(); ++i) EXPECT_EQ(got[i], expected[i]) << i;
}

}  // namespace
}  // namespace solver
