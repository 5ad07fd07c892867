#include <gtest/gtest.h>

#include "model/ULocalization.h"
#include "tilegen/USampleTiles.h"
#include "tilegen/USeamlessTexture.h"

namespace qm {
namespace {

const std::vector<TAlphaColor> kColors{0xFF305020, 0xFF406030, 0xFF907050, 0xFFA08060, 0xFF202020};

uint8_t Texture(int32_t X, int32_t Y, uint8_t ABase, uint32_t ASalt)
{
    return static_cast<uint8_t>(ABase + SpatialHash(ASalt, static_cast<uint32_t>(X / 2), static_cast<uint32_t>(Y / 2)) % 2);
}

// A 48 x 48 sample with a square of terrain (indices 3, 4) over grass (1, 2); AClearOutside
// leaves the surroundings transparent, AClearInside makes the square a transparent hole.
struct TSampleFixture {
    std::unique_ptr<TPixelBuffer> Pixels, Terrain, Outside;
    TPieceSample Piece() const { return TPieceSample{Pixels.get(), Terrain.get(), nullptr, Outside.get()}; }
};

TSampleFixture Square(TRect ASquare, bool AHole, bool AWithOutside = true)
{
    TSampleFixture f;
    f.Pixels = TPixelBuffer::Create(48, 48);
    f.Terrain = TPixelBuffer::Create(48, 48);
    f.Outside = TPixelBuffer::Create(48, 48);
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 48; ++x) {
            const bool inSquare = ASquare.Contains(TPoint{x, y});
            const bool terrain = AHole ? !inSquare : inSquare;
            f.Terrain->SetPixel(x, y, terrain ? 1 : 0);
            f.Outside->SetPixel(x, y, terrain ? 0 : 1);
            if (terrain)
                f.Pixels->SetPixel(x, y, Texture(x, y, 3, 7));
            else if (!AHole)
                f.Pixels->SetPixel(x, y, Texture(x, y, 1, 9));
        }
    if (!AWithOutside || AHole) f.Outside.reset();
    return f;
}

TPeeringBits AllBits(bool ASides, bool ACorners)
{
    TPeeringBits bits = EmptyPeeringBits();
    for (int32_t i = 0; i < 8; ++i) {
        const bool corner = IsCornerBit(static_cast<TPeeringBit>(i));
        if (corner ? ACorners : ASides) bits[static_cast<size_t>(i)] = 0;
    }
    return bits;
}

TEST(SampleTiles, SidesAndSamplesAreChecked)
{
    SetLanguage("it");
    const TSampleFixture island = Square(TRect{12, 12, 36, 36}, false);
    std::string error;
    for (int32_t side : {6, 9, 7}) {
        EXPECT_EQ(CutSamplePieces(island.Piece(), {}, kColors, side, 0, error, nullptr), nullptr);
        EXPECT_EQ(error, "La tile deve avere un lato pari di almeno 8 pixel.");
    }
    EXPECT_EQ(CutSamplePieces({}, {}, kColors, 16, 0, error, nullptr), nullptr);
    EXPECT_EQ(error, "Serve un campione.");
    for (int32_t side : {8, 10, 12, 16}) {
        SCOPED_TRACE(side);
        auto pieces = CutSamplePieces(island.Piece(), {}, kColors, side, 0, error, nullptr);
        ASSERT_NE(pieces, nullptr) << error;
        EXPECT_TRUE(error.empty());
        EXPECT_EQ(pieces->Half, side / 2);
        EXPECT_GE(pieces->Inset, 1);
        EXPECT_LE(pieces->Inset, pieces->Half - 1);
        EXPECT_EQ(pieces->Strips[0]->Width(), side);
        EXPECT_EQ(pieces->Strips[0]->Height(), side / 2);
        EXPECT_EQ(pieces->Strips[1]->Width(), side / 2);
        EXPECT_EQ(pieces->Strips[1]->Height(), side);
        // Island only: outer corners, no inner ones.
        for (const auto& corner : pieces->InnerCorners) EXPECT_EQ(corner, nullptr);
        for (const auto& corner : pieces->OuterCorners) EXPECT_NE(corner, nullptr);
        // The strips show grass along their tile edge.
        const uint8_t edge = pieces->Strips[0]->GetPixel(side / 2, 0);
        EXPECT_TRUE(edge == 1 || edge == 2) << int(edge);
    }
}

TEST(SampleTiles, TerrainReachingTheTopHasNoTopSide)
{
    SetLanguage("it");
    const TSampleFixture island = Square(TRect{12, 0, 36, 36}, false);
    std::string error;
    EXPECT_EQ(CutSamplePieces(island.Piece(), {}, kColors, 16, 0, error, nullptr), nullptr);
    EXPECT_EQ(error, "Un lato del terreno è troppo corto o troppo irregolare: serve un tratto dritto lungo almeno metà tile più qualche pixel.");
    // A hole sample supplies the missing side.
    const TSampleFixture hole = Square(TRect{12, 12, 36, 36}, true);
    auto pieces = CutSamplePieces(island.Piece(), hole.Piece(), kColors, 16, 0, error, nullptr);
    ASSERT_NE(pieces, nullptr) << error;
    for (const auto& corner : pieces->InnerCorners) EXPECT_NE(corner, nullptr);
}

TEST(SampleTiles, ShortSidesRepeatAHalfTilePiece)
{
    // A 24-column side cannot hold 24 + 4 columns, but holds 12 + 2: the strip repeats a
    // 12-column piece twice (the outside rows keep that period after the blend).
    const TSampleFixture island = Square(TRect{12, 12, 36, 36}, false);
    std::string error;
    auto pieces = CutSamplePieces(island.Piece(), {}, kColors, 24, 0, error, nullptr);
    ASSERT_NE(pieces, nullptr) << error;
    for (int32_t x = 0; x < 12; ++x) EXPECT_EQ(pieces->Strips[0]->GetPixel(x, 0), pieces->Strips[0]->GetPixel(x + 12, 0));
}

TEST(SampleTiles, TooSmallTerrainHasNoInterior)
{
    SetLanguage("it");
    // Straight sides of 7 columns hold a 4-column piece repeated, but the eroded core (3 x 3)
    // holds no window and no 2-pixel patches (3 x 3 with overlap) from four places.
    const TSampleFixture island = Square(TRect{20, 20, 27, 27}, false);
    std::string error;
    EXPECT_EQ(CutSamplePieces(island.Piece(), {}, kColors, 8, 0, error, nullptr), nullptr);
    EXPECT_EQ(error, "Il terreno del campione è troppo piccolo per una tile piena.");
}

TEST(SampleTiles, ComposedTiles)
{
    const TSampleFixture island = Square(TRect{12, 12, 36, 36}, false);
    std::string error;
    TSeamlessCache cache;
    auto pieces = CutSamplePieces(island.Piece(), {}, kColors, 16, 0, error, &cache);
    ASSERT_NE(pieces, nullptr) << error;
    EXPECT_GE(cache.Count(), 2);
    // The outside tile comes from the grass.
    for (int32_t i = 0; i < 256; ++i) ASSERT_LE(pieces->Outside->Data()[i], 2);

    const auto full = pieces->ComposeTile(TTerrainMode::CornersAndSides, AllBits(true, true));
    EXPECT_TRUE(full->SameAs(pieces->Interior.get()));
    // Alone: four outer corners; the tile's own corner pixels come from the top and bottom strips.
    const auto alone = pieces->ComposeTile(TTerrainMode::CornersAndSides, AllBits(false, false));
    EXPECT_EQ(alone->GetPixel(0, 0), pieces->Strips[0]->GetPixel(0, 0));
    EXPECT_EQ(alone->GetPixel(15, 0), pieces->Strips[0]->GetPixel(15, 0));
    EXPECT_EQ(alone->GetPixel(0, 15), pieces->Strips[2]->GetPixel(0, 7));
    EXPECT_EQ(alone->GetPixel(15, 15), pieces->Strips[2]->GetPixel(15, 7));
    EXPECT_EQ(alone->GetPixel(3, 3), pieces->OuterCorners[0]->GetPixel(3, 3));
    // Sides mode ignores the diagonals: continuing sides show the inner-corner rule.
    const auto sides = pieces->ComposeTile(TTerrainMode::Sides, AllBits(true, true));
    const auto notched = pieces->ComposeTile(TTerrainMode::CornersAndSides, AllBits(true, false));
    EXPECT_TRUE(sides->SameAs(notched.get()));
    EXPECT_FALSE(sides->SameAs(full.get()));
    // Corners mode reads each quadrant from the opposite quarter: no corner at all is the
    // outside tile and all four the interior, both shifted by half a tile.
    const auto empty = pieces->ComposeTile(TTerrainMode::Corners, AllBits(false, false));
    const auto corners = pieces->ComposeTile(TTerrainMode::Corners, AllBits(false, true));
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            ASSERT_EQ(empty->GetPixel(x, y), pieces->Outside->GetPixel((x + 8) % 16, (y + 8) % 16));
            ASSERT_EQ(corners->GetPixel(x, y), pieces->Interior->GetPixel((x + 8) % 16, (y + 8) % 16));
        }

    // Without an outside mask the outside tile is blank.
    const TSampleFixture bare = Square(TRect{12, 12, 36, 36}, false, false);
    auto blank = CutSamplePieces(bare.Piece(), {}, kColors, 16, 0, error, nullptr);
    ASSERT_NE(blank, nullptr) << error;
    EXPECT_TRUE(blank->Outside->IsEmpty());
}

TEST(SampleTiles, Helpers)
{
    auto mask = TPixelBuffer::Create(5, 4);
    mask->FillRect(TRect{0, 0, 5, 4}, 1);
    const auto eroded = ErodeMask(*mask, 1);
    EXPECT_EQ(eroded->GetPixel(0, 0), 0);
    EXPECT_EQ(eroded->GetPixel(2, 1), 1);
    EXPECT_TRUE(ErodeMask(*mask, 2)->IsEmpty());
    const auto crop = CropBuffer(*mask, TRect{3, 2, 7, 5});
    EXPECT_EQ(crop->Width(), 4);
    EXPECT_EQ(crop->GetPixel(1, 1), 1);
    EXPECT_EQ(crop->GetPixel(2, 1), 0);
    mask->SetPixel(4, 0, 7);
    EXPECT_EQ(RotateQuarters(*mask, 1)->GetPixel(3, 4), 7);
    EXPECT_TRUE(RotateQuarters(*RotateQuarters(*mask, 1), -1)->SameAs(mask.get()));
    // Two columns showing a border are no edge.
    auto two = TPixelBuffer::Create(6, 6);
    two->FillRect(TRect{0, 3, 2, 6}, 1);
    EXPECT_FALSE(FindTopEdge(*two, false, true).Valid);
    two->FillRect(TRect{2, 4, 3, 6}, 1);
    const TTopEdge edge = FindTopEdge(*two, false, true);
    ASSERT_TRUE(edge.Valid);
    EXPECT_EQ(edge.Row, 3);
    EXPECT_EQ(edge.Rows, (std::vector<int32_t>{3, 3, 4, -1, -1, -1}));
    EXPECT_EQ(edge.Straight, (std::vector<bool>{true, true, true, false, false, false}));
}

} // namespace
} // namespace qm
