#pragma once
// Read-only questions about a document's directional animations: tags of one name that carry
// a facing each. Names compare exactly, letter case included.

#include <cstdint>
#include <string>
#include <vector>

#include "model/UAnimTags.h"

namespace qm {

class TSpriteDocument;

// A facing that is not drawn but made by mirroring the tag SourceTag.
struct TDerivedDirection {
    std::string Name;
    TFacing Facing = TFacing::None;
    int32_t SourceTag = -1;
};

// The distinct names of the tags that have a facing, in order of first appearance.
std::vector<std::string> DirectionalAnimationNames(const TSpriteDocument& ADocument);
// 1 when a tag of that name and facing exists (AIndex is it); 2 when the facing is made by
// mirroring and the tag of its source facing exists (AIndex is that tag); else 0 and -1.
int32_t FindDirectionTag(const TSpriteDocument& ADocument, const std::string& AName, TFacing AFacing,
                         int32_t& AIndex);
// Every facing of the document's direction count that only mirroring provides, animation by
// animation; empty without directions.
std::vector<TDerivedDirection> DerivedDirections(const TSpriteDocument& ADocument);
// One entry per tag: for a tag without a facing whose name ends in a facing suffix, the name
// without it and the facing; otherwise the tag's name and None.
void TagFacingGuesses(const TSpriteDocument& ADocument, std::vector<std::string>& ABases,
                      std::vector<TFacing>& AFacings);

} // namespace qm
