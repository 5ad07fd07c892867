#include "tools/UTilesetOps.h"

#include <array>
#include <unordered_map>
#include <unordered_set>

#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/UPlural.h"
#include "model/USpriteDocument.h"

namespace qm {

TTilesetCommand::TTilesetCommand(TSpriteDocument& ADocument, std::unique_ptr<TTileset> AAfter,
                                 std::string ADescription)
    : FDocument(ADocument), FAfter(std::move(AAfter)), FDescription(std::move(ADescription))
{
    if (const TTileset* current = ADocument.Tileset()) FBefore = current->Clone();
}

void TTilesetCommand::Execute() { FDocument.SetTileset(FAfter.get()); }

void TTilesetCommand::Undo() { FDocument.SetTileset(FBefore.get()); }

int64_t TTilesetCommand::MemorySize() const
{
    int64_t size = 1024;
    if (FAfter) size += FAfter->Map().MemorySize() + 128 * static_cast<int64_t>(FAfter->TilePositions().size());
    if (FBefore) size += FBefore->Map().MemorySize();
    return size;
}

void TMapCellsCommand::Execute() { FDocument.ApplyMapCellChanges(FChanges, true); }

void TMapCellsCommand::Undo() { FDocument.ApplyMapCellChanges(FChanges, false); }

int64_t TMapCellsCommand::MemorySize() const { return 256 + FChanges.MemorySize(); }

std::unique_ptr<ICommand> MakeTilesetCommand(TSpriteDocument& ADocument, std::unique_ptr<TTileset>& AAfter,
                                             std::string ADescription)
{
    const TTileset* current = ADocument.Tileset();
    if (current && AAfter && current->SameApartFromMapCells(*AAfter)) {
        TMapCellChanges changes;
        TMapCellChanges::Between(current->Map(), AAfter->Map(), changes);
        if (changes.IsEmpty()) return nullptr;
        return std::make_unique<TMapCellsCommand>(ADocument, std::move(changes), std::move(ADescription));
    }
    if (AAfter ? AAfter->SameAs(current) : !current) return nullptr;
    return std::make_unique<TTilesetCommand>(ADocument, std::move(AAfter), std::move(ADescription));
}

bool TTilesetOps::Edit(const std::string& ADescription, const TTilesetEdit& AEdit)
{
    const TTileset* current = FDocument.Tileset();
    if (!current) throw ESpriteError(Translate("Il documento non è un tileset"));
    auto clone = current->Clone();
    AEdit(*clone);
    std::unique_ptr<ICommand> command = MakeTilesetCommand(FDocument, clone, ADescription);
    if (!command) return false;
    FHistory.Execute(std::move(command));
    return true;
}

int32_t TTilesetOps::TerrainSetCount() const
{
    const TTileset* tileset = FDocument.Tileset();
    return tileset ? static_cast<int32_t>(tileset->TerrainSets().size()) : 0;
}

int32_t TTilesetOps::AddTerrainSet(TTerrainMode AMode, const std::string& AFirstTerrain)
{
    const int32_t index = TerrainSetCount();
    Edit(Translate("Nuovo terrain set"), [&](TTileset& ATileset) {
        auto set = TTerrainSet::Create(AMode);
        set->Terrains().push_back(TTerrain::Create(AFirstTerrain, 0));
        ATileset.TerrainSets().push_back(std::move(set));
    });
    return index;
}

void TTilesetOps::SetTerrainSetMode(int32_t ASet, TTerrainMode AMode)
{
    Edit(Translate("Modalità del terrain set"), [&](TTileset& ATileset) {
        auto& sets = ATileset.TerrainSets();
        if (ASet >= 0 && ASet < static_cast<int32_t>(sets.size())) sets[ASet]->SetMode(AMode);
    });
}

void TTilesetOps::DeleteTerrainSet(int32_t ASet)
{
    Edit(Translate("Elimina il terrain set"), [&](TTileset& ATileset) { ATileset.DeleteTerrainSet(ASet); });
}

int32_t TTilesetOps::AddTerrain(int32_t ASet, const std::string& AName, int32_t AColor)
{
    if (ASet < 0 || ASet >= TerrainSetCount()) return -1;
    const int32_t index = static_cast<int32_t>(FDocument.Tileset()->TerrainSets()[ASet]->Terrains().size());
    if (index >= kMaxTerrainsPerSet)
        throw ESpriteError(TranslateFmt("Un set di terreni può avere al massimo %d terreni", kMaxTerrainsPerSet));
    Edit(Translate("Nuovo terreno"), [&](TTileset& ATileset) {
        ATileset.TerrainSets()[ASet]->Terrains().push_back(TTerrain::Create(AName, AColor));
    });
    return index;
}

void TTilesetOps::EditTerrain(int32_t ASet, int32_t ATerrain, const std::string& AName, int32_t AColor)
{
    Edit(Translate("Modifica il terreno"), [&](TTileset& ATileset) {
        auto& sets = ATileset.TerrainSets();
        if (ASet < 0 || ASet >= static_cast<int32_t>(sets.size())) return;
        auto& terrains = sets[ASet]->Terrains();
        if (ATerrain < 0 || ATerrain >= static_cast<int32_t>(terrains.size())) return;
        terrains[ATerrain] = TTerrain::Create(AName, AColor);
    });
}

void TTilesetOps::DeleteTerrain(int32_t ASet, int32_t ATerrain)
{
    Edit(Translate("Elimina il terreno"), [&](TTileset& ATileset) { ATileset.DeleteTerrain(ASet, ATerrain); });
}

int32_t TTilesetOps::NextTerrainColor(int32_t ASet) const
{
    if (ASet < 0 || ASet >= TerrainSetCount()) return 0;
    const auto& terrains = FDocument.Tileset()->TerrainSets()[ASet]->Terrains();
    std::array<bool, 8> used{};
    for (const auto& terrain : terrains)
        if (terrain.Color >= 0 && terrain.Color < 8) used[terrain.Color] = true;
    for (int32_t slot = 0; slot < 8; ++slot)
        if (!used[slot]) return slot;
    return static_cast<int32_t>(terrains.size() % 8);
}

namespace {

// One number per sheet cell, for sets and maps of cells.
int64_t CellKey(int32_t AColumn, int32_t ARow)
{
    return (static_cast<int64_t>(ARow) << 32) | static_cast<uint32_t>(AColumn);
}

} // namespace

std::string FramesSwallowQuestion(const TTileset& ATileset, const std::vector<TFramesGrowth>& AGrowths)
{
    std::unordered_map<int64_t, int32_t> shown;  // map cells by the sheet cell they show
    for (const TMapCell& cell : ATileset.Map().CellData())
        if (!cell.IsEmpty()) ++shown[CellKey(cell.X, cell.Y)];
    std::unordered_set<int64_t> hidden;
    int32_t mapCells = 0, records = 0, losing = 0;
    TFramesGrowth lost;
    for (const TFramesGrowth& growth : AGrowths) {
        const TTileInfo* info = ATileset.Tile(growth.Tile.X, growth.Tile.Y);
        // The cells right of the frames the tile has now, up to its new last frame.
        const int32_t first = growth.Tile.X + (info ? info->Frames : 1);
        const int32_t last = growth.Tile.X + growth.Frames - 1;
        bool loses = false;
        for (int32_t column = first; column <= last; ++column) {
            const int64_t key = CellKey(column, growth.Tile.Y);
            const bool record = ATileset.Tile(column, growth.Tile.Y) != nullptr;
            const auto found = shown.find(key);
            const int32_t showing = found == shown.end() ? 0 : found->second;
            loses = loses || record || showing > 0;
            if (!hidden.insert(key).second) continue;
            records += record ? 1 : 0;
            mapCells += showing;
        }
        if (!loses) continue;
        ++losing;
        lost = growth;
    }
    if (losing == 0) return {};
    const std::string shownCells =
        TranslatePlural("%d cella della mappa di prova le mostra", "%d celle della mappa di prova le mostrano", mapCells);
    const std::string ownProperties = TranslatePlural("%d ha proprietà proprie", "%d hanno proprietà proprie", records);
    if (losing == 1)
        return TranslateFmt("Con %d frame la tile nasconde le celle a destra fino alla colonna %d: %s e %s, che non saranno più tile. Continuare?",
                            lost.Frames, lost.Tile.X + lost.Frames - 1, shownCells, ownProperties);
    return TranslateFmt("Con l'animazione copiata %d tile nascondono le celle alla loro destra: %s e %s, che non saranno più tile. Continuare?",
                        losing, shownCells, ownProperties);
}

} // namespace qm
