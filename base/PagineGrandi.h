#pragma once

// An allocator for the large tables of a long report or list (a million
// codes, a million rows): a block of some megabytes is mapped on its own,
// aligned to and advised for the system's large pages. Looked up at random, a table of
// small pages missed the address cache at nearly every probe, and each page
// touched for the first time cost a fault of its own.

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <new>

namespace bn {

namespace pagine_grandi {

inline constexpr size_t kPagina = size_t{2} << 20;
// Below this a block is the heap's as usual.
inline constexpr size_t kSoglia = size_t{4} << 20;

inline size_t arrotonda(size_t byte) { return (byte + kPagina - 1) & ~(kPagina - 1); }

inline void* prendi(size_t byte) {
    if (byte < kSoglia)
        return ::operator new(byte);
    const size_t lunghezza = arrotonda(byte);
    // One page more, to cut an aligned block out of it.
    void* p = mmap(nullptr, lunghezza + kPagina, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    const auto inizio = reinterpret_cast<uintptr_t>(p);
    const uintptr_t allineato = (inizio + kPagina - 1) & ~(uintptr_t{kPagina} - 1);
    if (allineato > inizio)
        munmap(p, allineato - inizio);
    const uintptr_t fine = inizio + lunghezza + kPagina;
    if (fine > allineato + lunghezza)
        munmap(reinterpret_cast<void*>(allineato + lunghezza), fine - (allineato + lunghezza));
    // Only advice: a system without large pages gives small ones.
    madvise(reinterpret_cast<void*>(allineato), lunghezza, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(allineato);
}

// Asks for large pages over the whole 2 MB pages inside a block not yet
// touched, made by another allocator (a list's, a string's). Only advice:
// without it the pages are the ordinary ones.
inline void consiglia(const void* inizio, size_t byte) {
    const auto da = (reinterpret_cast<uintptr_t>(inizio) + kPagina - 1) & ~(uintptr_t{kPagina} - 1);
    const auto a = (reinterpret_cast<uintptr_t>(inizio) + byte) & ~(uintptr_t{kPagina} - 1);
    if (a > da)
        madvise(reinterpret_cast<void*>(da), a - da, MADV_HUGEPAGE);
}

inline void rendi(void* p, size_t byte) {
    if (byte < kSoglia)
        ::operator delete(p);
    else
        munmap(p, arrotonda(byte));
}

} // namespace pagine_grandi

template <typename T> struct PagineGrandi {
    using value_type = T;
    PagineGrandi() = default;
    template <typename U> PagineGrandi(const PagineGrandi<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(pagine_grandi::prendi(n * sizeof(T))); }
    void deallocate(T* p, size_t n) { pagine_grandi::rendi(p, n * sizeof(T)); }
    template <typename U> bool operator==(const PagineGrandi<U>&) const { return true; }
};

} // namespace bn
