#include "spacemap/FilteredFiles.h"

#include <algorithm>
#include <cassert>

namespace moravik {

namespace {

// Set bits without a library call (x86-64's baseline has no popcnt instruction).
unsigned bitCount(std::uint64_t x) {
    x = x - ((x >> 1) & 0x5555555555555555ull);
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<unsigned>((x * 0x0101010101010101ull) >> 56);
}

// The position of the n-th (from 0) set bit of `x`, which has more than n.
unsigned nthSetBit(std::uint64_t x, std::size_t n) {
    for (; n > 0; --n)
        x &= x - 1;
    return static_cast<unsigned>(__builtin_ctzll(x));
}

} // namespace

FilteredFiles FilteredFiles::everything(std::size_t count) {
    FilteredFiles f;
    f.everything_ = true;
    f.count_ = count;
    return f;
}

FilteredFiles::FilteredFiles(const std::vector<std::uint32_t> &indices) {
    assert(std::is_sorted(indices.begin(), indices.end()));
    Builder kept(indices.empty() ? 0 : std::size_t{indices.back()} + 1);
    for (std::size_t c = 0; c < kept.chunkCount(); ++c)
        std::fill_n(kept.bits(c), kChunkWords, 0);
    for (const std::uint32_t i : indices)
        kept.bits(i / kChunkRows)[i % kChunkRows / 64] |= std::uint64_t{1} << (i % 64);
    for (std::size_t c = 0; c < kept.chunkCount(); ++c)
        kept.seal(c);
    *this = std::move(kept).finish();
}

std::size_t FilteredFiles::operator[](std::size_t i) const {
    if (everything_)
        return i;
    // The last chunk with at most i kept before it, which holds the i-th; then the word.
    const std::size_t c =
        static_cast<std::size_t>(std::upper_bound(before_.begin(), before_.end(), i) -
                                 before_.begin()) -
        1;
    const std::size_t rank = i - before_[c];
    const std::uint16_t *words = inChunk_.data() + c * kChunkWords;
    const std::size_t w =
        static_cast<std::size_t>(std::upper_bound(words, words + kChunkWords, rank) - words) - 1;
    return c * kChunkRows + w * 64 + nthSetBit(chunkBits(c)[w], rank - words[w]);
}

FilteredFiles::Builder::Builder(std::size_t rows) {
    const std::size_t chunks = (rows + kChunkRows - 1) / kChunkRows;
    files_.bits_.resize(chunks * kChunkWords);
    files_.before_.resize(chunks + 1);
    files_.inChunk_.resize(chunks * kChunkWords);
}

void FilteredFiles::Builder::seal(std::size_t c) {
    const std::uint64_t *bits = files_.chunkBits(c);
    std::uint16_t *words = files_.inChunk_.data() + c * kChunkWords;
    unsigned kept = 0;
    for (std::size_t w = 0; w < kChunkWords; ++w) {
        words[w] = static_cast<std::uint16_t>(kept);
        kept += bits[w] ? bitCount(bits[w]) : 0; // most words of a narrow search are empty
    }
    files_.before_[c + 1] = kept;
}

FilteredFiles FilteredFiles::Builder::finish() && {
    std::vector<std::uint32_t> &before = files_.before_;
    before[0] = 0;
    for (std::size_t c = 1; c < before.size(); ++c)
        before[c] += before[c - 1];
    files_.count_ = before.back();
    return std::move(files_);
}

} // namespace moravik
