#pragma once
// Tileset documents for the tile generator and tile operation tests: a sheet of small cells,
// one terrain set, pieces drawn with their template's peering bits, and a history; small
// buffers written as digits.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/UHistory.h"
#include "model/USpriteDocument.h"
#include "tilegen/UTileTemplates.h"

namespace qm::test {

// A buffer from rows of digits, one palette index per character.
inline std::unique_ptr<TPixelBuffer> DigitBuffer(const std::vector<std::string>& ARows)
{
    auto buffer = TPixelBuffer::Create(static_cast<int32_t>(ARows[0].size()), static_cast<int32_t>(ARows.size()));
    for (size_t y = 0; y < ARows.size(); ++y)
        for (size_t x = 0; x < ARows[y].size(); ++x)
            buffer->SetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<uint8_t>(ARows[y][x] - '0'));
    return buffer;
}

// The index a drawn piece or tile shows at tile pixel (X, Y): one value per tag, and a pattern
// with no symmetry, so turned and mirrored copies can be told apart.
inline uint8_t TileMark(int32_t ATag, int32_t X, int32_t Y) { return static_cast<uint8_t>(1 + ATag * 40 + X + 3 * Y); }

class TTileDoc {
public:
    // ACellW x ACellH cells, AColumns x ARows of them, one terrain set of AMode with the
    // terrains "Erba" and "Terra".
    TTileDoc(TTerrainMode AMode, int32_t ACellW, int32_t ACellH, int32_t AColumns, int32_t ARows)
        : Document(TDocumentKind::Static, ACellW * AColumns, ACellH * ARows)
    {
        Document.SetSheet(TSheetLayout::Create(ACellW, ACellH, AColumns, ARows, 0, 0));
        auto tileset = TTileset::Create();
        auto set = TTerrainSet::Create(AMode);
        set->Terrains() = {TTerrain::Create("Erba", 0), TTerrain::Create("Terra", 1)};
        tileset->TerrainSets().push_back(std::move(set));
        tileset->PhysicsLayers() = {TPhysicsLayer::Create("terra", 1, 1), TPhysicsLayer::Create("acqua", 2, 2)};
        Document.SetTileset(tileset.get());
    }

    template <typename TEdit>
    void Prepare(TEdit AEdit)
    {
        auto tileset = Document.Tileset()->Clone();
        AEdit(*tileset);
        Document.SetTileset(tileset.get());
    }

    // Fills the cell with TileMark(ATag, ...) on layer ALayer of frame 0.
    void Draw(int32_t AColumn, int32_t ARow, int32_t ATag, int32_t ALayer = 0)
    {
        const TRect rect = Document.Sheet().CellRect(AColumn, ARow);
        for (int32_t y = 0; y < rect.Height(); ++y)
            for (int32_t x = 0; x < rect.Width(); ++x)
                Document.Cel(ALayer, 0).SetPixel(rect.Left + x, rect.Top + y, TileMark(ATag, x, y));
    }

    // Gives the cell set 0, ATerrain and ABits.
    void SetTile(int32_t AColumn, int32_t ARow, const TPeeringBits& ABits, int32_t ATerrain = 0)
    {
        Prepare([&](TTileset& ATileset) {
            TTileInfo& info = ATileset.EnsureTile(AColumn, ARow);
            info.TerrainSet = 0;
            info.Terrain = ATerrain;
            info.Bits = ABits;
        });
    }

    // Draws piece k (tag k) of the mode's piece template at the given cell with its bits for
    // ATerrain.
    void DrawPiece(TTileTemplate APieces, int32_t AIndex, int32_t AColumn, int32_t ARow, int32_t ATerrain = 0)
    {
        const auto pieces = BuildTemplateTileset(APieces, "");
        const TPoint at = pieces->TilePositions()[static_cast<size_t>(AIndex)];
        TPeeringBits bits = pieces->Tile(at.X, at.Y)->Bits;
        for (int32_t& b : bits)
            if (b == 0) b = ATerrain;
        Draw(AColumn, ARow, AIndex);
        SetTile(AColumn, ARow, bits, ATerrain);
    }

    const TTileset& Tileset() const { return *Document.Tileset(); }

    TSpriteDocument Document;
    THistory History{int64_t{1} << 30};
};

} // namespace qm::test
