#pragma once
// A hint for big buffers that are written through from start to end once: on Linux, memory
// in large pages takes one page fault per 2 MiB instead of one per 4 KiB.

#include <cstddef>

namespace qm {

// Asks for large pages over the whole 2 MiB pages inside ABytes bytes at AData. Only a hint:
// nothing changes where it is not taken, and the memory's contents are untouched.
void AdviseLargePages(void* AData, size_t ABytes);

} // namespace qm
