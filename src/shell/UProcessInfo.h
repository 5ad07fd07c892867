#pragma once
// Figures of the running process for the performance measurements.

namespace qm {

double ProcessUptimeMilliseconds();
// Resident memory of the process (VmRSS), in MiB; 0 when it cannot be read.
double ProcessPrivateMiB();
// Bytes the allocator has handed out and not taken back, in MiB.
double MemoryManagerMiB();
// Peak resident memory (VmHWM), in MiB; 0 when it cannot be read.
double ProcessPeakMiB();

} // namespace qm
