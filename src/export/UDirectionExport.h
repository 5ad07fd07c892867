#pragma once
// The copy of a directional animation that exporters see: every facing that exists only as a
// mirror of another tag is added (as flipped frames, or as a tag marked for mirrored export),
// and every facing tag carries its full directional name with no facing left.

#include <memory>
#include <vector>

#include "model/UAnimTags.h"

namespace qm {

class TSpriteDocument;

// True when some tag has a facing other than None.
bool HasFacingTags(const TSpriteDocument& ADocument);

// Null when the document needs no copy (not an animation, no directions, or no facing tag);
// otherwise a new document owned by the caller. The source is never changed.
std::unique_ptr<TSpriteDocument> DirectionExportDocument(const TSpriteDocument& ADocument);

// An independent copy of a document: structure, cels, palette (with its active variant),
// grids and export targets. Exporters work on such copies so the artist's document stays as
// it is.
std::unique_ptr<TSpriteDocument> CopyExportDocument(const TSpriteDocument& ADocument);


} // namespace qm
