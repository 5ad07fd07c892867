#pragma once
// Magic wand: a click selects the pixels that match the clicked one, the 4-connected region
// around it or every match of the layer (or of the visible image), by index or, with a
// tolerance, by colour distance. Acts on the press alone.

#include <string>

#include "tools/USelectToolBase.h"

namespace qm {

class TMagicWandTool : public TSelectToolBase {
public:
    explicit TMagicWandTool(TToolContext& AContext);

    void PointerDown(const TToolPointer& P) override;

protected:
    // For tools derived from the wand: adds "contiguous", "tolerance" and "sample" after "mode".
    TMagicWandTool(TToolContext& AContext, std::string AId, std::string AName);

    TToolOption* FContiguous;
    // Percent of the largest colour distance, 0..100.
    TToolOption* FTolerance;
    // 0 "Livello" (the active cel), 1 "Immagine" (the visible image).
    TToolOption* FSample;
};

} // namespace qm
