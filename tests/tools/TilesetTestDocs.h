#pragma once
// A tileset document with its history for the tests of the tileset operations and tools, and
// a count of undo steps.

#include <cstdint>
#include <memory>

#include "model/UHistory.h"
#include "model/USpriteDocument.h"
#include "support/UndoSteps.h"

namespace qm::test {

// A 64 x 48 tileset sheet of 4 x 3 cells of 16 x 16 pixels. Terrain sets: 0 CornersAndSides
// (Erba, Terra), 1 Corners (Acqua), 2 Sides (Muro); physics layers "terra" and "acqua".
class TTilesetDocFixture {
public:
    TTilesetDocFixture()
    {
        Document.SetSheet(TSheetLayout::Create(16, 16, 4, 3, 0, 0));
        auto tileset = TTileset::Create();
        auto mixed = TTerrainSet::Create(TTerrainMode::CornersAndSides);
        mixed->Terrains() = {TTerrain::Create("Erba", 0), TTerrain::Create("Terra", 1)};
        tileset->TerrainSets().push_back(std::move(mixed));
        auto corners = TTerrainSet::Create(TTerrainMode::Corners);
        corners->Terrains() = {TTerrain::Create("Acqua", 2)};
        tileset->TerrainSets().push_back(std::move(corners));
        auto sides = TTerrainSet::Create(TTerrainMode::Sides);
        sides->Terrains() = {TTerrain::Create("Muro", 3)};
        tileset->TerrainSets().push_back(std::move(sides));
        tileset->PhysicsLayers() = {TPhysicsLayer::Create("terra", 1, 1), TPhysicsLayer::Create("acqua", 2, 2)};
        Document.SetTileset(tileset.get());
    }

    // Changes the document's tileset outside the history, as a fixture's starting state.
    template <typename TEdit>
    void Prepare(TEdit AEdit)
    {
        auto tileset = Document.Tileset()->Clone();
        AEdit(*tileset);
        Document.SetTileset(tileset.get());
    }

    const TTileset& Tileset() const { return *Document.Tileset(); }

    THistory History{int64_t{1} << 30};
    TSpriteDocument Document{TDocumentKind::Static, 64, 48};
};

} // namespace qm::test
