#pragma once
// What the rotations dialog offers and says, without the widgets: the source frame ranges it
// lists and the line that describes what the generation adds.

#include <cstdint>
#include <string>
#include <vector>

#include "operations/URotations.h"

namespace qm {

class TSpriteDocument;

struct TRotationSource {
    std::string Caption;  // translated
    int32_t FromFrame = 0;
    int32_t ToFrame = 0;
};

// The active frame, the selected range when it spans more than one frame, then every tag.
// AChosen is the selected range's entry when there is one, else the active frame's.
std::vector<TRotationSource> RotationSources(const TSpriteDocument& ADocument, int32_t AActiveFrame,
                                             int32_t ASelectionFirst, int32_t ASelectionLast, int32_t& AChosen);
// The translated description of what a valid generation does: frames and tags added, the
// canvas growth or loss, and the centre it turns about.
std::string RotationInfoText(const TSpriteDocument& ADocument, const TRotationOptions& AOptions);

} // namespace qm
