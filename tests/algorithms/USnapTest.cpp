/*
 * Tests SnapToGrid and NearestIsoSnapPoint. GridSnap builds settings with one rectangular grid at
 * index 0 chosen as the snap grid, and IsoSnap chooses the iso grid through SnapGrid = -1.
 * CheckCases snaps each point at a given level and compares it with the expected point.
 */
#include "algorithms/USnap.h"

#include <gtest/gtest.h>

using namespace qm;

namespace {

TGridSettings GridSnap(TSnapMode AMode, int32_t AWidth, int32_t AHeight, int32_t AOffsetX, int32_t AOffsetY)
{
    TGridSettings settings;
    TGridDef grid = TGridDef::Create(AWidth, AHeight);
    grid.OffsetX = AOffsetX;
    grid.OffsetY = AOffsetY;
    settings.Add(grid);
    settings.SnapEnabled = true;
    settings.SnapMode = AMode;
    // Index 0 selects the one grid just added.
    settings.SnapGrid = 0;
    return settings;
}

TGridSettings IsoSnap(TSnapMode AMode)
{
    TGridSettings settings;
    settings.SnapEnabled = true;
    settings.SnapMode = AMode;
    // -1 selects the iso grid instead of a rectangular one.
    settings.SnapGrid = -1;
    settings.IsoEnabled = true;
    return settings;
}

struct TSnapCase {
    TPoint from;
    TPoint to;
};

void CheckCases(const TGridSettings& ASettings, std::initializer_list<TSnapCase> ACases, int32_t ALevel = 0)
{
    for (const auto& c : ACases) {
        SCOPED_TRACE(testing::Message() << c.from.X << "," << c.from.Y);
        EXPECT_EQ(SnapToGrid(ASettings, c.from, ALevel), c.to);
    }
}

} // namespace

TEST(Snap, RectangularGridCellCentres)
{
    // Cells are found by floor division, so -3 lies in cell -1 with centre -8, and -16 does too.
    CheckCases(GridSnap(TSnapMode::CellCenter, 16, 16, 0, 0),
               {{{5, 20}, {8, 24}}, {{-3, -3}, {-8, -8}}, {{24, 8}, {24, 8}}, {{-16, 0}, {-8, 8}}});
    // The offset moves the cells: (7 - 1) / 5 = 1 gives centre 1 + 5 + 2 = 8, and (0 - 1) floors
    // to cell -1, giving 1 - 5 + 2 = -2.
    CheckCases(GridSnap(TSnapMode::CellCenter, 5, 5, 1, 1), {{{7, 7}, {8, 8}}, {{0, 0}, {-2, -2}}});
    // An odd height of 3 puts the centre at row 1, since 3 / 2 = 1.
    CheckCases(GridSnap(TSnapMode::CellCenter, 4, 3, 0, 0), {{{1, 1}, {2, 1}}});
}

TEST(Snap, RectangularGridVertices)
{
    // The expected values fit measuring from the pixel centre: (8, 8) gives 8.5 / 16, about 0.53,
    // and goes to 16, while (7, 7) gives about 0.47 and goes to 0.
    CheckCases(GridSnap(TSnapMode::Vertex, 16, 16, 0, 0),
               {{{5, 20}, {0, 16}}, {{7, 7}, {0, 0}}, {{8, 8}, {16, 16}}, {{23, 8}, {16, 16}}, {{-9, -8}, {-16, 0}}});
    // 1.5 / 3 = 0.5 rounds to 0 and 4.5 / 3 = 1.5 rounds to 2.
    CheckCases(GridSnap(TSnapMode::Vertex, 3, 3, 0, 0), {{{1, 1}, {0, 0}}, {{4, 4}, {6, 6}}});
}

TEST(Snap, NoSnapping)
{
    // Pixel mode leaves the point alone even with the iso grid on.
    TGridSettings pixel = GridSnap(TSnapMode::Pixel, 16, 16, 0, 0);
    pixel.IsoEnabled = true;
    CheckCases(pixel, {{{5, 20}, {5, 20}}});
    TGridSettings off = GridSnap(TSnapMode::CellCenter, 16, 16, 0, 0);
    off.SnapEnabled = false;
    CheckCases(off, {{{5, 20}, {5, 20}}});
    // -1 with iso disabled, and indices with no defined grid, all leave the point unchanged.
    for (const int32_t snapGrid : {-1, 1, 7}) {
        TGridSettings noGrid = GridSnap(TSnapMode::CellCenter, 16, 16, 0, 0);
        noGrid.SnapGrid = snapGrid;
        CheckCases(noGrid, {{{5, 20}, {5, 20}}});
    }
}

TEST(Snap, IsometricGrid)
{
    // Cell centres on the iso grid lie 8 pixels below a vertex row, 16 apart across.
    CheckCases(IsoSnap(TSnapMode::CellCenter), {{{3, 3}, {0, 8}}, {{0, 0}, {0, 8}}, {{-9, 5}, {0, 8}}, {{10, 3}, {16, 0}}});
    CheckCases(IsoSnap(TSnapMode::Vertex), {{{3, 3}, {0, 0}}, {{10, 3}, {16, 8}}, {{3, 12}, {0, 16}}});
    // One level up the whole grid sits 16 pixels higher.
    CheckCases(IsoSnap(TSnapMode::CellCenter), {{{3, -13}, {0, -8}}}, 1);
    // A rectangular snap grid takes precedence over the iso grid.
    TGridSettings both = GridSnap(TSnapMode::CellCenter, 16, 16, 0, 0);
    both.IsoEnabled = true;
    CheckCases(both, {{{3, 3}, {8, 8}}});
}

TEST(Snap, NearestIsoPointPrefersTheFirstOfEqualCorners)
{
    const TGridSettings settings = IsoSnap(TSnapMode::Vertex);
    // The centre of cell (0, 0) is equally near its four corners: the first, (0, 0), wins.
    EXPECT_EQ(NearestIsoSnapPoint(settings, 0, 8, 0, false), (TPointF{0, 0}));
    // With the last flag set, the same point returns (0, 8) itself rather than a corner.
    EXPECT_EQ(NearestIsoSnapPoint(settings, 0, 8, 0, true), (TPointF{0, 8}));
    // Fractional input is accepted; (15, 8.5) lies nearest (16, 8).
    EXPECT_EQ(NearestIsoSnapPoint(settings, 15, 8.5, 0, false), (TPointF{16, 8}));
}
