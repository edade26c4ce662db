#pragma once

#include <array>
#include <atomic>
#include <cstddef>

namespace plomir::tool {

// A ring between exactly one producing and one consuming thread, its slots
// allocated with it: push and pop neither allocate, lock nor wait, so either
// side may be the audio thread. A full ring refuses the push; the producer
// decides whether to keep the item for later or to drop it.
template <typename Item, std::size_t Capacity>
class LiveQueue {
    static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "a power of two");

public:
    bool push(const Item& item) {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail - head_.load(std::memory_order_acquire) == Capacity) return false;
        slots_[tail & (Capacity - 1)] = item;
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }

    // The oldest item without taking it, so a consumer that cannot use it yet leaves it in place.
    bool peek(Item& item) const {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        if (head == tail_.load(std::memory_order_acquire)) return false;
        item = slots_[head & (Capacity - 1)];
        return true;
    }

    void drop() { head_.store(head_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

    bool pop(Item& item) {
        if (!peek(item)) return false;
        drop();
        return true;
    }

private:
    std::array<Item, Capacity> slots_{};
    alignas(64) std::atomic<std::size_t> head_{0};
    alignas(64) std::atomic<std::size_t> tail_{0};
};

}  // namespace plomir::tool
