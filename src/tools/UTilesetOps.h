#pragma once
// Undoable changes of a document's tileset. A change of the map's cells alone is one
// TMapCellsCommand holding the cells it changed; any other change is one TTilesetCommand
// holding the whole tileset before and after. TTilesetOps edits a clone and executes a command
// only when the clone came out different, so an edit that changes nothing leaves no undo step.

#include <cstdint>
#include <functional>
#include <memory>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "model/UCommand.h"
#include "model/UTileset.h"

namespace qm {

class TSpriteDocument;
class THistory;

// A tile map stores a terrain as set index x 256 + terrain index, so a set holds at most 256.
inline constexpr int32_t kMaxTerrainsPerSet = 256;

// Changes the clone it is given; runs synchronously inside TTilesetOps::Edit.
using TTilesetEdit = std::function<void(TTileset& ATileset)>;

class TTilesetCommand final : public ICommand {
public:
    // Clones the document's current tileset as the state before, so the command must be made
    // while the document still shows the old tileset. AAfter is owned from now on.
    TTilesetCommand(TSpriteDocument& ADocument, std::unique_ptr<TTileset> AAfter, TText ADescription);

    // Both install a copy; the command keeps its two tilesets untouched, so either can be
    // installed any number of times. Undoing a command made while the document had no
    // tileset makes the document stop being a tileset.
    void Execute() override;
    void Undo() override;
    std::string Description() const override { return FDescription.Shown(); }
    TText Name() const override { return FDescription; }
    // The tile entries of the state before are not counted.
    int64_t MemorySize() const override;

    const TTileset* Before() const { return FBefore.get(); }
    const TTileset* After() const { return FAfter.get(); }

private:
    TSpriteDocument& FDocument;
    std::unique_ptr<TTileset> FBefore;  // null when the document had no tileset
    std::unique_ptr<TTileset> FAfter;
    TText FDescription;
};

// A map edit: the cells, cell terrains and corner terrains it changed, both ways. Its size
// follows the cells changed, not the map.
class TMapCellsCommand final : public ICommand {
public:
    TMapCellsCommand(TSpriteDocument& ADocument, TMapCellChanges AChanges, TText ADescription)
        : FDocument(ADocument), FChanges(std::move(AChanges)), FDescription(std::move(ADescription))
    {
    }
    void Execute() override;
    void Undo() override;
    std::string Description() const override { return FDescription.Shown(); }
    TText Name() const override { return FDescription; }
    int64_t MemorySize() const override;

private:
    TSpriteDocument& FDocument;
    TMapCellChanges FChanges;
    TText FDescription;
};

// The command that turns the document's current tileset into AAfter: a TMapCellsCommand when
// only map cells differ, else a TTilesetCommand, which takes AAfter over (otherwise the caller
// keeps it); null when nothing differs. Made while the document still shows the old tileset.
std::unique_ptr<ICommand> MakeTilesetCommand(TSpriteDocument& ADocument, std::unique_ptr<TTileset>& AAfter,
                                             TText ADescription);

// True when every layer's frame-0 cel holds index 0 over the whole cell.
bool CellIsBlank(const TSpriteDocument& ADocument, int32_t AColumn, int32_t ARow);

// A tile given more animation frames by an edit: its cell (column, row) and its new frame count.
struct TFramesGrowth {
    TPoint Tile;
    int32_t Frames = 1;
};
// A sheet cell and what of it is in use: for the frames question a cell that tiles given more
// frames would newly cover as a later frame (and so stop being a tile of its own), for a command
// that writes a tile into a cell the cell it would replace.
struct TCoveredTile {
    TPoint Cell;
    TPoint Owner{-1, -1};     // the tile whose frames cover it: the growing one, or the animated one
    bool Pixels = false;      // a layer's frame-0 cel has a pixel in it (CellIsBlank)
    bool Terrain = false;     // its record names a terrain set, a centre terrain or peering bits
    bool Properties = false;  // its record holds anything else: weight, collisions, data, animation
    int32_t MapCells = 0;     // test-map cells showing it

    bool InUse() const { return Pixels || Terrain || Properties || MapCells > 0; }
};
// The cells in use that AGrowths would newly cover, each once, in the order of the growths and
// then of the columns; ADocument's tileset is the one before the edit (none: nothing covered).
std::vector<TCoveredTile> TilesCoveredByFrames(const TSpriteDocument& ADocument, const std::vector<TFramesGrowth>& AGrowths);
// The question to ask before tiles get more animation frames, naming the covered cells in use
// and what each holds; empty when nothing is in use. One such tile names its frame count and
// its last column, several are counted together.
std::string FramesSwallowQuestion(const TSpriteDocument& ADocument, const std::vector<TFramesGrowth>& AGrowths);

// What the sheet cells of a document hold, read once for many cells (the test map is counted
// when made); the document must not change while it is used.
class TTileCellUses {
public:
    explicit TTileCellUses(const TSpriteDocument& ADocument);
    // The cell's pixels, terrain, properties and test-map cells; Owner is the animated tile
    // whose later frame it is, (-1, -1) when none.
    TCoveredTile Of(TPoint ACell) const;
    // A cell a tile may be written into unasked: no tile record, no later frame of an animated
    // tile, blank in frame 0 (CellIsBlank) and shown by no test-map cell. Cells outside the sheet
    // are not free.
    bool IsFree(TPoint ACell) const;

private:
    const TSpriteDocument& FDocument;
    std::map<int64_t, int32_t> FShown;  // test-map cells by the sheet cell they show
};

// The question to ask before a command writes a tile into ACell, naming a later frame of an
// animated tile or a tile in use and what the cell holds; empty when the cell is neither.
std::string TileTargetQuestion(const TSpriteDocument& ADocument, TPoint ACell);

// The terrain edits of the user interface. Both references are borrowed and must outlive the
// object.
class TTilesetOps {
public:
    TTilesetOps(TSpriteDocument& ADocument, THistory& AHistory) : FDocument(ADocument), FHistory(AHistory) {}

    TSpriteDocument& Document() const { return FDocument; }

    // Runs AEdit on a clone of the document's tileset and executes a TTilesetCommand under
    // ADescription (already translated) when the clone differs; true when it did. Raises
    // ESpriteError when the document is no tileset (AEdit is not called); an exception of
    // AEdit or of the history leaves document and history as they were.
    bool Edit(const std::string& ADescription, const TTilesetEdit& AEdit);

    // The index of the new set, which holds one terrain AFirstTerrain with colour slot 0.
    int32_t AddTerrainSet(TTerrainMode AMode, const std::string& AFirstTerrain);
    // The set's tiles keep their peering bits, also those the new mode does not use.
    void SetTerrainSetMode(int32_t ASet, TTerrainMode AMode);
    void DeleteTerrainSet(int32_t ASet);
    // The new terrain's index, or -1 without an edit when ASet is no set of the tileset.
    // Raises ESpriteError when the set already holds kMaxTerrainsPerSet terrains.
    int32_t AddTerrain(int32_t ASet, const std::string& AName, int32_t AColor);
    void EditTerrain(int32_t ASet, int32_t ATerrain, const std::string& AName, int32_t AColor);
    void DeleteTerrain(int32_t ASet, int32_t ATerrain);
    // The lowest colour slot 0..7 no terrain of the set uses, else the set's terrain count
    // mod 8; 0 for an invalid set.
    int32_t NextTerrainColor(int32_t ASet) const;

private:
    int32_t TerrainSetCount() const;

    TSpriteDocument& FDocument;
    THistory& FHistory;
};

} // namespace qm
