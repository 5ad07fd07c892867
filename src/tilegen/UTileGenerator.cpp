/*
 * Builds the tiles of a terrain set from a few hand-drawn pieces. BuildGeneratorPlan finds which
 * tile holds each piece and lists the target bit patterns. GenerateTileImage then makes each
 * target tile. Blob sets assemble tiles quadrant by quadrant from five pieces. Other modes rotate
 * the piece whose 4-bit code matches the target.
 */
#include "tilegen/UTileGenerator.h"

#include <array>

#include "model/ULocalization.h"
#include "tilegen/UTileTransforms.h"

namespace qm {

namespace {

// The peering bits of a template's tiles, in the order of the tileset's tile positions.
std::vector<TPeeringBits> TemplateTileBits(TTileTemplate ATemplate)
{
    // A throwaway tileset is built only to read its bits, in TilePositions order.
    const auto tileset = BuildTemplateTileset(ATemplate, std::string());
    std::vector<TPeeringBits> bits;
    for (const TPoint& cell : tileset->TilePositions()) bits.push_back(tileset->Tile(cell.X, cell.Y)->Bits);
    return bits;
}

bool HasTerrain(const TPeeringBits& ABits, TPeeringBit ABit, int32_t ATerrain)
{
    return ABits[static_cast<size_t>(ABit)] == ATerrain;
}

// The pieces of PiecesBlob, in its order.
enum TBlobPiece : size_t { Interior = 0, Island = 1, HorizontalBand = 2, VerticalBand = 3, InnerCorner = 4 };

// Each quadrant picks a piece from its vertical side, horizontal side and diagonal bits, and
// copies the same quadrant out of that piece's cell. Both sides plus the diagonal give Interior,
// both sides without it give InnerCorner, one side gives a band, and neither gives Island. For
// example, the top-left quadrant with Top and Left set but not TopLeft takes InnerCorner. Nothing
// is drawn when fewer than five pieces are known.
void ComposeBlobTile(const TPixelBuffer& ASource, const TSheetLayout& ASheet, const TGeneratorPlan& APlan,
                     const TPeeringBits& ATarget, TPixelBuffer& AResult)
{
    if (APlan.Pieces.size() <= InnerCorner) return;
    const int32_t quarterWidth = ASheet.CellWidth / 2;
    const int32_t quarterHeight = ASheet.CellHeight / 2;
    for (int32_t qy = 0; qy < 2; ++qy)
        for (int32_t qx = 0; qx < 2; ++qx) {
            const TPeeringBit vertical = qy == 0 ? TPeeringBit::Top : TPeeringBit::Bottom;
            const TPeeringBit horizontal = qx == 0 ? TPeeringBit::Left : TPeeringBit::Right;
            const TPeeringBit diagonal = qy == 0 ? (qx == 0 ? TPeeringBit::TopLeft : TPeeringBit::TopRight)
                                                 : (qx == 0 ? TPeeringBit::BottomLeft : TPeeringBit::BottomRight);
            const bool v = HasTerrain(ATarget, vertical, APlan.Terrain);
            const bool h = HasTerrain(ATarget, horizontal, APlan.Terrain);
            size_t piece = Island;
            if (v && h)
                piece = HasTerrain(ATarget, diagonal, APlan.Terrain) ? Interior : InnerCorner;
            else if (v)
                piece = VerticalBand;
            else if (h)
                piece = HorizontalBand;
            const TPoint cell = APlan.Pieces[piece];
            const TRect rect = ASheet.CellRect(cell.X, cell.Y);
            const int32_t offsetX = qx * quarterWidth;
            const int32_t offsetY = qy * quarterHeight;
            for (int32_t y = 0; y < quarterHeight; ++y)
                for (int32_t x = 0; x < quarterWidth; ++x)
                    AResult.SetPixel(offsetX + x, offsetY + y,
                                     ASource.GetPixel(rect.Left + offsetX + x, rect.Top + offsetY + y));
        }
}

// Tries each piece in template order, rotating its code up to three times. The first match is
// copied and turned as many times as RotateCode steps were needed, then pasted. Without a match
// the result keeps its initial pixels.
void TurnPieceIntoTile(const TPixelBuffer& ASource, const TSheetLayout& ASheet, TTerrainMode AMode,
                       const TGeneratorPlan& APlan, const TPeeringBits& ATarget, TPixelBuffer& AResult)
{
    const std::vector<TPeeringBits> pieceBits = TemplateTileBits(PiecesTemplateForMode(AMode));
    const int32_t wanted = PieceCode(ATarget, AMode);
    for (size_t n = 0; n < pieceBits.size() && n < APlan.Pieces.size(); ++n) {
        int32_t code = PieceCode(pieceBits[n], AMode);
        for (int32_t turns = 0; turns < 4; ++turns) {
            if (code == wanted) {
                const TPoint cell = APlan.Pieces[n];
                std::unique_ptr<TPixelBuffer> piece = ASource.CopyRect(ASheet.CellRect(cell.X, cell.Y));
                if (!piece) return;
                for (int32_t r = 0; r < turns; ++r) piece = TransformTileBuffer(*piece, TTileTransform::Rotate90);
                AResult.Paste(*piece, 0, 0, false);
                return;
            }
            code = RotateCode(code);
        }
    }
}

} // namespace

TTileTemplate PiecesTemplateForMode(TTerrainMode AMode)
{
    switch (AMode) {
    case TTerrainMode::Corners: return TTileTemplate::PiecesCorners;
    case TTerrainMode::Sides: return TTileTemplate::PiecesSides;
    case TTerrainMode::CornersAndSides: break;
    }
    return TTileTemplate::PiecesBlob;
}

TTileTemplate TargetTemplateForMode(TTerrainMode AMode)
{
    switch (AMode) {
    case TTerrainMode::Corners: return TTileTemplate::Corners16;
    case TTerrainMode::Sides: return TTileTemplate::Sides16;
    case TTerrainMode::CornersAndSides: break;
    }
    return TTileTemplate::Blob47;
}

// Template bits equal to 0 become ATerrain, and every other position keeps the empty value.
TPeeringBits TemplateBitsForTerrain(const TPeeringBits& ATemplateBits, int32_t ATerrain)
{
    TPeeringBits bits = EmptyPeeringBits();
    for (size_t i = 0; i < bits.size(); ++i)
        if (ATemplateBits[i] == 0) bits[i] = ATerrain;
    return bits;
}

// Only the bits the mode uses are compared, so the other bits may hold anything.
bool TileHasBits(const TTileInfo* AInfo, int32_t ASet, TTerrainMode AMode, const TPeeringBits& ABits)
{
    if (!AInfo || AInfo->TerrainSet != ASet) return false;
    for (size_t i = 0; i < ABits.size(); ++i)
        if (TerrainModeUsesBit(AMode, static_cast<TPeeringBit>(i)) && AInfo->Bits[i] != ABits[i]) return false;
    return true;
}

// Cells must be even-sized for blob quadrants and square for rotation. The terrain is taken from
// the first tile of the set with a terrain of 0 or more. Each piece is the first tile whose used
// bits match its template, and a missing piece stops with its 1-based number.
bool BuildGeneratorPlan(const TTileset* ATileset, int32_t ASet, int32_t ACellWidth, int32_t ACellHeight,
                        TGeneratorPlan& APlan, std::string& AError)
{
    APlan = TGeneratorPlan();
    AError.clear();
    if (!ATileset || ASet < 0 || ASet >= static_cast<int32_t>(ATileset->TerrainSets().size())) {
        AError = Translate("Scegli un terrain set");
        return false;
    }
    const TTerrainMode mode = ATileset->TerrainSets()[static_cast<size_t>(ASet)]->Mode();
    if (mode == TTerrainMode::CornersAndSides && (ACellWidth % 2 != 0 || ACellHeight % 2 != 0)) {
        AError = Translate("Il generatore del blob vuole tile di larghezza e altezza pari");
        return false;
    }
    if (mode != TTerrainMode::CornersAndSides && ACellWidth != ACellHeight) {
        AError = Translate("Il generatore per rotazione vuole tile quadrate");
        return false;
    }
    const std::vector<TPeeringBits> pieceBits = TemplateTileBits(PiecesTemplateForMode(mode));
    const std::vector<TPeeringBits> targetBits = TemplateTileBits(TargetTemplateForMode(mode));
    const std::vector<TPoint> positions = ATileset->TilePositions();

    TGeneratorPlan plan;
    for (const TPoint& cell : positions) {
        const TTileInfo* info = ATileset->Tile(cell.X, cell.Y);
        if (info->TerrainSet == ASet && info->Terrain >= 0) {
            plan.Terrain = info->Terrain;
            break;
        }
    }
    for (size_t k = 0; k < pieceBits.size(); ++k) {
        const TPeeringBits wanted = TemplateBitsForTerrain(pieceBits[k], plan.Terrain);
        bool found = false;
        for (const TPoint& cell : positions)
            if (TileHasBits(ATileset->Tile(cell.X, cell.Y), ASet, mode, wanted)) {
                plan.Pieces.push_back(cell);
                found = true;
                break;
            }
        if (!found) {
            AError = TranslateFmt("Manca il pezzo %d: disegnalo in una tile con i suoi bit (vedi il modello dei pezzi)",
                                  static_cast<int32_t>(k + 1));
            return false;
        }
    }
    for (const TPeeringBits& bits : targetBits) plan.Targets.push_back(TemplateBitsForTerrain(bits, plan.Terrain));
    APlan = std::move(plan);
    return true;
}

// Bit k is set when the k-th listed peering bit holds any terrain (>= 0). The lists run clockwise.
// In Corners mode, TopLeft plus TopRight gives 0b0011 = 3.
int32_t PieceCode(const TPeeringBits& ABits, TTerrainMode AMode)
{
    static constexpr std::array<TPeeringBit, 4> kCorners = {TPeeringBit::TopLeft, TPeeringBit::TopRight,
                                                            TPeeringBit::BottomRight, TPeeringBit::BottomLeft};
    static constexpr std::array<TPeeringBit, 4> kSides = {TPeeringBit::Right, TPeeringBit::Bottom, TPeeringBit::Left,
                                                          TPeeringBit::Top};
    const auto& list = AMode == TTerrainMode::Corners ? kCorners : kSides;
    int32_t code = 0;
    for (size_t k = 0; k < list.size(); ++k)
        if (ABits[static_cast<size_t>(list[k])] >= 0) code |= 1 << k;
    return code;
}

// Rotates a 4-bit code left by one, moving bit 3 to bit 0. So 3 becomes 6, and 9 (1001) becomes
// (18 | 1) & 15 = 3.
int32_t RotateCode(int32_t ACode) { return ((ACode * 2) | (ACode >> 3)) & 15; }

// The result is one cell in size, and its pixels are filled according to the mode.
std::unique_ptr<TPixelBuffer> GenerateTileImage(const TPixelBuffer& ASource, const TSheetLayout& ASheet,
                                                TTerrainMode AMode, const TGeneratorPlan& APlan,
                                                const TPeeringBits& ATarget)
{
    auto result = TPixelBuffer::Create(ASheet.CellWidth, ASheet.CellHeight);
    if (AMode == TTerrainMode::CornersAndSides)
        ComposeBlobTile(ASource, ASheet, APlan, ATarget, *result);
    else
        TurnPieceIntoTile(ASource, ASheet, AMode, APlan, ATarget, *result);
    return result;
}

} // namespace qm
