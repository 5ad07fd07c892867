#pragma once
// The size limits of every image an exporter builds: checked before the image is allocated, no
// side above kMaxExportSide and no more than kMaxExportPixels pixels (512 MiB of RGBA),
// computed in 64-bit arithmetic, so a large scale on a large document is refused with
// ESpriteError instead of overflowing or exhausting memory.

#include <cstdint>

namespace qm {

inline constexpr int64_t kMaxExportSide = 1 << 20;
inline constexpr int64_t kMaxExportPixels = int64_t{1} << 27;

// Raises ESpriteError "L'immagine d'uscita sarebbe troppo grande: %d x %d" beyond the limits.
void CheckExportImageSize(int64_t AWidth, int64_t AHeight);

} // namespace qm
