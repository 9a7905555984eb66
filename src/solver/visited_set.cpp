#include "solver/detail/visited_set.h"

#include <new>

#include <sys/mman.h>

namespace solver::detail {

VisitedSet::Table::Table(std::size_t n) : count(n), bytes(n * sizeof(Slot)) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    if (bytes >= (2u << 20)) madvise(p, bytes, MADV_HUGEPAGE);
    slots = static_cast<Slot*>(p);  // fresh anonymous memory reads as zeros: every slot empty
}

VisitedSet::Table::~Table() {
    if (slots) munmap(slots, bytes);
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
