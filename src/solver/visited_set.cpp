#include "solver/detail/visited_set.h"

#include <cstring>
#include <map>
#include <mutex>
#include <new>

#include <sys/mman.h>

#include "solver/solver.h"

namespace solver::detail {
namespace {

// Fresh memory from the system costs far more than clearing memory already held: each page is
// handed out and cleared by the system on its first touch (up to a few milliseconds a megabyte
// for large pages on a virtual machine, against a fraction of a millisecond for clearing it
// here). So tables that searches free are kept, up to a total size, for the next tables of the
// same size (in this process, by any thread).
class TablePool {
public:
    static TablePool& Get() {
        static TablePool* pool = new TablePool;  // never destroyed: tables may outlive statics
        return *pool;
    }
    void* Take(std::size_t bytes) {
        if (bytes < kSmallest) return nullptr;
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = free_.find(bytes);
        if (it == free_.end()) return nullptr;
        void* p = it->second;
        free_.erase(it);
        held_ -= bytes;
        return p;
    }
    // False when the table is not kept (the caller gives it back to the system).
    bool Keep(void* p, std::size_t bytes) {
        if (bytes < kSmallest) return false;
        std::lock_guard<std::mutex> lock(mutex_);
        if (held_ + bytes > limit_) return false;
        free_.emplace(bytes, p);
        held_ += bytes;
        return true;
    }
    void SetLimit(std::size_t bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        limit_ = bytes;
        while (held_ > limit_) {  // the largest go first
            auto it = std::prev(free_.end());
            munmap(it->second, it->first);
            held_ -= it->first;
            free_.erase(it);
        }
    }

private:
    static constexpr std::size_t kSmallest = 1 << 16;  // the first table of a set
    std::mutex mutex_;
    std::multimap<std::size_t, void*> free_;
    std::size_t held_ = 0;
    std::size_t limit_ = 0;
};

}  // namespace

VisitedSet::Table::Table(std::size_t n) : count(n), bytes(n * sizeof(Slot)) {
    if (void* kept = TablePool::Get().Take(bytes)) {
        std::memset(kept, 0, bytes);
        slots = static_cast<Slot*>(kept);
        return;
    }
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    if (bytes >= (2u << 20)) madvise(p, bytes, MADV_HUGEPAGE);
    slots = static_cast<Slot*>(p);  // fresh anonymous memory reads as zeros: every slot empty
}

VisitedSet::Table::~Table() {
    if (slots && !TablePool::Get().Keep(slots, bytes)) munmap(slots, bytes);
}

void VisitedSet::Resize(std::size_t n) {
    Table old = std::move(slots_);
    slots_ = Table(n);
    const std::size_t mask = n - 1;
    for (std::size_t j = 0; j < old.size(); ++j) {
        const Slot& s = old[j];
        if (s.lo == 0) continue;
        std::size_t i = (s.lo >> 1) & mask;
        while (slots_[i].lo != 0) i = (i + 1) & mask;
        slots_[i] = s;
    }
}

}  // namespace solver::detail

namespace solver {

void SetRetainedMemory(std::size_t bytes) { detail::TablePool::Get().SetLimit(bytes); }

}  // namespace solver
