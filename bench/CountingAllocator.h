#pragma once
// Peak memory of a piece of work as the program's own heap sees it: every operator new and
// delete of the program is counted (malloc of C libraries such as zlib is not). Include it in
// one source file of a benchmark program only: it replaces the global allocation functions.

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace qm::bench {

inline std::atomic<int64_t> gHeapNow{0};
inline std::atomic<int64_t> gHeapPeak{0};

inline void* CountedAlloc(std::size_t ASize)
{
    void* p = std::malloc(ASize ? ASize : 1);
    if (!p) throw std::bad_alloc();
    const int64_t now = gHeapNow.fetch_add(int64_t(malloc_usable_size(p))) + int64_t(malloc_usable_size(p));
    int64_t peak = gHeapPeak.load();
    while (now > peak && !gHeapPeak.compare_exchange_weak(peak, now)) {}
    return p;
}

inline void CountedFree(void* APointer)
{
    if (!APointer) return;
    gHeapNow.fetch_sub(int64_t(malloc_usable_size(APointer)));
    std::free(APointer);
}

// Runs AWork and returns the most heap it held at once beyond what was held before it.
template <class TWork>
int64_t PeakHeapOf(TWork&& AWork)
{
    const int64_t before = gHeapNow.load();
    gHeapPeak.store(before);
    AWork();
    return gHeapPeak.load() - before;
}

} // namespace qm::bench

void* operator new(std::size_t ASize) { return qm::bench::CountedAlloc(ASize); }
void* operator new[](std::size_t ASize) { return qm::bench::CountedAlloc(ASize); }
void operator delete(void* APointer) noexcept { qm::bench::CountedFree(APointer); }
void operator delete[](void* APointer) noexcept { qm::bench::CountedFree(APointer); }
void operator delete(void* APointer, std::size_t) noexcept { qm::bench::CountedFree(APointer); }
void operator delete[](void* APointer, std::size_t) noexcept { qm::bench::CountedFree(APointer); }
