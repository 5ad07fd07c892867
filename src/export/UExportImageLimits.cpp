/*
 * Refuses an export image whose sides or pixel count exceed the limits by throwing ESpriteError.
 */
#include "export/UExportImageLimits.h"

#include "model/UCoreTypes.h"
#include "model/ULocalization.h"

namespace qm {

void CheckExportImageSize(int64_t AWidth, int64_t AHeight)
{
    // The product is reached only when both sides are at most 2^20, so it fits easily in int64.
    if (AWidth > kMaxExportSide || AHeight > kMaxExportSide || AWidth * AHeight > kMaxExportPixels)
        throw ESpriteError(TranslateFmt("L'immagine d'uscita sarebbe troppo grande: %d x %d", AWidth, AHeight));
}

} // namespace qm
