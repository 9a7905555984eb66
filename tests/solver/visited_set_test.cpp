#include "solver/detail/visited_set.h"

#include <gtest/gtest.h>

#include <vector>

#include "solver/solver.h"

namespace solver::detail {
namespace {

std::vector<Key> Keys(std::uint64_t first, int count) {
    std::vector<Key> keys;
    for (int i = 0; i < count; ++i)
        keys.push_back({Mix(first + i), Mix((first + i) * 0x9e3779b97f4a7c15ULL + 1)});
    return keys;
}

// A table that a finished search frees is kept for the next one of its size. It must come back
// empty: a slot left over from the search before would make the next search take a state it
// never saw as visited, and a win could be missed (and a deal called lost).
TEST(VisitedSet, TablesKeptForTheNextSearchComeBackEmpty) {
    for (std::size_t kept : {std::size_t{0}, std::size_t{64} << 20}) {
        SCOPED_TRACE(kept);
        SetRetainedMemory(kept);
        // The second set grows into a kept 1 MiB table, which the first left half full.
        const std::vector<Key> before = Keys(1, 100'000), after = Keys(1'000'000, 20'000);
        {
            // Grows through tables of 1 to 4 MiB, each freed as it grows and at the end.
            VisitedSet first(1 << 20);
            for (const Key& k : before) {
                bool inserted = false;
                std::uint16_t old = 0;
                ASSERT_TRUE(first.Insert(k, 7, inserted, old));
                ASSERT_TRUE(inserted);
            }
        }
        VisitedSet second(1 << 20);
        for (const Key& k : after) {
            bool inserted = false;
            std::uint16_t old = 0;
            ASSERT_TRUE(second.Insert(k, 3, inserted, old));
            ASSERT_TRUE(inserted);
            ASSERT_EQ(old, 3);
        }
        EXPECT_EQ(second.size(), after.size());
        int stale = 0;
        for (const Key& k : before) stale += second.Contains(k) ? 1 : 0;
        EXPECT_EQ(stale, 0);
        for (const Key& k : after) ASSERT_TRUE(second.Contains(k));
    }
    SetRetainedMemory(0);  // as it was: nothing kept unless set
}

}  // namespace
}  // namespace solver::detail
