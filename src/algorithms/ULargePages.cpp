/*
 * Rounds a buffer inward to whole 2 MiB pages and advises the Linux kernel to back only those with
 * huge pages.
 */
#include "algorithms/ULargePages.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace qm {

void AdviseLargePages(void* AData, size_t ABytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t kLargePage = uintptr_t{1} << 21;
    const uintptr_t start = reinterpret_cast<uintptr_t>(AData);
    // The start rounds up and the end rounds down, so a buffer spanning no whole page advises
    // nothing.
    const uintptr_t begin = (start + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t end = (start + ABytes) & ~(kLargePage - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)AData;
    (void)ABytes;
#endif
}

} // namespace qm
