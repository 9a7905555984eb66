/*
 * Workers, the calling thread among them, claim positions from a shared atomic counter until it
 * passes the end. Solving runs unlocked; a mutex serialises only the `done` calls, which therefore
 * arrive in finishing order, not by index.
 */
#include "solver/batch.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace solver {

void SolveMany(const std::vector<Position>& positions, const Budget& budget, int threads,
               const std::function<void(std::size_t, SolveResult&&)>& done) {
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    auto work = [&] {
        for (;;) {
            std::size_t i = next.fetch_add(1);
            if (i >= positions.size()) return;
            SolveResult r = Solve(positions[i], budget);
            std::lock_guard<std::mutex> lock(mutex);
            done(i, std::move(r));
        }
    };
    int n = std::max(1, threads);
    std::vector<std::thread> pool;
    for (int t = 1; t < n; ++t) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();
}

}  // namespace solver
