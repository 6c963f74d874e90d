#pragma once
// Arrays taken straight from the kernel and given back to it when freed. glibc serves blocks of
// a few hundred KiB from its heaps once its dynamic mmap threshold has risen above them, and
// keeps them resident after they are freed: a scan's chunks would then hold memory for good.

#include <cstddef>
#include <memory>
#include <new>
#include <sys/mman.h>
#include <type_traits>

namespace moravik {

template <typename T> struct PageRelease {
    std::size_t bytes = 0;
    void operator()(T *p) const {
        if (p)
            ::munmap(p, bytes);
    }
};

// Pages are zeroed by the kernel and take no memory until written.
template <typename T> using PageBlock = std::unique_ptr<T[], PageRelease<T>>;

// Throws std::bad_alloc as `new` would.
template <typename T> PageBlock<T> allocatePages(std::size_t count) {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    const std::size_t bytes = count * sizeof(T);
    void *p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    return PageBlock<T>(static_cast<T *>(p), PageRelease<T>{bytes});
}

} // namespace moravik
