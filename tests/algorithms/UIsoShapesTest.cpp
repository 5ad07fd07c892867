/*
 * Checks the shape catalogue from IsoShapeInfo and BuildShapeSolids. BuildShapeSolids turns a
 * shape, a footprint rectangle, a base height, a height, a direction and a last argument into a
 * list of solids. Extent and Extents flatten those solids to arrays so whole lists can be
 * compared. The tests pin down the proportions of each shape, how the direction turns it, and how
 * the wedge and prism shapes carry rises or corners.
 */
#include <gtest/gtest.h>

#include "algorithms/UIsoShapes.h"

using namespace qm;

namespace {

// Extent of a solid as (X0, X1, Y0, Y1, Z0, Z1).
std::array<double, 6> Extent(const TIsoSolid& S) { return {S.X0, S.X1, S.Y0, S.Y1, S.Z0, S.Z1}; }

using TExtents = std::vector<std::array<double, 6>>;

TExtents Extents(const std::vector<TIsoSolid>& ASolids)
{
    TExtents e;
    for (const TIsoSolid& s : ASolids) e.push_back(Extent(s));
    return e;
}

} // namespace

TEST(IsoShapes, CatalogueRows)
{
    const TIsoShapeInfo stairs = IsoShapeInfo(TIsoShape::Stairs);
    EXPECT_EQ(stairs.Id, "iso-stairs");
    EXPECT_EQ(stairs.Name, "Scala a gradini");
    EXPECT_TRUE(stairs.Oriented);
    EXPECT_EQ(stairs.DefaultHeight, 4);
    const TIsoShapeInfo pillar = IsoShapeInfo(TIsoShape::Pillar);
    EXPECT_EQ(pillar.Id, "iso-pillar");
    EXPECT_EQ(pillar.Name, "Pilastro");
    EXPECT_FALSE(pillar.Oriented);
    EXPECT_EQ(pillar.DefaultHeight, 4);
    EXPECT_EQ(IsoShapeInfo(TIsoShape::LStep).Id, "iso-corner-step");
    EXPECT_EQ(IsoShapeInfo(TIsoShape::Prism).Name, "Prisma triangolare");
    // An out-of-range shape value falls back to the prism row.
    EXPECT_EQ(IsoShapeInfo(static_cast<TIsoShape>(42)).Id, "iso-prism");
}

TEST(IsoShapes, StairsClimbInEqualSteps)
{
    // With 4 as the last argument, the 2-long run splits into four 0.5-wide boxes standing 1, 2, 3
    // and 4 high. With 0, it stays one box from base 1 up to 5.
    const auto solids = BuildShapeSolids(TIsoShape::Stairs, 0, 0, 2, 1, 0, 4, 0, 4);
    EXPECT_EQ(Extents(solids), (TExtents{{0, 0.5, 0, 1, 0, 1}, {0.5, 1, 0, 1, 0, 2}, {1, 1.5, 0, 1, 0, 3},
                                         {1.5, 2, 0, 1, 0, 4}}));
    for (const TIsoSolid& s : solids) EXPECT_EQ(s.Kind, TIsoSolidKind::Box);
    EXPECT_EQ(Extents(BuildShapeSolids(TIsoShape::Stairs, 0, 0, 2, 1, 1, 4, 0, 0)), (TExtents{{0, 2, 0, 1, 1, 5}}));
    // Direction 1 turns the stairs to climb towards -gx.
    EXPECT_EQ(Extents(BuildShapeSolids(TIsoShape::Stairs, 0, 0, 2, 1, 0, 2, 1, 2)),
              (TExtents{{1, 2, 0, 1, 0, 1}, {0, 1, 0, 1, 0, 2}}));
}

TEST(IsoShapes, BoxShapesTurnWithTheDirection)
{
    // With direction 1, the wall keeps x 0 to 1 over the full y range and rises 2 from base 1.
    EXPECT_EQ(Extents(BuildShapeSolids(TIsoShape::Wall, 0, 0, 2, 2, 1, 2, 1, 0)), (TExtents{{0, 1, 0, 2, 1, 3}}));
    EXPECT_EQ(Extents(BuildShapeSolids(TIsoShape::LBlock, 0, 0, 1, 1, 0, 1, 0, 0)),
              (TExtents{{0, 0.5, 0, 1, 0, 1}, {0.5, 1, 0, 0.5, 0, 1}}));
    // The L-block is two boxes covering three quarters of the square. Direction 0 leaves out x 0.5
    // to 1 by y 0.5 to 1, and direction 2 leaves out x 0 to 0.5 by y 0.5 to 1.
    EXPECT_EQ(Extents(BuildShapeSolids(TIsoShape::LBlock, 0, 0, 1, 1, 0, 1, 2, 0)),
              (TExtents{{0, 1, 0, 0.5, 0, 1}, {0.5, 1, 0.5, 1, 0, 1}}));
    // LStep adds a third box, only 1 high, in the quarter the L-block leaves out.
    EXPECT_EQ(Extents(BuildShapeSolids(TIsoShape::LStep, 0, 0, 1, 1, 0, 2, 0, 0)),
              (TExtents{{0, 0.5, 0, 1, 0, 2}, {0.5, 1, 0, 0.5, 0, 2}, {0.5, 1, 0.5, 1, 0, 1}}));
    // On 4 x 4, the tower adds a box over x and y 2 to 4, reaching 2, on top of a full base 1
    // high.
    EXPECT_EQ(Extents(BuildShapeSolids(TIsoShape::CornerTower, 0, 0, 4, 4, 0, 2, 0, 0)),
              (TExtents{{0, 4, 0, 4, 0, 1}, {2, 4, 2, 4, 0, 2}}));
    EXPECT_EQ(Extents(BuildShapeSolids(TIsoShape::HalfBlock, 1, 1, 3, 2, 2, 2, 3, 0)), (TExtents{{1, 3, 1, 2, 2, 3}}));
    EXPECT_EQ(Extents(BuildShapeSolids(TIsoShape::Slab, 0, 0, 1, 1, 0, 2, 0, 0)), (TExtents{{0, 1, 0, 1, 0, 0.5}}));
    // HalfBlock turns height 2 into 1, Slab turns it into 0.5, and Pillar keeps a 2 x 2 column at
    // the centre of an 8 x 8 footprint.
    EXPECT_EQ(Extents(BuildShapeSolids(TIsoShape::Pillar, 0, 0, 8, 8, 0, 4, 0, 0)), (TExtents{{3, 5, 3, 5, 0, 4}}));
    // Only the two low bits of the direction count.
    for (TIsoShape shape : {TIsoShape::Wall, TIsoShape::LBlock, TIsoShape::CornerTower, TIsoShape::Ramp}) {
        SCOPED_TRACE(static_cast<int>(shape));
        for (int32_t dir = 0; dir < 4; ++dir) {
            const auto base = BuildShapeSolids(shape, 0, 0, 3, 2, 0, 2, dir, 1);
            const auto wrapped = BuildShapeSolids(shape, 0, 0, 3, 2, 0, 2, dir + 4, 1);
            // Directions 4 to 7 must give the same extents and first Rise as directions 0 to 3.
            EXPECT_EQ(Extents(base), Extents(wrapped));
            EXPECT_EQ(base[0].Rise, wrapped[0].Rise);
        }
    }
}

TEST(IsoShapes, SlopedShapesCarryTurnedRises)
{
    for (int32_t dir = 0; dir < 4; ++dir) {
        SCOPED_TRACE(dir);
        const auto ramp = BuildShapeSolids(TIsoShape::Ramp, 0, 0, 2, 3, 1, 2, dir, 0);
        ASSERT_EQ(ramp.size(), 1u);
        EXPECT_EQ(ramp[0].Kind, TIsoSolidKind::Wedge);
        // A ramp is one wedge over the whole footprint, from base 1 to 3, whose Rise equals the
        // direction.
        EXPECT_EQ(ramp[0].Rise, dir);
        EXPECT_EQ(ramp[0].Rise2, -1);
        EXPECT_EQ(Extent(ramp[0]), (std::array<double, 6>{0, 2, 0, 3, 1, 3}));
    }
    const auto corner = BuildShapeSolids(TIsoShape::CornerRamp, 0, 0, 1, 1, 0, 2, 2, 0);
    ASSERT_EQ(corner.size(), 1u);
    EXPECT_EQ(corner[0].Rise, 2);
    EXPECT_EQ(corner[0].Rise2, 1);
    // For each direction these give the corner ramp's Rise and Rise2 and the prism's Diagonal that
    // BuildShapeSolids must produce.
    const int32_t peaks[4][2] = {{0, 2}, {1, 3}, {2, 1}, {3, 0}};
    const int32_t corners[4] = {2, 0, 3, 1};
    for (int32_t dir = 0; dir < 4; ++dir) {
        SCOPED_TRACE(dir);
        const auto cr = BuildShapeSolids(TIsoShape::CornerRamp, 0, 0, 1, 1, 0, 2, dir, 0);
        EXPECT_EQ(cr[0].Rise, peaks[dir][0]);
        EXPECT_EQ(cr[0].Rise2, peaks[dir][1]);
        const auto prism = BuildShapeSolids(TIsoShape::Prism, 0, 0, 1, 1, 0, 2, dir, 0);
        EXPECT_EQ(prism[0].Kind, TIsoSolidKind::Box);
        EXPECT_EQ(prism[0].Diagonal, corners[dir]);
    }
}
