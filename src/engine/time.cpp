/*
 * Reports the seconds since the clock's construction, unaffected by system time changes.
 */
#include "engine/time.h"

namespace engine {

double RealClock::Seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

}  // namespace engine
