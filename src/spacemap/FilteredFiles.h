#pragma once
// Which entries of a FileTable pass a filter, in table order. "Everything" costs no memory;
// otherwise one bit a table entry, in chunks of kChunkRows, with counts that find the i-th kept
// entry without a list of kept indices: the views read only the first thousand of them, and a
// list of millions would cost more to write than the search that finds them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace moravik {

// An allocator that leaves elements of trivial types unwritten on resize, so a list about to be
// overwritten is not first cleared on one thread.
template <typename T> struct UnclearedAllocator : std::allocator<T> {
    template <typename U> struct rebind { using other = UnclearedAllocator<U>; };
    UnclearedAllocator() = default;
    template <typename U> UnclearedAllocator(const UnclearedAllocator<U> &) noexcept {}
    template <typename U> void construct(U *p) noexcept { ::new (static_cast<void *>(p)) U; }
    template <typename U, typename... Args> void construct(U *p, Args &&...args) {
        ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
    }
};

class FilteredFiles {
public:
    static constexpr std::size_t kChunkRows = 4096;
    static constexpr std::size_t kChunkWords = kChunkRows / 64;

    FilteredFiles() = default;
    static FilteredFiles everything(std::size_t count);
    // The entries at `indices`, which ascend.
    explicit FilteredFiles(const std::vector<std::uint32_t> &indices);

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    bool isEverything() const { return everything_; }
    // The table index of the i-th kept file.
    std::size_t operator[](std::size_t i) const;

    // f(table index) for every kept file, in order.
    template <typename F> void forEach(F &&f) const;

    // Unless everything: chunk c's bits (bit k set when entry c * kChunkRows + k is kept) and
    // how many of them are set. Entries past the last chunk are not kept.
    std::size_t chunkCount() const { return before_.empty() ? 0 : before_.size() - 1; }
    const std::uint64_t *chunkBits(std::size_t c) const { return bits_.data() + c * kChunkWords; }
    std::size_t keptInChunk(std::size_t c) const { return before_[c + 1] - before_[c]; }

    // A filter's answer for a table of `rows` entries, chunk by chunk on any threads: each
    // chunk's kChunkWords words written in full (bits past the table's end clear), then
    // sealed, by one thread; finish() once every chunk is sealed.
    class Builder;

private:
    using Words = std::vector<std::uint64_t, UnclearedAllocator<std::uint64_t>>;
    bool everything_ = false;
    std::size_t count_ = 0;
    Words bits_; // kChunkWords a chunk
    // Kept entries before each chunk, then all of them; while building, each chunk's own count.
    std::vector<std::uint32_t> before_;
    // Kept entries of a chunk before each of its words.
    std::vector<std::uint16_t, UnclearedAllocator<std::uint16_t>> inChunk_;
};

class FilteredFiles::Builder {
public:
    explicit Builder(std::size_t rows);
    std::size_t chunkCount() const { return files_.chunkCount(); }
    std::uint64_t *bits(std::size_t c) { return files_.bits_.data() + c * kChunkWords; }
    void seal(std::size_t c);
    FilteredFiles finish() &&;

private:
    FilteredFiles files_;
};

template <typename F> void FilteredFiles::forEach(F &&f) const {
    if (everything_) {
        for (std::size_t i = 0; i < count_; ++i)
            f(i);
        return;
    }
    for (std::size_t c = 0; c < chunkCount(); ++c) {
        if (keptInChunk(c) == 0)
            continue;
        const std::uint64_t *bits = chunkBits(c);
        for (std::size_t w = 0; w < kChunkWords; ++w)
            for (std::uint64_t b = bits[w]; b; b &= b - 1)
                f(c * kChunkRows + w * 64 + static_cast<std::size_t>(__builtin_ctzll(b)));
    }
}

} // namespace moravik
