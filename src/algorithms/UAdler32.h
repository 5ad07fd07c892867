#pragma once
// The Adler-32 checksum of zlib streams, as zlib's adler32_z computes it, thirty-two bytes a step
// where the processor has AVX2 (zlib's own loop takes one byte a step).

#include <cstddef>
#include <cstdint>

namespace qm {

// The checksum AAdler continued over ACount bytes (start from 1, zlib's initial value).
uint32_t Adler32(uint32_t AAdler, const uint8_t* ABytes, size_t ACount);

} // namespace qm
