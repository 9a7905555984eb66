/*
 * Reads two interstitial counts from a configuration callback and turns them into ints.
 */
#include "analytics/data_remote_config.h"

#include <cmath>
#include <limits>

namespace {

// The limits are tested before the cast because converting an out-of-range double is undefined:
// 2.9 gives 2, 1e12 gives 2147483647.
int Truncated(double value) {
    if (std::isnan(value)) return 0;
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    if (value <= lowest) return std::numeric_limits<int>::min();
    if (value >= highest) return std::numeric_limits<int>::max();
    return static_cast<int>(std::trunc(value));
}

}  // namespace

void DataRemoteConfig::Init() {
    if (!doubleValue_) return;
    ShowIntiAfterTheme = Truncated(doubleValue_(kShowIntiAfterTheme, 0.0));
    ShowIntiAfterOption = Truncated(doubleValue_(kShowIntiAfterOption, 0.0));
}
