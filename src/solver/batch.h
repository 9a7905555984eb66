#pragma once
// Many positions solved in parallel, one thread per position at a time.
#include <cstddef>
#include <functional>
#include <vector>

#include "solver/solver.h"

namespace solver {

// Solves every position with `threads` workers (at least one). `done` is called once per
// position, from the worker that solved it, never by two workers at once.
void SolveMany(const std::vector<Position>& positions, const Budget& budget, int threads,
               const std::function<void(std::size_t index, SolveResult&& result)>& done);

}  // namespace solver
