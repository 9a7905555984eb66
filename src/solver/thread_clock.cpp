/*
 * Adds the whole seconds and nanoseconds of the POSIX per-thread CPU clock into one double.
 */
#include "solver/thread_clock.h"

#include <ctime>

namespace solver {

double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace solver
