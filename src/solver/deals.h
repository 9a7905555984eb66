#pragma once
// Uniform random deal orders and the one-line text form of a deal.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace solver {

// A uniformly random order of the 52 card ids (Fisher-Yates with unbiased bounded draws from a
// 64-bit generator), the same on every platform for the same seed. Deal `index` of a run with
// seed `seed` uses its own stream, so a run split over threads gives the same deals.
std::vector<int> RandomDeal(std::uint64_t seed, std::uint64_t index);

// "12,0,51,..." : 52 distinct ids 0..51 separated by commas (blanks allowed around them).
std::optional<std::vector<int>> ParseDeal(std::string_view line, std::string* error = nullptr);
std::string FormatDeal(const std::vector<int>& order);

}  // namespace solver
