/*
 * Describes the isometric shape catalogue and builds each shape as a list of solids inside a
 * footprint. Each shape is written once in unit fractions facing one way. The direction then turns
 * it in quarter steps, rotating both the unit boxes and the wedge rise codes, before it is scaled
 * to the footprint and height.
 */
#include "algorithms/UIsoShapes.h"

#include "model/ULocalization.h"

namespace qm {

namespace {

struct TCatalogueRow {
    const char* Id;
    const char* Name;
    bool Oriented;
    int32_t DefaultHeight;
};

const TCatalogueRow kCatalogue[] = {
    {"iso-ramp", TrNoop("Rampa"), true, 2},
    {"iso-stairs", TrNoop("Scala a gradini"), true, 4},
    {"iso-half-block", TrNoop("Mezzo blocco"), false, 2},
    {"iso-slab", TrNoop("Lastra"), false, 2},
    {"iso-wall", TrNoop("Muro"), true, 2},
    {"iso-pillar", TrNoop("Pilastro"), false, 4},
    {"iso-l-block", TrNoop("Blocco a L"), true, 2},
    {"iso-corner-step", TrNoop("Gradino d'angolo"), true, 2},
    {"iso-corner-tower", TrNoop("Torretta d'angolo"), true, 2},
    {"iso-corner-ramp", TrNoop("Spigolo di rampa"), true, 2},
    {"iso-prism", TrNoop("Prisma triangolare"), true, 2},
};

// ADirection & 3 picks how many quarter turns to apply. kTurnedRise maps a rise code through one
// turn, matching the box turn that sends (u, v) to (1 - v, u): a slope towards +gx turns towards
// +gy, so code 0 becomes 2.
constexpr int32_t kQuarterTurns[4] = {0, 2, 1, 3};
constexpr int32_t kTurnedRise[4] = {2, 3, 1, 0};

// A box given as fractions of the footprint (u along +gx, v along +gy) and of the height (w).
struct TUnitBox {
    double U0, V0, U1, V1, W0, W1;
};

} // namespace

TIsoShapeInfo IsoShapeInfo(TIsoShape AShape)
{
    // A shape value outside the table falls back to the last row.
    const int32_t last = static_cast<int32_t>(std::size(kCatalogue)) - 1;
    const int32_t i = static_cast<int32_t>(AShape);
    const TCatalogueRow& row = kCatalogue[i < 0 || i > last ? last : i];
    return {row.Id, row.Name, row.Oriented, row.DefaultHeight};
}

std::vector<TIsoSolid> BuildShapeSolids(TIsoShape AShape, double AX0, double AY0, double AX1, double AY1, double AZ0,
                                        double AHeight, int32_t ADirection, int32_t ASteps)
{
    const double w = AX1 - AX0;
    const double d = AY1 - AY0;
    const int32_t turns = kQuarterTurns[ADirection & 3];
    const double zTop = AZ0 + AHeight;

    auto box = [&](TUnitBox b) {
        for (int32_t i = 0; i < turns; ++i) b = {1 - b.V1, b.U0, 1 - b.V0, b.U1, b.W0, b.W1};
        return TIsoSolid::Box(AX0 + b.U0 * w, AY0 + b.V0 * d, AZ0 + b.W0 * AHeight, AX0 + b.U1 * w, AY0 + b.V1 * d,
                              AZ0 + b.W1 * AHeight);
    };
    auto rise = [&](int32_t r) {
        for (int32_t i = 0; i < turns; ++i) r = kTurnedRise[r & 3];
        return r;
    };

    std::vector<TIsoSolid> solids;
    switch (AShape) {
    case TIsoShape::Ramp: solids.push_back(TIsoSolid::Wedge(AX0, AY0, AZ0, AX1, AY1, zTop, rise(0))); break;
    case TIsoShape::Stairs: {
        // Step i covers u from i / n to (i + 1) / n at height (i + 1) / n, so with 4 steps the
        // first is a quarter high and the last is full height. A step count below 1 gives one full
        // box.
        const int32_t n = ASteps >= 1 ? ASteps : 1;
        for (int32_t i = 0; i < n; ++i)
            solids.push_back(box({double(i) / n, 0, double(i + 1) / n, 1, 0, double(i + 1) / n}));
        break;
    }
    case TIsoShape::HalfBlock: solids.push_back(box({0, 0, 1, 1, 0, 0.5})); break;
    case TIsoShape::Slab: solids.push_back(box({0, 0, 1, 1, 0, 0.25})); break;
    case TIsoShape::Wall: solids.push_back(box({0.5, 0, 1, 1, 0, 1})); break;
    case TIsoShape::Pillar: solids.push_back(box({0.375, 0.375, 0.625, 0.625, 0, 1})); break;
    case TIsoShape::LBlock:
    case TIsoShape::LStep:
        solids.push_back(box({0, 0, 0.5, 1, 0, 1}));
        solids.push_back(box({0.5, 0, 1, 0.5, 0, 1}));
        if (AShape == TIsoShape::LStep) solids.push_back(box({0.5, 0.5, 1, 1, 0, 0.5}));
        break;
    case TIsoShape::CornerTower:
        solids.push_back(box({0, 0, 1, 1, 0, 0.5}));
        solids.push_back(box({0.5, 0.5, 1, 1, 0, 1}));
        break;
    case TIsoShape::CornerRamp:
        solids.push_back(TIsoSolid::CornerWedge(AX0, AY0, AZ0, AX1, AY1, zTop, rise(0), rise(2)));
        break;
    // Prism and any other shape: the kept corner follows the turns, corner 2 (X1, Y1) when there
    // are none.
    default: solids.push_back(TIsoSolid::Prism(AX0, AY0, AZ0, AX1, AY1, zTop, (turns + 2) & 3)); break;
    }
    return solids;
}

} // namespace qm
