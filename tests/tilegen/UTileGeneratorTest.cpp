#include <gtest/gtest.h>

#include "model/ULocalization.h"
#include "tilegen/TileGenTestDocs.h"
#include "tilegen/UTileGenerator.h"
#include "tilegen/UTileTransforms.h"

namespace qm {
namespace {

using namespace qm::test;

TPeeringBits On(std::initializer_list<TPeeringBit> ABits, int32_t ATerrain = 0)
{
    TPeeringBits bits = EmptyPeeringBits();
    for (TPeeringBit bit : ABits) bits[static_cast<size_t>(bit)] = ATerrain;
    return bits;
}

// Every piece of the mode's template drawn in row 0, columns 0.. (piece k shows tag k).
void DrawAllPieces(TTileDoc& ADoc, TTerrainMode AMode, int32_t ATerrain = 0)
{
    const TTileTemplate pieces = PiecesTemplateForMode(AMode);
    int32_t columns = 0, rows = 0;
    TemplateAtlasSize(pieces, columns, rows);
    for (int32_t k = 0; k < columns; ++k) ADoc.DrawPiece(pieces, k, k, 0, ATerrain);
}

std::string PlanError(const TTileset* ATileset, int32_t ASet, int32_t AWidth, int32_t AHeight)
{
    TGeneratorPlan plan;
    std::string error;
    EXPECT_FALSE(BuildGeneratorPlan(ATileset, ASet, AWidth, AHeight, plan, error));
    EXPECT_TRUE(plan.Pieces.empty());
    EXPECT_TRUE(plan.Targets.empty());
    return error;
}

TEST(TileGenerator, TemplatesPerMode)
{
    EXPECT_EQ(PiecesTemplateForMode(TTerrainMode::CornersAndSides), TTileTemplate::PiecesBlob);
    EXPECT_EQ(PiecesTemplateForMode(TTerrainMode::Corners), TTileTemplate::PiecesCorners);
    EXPECT_EQ(PiecesTemplateForMode(TTerrainMode::Sides), TTileTemplate::PiecesSides);
    EXPECT_EQ(TargetTemplateForMode(TTerrainMode::CornersAndSides), TTileTemplate::Blob47);
    EXPECT_EQ(TargetTemplateForMode(TTerrainMode::Corners), TTileTemplate::Corners16);
    EXPECT_EQ(TargetTemplateForMode(TTerrainMode::Sides), TTileTemplate::Sides16);
}

TEST(TileGenerator, CodesAndBits)
{
    using B = TPeeringBit;
    EXPECT_EQ(TemplateBitsForTerrain(TemplateBits(1, 4), 3), On({B::Right, B::TopLeft}, 3));
    // Sides list Right, Bottom, Left, Top; corners list TopLeft, TopRight, BottomRight, BottomLeft.
    EXPECT_EQ(PieceCode(On({B::Right, B::Top, B::TopLeft}), TTerrainMode::Sides), 1 | 8);
    EXPECT_EQ(PieceCode(On({B::Right, B::Top, B::TopLeft}), TTerrainMode::CornersAndSides), 1 | 8);
    EXPECT_EQ(PieceCode(On({B::Right, B::BottomLeft, B::TopLeft}), TTerrainMode::Corners), 1 | 8);
    EXPECT_EQ(PieceCode(On({B::Bottom}, 2), TTerrainMode::Sides), 2);
    EXPECT_EQ(RotateCode(1), 2);
    EXPECT_EQ(RotateCode(8), 1);
    EXPECT_EQ(RotateCode(9), 3);
    EXPECT_EQ(RotateCode(15), 15);
    // A quarter turn of the bits is a quarter turn of the code.
    const TPeeringBits bits = On({B::Right, B::TopLeft, B::Top});
    for (TTerrainMode mode : {TTerrainMode::Sides, TTerrainMode::Corners})
        EXPECT_EQ(PieceCode(TransformPeeringBits(bits, TTileTransform::Rotate90), mode),
                  RotateCode(PieceCode(bits, mode)));
}

TEST(TileGenerator, TileHasBitsLooksOnlyAtTheModesBits)
{
    using B = TPeeringBit;
    TTileInfo info;
    info.TerrainSet = 1;
    info.Bits = On({B::Right, B::TopLeft});
    EXPECT_FALSE(TileHasBits(nullptr, 1, TTerrainMode::Sides, On({B::Right})));
    EXPECT_FALSE(TileHasBits(&info, 0, TTerrainMode::Sides, On({B::Right})));
    EXPECT_TRUE(TileHasBits(&info, 1, TTerrainMode::Sides, On({B::Right})));
    EXPECT_FALSE(TileHasBits(&info, 1, TTerrainMode::CornersAndSides, On({B::Right})));
    EXPECT_TRUE(TileHasBits(&info, 1, TTerrainMode::Corners, On({B::TopLeft, B::Bottom})));
    EXPECT_FALSE(TileHasBits(&info, 1, TTerrainMode::Sides, On({B::Right}, 1)));
}

TEST(TileGenerator, PlanRefusals)
{
    SetLanguage("it");
    EXPECT_EQ(PlanError(nullptr, 0, 16, 16), "Scegli un terrain set");
    TTileDoc blob(TTerrainMode::CornersAndSides, 16, 15, 12, 4);
    EXPECT_EQ(PlanError(&blob.Tileset(), 1, 16, 16), "Scegli un terrain set");
    EXPECT_EQ(PlanError(&blob.Tileset(), -1, 16, 16), "Scegli un terrain set");
    EXPECT_EQ(PlanError(&blob.Tileset(), 0, 16, 15), "Il generatore del blob vuole tile di larghezza e altezza pari");
    TTileDoc sides(TTerrainMode::Sides, 16, 15, 4, 4);
    EXPECT_EQ(PlanError(&sides.Tileset(), 0, 16, 15), "Il generatore per rotazione vuole tile quadrate");

    // Four of the five corner pieces: the message names the first missing one, from 1.
    TTileDoc corners(TTerrainMode::Corners, 16, 16, 5, 1);
    for (int32_t k : {0, 1, 3, 4}) corners.DrawPiece(TTileTemplate::PiecesCorners, k, k, 0);
    EXPECT_EQ(PlanError(&corners.Tileset(), 0, 16, 16),
              "Manca il pezzo 3: disegnalo in una tile con i suoi bit (vedi il modello dei pezzi)");
    SetLanguage("en");
    EXPECT_EQ(PlanError(&corners.Tileset(), 0, 16, 16),
              "Piece 3 is missing: draw it in a tile with its bits (see the pieces template)");
    SetLanguage("it");
}

TEST(TileGenerator, PlanSizes)
{
    // Corners16 has 15 tiles (one cell holds no corner), so a corners plan has 15 targets.
    const struct {
        TTerrainMode Mode;
        size_t Pieces, Targets;
    } cases[] = {{TTerrainMode::CornersAndSides, 5, 47}, {TTerrainMode::Corners, 5, 15}, {TTerrainMode::Sides, 6, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Mode));
        TTileDoc doc(c.Mode, 4, 4, 12, 4);
        DrawAllPieces(doc, c.Mode);
        TGeneratorPlan plan;
        std::string error;
        ASSERT_TRUE(BuildGeneratorPlan(&doc.Tileset(), 0, 4, 4, plan, error)) << error;
        EXPECT_TRUE(error.empty());
        EXPECT_EQ(plan.Pieces.size(), c.Pieces);
        EXPECT_EQ(plan.Targets.size(), c.Targets);
        for (size_t k = 0; k < plan.Pieces.size(); ++k) EXPECT_EQ(plan.Pieces[k], (TPoint{static_cast<int32_t>(k), 0}));
        // Targets follow the target template's order.
        const auto target = BuildTemplateTileset(TargetTemplateForMode(c.Mode), "");
        const auto positions = target->TilePositions();
        for (size_t i = 0; i < positions.size(); ++i)
            EXPECT_EQ(plan.Targets[i], target->Tile(positions[i].X, positions[i].Y)->Bits);
    }
}

TEST(TileGenerator, PlanTerrainAndFirstPieceWins)
{
    // The first tile with a terrain gives the plan's terrain, and pieces are looked for with it.
    TTileDoc doc(TTerrainMode::Sides, 4, 4, 8, 2);
    for (int32_t k = 0; k < 6; ++k) doc.DrawPiece(TTileTemplate::PiecesSides, k, k, 1, 1);
    // A second "cross" earlier in row-major order is the one taken.
    doc.DrawPiece(TTileTemplate::PiecesSides, 5, 7, 0, 1);
    TGeneratorPlan plan;
    std::string error;
    ASSERT_TRUE(BuildGeneratorPlan(&doc.Tileset(), 0, 4, 4, plan, error)) << error;
    EXPECT_EQ(plan.Terrain, 1);
    EXPECT_EQ(plan.Pieces[5], (TPoint{7, 0}));
    EXPECT_EQ(plan.Pieces[0], (TPoint{0, 1}));
    EXPECT_EQ(plan.Targets[0], TemplateBitsForTerrain(TemplateBits(15, 0), 1));

    // Tiles of the set without any terrain: terrain 0 and pieces whose bits hold 0.
    TTileDoc bare(TTerrainMode::Sides, 4, 4, 6, 1);
    for (int32_t k = 0; k < 6; ++k) bare.DrawPiece(TTileTemplate::PiecesSides, k, k, 0);
    bare.Prepare([](TTileset& ATileset) {
        for (const TPoint& cell : ATileset.TilePositions()) ATileset.Tile(cell.X, cell.Y)->Terrain = -1;
    });
    ASSERT_TRUE(BuildGeneratorPlan(&bare.Tileset(), 0, 4, 4, plan, error)) << error;
    EXPECT_EQ(plan.Terrain, 0);
    EXPECT_EQ(plan.Pieces.size(), 6u);
}

class GeneratedImage : public testing::Test {
protected:
    // The expected pixels: piece APiece's cell turned ATurns times clockwise.
    std::unique_ptr<TPixelBuffer> Piece(const TTileDoc& ADoc, const TGeneratorPlan& APlan, size_t APiece, int32_t ATurns)
    {
        const TPoint cell = APlan.Pieces[APiece];
        auto piece = ADoc.Document.Cel(0, 0).CopyRect(ADoc.Document.Sheet().CellRect(cell.X, cell.Y));
        for (int32_t i = 0; i < ATurns; ++i) piece = TransformTileBuffer(*piece, TTileTransform::Rotate90);
        return piece;
    }

    TGeneratorPlan Plan(const TTileDoc& ADoc)
    {
        TGeneratorPlan plan;
        std::string error;
        EXPECT_TRUE(BuildGeneratorPlan(&ADoc.Tileset(), 0, 4, 4, plan, error)) << error;
        return plan;
    }
};

TEST_F(GeneratedImage, RotationGenerator)
{
    using B = TPeeringBit;
    TTileDoc sides(TTerrainMode::Sides, 4, 4, 6, 1);
    DrawAllPieces(sides, TTerrainMode::Sides);
    const TGeneratorPlan sidesPlan = Plan(sides);
    const TPixelBuffer& sidesCel = sides.Document.Cel(0, 0);
    const TSheetLayout& sheet = sides.Document.Sheet();
    // Only Bottom: the end piece (only Right) turned once clockwise.
    auto image = GenerateTileImage(sidesCel, sheet, TTerrainMode::Sides, sidesPlan, On({B::Bottom}));
    EXPECT_TRUE(image->SameAs(Piece(sides, sidesPlan, 1, 1).get()));
    // Top and Left: the bend (Right, Bottom) turned twice.
    image = GenerateTileImage(sidesCel, sheet, TTerrainMode::Sides, sidesPlan, On({B::Top, B::Left}));
    EXPECT_TRUE(image->SameAs(Piece(sides, sidesPlan, 2, 2).get()));
    // Right, Left and Top: the junction (Right, Bottom, Left) turned twice.
    image = GenerateTileImage(sidesCel, sheet, TTerrainMode::Sides, sidesPlan, On({B::Right, B::Left, B::Top}));
    EXPECT_TRUE(image->SameAs(Piece(sides, sidesPlan, 4, 2).get()));

    TTileDoc corners(TTerrainMode::Corners, 4, 4, 5, 1);
    DrawAllPieces(corners, TTerrainMode::Corners);
    const TGeneratorPlan cornersPlan = Plan(corners);
    const TPixelBuffer& cornersCel = corners.Document.Cel(0, 0);
    // All four corners: the full piece unturned.
    image = GenerateTileImage(cornersCel, sheet, TTerrainMode::Corners, cornersPlan,
                              On({B::TopLeft, B::TopRight, B::BottomRight, B::BottomLeft}));
    EXPECT_TRUE(image->SameAs(Piece(corners, cornersPlan, 4, 0).get()));
    // BottomLeft only: the TopLeft piece turned three times.
    image = GenerateTileImage(cornersCel, sheet, TTerrainMode::Corners, cornersPlan, On({B::BottomLeft}));
    EXPECT_TRUE(image->SameAs(Piece(corners, cornersPlan, 0, 3).get()));
    // No corner: nothing fits, the tile stays transparent.
    image = GenerateTileImage(cornersCel, sheet, TTerrainMode::Corners, cornersPlan, EmptyPeeringBits());
    EXPECT_EQ(image->Width(), 4);
    EXPECT_TRUE(image->IsEmpty());
}

TEST_F(GeneratedImage, BlobQuarters)
{
    using B = TPeeringBit;
    TTileDoc blob(TTerrainMode::CornersAndSides, 4, 4, 12, 4);
    DrawAllPieces(blob, TTerrainMode::CornersAndSides);
    const TGeneratorPlan plan = Plan(blob);
    const TPixelBuffer& cel = blob.Document.Cel(0, 0);
    const TSheetLayout& sheet = blob.Document.Sheet();
    // The tag of the piece shown in each quarter, read from the quarter's top-left pixel.
    auto quarters = [&](const TPeeringBits& ATarget) {
        const auto image = GenerateTileImage(cel, sheet, TTerrainMode::CornersAndSides, plan, ATarget);
        std::vector<int32_t> tags;
        for (auto [x, y] : {std::pair{0, 0}, {2, 0}, {0, 2}, {2, 2}}) {
            const int32_t value = image->GetPixel(x, y);
            tags.push_back((value - 1 - x - 3 * y) / 40);
            // The quarter keeps its place inside the piece.
            EXPECT_EQ(value, TileMark(tags.back(), x, y));
        }
        return tags;
    };
    EXPECT_EQ(quarters(TemplateBits(15, 15)), (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(quarters(EmptyPeeringBits()), (std::vector<int32_t>{1, 1, 1, 1}));
    EXPECT_EQ(quarters(TemplateBits(15, 0)), (std::vector<int32_t>{4, 4, 4, 4}));
    // Right and Bottom with their corner: the bottom-right quarter is interior, the top-right
    // one a horizontal band, the bottom-left one a vertical band, the top-left one an island.
    EXPECT_EQ(quarters(On({B::Right, B::Bottom, B::BottomRight})), (std::vector<int32_t>{1, 2, 3, 0}));
    // A terrain other than the plan's counts as absent.
    EXPECT_EQ(quarters(On({B::Right, B::Bottom, B::BottomRight}, 1)), (std::vector<int32_t>{1, 1, 1, 1}));
}

} // namespace
} // namespace qm
