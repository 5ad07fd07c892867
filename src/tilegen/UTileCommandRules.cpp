#include "tilegen/UTileCommandRules.h"

namespace qm {

TPoint TransformedCopySource(TPoint ACurrentTile)
{
    return ACurrentTile.X >= 0 && ACurrentTile.Y >= 0 ? ACurrentTile : TPoint{0, 0};
}

TPoint TransformedCopyTarget(TPoint ASource, int32_t AColumns)
{
    return {AColumns > 0 ? (ASource.X + 1) % AColumns : 0, ASource.Y};
}

} // namespace qm
