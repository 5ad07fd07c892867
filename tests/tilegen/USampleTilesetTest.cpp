#include <gtest/gtest.h>

#include "model/ULocalization.h"
#include "tilegen/USampleTileset.h"

namespace qm {
namespace {

const std::vector<TAlphaColor> kPalette{0xFF305020, 0xFF4A7030, 0xFF907050, 0xFFA88860};

uint32_t Blob(int32_t X, int32_t Y, uint32_t ASalt) { return SpatialHash(ASalt, static_cast<uint32_t>(X / 2), static_cast<uint32_t>(Y / 2)) % 2; }

// 48 x 48: a square of earth (two browns) on grass (two greens); AClearOutside leaves the
// grass out, AHole makes the square transparent inside the earth.
TRgbaImage SquareSample(bool AClearOutside, bool AHole)
{
    TRgbaImage picture(48, 48);
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 48; ++x) {
            const bool square = x >= 12 && x < 36 && y >= 12 && y < 36;
            const bool earth = AHole ? !square : square;
            if (earth)
                picture.Row(y)[x] = kPalette[2 + Blob(x, y, 7)];
            else if (!AClearOutside && !AHole)
                picture.Row(y)[x] = kPalette[Blob(x, y, 9)];
        }
    return picture;
}

TSampleCleanOptions AsItStands()
{
    TSampleCleanOptions options;
    options.Pitch = 1;
    options.TrimFrame = false;
    return options;
}

TEST(SampleTileset, AnalysisAndKinds)
{
    const auto analysis = TSampleAnalysis::Create(SquareSample(false, false), AsItStands());
    EXPECT_EQ(analysis->Clean->Colors.size(), 4u);
    EXPECT_EQ(analysis->Reading->Kind, TSampleKind::Island);
    EXPECT_EQ(analysis->Textures->Count(), 0);
    EXPECT_TRUE(analysis->Shows(TSampleKind::Fill));
    EXPECT_TRUE(analysis->Shows(TSampleKind::Wall));
    EXPECT_TRUE(analysis->Shows(TSampleKind::Island));
    EXPECT_FALSE(analysis->Shows(TSampleKind::Hole));
    EXPECT_FALSE(analysis->Shows(TSampleKind::PlatformTop));
    EXPECT_TRUE(IsEdgeSampleKind(TSampleKind::Hole));
    EXPECT_FALSE(IsEdgeSampleKind(TSampleKind::PlatformTop));
    EXPECT_EQ(EdgeStyleForKind(TSampleKind::PlatformTop), TSampleEdgeStyle::Platform);
    EXPECT_EQ(EdgeStyleForKind(TSampleKind::Wall), TSampleEdgeStyle::Wall);
    EXPECT_EQ(EdgeStyleForKind(TSampleKind::Island), TSampleEdgeStyle::Ground);
    const TSampleTilesetOptions defaults = TSampleTilesetOptions::Default();
    EXPECT_EQ(defaults.TileSize, 16);
    EXPECT_EQ(defaults.OutsideColor, 0xFF3A3A3Au);
    EXPECT_EQ(defaults.Variants, 2);
    EXPECT_EQ(defaults.Edge.Extent, 40);
}

TEST(SampleTileset, TexturesOfAnIslandAndOfAFill)
{
    const auto analysis = TSampleAnalysis::Create(SquareSample(false, false), AsItStands());
    TSampleTilesetOptions options;
    options.Kind = TSampleKind::Island;
    options.Variants = 7;
    TTileSource source;
    source.Size = 8;
    std::string error;
    ASSERT_TRUE(source.BuildFromTextures(*analysis, nullptr, options, analysis->Clean->Colors, error)) << error;
    ASSERT_NE(source.Interior, nullptr);
    EXPECT_LE(source.Extra.size(), 4u);
    ASSERT_NE(source.Outside, nullptr);
    // Interior from the earth, outside from the grass (palette order follows the ramps, so
    // compare colours).
    auto colourOf = [&](uint8_t AIndex) { return analysis->Clean->Colors[AIndex - 1u]; };
    for (int32_t i = 0; i < 64; ++i) {
        EXPECT_TRUE(colourOf(source.Interior->Data()[i]) == kPalette[2] || colourOf(source.Interior->Data()[i]) == kPalette[3]);
        EXPECT_TRUE(colourOf(source.Outside->Data()[i]) == kPalette[0] || colourOf(source.Outside->Data()[i]) == kPalette[1]);
    }
    EXPECT_TRUE(source.HasOpaqueOutside());
    EXPECT_EQ(source.FullInterior(), source.Interior.get());

    // A Fill never uses the regions; its outside can only come from a second sample.
    options.Kind = TSampleKind::Fill;
    TTileSource fill;
    fill.Size = 8;
    ASSERT_TRUE(fill.BuildFromTextures(*analysis, nullptr, options, analysis->Clean->Colors, error));
    EXPECT_EQ(fill.Outside, nullptr);
    EXPECT_FALSE(fill.HasOpaqueOutside());
    EXPECT_TRUE(fill.OuterTile()->IsEmpty());
    fill.OutsideColor = 3;
    EXPECT_TRUE(fill.HasOpaqueOutside());

    // Outside mode Color drops the outside texture.
    options.Kind = TSampleKind::Island;
    options.Outside = TSampleOutsideMode::Color;
    TTileSource coloured;
    coloured.Size = 8;
    ASSERT_TRUE(coloured.BuildFromTextures(*analysis, nullptr, options, analysis->Clean->Colors, error));
    EXPECT_EQ(coloured.Outside, nullptr);
}

TEST(SampleTileset, TooSmallForATile)
{
    SetLanguage("it");
    // Too short to repeat or to hold a patch of 2 with its overlap. (A small picture full of
    // changes counts as wrapping cleanly, so it would repeat as a whole.)
    TRgbaImage tiny(6, 2);
    for (int32_t i = 0; i < 12; ++i) tiny.Pixels[static_cast<size_t>(i)] = kPalette[SpatialHash(5, static_cast<uint32_t>(i), 1) % 4];
    const auto analysis = TSampleAnalysis::Create(tiny, AsItStands());
    TTileSource source;
    source.Size = 16;
    std::string error;
    EXPECT_FALSE(source.BuildFromTextures(*analysis, nullptr, TSampleTilesetOptions::Default(), analysis->Clean->Colors, error));
    EXPECT_EQ(error, "Il campione è troppo piccolo per una tile piena.");
}

TEST(SampleTileset, PiecesOfAnIslandIsolatedFromItsSurroundings)
{
    const auto analysis = TSampleAnalysis::Create(SquareSample(false, false), AsItStands());
    TSampleTilesetOptions options;
    options.Kind = TSampleKind::Island;
    options.Edges = TSampleEdgeMode::FromSample;
    options.Outside = TSampleOutsideMode::Transparent;
    options.Variants = 1;
    TTileSource source;
    source.Size = 16;
    std::string error;
    ASSERT_TRUE(source.BuildFromPieces(*analysis, nullptr, nullptr, options, analysis->Clean->Colors, error)) << error;
    ASSERT_NE(source.Pieces, nullptr);
    EXPECT_EQ(source.FullInterior(), source.Pieces->Interior.get());
    // Isolated: the strips show transparency, not grass, outside the terrain.
    EXPECT_EQ(source.Pieces->Strips[0]->GetPixel(8, 0), 0);
    EXPECT_TRUE(source.Pieces->Outside->IsEmpty());
    EXPECT_FALSE(source.HasOpaqueOutside());
    EXPECT_LE(source.Extra.size(), 1u);

    // With the surroundings: grass along the strip's edge and an outside tile.
    options.Outside = TSampleOutsideMode::FromSample;
    TTileSource withGrass;
    withGrass.Size = 16;
    ASSERT_TRUE(withGrass.BuildFromPieces(*analysis, nullptr, nullptr, options, analysis->Clean->Colors, error)) << error;
    EXPECT_NE(withGrass.Pieces->Strips[0]->GetPixel(8, 0), 0);
    EXPECT_TRUE(withGrass.HasOpaqueOutside());
}

TEST(SampleTileset, TerrainMaskRefinement)
{
    // Colour 2 lies mostly in the other region, colour 1 mostly in the terrain.
    auto picture = TPixelBuffer::Create(4, 1);
    auto terrain = TPixelBuffer::Create(4, 1);
    auto other = TPixelBuffer::Create(4, 1);
    const uint8_t indices[4] = {1, 1, 2, 2};
    const uint8_t inTerrain[4] = {1, 1, 1, 0};
    for (int32_t x = 0; x < 4; ++x) {
        picture->SetPixel(x, 0, indices[x]);
        terrain->SetPixel(x, 0, inTerrain[x]);
        other->SetPixel(x, 0, static_cast<uint8_t>(x == 3 || x == 0));
    }
    const auto refined = RefineTerrainMask(*terrain, *other, *picture);
    EXPECT_EQ(refined->GetPixel(0, 0), 1);  // colour 1: 2 pixels, 1 in the other region: kept
    EXPECT_EQ(refined->GetPixel(1, 0), 1);
    EXPECT_EQ(refined->GetPixel(2, 0), 1);  // colour 2: 2 pixels, 1 in the other: 2 < 2 is false
    other->SetPixel(2, 0, 1);
    EXPECT_EQ(RefineTerrainMask(*terrain, *other, *picture)->GetPixel(2, 0), 0);
    const auto united = UniteMasks(*terrain, other.get());
    EXPECT_FALSE(united->UsesIndex(0));
    EXPECT_TRUE(UniteMasks(*terrain, nullptr)->SameAs(terrain.get()));
    const auto kept = KeepMasked(*picture, *terrain);
    EXPECT_EQ(kept->GetPixel(3, 0), 0);
    EXPECT_EQ(kept->GetPixel(2, 0), 2);
}

TEST(SampleTileset, SecondSampleMerging)
{
    SetLanguage("it");
    TCleanSample second;
    second.Colors = {0xFF000010, 0xFF000020, 0xFF000030};
    second.Ramps = {{1, 2}, {3}};
    second.Indices = TPixelBuffer::Create(3, 1);
    for (int32_t x = 0; x < 3; ++x) second.Indices->SetPixel(x, 0, static_cast<uint8_t>(3 - x));
    std::vector<TAlphaColor> colors{0xFF000020, 0xFF000010};
    TColorRamps ramps{{2, 1}};
    const auto mapped = MergeSecondSample(colors, ramps, second);
    EXPECT_EQ(colors, (std::vector<TAlphaColor>{0xFF000020, 0xFF000010, 0xFF000030}));
    // The first ramp is covered already; the second adds index 3.
    EXPECT_EQ(ramps, (TColorRamps{{2, 1}, {3}}));
    EXPECT_EQ(mapped->GetPixel(0, 0), 3);
    EXPECT_EQ(mapped->GetPixel(1, 0), 1);
    EXPECT_EQ(mapped->GetPixel(2, 0), 2);
    // Repeating itself adds nothing.
    MergeSecondSample(colors, ramps, second);
    EXPECT_EQ(colors.size(), 3u);
    EXPECT_EQ(ramps.size(), 2u);

    std::vector<TAlphaColor> full;
    for (uint32_t i = 0; i < 255; ++i) full.push_back(0xFF100000u + i);
    TColorRamps fullRamps;
    try {
        MergeSecondSample(full, fullRamps, second);
        FAIL() << "no error";
    } catch (const ESpriteError& e) {
        EXPECT_STREQ(e.what(), "I due campioni insieme hanno troppi colori.");
    }
}

TEST(SampleTileset, BlendedVariantsKeepTheirBorder)
{
    const std::vector<double> dist = ColorDistanceTable(kPalette);
    auto a = TPixelBuffer::Create(8, 8);
    auto b = TPixelBuffer::Create(8, 8);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            a->SetPixel(x, y, static_cast<uint8_t>(1 + (x + y) % 2));
            b->SetPixel(x, y, static_cast<uint8_t>(3 + Blob(x * 2, y * 2, 3)));
        }
    double quality = -1;
    const auto self = BlendVariant(*a, *a, dist, quality);
    EXPECT_TRUE(self->SameAs(a.get()));
    EXPECT_EQ(quality, 0);
    const auto blended = BlendVariant(*a, *b, dist, quality);
    for (int32_t i = 0; i < 8; ++i) {
        for (const TPoint p : {TPoint{i, 0}, TPoint{i, 7}, TPoint{0, i}, TPoint{7, i}, TPoint{i, 1}, TPoint{1, i}})
            EXPECT_EQ(blended->GetPixel(p.X, p.Y), a->GetPixel(p.X, p.Y));
    }
    EXPECT_EQ(blended->GetPixel(3, 3), b->GetPixel(3, 3));
    EXPECT_GE(quality, 0);
    EXPECT_LE(quality, 1);
}

} // namespace
} // namespace qm
