#pragma once
// Counters read back from the store can sit anywhere in their range, so every sum over them
// stops at the ends of int instead of wrapping into a negative count.

#include <limits>

namespace player_counters {

constexpr int SaturatingAdd(int a, int b) {
    int sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
    return sum;
}

}  // namespace player_counters
