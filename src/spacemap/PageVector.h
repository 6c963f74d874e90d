#pragma once
// An array of plain values on pages taken straight from the kernel. It grows with mremap, which
// moves page tables instead of copying, and several of them join into one the same way: a
// scan's workers each fill one, and the joined result holds the values where they were written.
// It may also hold a std::vector (tables built from elsewhere), whose elements stay in place.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <type_traits>
#include <unistd.h>
#include <utility>
#include <vector>

namespace moravik {

template <typename T> class PageVector {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    static constexpr std::size_t kPage = 4096;
    static_assert(kPage % sizeof(T) == 0, "whole values on each page, so that pages can move");
    static constexpr std::size_t kPerPage = kPage / sizeof(T);
    // Written pages are asked for this many at a time: one call instead of a fault for each.
    static constexpr std::size_t kPopulateStep = 4 * kPerPage;

public:
    PageVector() = default;
    PageVector(std::vector<T> values) // NOLINT: a vector is one form of it
        : heap_(std::move(values)), data_(heap_.data()), size_(heap_.size()),
          capacity_(heap_.size()), limit_(size_) {}
    PageVector(const PageVector &other) : PageVector(std::vector<T>(other.begin(), other.end())) {}
    PageVector(PageVector &&other) noexcept { swap(other); }
    PageVector &operator=(PageVector other) noexcept {
        swap(other);
        return *this;
    }
    ~PageVector() { release(); }

    void swap(PageVector &other) noexcept {
        heap_.swap(other.heap_);
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
        std::swap(limit_, other.limit_);
        std::swap(pages_, other.pages_);
    }

    T *data() { return data_; }
    const T *data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T &operator[](std::size_t i) { return data_[i]; }
    const T &operator[](std::size_t i) const { return data_[i]; }
    T *begin() { return data_; }
    T *end() { return data_ + size_; }
    const T *begin() const { return data_; }
    const T *end() const { return data_ + size_; }
    const T &front() const { return data_[0]; }
    const T &back() const { return data_[size_ - 1]; }

    // Throws std::bad_alloc when no memory is to be had.
    void push_back(const T &value) {
        if (size_ == limit_)
            makeRoom();
        data_[size_++] = value;
    }

    void erase(const T *at) {
        const auto i = static_cast<std::size_t>(at - data_);
        std::memmove(data_ + i, data_ + i + 1, (size_ - i - 1) * sizeof(T));
        --size_;
    }
    void shrink(std::size_t n) { size_ = std::min(size_, n); }

    // Gives back the pages asked for ahead and not written (the last one written stays).
    void releaseUnwritten() {
        if (!pages_)
            return;
        const std::size_t from = (size_ + kPerPage - 1) / kPerPage * kPerPage;
        if (from < limit_)
            ::madvise(data_ + from, (limit_ - from) * sizeof(T), MADV_DONTNEED);
        limit_ = std::min(limit_, from);
    }

    // Where join() put each part's values: the first `whole` of them from `wholeAt` on, the
    // rest from `restAt` on.
    struct Placed {
        std::size_t whole = 0, wholeAt = 0, restAt = 0;
    };
    // All of `parts` in one array, their whole pages moved rather than copied (only each part's
    // last page is copied). The parts are left empty. Throws std::bad_alloc.
    static PageVector join(std::vector<PageVector> &parts, std::vector<Placed> &placed) {
        PageVector out;
        std::vector<T> rests;
        std::size_t total = 0;
        for (const PageVector &p : parts)
            total += p.size_;
        placed.assign(parts.size(), Placed{});
        for (std::size_t k = 0; k < parts.size(); ++k) {
            PageVector &p = parts[k];
            const std::size_t whole = p.pages_ ? p.size_ / kPerPage * kPerPage : 0;
            placed[k] = Placed{whole, out.size_, rests.size()};
            rests.insert(rests.end(), p.data_ + whole, p.data_ + p.size_);
            if (whole)
                out.takePages(p, whole, total);
            p.release();
        }
        out.reserveExactly(total);
        for (Placed &at : placed)
            at.restAt += out.size_;
        if (!rests.empty())
            std::memcpy(out.data_ + out.size_, rests.data(), rests.size() * sizeof(T));
        out.size_ += rests.size();
        out.limit_ = out.size_;
        return out;
    }

private:
    static std::size_t bytesFor(std::size_t count) {
        return (count * sizeof(T) + kPage - 1) / kPage * kPage;
    }

    void release() noexcept {
        if (pages_ && data_)
            ::munmap(data_, bytesFor(capacity_));
        heap_ = {};
        data_ = nullptr;
        size_ = capacity_ = limit_ = 0;
        pages_ = false;
    }

    // Room for `count` values on pages (a vector's values move onto pages first).
    void reserveExactly(std::size_t count) {
        if (!pages_) {
            if (count == 0)
                return;
            void *p = ::mmap(nullptr, bytesFor(count), PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED)
                throw std::bad_alloc();
            if (size_)
                std::memcpy(p, data_, size_ * sizeof(T));
            heap_ = {};
            data_ = static_cast<T *>(p);
            capacity_ = bytesFor(count) / sizeof(T);
            limit_ = size_;
            pages_ = true;
            return;
        }
        if (count <= capacity_)
            return;
        void *p = ::mremap(data_, bytesFor(capacity_), bytesFor(count), MREMAP_MAYMOVE);
        if (p == MAP_FAILED) {
            // Pages joined from several parts are several mappings, which mremap cannot grow
            // as one: copy them instead.
            p = ::mmap(nullptr, bytesFor(count), PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED)
                throw std::bad_alloc();
            std::memcpy(p, data_, size_ * sizeof(T));
            ::munmap(data_, bytesFor(capacity_));
            limit_ = size_;
        }
        data_ = static_cast<T *>(p);
        capacity_ = bytesFor(count) / sizeof(T);
    }

    void makeRoom() {
        if (limit_ == capacity_)
            reserveExactly(std::max<std::size_t>(capacity_ * 2, 64 * kPerPage));
        const std::size_t from = limit_ / kPerPage * kPerPage;
        const std::size_t next = std::min(capacity_, from + kPopulateStep);
        // Without it (an older kernel) the pages come one fault at a time, as before.
        ::madvise(data_ + from, (next - from) * sizeof(T), MADV_POPULATE_WRITE);
        limit_ = next;
    }

    // Appends the first `whole` values of `p` (whole pages) by moving its pages here, in an
    // array of room for `total`: grown once, before other pages move in.
    void takePages(PageVector &p, std::size_t whole, std::size_t total) {
        if (!pages_) {
            // The first part's pages become this array as they are.
            std::swap(data_, p.data_);
            std::swap(capacity_, p.capacity_);
            pages_ = true;
            p.pages_ = false;
            size_ = limit_ = whole;
            p.size_ = p.limit_ = 0;
            reserveExactly(total);
            return;
        }
        reserveExactly(total);
        void *to = data_ + size_;
        const std::size_t bytes = whole * sizeof(T);
        if (::mremap(p.data_, bytes, bytes, MREMAP_MAYMOVE | MREMAP_FIXED, to) != MAP_FAILED) {
            if (p.capacity_ > whole) // the rest of its mapping stayed where it was
                ::munmap(p.data_ + whole, bytesFor(p.capacity_) - bytes);
        } else {
            std::memcpy(to, p.data_, bytes);
            ::munmap(p.data_, bytesFor(p.capacity_));
        }
        size_ += whole;
        limit_ = size_;
        p.heap_ = {};
        p.data_ = nullptr;
        p.size_ = p.capacity_ = p.limit_ = 0;
        p.pages_ = false;
    }

    std::vector<T> heap_;
    T *data_ = nullptr;
    std::size_t size_ = 0, capacity_ = 0;
    std::size_t limit_ = 0; // values up to here may be written without a call
    bool pages_ = false;
};

} // namespace moravik
