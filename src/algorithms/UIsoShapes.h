#pragma once
// The architectural shapes of the isometric shape tools, each decomposed into a few solids laid
// out over the dragged footprint and drawn by the ordinary solid rasteriser.

#include <cstdint>
#include <string>
#include <vector>

#include "algorithms/UIsoRaster.h"

namespace qm {

enum class TIsoShape { Ramp, Stairs, HalfBlock, Slab, Wall, Pillar, LBlock, LStep, CornerTower, CornerRamp, Prism };

struct TIsoShapeInfo {
    std::string Id;       // stable tool identifier and icon name
    std::string Name;     // Italian display name, translated where shown
    bool Oriented = false;  // the shape can face four ways
    int32_t DefaultHeight = 0;  // levels
};

// The catalogue row of a shape; values past CornerRamp give the Prism row.
TIsoShapeInfo IsoShapeInfo(TIsoShape AShape);

// The solids of a shape over the footprint [AX0, AX1] x [AY0, AY1] (grid cells), standing on
// level AZ0 and AHeight levels tall. Only the two low bits of ADirection count; ASteps is the
// number of steps of Stairs (below 1 counts as 1) and ignored by the other shapes.
std::vector<TIsoSolid> BuildShapeSolids(TIsoShape AShape, double AX0, double AY0, double AX1, double AY1, double AZ0,
                                        double AHeight, int32_t ADirection, int32_t ASteps);

} // namespace qm
