/*
 * Deals are made by a seeded shuffle that depends on nothing but seed and index, and are read from
 * and written to comma-separated text. ParseDeal accepts what FormatDeal writes for a full deal,
 * and otherwise reports the first problem it meets.
 */
#include "solver/deals.h"

#include <array>
#include <cctype>
#include <charconv>

namespace solver {
namespace {

struct SplitMix {
    std::uint64_t state;
    std::uint64_t Next() {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Uniform in [0, bound) by rejection of the biased tail.
    std::uint64_t Below(std::uint64_t bound) {
        // The largest multiple of `bound` that fits, so every remainder is equally likely below
        // it. For a bound of 10 the top six 64-bit values are redrawn. `bound` must not be zero.
        const std::uint64_t limit = ~0ULL - (~0ULL % bound);
        for (;;) {
            std::uint64_t v = Next();
            if (v < limit) return v % bound;
        }
    }
};

}  // namespace

std::vector<int> RandomDeal(std::uint64_t seed, std::uint64_t index) {
    SplitMix seeder{seed ^ 0x5851f42d4c957f2dULL};
    std::uint64_t s = seeder.Next();
    // Multiplying by an odd constant maps different indexes to different values modulo 2^64, so
    // under one seed no two deals start from the same generator state.
    SplitMix rng{s ^ (index * 0xd1342543de82ef95ULL + 0x2545f4914f6cdd1dULL)};
    rng.Next();
    std::vector<int> order(52);
    for (int i = 0; i < 52; ++i) order[i] = i;
    for (int i = 51; i > 0; --i) std::swap(order[i], order[rng.Below(i + 1)]);
    return order;
}

std::optional<std::vector<int>> ParseDeal(std::string_view line, std::string* error) {
    std::vector<int> order;
    std::array<bool, 52> seen{};
    size_t i = 0;
    auto fail = [&](std::string why) -> std::optional<std::vector<int>> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    // `<=` lets an empty last item be seen: an empty line or a trailing comma, as in "1,2,", fails
    // instead of passing unnoticed.
    while (i <= line.size()) {
        size_t end = line.find(',', i);
        if (end == std::string_view::npos) end = line.size();
        std::string_view item = line.substr(i, end - i);
        while (!item.empty() && std::isspace(static_cast<unsigned char>(item.front())))
            item.remove_prefix(1);
        while (!item.empty() && std::isspace(static_cast<unsigned char>(item.back())))
            item.remove_suffix(1);
        int v = -1;
        auto [p, ec] = std::from_chars(item.data(), item.data() + item.size(), v);
        // The end pointer check rejects leftovers such as "12x"; numbers too large for an int fail
        // through `ec`.
        if (item.empty() || ec != std::errc() || p != item.data() + item.size())
            return fail("not a card id: \"" + std::string(item) + "\"");
        if (v < 0 || v > 51) return fail("card id out of range: " + std::to_string(v));
        if (seen[v]) return fail("card id repeated: " + std::to_string(v));
        seen[v] = true;
        order.push_back(v);
        i = end + 1;
    }
    // Ids are already known to be distinct and within 0..51, so a count of 52 makes this a
    // complete deck.
    if (order.size() != 52)
        return fail("a deal needs 52 card ids, got " + std::to_string(order.size()));
    return order;
}

std::string FormatDeal(const std::vector<int>& order) {
    std::string out;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i) out += ',';
        out += std::to_string(order[i]);
    }
    return out;
}

}  // namespace solver
