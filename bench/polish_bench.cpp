// Time to shorten one solved line, with the mean length before and after as counters; and the
// mean length of whole solves for a few budgets of the beam search by line length.
#include <benchmark/benchmark.h>

#include "solver/deals.h"
#include "solver/polish.h"
#include "solver/rules.h"
#include "solver/solver.h"

namespace {

struct Line {
    solver::Position start;
    std::vector<std::string> moves;
};

// The solved ones among 48 deals of a fixed seed.
std::vector<Line> SolvedLines(int draw) {
    solver::Budget budget;
    budget.maxSeconds = 2;
    std::vector<Line> lines;
    for (std::uint64_t i = 0; i < 48; ++i) {
        auto p = solver::Position::FromDeal(solver::RandomDeal(80, i), draw);
        solver::SolveResult r = solver::Solve(*p, budget);
        if (r.outcome == solver::Outcome::kSolved) lines.push_back({*p, std::move(r.moves)});
    }
    return lines;
}

void BM_PolishLine(benchmark::State& state) {
    const std::vector<Line> lines = SolvedLines(static_cast<int>(state.range(0)));
    double before = 0, after = 0;
    std::size_t i = 0;
    for (auto _ : state) {
        const Line& line = lines[i++ % lines.size()];
        std::vector<std::string> out = solver::Polish(line.start, line.moves, 1.0);
        before += static_cast<double>(line.moves.size());
        after += static_cast<double>(out.size());
        benchmark::DoNotOptimize(out);
    }
    state.counters["before"] = before / static_cast<double>(i);
    state.counters["after"] = after / static_cast<double>(i);
}
BENCHMARK(BM_PolishLine)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

// Arguments: the draw mode and Budget::lineSeconds in milliseconds. Each iteration solves the
// next of 48 deals of a fixed seed; "length" is the mean length of the solved ones, "taps" their
// mean stock taps.
void BM_SolveLineLength(benchmark::State& state) {
    const int draw = static_cast<int>(state.range(0));
    solver::Budget budget;
    budget.maxSeconds = 2;
    budget.lineSeconds = static_cast<double>(state.range(1)) / 1000;
    double length = 0, taps = 0, solved = 0;
    std::uint64_t i = 0;
    for (auto _ : state) {
        auto p = solver::Position::FromDeal(solver::RandomDeal(80, i++ % 48), draw);
        solver::SolveResult r = solver::Solve(*p, budget);
        if (r.outcome != solver::Outcome::kSolved) continue;
        solved += 1;
        length += static_cast<double>(r.moves.size());
        for (const std::string& m : r.moves) taps += m == solver::FormatTap();
    }
    state.counters["length"] = solved > 0 ? length / solved : 0;
    state.counters["taps"] = solved > 0 ? taps / solved : 0;
}
BENCHMARK(BM_SolveLineLength)
    ->ArgsProduct({{1, 3}, {0, 150, 600}})
    ->Iterations(48)
    ->Unit(benchmark::kMillisecond);

}  // namespace
