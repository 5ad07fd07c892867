/*
 * Tests of the grid settings helpers: opacity and alpha conversion, finding a grid colour by RGB,
 * the isometric tile width field, and where a never-placed isometric grid goes first.
 */
#include "shell/UGridChoices.h"

#include <gtest/gtest.h>

using namespace qm;

TEST(GridChoices, OpacityPercentAndAlphaRoundHalvesToEven)
{
    // 50% is 127.5 of 255 and rounds half to even, giving 128.
    EXPECT_EQ(PercentToAlpha(50), 128);  // 127.5
    EXPECT_EQ(AlphaToPercent(140), 55);  // 54.9
    EXPECT_EQ(PercentToAlpha(100), 255);
    EXPECT_EQ(PercentToAlpha(5), 13);    // 12.75
    EXPECT_EQ(AlphaToPercent(0), 0);
    EXPECT_EQ(PercentToAlpha(140), 255);  // out of range is clamped
    // Only the alpha byte is replaced: 50% gives 0x80, and the colour bytes stay.
    EXPECT_EQ(WithOpacityPercent(0x11123456u, 50), 0x80123456u);
}

TEST(GridChoices, ColoursAreFoundWithoutTheirAlpha)
{
    // The list is searched by RGB only, so any alpha finds the entry. A colour not in the list
    // gives -1.
    EXPECT_EQ(GridColorIndex(0x8C5B9BD5u), 0);
    EXPECT_EQ(GridColorIndex(0x00000000u), 5);
    EXPECT_EQ(GridColorIndex(0xFFE05050u), 1);
    EXPECT_EQ(GridColorIndex(0xFF123456u), -1);
}

TEST(GridChoices, TileWidthFieldRoundsDownToEven)
{
    // Odd values round down to even, and anything below 2, zero and negatives included, becomes 2.
    const struct { int32_t field, stored; } cases[] = {{33, 32}, {32, 32}, {1, 2}, {0, 2}, {-3, 2}, {3, 2}, {512, 512}};
    for (const auto& c : cases) EXPECT_EQ(IsoTileWidthFromField(c.field), c.stored) << c.field;
}

TEST(GridChoices, FirstPlacementFitsAGridNeverPlaced)
{
    TGridSettings settings;
    settings.Iso.TileWidth = 32;
    settings.Iso.LevelHeight = 16;
    // On a 200 × 120 document the 32-pixel tile still fits, and the origin lands at x 100, half
    // the width, and y 30.
    PrepareFirstIsoPlacement(settings, 200, 120);
    EXPECT_EQ(settings.Iso.TileWidth, 32);
    EXPECT_EQ(settings.Iso.OriginX, 100);
    EXPECT_EQ(settings.Iso.OriginY, 30);

    // A small document gets a smaller tile, never below 4, and a level at most half of it.
    TGridSettings small;
    small.Iso.TileWidth = 64;
    small.Iso.LevelHeight = 32;
    PrepareFirstIsoPlacement(small, 30, 10);
    EXPECT_EQ(small.Iso.TileWidth, 14);
    EXPECT_EQ(small.Iso.LevelHeight, 7);
    TGridSettings tiny;
    PrepareFirstIsoPlacement(tiny, 5, 5);
    EXPECT_EQ(tiny.Iso.TileWidth, 4);
    EXPECT_EQ(tiny.Iso.LevelHeight, 2);

    // A grid switched on, or one already placed, is left alone.
    TGridSettings on;
    // An enabled grid keeps its origin, as does one with an origin already set.
    on.IsoEnabled = true;
    PrepareFirstIsoPlacement(on, 200, 120);
    EXPECT_EQ(on.Iso.OriginX, 0);
    TGridSettings placed;
    placed.Iso.OriginY = 4;
    PrepareFirstIsoPlacement(placed, 200, 120);
    EXPECT_EQ(placed.Iso.OriginX, 0);
    EXPECT_EQ(placed.Iso.OriginY, 4);
}
