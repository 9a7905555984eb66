#pragma once
// The clock the solver's budgets are counted in.

namespace solver {

// Processor time of the calling thread, in seconds: the work spent on a deal, which does not
// depend on how many other deals share the processors.
double ThreadSeconds();

}  // namespace solver
