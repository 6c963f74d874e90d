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

// count × unit bytes as the kernel reports them (unsigned: st_blocks × 512, f_blocks ×
// f_frsize, st_size × 1): at most kMaxBytes.
constexpr std::int64_t saturatingBytes(std::uint64_t count, std::uint64_t unit = 1) {
    std::uint64_t product = 0;
    if (__builtin_mul_overflow(count, unit, &product) ||
        product > static_cast<std::uint64_t>(kMaxBytes))
        return kMaxBytes;
    return static_cast<std::int64_t>(product);
}

} // namespace moravik
