#pragma once
// Byte counts that stop at the largest 64-bit value instead of wrapping: a file system may
// report sizes (or many files may add up to sums) beyond what int64 holds.

#include <cstdint>
#include <limits>

namespace moravik {

inline constexpr std::int64_t kMaxBytes = std::numeric_limits<std::int64_t>::max();

// a + b for sizes (never negative): at most kMaxBytes.
constexpr std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? kMaxBytes : std::numeric_limits<std::int64_t>::min();
    return sum;
}

// a × b for non-negative factors: at most kMaxBytes.
constexpr std::int64_t saturatingMul(std::int64_t a, std::int64_t b) {
    std::int64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product))
        return kMaxBytes;
    return product;
}

} // namespace moravik
