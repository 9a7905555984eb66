#pragma once
// The bounded set of visited states of one search.
#include <cstddef>
#include <cstdint>
#include <utility>

#include "solver/detail/state.h"

namespace solver::detail {

// Open-addressing set of state keys (112 bits of a 128-bit hash) with a small value each (the
// path cost at which a state was last expanded), 16 bytes a slot. Grows by doubling up to a
// fixed number of keys.
class VisitedSet {
public:
    explicit VisitedSet(std::uint64_t limit) : limit_(limit) { Resize(1 << 12); }

    // Returns false when the set is full (the budget in states is spent). `inserted` tells
    // whether the key is new; `oldValue` is the value stored before (lowered to `newValue` when
    // that is smaller).
    bool Insert(Key k, std::uint16_t newValue, bool& inserted, std::uint16_t& oldValue) {
        k.lo |= 1;  // 0 marks an empty slot
        const std::uint64_t tag = k.hi & ~0xffffULL;
        if (size_ >= limit_) return false;
        if ((size_ + 1) * 2 > slots_.size()) Resize(slots_.size() * 2);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = (k.lo >> 1) & mask;; i = (i + 1) & mask) {
            Slot& s = slots_[i];
            if (s.lo == 0) {
                s.lo = k.lo;
                s.hi = tag | newValue;
                ++size_;
                inserted = true;
                oldValue = newValue;
                return true;
            }
            if (s.lo == k.lo && (s.hi & ~0xffffULL) == tag) {
                inserted = false;
                oldValue = static_cast<std::uint16_t>(s.hi & 0xffff);
                if (newValue < oldValue) s.hi = tag | newValue;
                return true;
            }
        }
    }
    std::uint64_t size() const { return size_; }

    // Starts loading the slot where Insert and Contains begin to look for `k`.
    void Prefetch(Key k) const {
        __builtin_prefetch(&slots_[((k.lo | 1) >> 1) & (slots_.size() - 1)]);
    }

    bool Contains(Key k) const {
        k.lo |= 1;
        const std::uint64_t tag = k.hi & ~0xffffULL;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = (k.lo >> 1) & mask;; i = (i + 1) & mask) {
            const Slot& s = slots_[i];
            if (s.lo == 0) return false;
            if (s.lo == k.lo && (s.hi & ~0xffffULL) == tag) return true;
        }
    }

private:
    struct Slot {
        std::uint64_t lo = 0, hi = 0;
    };
    // The table is probed at random, so once it outgrows the caches nearly every probe is a cache
    // and a TLB miss; large pages (where the system offers them) remove most of the latter.
    struct Table {
        Slot* slots = nullptr;
        std::size_t count = 0, bytes = 0;
        Table() = default;
        explicit Table(std::size_t n);  // every slot empty
        Table(Table&& o) noexcept { *this = std::move(o); }
        Table& operator=(Table&& o) noexcept {
            std::swap(slots, o.slots);
            std::swap(count, o.count);
            std::swap(bytes, o.bytes);
            return *this;
        }
        ~Table();
        std::size_t size() const { return count; }
        Slot& operator[](std::size_t i) { return slots[i]; }
        const Slot& operator[](std::size_t i) const { return slots[i]; }
    };
    void Resize(std::size_t n);
    Table slots_;
    std::uint64_t size_ = 0;
    std::uint64_t limit_;
};

}  // namespace solver::detail
