// Solver speed on fresh random deals and on positions half way through a won game.
#include <benchmark/benchmark.h>

#include "solver/deals.h"
#include "solver/difficulty.h"
#include "solver/rules.h"
#include "solver/solver.h"

namespace {

// Whole deals: one iteration solves deal (iteration % 64) of a fixed seed with a 2 s budget, so
// the time per iteration is the mean over typical deals including the hard ones.
void BM_SolveDeal(benchmark::State& state) {
    const int draw = static_cast<int>(state.range(0));
    solver::Budget budget;
    budget.maxSeconds = 2;
    std::uint64_t i = 0, states = 0, decided = 0, n = 0, solved = 0, moves = 0;
    double decideSeconds = 0;
    for (auto _ : state) {
        auto p = solver::Position::FromDeal(solver::RandomDeal(77, i++ % 64), draw);
        solver::SolveResult r = solver::Solve(*p, budget);
        states += r.states;
        decideSeconds += r.decideSeconds;
        decided += r.outcome != solver::Outcome::kUndecided;
        if (r.outcome == solver::Outcome::kSolved) ++solved, moves += r.moves.size();
        ++n;
        benchmark::DoNotOptimize(r);
    }
    state.counters["states"] =
        benchmark::Counter(static_cast<double>(states), benchmark::Counter::kIsRate);
    state.counters["decided"] = static_cast<double>(decided) / static_cast<double>(n);
    state.counters["moves"] =  // mean length of the solutions
        solved ? static_cast<double>(moves) / static_cast<double>(solved) : 0.0;
    // Mean processor milliseconds until the verdict, before the line is shortened.
    state.counters["decide_ms"] = 1000 * decideSeconds / static_cast<double>(n);
}
BENCHMARK(BM_SolveDeal)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(64);

// What the game asks during play: a position half way through a known win.
void BM_SolveMidGame(benchmark::State& state) {
    const int draw = static_cast<int>(state.range(0));
    std::vector<solver::Position> positions;
    for (std::uint64_t i = 0; positions.size() < 16; ++i) {
        auto p = solver::Position::FromDeal(solver::RandomDeal(78, i), draw);
        solver::SolveResult r = solver::Solve(*p);
        if (r.outcome != solver::Outcome::kSolved) continue;
        for (size_t k = 0; k < r.moves.size() / 2; ++k) solver::ApplyMove(*p, r.moves[k]);
        positions.push_back(*p);
    }
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(solver::Solve(positions[i++ % positions.size()]));
}
BENCHMARK(BM_SolveMidGame)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_PlayPlain(benchmark::State& state) {
    auto p = solver::Position::FromDeal(solver::RandomDeal(79, 0), 1);
    for (auto _ : state) benchmark::DoNotOptimize(solver::PlayPlain(*p));
}
BENCHMARK(BM_PlayPlain)->Unit(benchmark::kMicrosecond);

}  // namespace
