#include "shell/UProcessHeap.h"

#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace qm {

// Start-up touches some tens of MiB of fresh heap, and every first touch of a 4 KiB page is a
// fault; on a virtual machine one fault can cost several microseconds, which made the faults a
// third of the time to the first painted window. The heap takes one 32 MiB step at once, offered
// to the kernel for huge pages, which fault once per 2 MiB; later steps are the allocator's
// usual ones. Setting any threshold turns the allocator's own adjustment of them off, so both
// are fixed within the range that adjustment reaches: buffers of up to 8 MiB (layer copies,
// undo steps) come from the heap, where a freed one is reused instead of being mapped and
// faulted in again, and the top is given back once 64 MiB of it are free, so the step stays.
void PrepareEditorHeap()
{
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
    constexpr int kStep = 32 << 20;
    constexpr int kUsualTopPad = 128 << 10;
    mallopt(M_MMAP_THRESHOLD, 8 << 20);
    mallopt(M_TRIM_THRESHOLD, 2 * kStep);
    mallopt(M_TOP_PAD, kStep);
    const auto before = reinterpret_cast<uintptr_t>(sbrk(0));
    // A block just larger than the free top of the heap makes the allocator take its step now,
    // before anything has touched the new pages.
    void* volatile block = std::malloc(mallinfo2().keepcost + 4096);
    std::free(block);
    mallopt(M_TOP_PAD, kUsualTopPad);
    const auto after = reinterpret_cast<uintptr_t>(sbrk(0));
    const uintptr_t from = (before + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t to = after & ~(kHugePage - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
}

} // namespace qm
