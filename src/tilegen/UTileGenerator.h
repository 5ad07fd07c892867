#pragma once
// Completing a terrain set from a few drawn pieces. The pieces are sheet tiles carrying the
// peering bits of a piece template (PiecesBlob, PiecesCorners, PiecesSides); the plan lists
// them and the peering bits of every tile of the matching complete template (Blob47,
// Corners16, Sides16). A blob tile is composed of quarter cells of five pieces; a corners or
// sides tile is one piece turned in quarter turns. Writing the tiles into a document is
// TTileOps::GenerateTiles.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/UCoreTypes.h"
#include "model/UPixelBuffer.h"
#include "model/USheetLayout.h"
#include "model/UTileset.h"
#include "tilegen/UTileTemplates.h"

namespace qm {

struct TGeneratorPlan {
    // Sheet cell (column X, row Y) of each drawn piece, in the piece template's tile order.
    std::vector<TPoint> Pieces;
    // The terrain the generated tiles receive.
    int32_t Terrain = 0;
    // Peering bits of each tile to make, in the target template's order (row by row).
    std::vector<TPeeringBits> Targets;
};

TTileTemplate PiecesTemplateForMode(TTerrainMode AMode);
TTileTemplate TargetTemplateForMode(TTerrainMode AMode);
// ATerrain where the template bits hold 0, -1 everywhere else.
TPeeringBits TemplateBitsForTerrain(const TPeeringBits& ATemplateBits, int32_t ATerrain);
// The tile exists, belongs to ASet and holds exactly ABits on every bit the mode uses.
bool TileHasBits(const TTileInfo* AInfo, int32_t ASet, TTerrainMode AMode, const TPeeringBits& ABits);
// False with an empty plan and a translated error text when the pieces cannot be found or the
// cells do not suit the mode's generator. Never raises for a bad tileset or set.
bool BuildGeneratorPlan(const TTileset* ATileset, int32_t ASet, int32_t ACellWidth, int32_t ACellHeight,
                        TGeneratorPlan& APlan, std::string& AError);
// Bit k set when the k-th bit of the mode's clockwise list holds a terrain: TopLeft, TopRight,
// BottomRight, BottomLeft for Corners; Right, Bottom, Left, Top otherwise.
int32_t PieceCode(const TPeeringBits& ABits, TTerrainMode AMode);
// The code turned a quarter clockwise.
int32_t RotateCode(int32_t ACode);
// The pixels of one generated tile, cell-sized, made from the pieces' cells of ASource (one
// layer's cel of the sheet); transparent where no piece fits.
std::unique_ptr<TPixelBuffer> GenerateTileImage(const TPixelBuffer& ASource, const TSheetLayout& ASheet,
                                                TTerrainMode AMode, const TGeneratorPlan& APlan,
                                                const TPeeringBits& ATarget);

} // namespace qm
