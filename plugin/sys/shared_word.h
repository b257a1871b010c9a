// One aligned 32-bit word shared between threads without a lock. Relaxed atomics compile to
// plain word loads and stores on the handheld and keep the desktop build race-free.
#pragma once

#include <atomic>
#include <cstdint>

namespace parlando {

template <typename T>
class SharedWord {
    static_assert(sizeof(T) == 4);

public:
    constexpr SharedWord() : value_(T{}) {}
    constexpr explicit SharedWord(T initial) : value_(initial) {}
    T get() const { return value_.load(std::memory_order_relaxed); }
    void set(T value) { value_.store(value, std::memory_order_relaxed); }

private:
    std::atomic<T> value_;
};

}  // namespace parlando
