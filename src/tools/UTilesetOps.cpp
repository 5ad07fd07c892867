/*
 * Builds undo commands for tileset edits, and the questions asked before an edit overwrites sheet
 * cells. MakeTilesetCommand compares the document's tileset with an edited clone and picks a
 * map-cells command, a whole-tileset command or none. TTilesetOps::Edit runs each terrain edit on
 * a clone through it and hands any command to the history. TTileCellUses counts test-map cells per
 * sheet cell once, then reports cell by cell what is in use. TilesCoveredByFrames,
 * FramesSwallowQuestion and TileTargetQuestion build their answers and wording on it.
 */
#include "tools/UTilesetOps.h"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/UPlural.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteDocument.h"

namespace qm {

TTilesetCommand::TTilesetCommand(TSpriteDocument& ADocument, std::unique_ptr<TTileset> AAfter,
                                 TText ADescription)
    : FDocument(ADocument), FAfter(std::move(AAfter)), FDescription(std::move(ADescription))
{
    if (const TTileset* current = ADocument.Tileset()) FBefore = current->Clone();
}

void TTilesetCommand::Execute() { FDocument.SetTileset(FAfter.get()); }

void TTilesetCommand::Undo() { FDocument.SetTileset(FBefore.get()); }

int64_t TTilesetCommand::MemorySize() const
{
    // A fixed 1024 plus the maps and 128 per tile position of the state after; for example, 10
    // positions add 1280.
    int64_t size = 1024;
    if (FAfter) size += FAfter->Map().MemorySize() + 128 * static_cast<int64_t>(FAfter->TilePositions().size());
    if (FBefore) size += FBefore->Map().MemorySize();
    return size;
}

// The flag picks which side of each recorded change is written: true here, false in Undo.
void TMapCellsCommand::Execute() { FDocument.ApplyMapCellChanges(FChanges, true); }

void TMapCellsCommand::Undo() { FDocument.ApplyMapCellChanges(FChanges, false); }

int64_t TMapCellsCommand::MemorySize() const { return 256 + FChanges.MemorySize(); }

std::unique_ptr<ICommand> MakeTilesetCommand(TSpriteDocument& ADocument, std::unique_ptr<TTileset>& AAfter,
                                             TText ADescription)
{
    const TTileset* current = ADocument.Tileset();
    // Only map cells differ, so the command holds just the changed cells, and AAfter stays with
    // the caller.
    if (current && AAfter && current->SameApartFromMapCells(*AAfter)) {
        TMapCellChanges changes;
        TMapCellChanges::Between(current->Map(), AAfter->Map(), changes);
        // Identical maps make no command, so no undo step is recorded.
        if (changes.IsEmpty()) return nullptr;
        return std::make_unique<TMapCellsCommand>(ADocument, std::move(changes), std::move(ADescription));
    }
    // A null AAfter with no current tileset means nothing differs. A null AAfter with a current
    // tileset falls through to a command that removes the tileset.
    if (AAfter ? AAfter->SameAs(current) : !current) return nullptr;
    return std::make_unique<TTilesetCommand>(ADocument, std::move(AAfter), std::move(ADescription));
}

bool TTilesetOps::Edit(const std::string& ADescription, const TTilesetEdit& AEdit)
{
    const TTileset* current = FDocument.Tileset();
    if (!current) throw ESpriteError(Translate("Il documento non è un tileset"));
    // AEdit only ever touches the clone; the document changes only when the history executes the
    // command.
    auto clone = current->Clone();
    AEdit(*clone);
    // clone is passed by reference: a TTilesetCommand takes it over, a map-cells command leaves it
    // here to be freed.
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
    // Read before the edit: the set is appended, so its index is the old count.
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
        // An out-of-range set leaves the clone as it was, so no undo step is made.
        if (ASet >= 0 && ASet < static_cast<int32_t>(sets.size())) sets[ASet]->SetMode(AMode);
    });
}

void TTilesetOps::DeleteTerrainSet(int32_t ASet)
{
    Edit(Translate("Elimina il terrain set"), [&](TTileset& ATileset) { ATileset.DeleteTerrainSet(ASet); });
}

int32_t TTilesetOps::AddTerrain(int32_t ASet, const std::string& AName, int32_t AColor)
{
    // TerrainSetCount is 0 without a tileset, so a document that is no tileset returns -1 here;
    // Tileset() below is reached only when one exists.
    if (ASet < 0 || ASet >= TerrainSetCount()) return -1;
    const int32_t index = static_cast<int32_t>(FDocument.Tileset()->TerrainSets()[ASet]->Terrains().size());
    // Checked on the document's tileset, so a full set throws before any clone is made.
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
        // Invalid indices return from the lambda with the clone unchanged, which makes no command.
        if (ASet < 0 || ASet >= static_cast<int32_t>(sets.size())) return;
        auto& terrains = sets[ASet]->Terrains();
        if (ATerrain < 0 || ATerrain >= static_cast<int32_t>(terrains.size())) return;
        // The entry is rebuilt whole, so name and colour change together.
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
    // Terrains coloured 0, 1 and 3 give 2 above. With all eight slots taken, 10 terrains give 10 %
    // 8 = 2.
    return static_cast<int32_t>(terrains.size() % 8);
}

namespace {

// One number per sheet cell, for sets and maps of cells.
int64_t CellKey(int32_t AColumn, int32_t ARow)
{
    // Row in the high 32 bits, column's bit pattern in the low 32. The uint32_t cast keeps a
    // negative column from sign-extending over the row. Column 3, row 2 gives 2·2^32 + 3.
    return (static_cast<int64_t>(ARow) << 32) | static_cast<uint32_t>(AColumn);
}

bool HasTerrain(const TTileInfo& AInfo)
{
    // Each field counts as set when it is 0 or more, and so does any single peering bit.
    return AInfo.TerrainSet >= 0 || AInfo.Terrain >= 0 ||
           std::any_of(AInfo.Bits.begin(), AInfo.Bits.end(), [](int32_t ABit) { return ABit >= 0; });
}

// Whether the record holds more than its terrain fields.
bool HasOtherProperties(const TTileInfo& AInfo)
{
    TTileInfo rest;
    // The terrain fields are reset to the same unset values and IsDefault judges the rest, so
    // every other field of the record counts without being named here.
    rest.Assign(AInfo);
    rest.TerrainSet = -1;
    rest.Terrain = -1;
    rest.Bits = EmptyPeeringBits();
    return !rest.IsDefault();
}

// "27, 1 (pixel, terreno, 2 celle della mappa di prova)", or "27, 1" when the cell holds none.
std::string CoveredTileText(const TCoveredTile& ATile)
{
    std::vector<std::string> parts;
    if (ATile.Pixels) parts.push_back(Translate("pixel"));
    if (ATile.Terrain) parts.push_back(Translate("terreno"));
    if (ATile.Properties) parts.push_back(Translate("proprietà"));
    if (ATile.MapCells > 0)
        parts.push_back(TranslatePlural("%d cella della mappa di prova", "%d celle della mappa di prova", ATile.MapCells));
    std::string what;
    // Joins the parts with ", ", without a leading separator.
    for (const std::string& part : parts) what += (what.empty() ? "" : ", ") + part;
    const std::string cell = std::to_string(ATile.Cell.X) + ", " + std::to_string(ATile.Cell.Y);
    return what.empty() ? cell : cell + " (" + what + ")";
}

} // namespace

bool CellIsBlank(const TSpriteDocument& ADocument, int32_t AColumn, int32_t ARow)
{
    // Only the part of the cell inside the document is read; a cell wholly outside is blank.
    const TRect rect = ADocument.Sheet().CellRect(AColumn, ARow).Intersect(ADocument.Bounds());
    if (rect.Width() <= 0 || rect.Height() <= 0) return true;
    for (int32_t layer = 0; layer < ADocument.LayerCount(); ++layer) {
        // Only frame 0 of each layer is read. Any index other than 0 ends the search at once.
        const TPixelBuffer& cel = ADocument.Cel(layer, 0);
        for (int32_t y = rect.Top; y < rect.Bottom; ++y) {
            const uint8_t* row = cel.RowData(y);
            if (std::any_of(row + rect.Left, row + rect.Right, [](uint8_t AIndex) { return AIndex != 0; }))
                return false;
        }
    }
    return true;
}

TTileCellUses::TTileCellUses(const TSpriteDocument& ADocument) : FDocument(ADocument)
{
    // Counts, per sheet cell, the non-empty test-map cells that show it; empty map cells are
    // skipped.
    if (const TTileset* tileset = ADocument.Tileset())
        for (const TMapCell& cell : tileset->Map().CellData())
            if (!cell.IsEmpty()) ++FShown[CellKey(cell.X, cell.Y)];
}

TCoveredTile TTileCellUses::Of(TPoint ACell) const
{
    TCoveredTile tile;
    tile.Cell = ACell;
    tile.Pixels = !CellIsBlank(FDocument, ACell.X, ACell.Y);
    if (const TTileset* tileset = FDocument.Tileset()) {
        tile.Owner = tileset->FrameOwner(ACell.X, ACell.Y);
        // A cell without a record keeps Terrain and Properties false.
        if (const TTileInfo* record = tileset->Tile(ACell.X, ACell.Y)) {
            tile.Terrain = HasTerrain(*record);
            tile.Properties = HasOtherProperties(*record);
        }
    }
    const auto found = FShown.find(CellKey(ACell.X, ACell.Y));
    tile.MapCells = found == FShown.end() ? 0 : found->second;
    return tile;
}

bool TTileCellUses::IsFree(TPoint ACell) const
{
    const TSheetLayout& sheet = FDocument.Sheet();
    if (ACell.X < 0 || ACell.Y < 0 || ACell.X >= sheet.Columns || ACell.Y >= sheet.Rows) return false;
    const TTileset* tileset = FDocument.Tileset();
    // A record makes a cell unfree even when it is empty, because Of would report an empty record
    // as not in use.
    if (tileset && tileset->Tile(ACell.X, ACell.Y)) return false;
    const TCoveredTile tile = Of(ACell);
    // An Owner X below 0 means no animated tile covers the cell.
    return tile.Owner.X < 0 && !tile.InUse();
}

std::vector<TCoveredTile> TilesCoveredByFrames(const TSpriteDocument& ADocument, const std::vector<TFramesGrowth>& AGrowths)
{
    const TTileset* tileset = ADocument.Tileset();
    if (!tileset) return {};
    const TTileCellUses uses(ADocument);
    std::unordered_set<int64_t> seen;
    std::vector<TCoveredTile> covered;
    for (const TFramesGrowth& growth : AGrowths) {
        const TTileInfo* info = tileset->Tile(growth.Tile.X, growth.Tile.Y);
        // The cells right of the frames the tile has now, up to its new last frame.
        const int32_t first = growth.Tile.X + (info ? info->Frames : 1);
        const int32_t last = growth.Tile.X + growth.Frames - 1;
        for (int32_t column = first; column <= last; ++column) {
            // Growths on one row can reach the same cell; it is reported once, for the first
            // growth that reaches it.
            if (!seen.insert(CellKey(column, growth.Tile.Y)).second) continue;
            TCoveredTile tile = uses.Of({column, growth.Tile.Y});
            // The growing tile replaces whatever owner FrameOwner reported.
            tile.Owner = growth.Tile;
            if (tile.InUse()) covered.push_back(tile);
        }
    }
    return covered;
}

std::string FramesSwallowQuestion(const TSpriteDocument& ADocument, const std::vector<TFramesGrowth>& AGrowths)
{
    const std::vector<TCoveredTile> covered = TilesCoveredByFrames(ADocument, AGrowths);
    if (covered.empty()) return {};
    // A drag of the property brush may cover many tiles: the first few are named.
    constexpr size_t kNamed = 8;
    std::string names;
    // Names are joined with "; ".
    for (size_t i = 0; i < std::min(covered.size(), kNamed); ++i) names += (i > 0 ? "; " : "") + CoveredTileText(covered[i]);
    if (covered.size() > kNamed) names += "; …";
    std::vector<TPoint> owners;
    // Distinct owners, in the order their first covered cell appears.
    for (const TCoveredTile& tile : covered)
        if (std::find(owners.begin(), owners.end(), tile.Owner) == owners.end()) owners.push_back(tile.Owner);
    if (owners.size() == 1) {
        // Each Owner was set from a growth's Tile, so this search always finds one. It is the
        // first growth with that tile, whose column plus frames minus 1 is the last column named,
        // for example 4 + 5 - 1 = 8.
        const auto growth = std::find_if(AGrowths.begin(), AGrowths.end(),
                                         [&](const TFramesGrowth& AGrowth) { return AGrowth.Tile == owners.front(); });
        return TranslateFmt("Con %d frame la tile %d, %d copre le tile alla sua destra fino alla colonna %d, che diventano suoi frame e non saranno più tile: %s. Continuare?",
                            growth->Frames, growth->Tile.X, growth->Tile.Y, growth->Tile.X + growth->Frames - 1, names);
    }
    return TranslateFmt("Con l'animazione copiata %d tile coprono le tile alla loro destra, che diventano loro frame e non saranno più tile: %s. Continuare?",
                        static_cast<int32_t>(owners.size()), names);
}

std::string TileTargetQuestion(const TSpriteDocument& ADocument, TPoint ACell)
{
    const TCoveredTile tile = TTileCellUses(ADocument).Of(ACell);
    // Frame numbers are 1-based: an owner at column 4 and a cell at column 6 give frame 3.
    if (tile.Owner.X >= 0)
        return TranslateFmt("La cella %s è il frame %d della tile animata %d, %d: la nuova tile ne prende il posto. Continuare?",
                            CoveredTileText(tile), tile.Cell.X - tile.Owner.X + 1, tile.Owner.X, tile.Owner.Y);
    if (tile.InUse())
        return TranslateFmt("La tile %s è in uso: la nuova tile la sostituisce. Continuare?", CoveredTileText(tile));
    // An empty string tells the caller to ask nothing.
    return {};
}

} // namespace qm
