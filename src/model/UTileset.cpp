/*
 * Implements the tileset model: terrain sets, per-tile info kept in a map keyed by sheet position,
 * the test tile map, physics and data layers, and export settings. Assign and Clone copy deeply,
 * cloning each terrain set and tile info, and SameAs compares only what the project file stores.
 * Each delete method removes an entry from a list, renumbers the references to later entries in
 * every tile, and then calls Compact. Compact drops any tile info that has become equal to the
 * default. The tile map is ordered row by row, and FrameOwner walks it backwards to find the
 * animated tile that covers a cell.
 */
#include "model/UTileset.h"

#include <algorithm>

namespace qm {

namespace {

// Removes trailing empty values, the stored form of a tile's data.
void TrimTrailingEmpty(std::vector<std::string>& AData)
{
    while (!AData.empty() && AData.back().empty()) AData.pop_back();
}

// The fields of the export settings that the project file stores; NormalMap, NormalYDown and
// Material are filled in by each export run and are not part of the document.
bool SameStoredExportSettings(const TGodotExportSettings& A, const TGodotExportSettings& B)
{
    // Only stored fields are compared, so values that an export run fills in never make two
    // tilesets differ.
    return A.Folder == B.Folder && A.Name == B.Name && A.Scale == B.Scale && A.Scene == B.Scene &&
           A.Occluders == B.Occluders && A.OccluderTolerance == B.OccluderTolerance;
}

} // namespace

// Odd-numbered peering bits are corners and even-numbered ones are sides.
bool IsCornerBit(TPeeringBit ABit) { return static_cast<int>(ABit) % 2 == 1; }

bool TerrainModeUsesBit(TTerrainMode AMode, TPeeringBit ABit)
{
    switch (AMode) {
    case TTerrainMode::CornersAndSides: return true;
    case TTerrainMode::Corners: return IsCornerBit(ABit);
    case TTerrainMode::Sides: return !IsCornerBit(ABit);
    }
    // This is reached only for a mode value outside the enumeration.
    return false;
}

TPeeringBits EmptyPeeringBits()
{
    TPeeringBits bits;
    // -1 is also what DeleteTerrain and DeleteTerrainSet give to bits whose terrain is gone.
    bits.fill(-1);
    return bits;
}

// --- TTerrainSet ---

std::unique_ptr<TTerrainSet> TTerrainSet::Create(TTerrainMode AMode) { return std::make_unique<TTerrainSet>(AMode); }

void TTerrainSet::Assign(const TTerrainSet& ASource)
{
    FMode = ASource.FMode;
    FTerrains = ASource.FTerrains;
}

std::unique_ptr<TTerrainSet> TTerrainSet::Clone() const
{
    // Assign overwrites the mode passed here.
    auto copy = std::make_unique<TTerrainSet>(TTerrainMode::CornersAndSides);
    copy->Assign(*this);
    return copy;
}

bool TTerrainSet::SameAs(const TTerrainSet& AOther) const
{
    return FMode == AOther.FMode && FTerrains == AOther.FTerrains;
}

// --- TTileInfo ---

void TTileInfo::Assign(const TTileInfo& ASource)
{
    if (&ASource == this) return;
    TerrainSet = ASource.TerrainSet;
    Terrain = ASource.Terrain;
    Bits = ASource.Bits;
    Probability = ASource.Probability;
    Collisions = ASource.Collisions;
    Data = ASource.Data;
    Frames = ASource.Frames;
    Durations = ASource.Durations;
}

std::unique_ptr<TTileInfo> TTileInfo::Clone() const
{
    auto copy = Create();
    copy->Assign(*this);
    return copy;
}

bool TTileInfo::SameAs(const TTileInfo& AOther) const
{
    if (TerrainSet != AOther.TerrainSet || Terrain != AOther.Terrain) return false;
    // Written this way so that a NaN weight counts as a difference.
    if (!(Probability == AOther.Probability)) return false;
    // The cheap size checks come before the element-wise comparisons below.
    if (Frames != AOther.Frames || Collisions.size() != AOther.Collisions.size() ||
        Data.size() != AOther.Data.size() || Durations.size() != AOther.Durations.size())
        return false;
    if (Bits != AOther.Bits) return false;
    for (size_t i = 0; i < Collisions.size(); ++i)
        if (!Collisions[i].SameAs(AOther.Collisions[i])) return false;
    if (Data != AOther.Data) return false;
    // Durations matter only for an animated tile: two tiles with one frame count as the same even
    // when their durations differ.
    return Frames <= 1 || Durations == AOther.Durations;
}

bool TTileInfo::IsDefault() const
{
    // A default-constructed info serves as the reference, and it is built once because it is
    // static.
    static const TTileInfo kDefault;
    return SameAs(kDefault);
}

std::string TTileInfo::DataValue(int32_t AIndex) const
{
    if (AIndex < 0 || static_cast<size_t>(AIndex) >= Data.size()) return {};
    return Data[static_cast<size_t>(AIndex)];
}

void TTileInfo::SetDataValue(int32_t AIndex, const std::string& AValue)
{
    if (AIndex < 0) return;
    const size_t index = static_cast<size_t>(AIndex);
    // The data grows with empty values up to AIndex: setting index 2 on empty data gives "", "",
    // value. Setting a last value to empty trims it off again.
    if (Data.size() <= index) Data.resize(index + 1);
    Data[index] = AValue;
    TrimTrailingEmpty(Data);
}

int32_t TTileInfo::FrameAt(int64_t ATime) const
{
    if (Frames < 2) return 0;
    // A frame without a duration (a tile info filled past SetFrames) counts like one of 0 ms.
    const auto duration = [this](int32_t AFrame) -> int64_t {
        const size_t index = static_cast<size_t>(AFrame);
        // Durations below 1 count as 1 ms, so the cycle is at least Frames ms and never 0 for the
        // modulo.
        return index < Durations.size() ? std::max<int64_t>(Durations[index], 1) : 1;
    };
    int64_t cycle = 0;
    for (int32_t k = 0; k < Frames; ++k) cycle += duration(k);
    // With durations 100 and 200 the cycle is 300. A time of 350 leaves t = 50, which goes
    // negative at the first frame, so the answer is frame 0. A negative ATime leaves a negative t
    // and also gives frame 0.
    int64_t t = ATime % cycle;
    for (int32_t k = 0; k < Frames; ++k) {
        t -= duration(k);
        if (t < 0) return k;
    }
    return Frames - 1;
}

void TTileInfo::SetFrames(int32_t ACount, int32_t ADuration)
{
    const int32_t count = std::clamp(ACount, 1, kMaxFrames);
    // resize keeps the existing durations and gives only the added frames ADuration; shrinking
    // drops the trailing ones.
    Durations.resize(static_cast<size_t>(count), ADuration);
    Frames = count;
}

// --- TTileset ---

TTileset::TTileset() : FMap(32, 24) {}

void TTileset::Assign(const TTileset& ASource)
{
    if (&ASource == this) return;
    // Terrain sets and tile infos are cloned, so the two tilesets share no objects.
    FTerrainSets.clear();
    for (const auto& set : ASource.FTerrainSets) FTerrainSets.push_back(set->Clone());
    FTiles.clear();
    for (const auto& [key, info] : ASource.FTiles) FTiles.emplace(key, info->Clone());
    FMap.Assign(ASource.FMap);
    FPhysicsLayers = ASource.FPhysicsLayers;
    FDataLayers = ASource.FDataLayers;
    GodotExport = ASource.GodotExport;
}

std::unique_ptr<TTileset> TTileset::Clone() const
{
    auto copy = Create();
    copy->Assign(*this);
    return copy;
}

bool TTileset::SameAs(const TTileset* AOther) const
{
    if (!AOther) return false;
    if (FTerrainSets.size() != AOther->FTerrainSets.size() || FTiles.size() != AOther->FTiles.size()) return false;
    return FMap.SameAs(&AOther->FMap) && SameApartFromMapCells(*AOther);
}

bool TTileset::SameApartFromMapCells(const TTileset& AOther) const
{
    if (FTerrainSets.size() != AOther.FTerrainSets.size() || FTiles.size() != AOther.FTiles.size()) return false;
    // Map size and seed still take part; only the map's cell, cell terrain and corner terrain
    // contents are left out.
    if (FMap.Width() != AOther.FMap.Width() || FMap.Height() != AOther.FMap.Height() || FMap.Seed() != AOther.FMap.Seed())
        return false;
    for (size_t i = 0; i < FTerrainSets.size(); ++i)
        if (!FTerrainSets[i]->SameAs(*AOther.FTerrainSets[i])) return false;
    if (FPhysicsLayers != AOther.FPhysicsLayers || FDataLayers != AOther.FDataLayers) return false;
    if (!SameStoredExportSettings(GodotExport, AOther.GodotExport)) return false;
    // The counts are already equal, so finding each own key in AOther with an equal info shows
    // that both hold the same keys.
    for (const auto& [key, info] : FTiles) {
        const auto other = AOther.FTiles.find(key);
        if (other == AOther.FTiles.end() || !info->SameAs(*other->second)) return false;
    }
    return true;
}

TTileInfo* TTileset::Tile(int32_t AColumn, int32_t ARow)
{
    const auto it = FTiles.find({AColumn, ARow});
    return it == FTiles.end() ? nullptr : it->second.get();
}

const TTileInfo* TTileset::Tile(int32_t AColumn, int32_t ARow) const
{
    const auto it = FTiles.find({AColumn, ARow});
    return it == FTiles.end() ? nullptr : it->second.get();
}

TTileInfo& TTileset::EnsureTile(int32_t AColumn, int32_t ARow)
{
    // operator[] inserts an empty slot for a new key, which is then filled; an existing info is
    // returned unchanged.
    auto& slot = FTiles[{AColumn, ARow}];
    if (!slot) slot = TTileInfo::Create();
    return *slot;
}

void TTileset::RemoveTile(int32_t AColumn, int32_t ARow) { FTiles.erase({AColumn, ARow}); }

std::vector<TPoint> TTileset::TilePositions() const
{
    std::vector<TPoint> positions;
    positions.reserve(FTiles.size());
    for (const auto& entry : FTiles) positions.push_back(entry.first);
    return positions;
}

void TTileset::ForEachTile(const std::function<void(TPoint ACell, const TTileInfo& AInfo)>& AVisit) const
{
    for (const auto& [cell, info] : FTiles) AVisit(cell, *info);
}

void TTileset::Crop(int32_t AColumns, int32_t ARows)
{
    // Removes infos whose column or row lies at or beyond the given size; negative positions stay.
    std::erase_if(FTiles, [&](const auto& entry) { return entry.first.X >= AColumns || entry.first.Y >= ARows; });
}

TTerrainSet* TTileset::TerrainSetOf(const TTileInfo* AInfo)
{
    // Delegates to the const overload; the result points into this non-const tileset.
    return const_cast<TTerrainSet*>(static_cast<const TTileset*>(this)->TerrainSetOf(AInfo));
}

const TTerrainSet* TTileset::TerrainSetOf(const TTileInfo* AInfo) const
{
    // A negative or out-of-range set index gives null, as a tile without a terrain set does.
    if (!AInfo || AInfo->TerrainSet < 0 || static_cast<size_t>(AInfo->TerrainSet) >= FTerrainSets.size())
        return nullptr;
    return FTerrainSets[static_cast<size_t>(AInfo->TerrainSet)].get();
}

void TTileset::DeleteTerrain(int32_t ASet, int32_t ATerrain)
{
    if (ASet < 0 || static_cast<size_t>(ASet) >= FTerrainSets.size()) return;
    auto& terrains = FTerrainSets[static_cast<size_t>(ASet)]->Terrains();
    if (ATerrain < 0 || static_cast<size_t>(ATerrain) >= terrains.size()) return;
    terrains.erase(terrains.begin() + ATerrain);
    // References to the deleted terrain become -1, and later terrains move down by one. Deleting
    // terrain 1 turns 0, 1, 2 into 0, -1, 1.
    const auto renumber = [ATerrain](int32_t& AValue) {
        if (AValue == ATerrain)
            AValue = -1;
        else if (AValue > ATerrain)
            --AValue;
    };
    for (auto& [key, info] : FTiles) {
        // Terrain numbers belong to one set, so only the tiles of ASet are renumbered.
        if (info->TerrainSet != ASet) continue;
        renumber(info->Terrain);
        for (int32_t& bit : info->Bits) renumber(bit);
    }
    Compact();
}

void TTileset::DeleteTerrainSet(int32_t ASet)
{
    if (ASet < 0 || static_cast<size_t>(ASet) >= FTerrainSets.size()) return;
    FTerrainSets.erase(FTerrainSets.begin() + ASet);
    for (auto& [key, info] : FTiles) {
        // A tile of the deleted set loses its terrain, and its bits become -1; tiles of later sets
        // move down by one set.
        if (info->TerrainSet == ASet) {
            info->TerrainSet = -1;
            info->Terrain = -1;
            info->Bits = EmptyPeeringBits();
        } else if (info->TerrainSet > ASet) {
            --info->TerrainSet;
        }
    }
    Compact();
}

void TTileset::DeletePhysicsLayer(int32_t AIndex)
{
    if (AIndex < 0 || static_cast<size_t>(AIndex) >= FPhysicsLayers.size()) return;
    FPhysicsLayers.erase(FPhysicsLayers.begin() + AIndex);
    for (auto& [key, info] : FTiles) {
        // Collisions on the deleted layer are removed, and collisions on later layers shift down
        // by one.
        std::erase_if(info->Collisions, [AIndex](const TTileCollision& c) { return c.Layer == AIndex; });
        for (auto& collision : info->Collisions)
            if (collision.Layer > AIndex) --collision.Layer;
    }
    Compact();
}

void TTileset::DeleteDataLayer(int32_t AIndex)
{
    if (AIndex < 0 || static_cast<size_t>(AIndex) >= FDataLayers.size()) return;
    FDataLayers.erase(FDataLayers.begin() + AIndex);
    for (auto& [key, info] : FTiles) {
        // A tile with no value at that index needs no change.
        if (info->Data.size() <= static_cast<size_t>(AIndex)) continue;
        info->Data.erase(info->Data.begin() + AIndex);
        // Removing a middle value can leave a new empty tail, which is trimmed back to the stored
        // form.
        TrimTrailingEmpty(info->Data);
    }
    Compact();
}

void TTileset::Compact()
{
    // Without this step, infos reduced to defaults would stay in FTiles and change the tile counts
    // that SameAs compares.
    std::erase_if(FTiles, [](const auto& entry) { return entry.second->IsDefault(); });
}

TPoint TTileset::FrameOwner(int32_t AColumn, int32_t ARow) const
{
    // An animation spans at most 16 columns, so only the 15 cells to the left can own this one.
    // The entries are in row-major order: those cells' entries are the ones just before this
    // cell's place, nearest first.
    const int32_t last = std::max(0, AColumn - (TTileInfo::kMaxFrames - 1));
    // lower_bound gives the first entry not before this cell. Stepping back from it visits the
    // earlier cells of the same row, nearest first, and never this cell itself.
    for (auto it = FTiles.lower_bound({AColumn, ARow}); it != FTiles.begin();) {
        --it;
        const TPoint cell = it->first;
        if (cell.Y != ARow || cell.X < last) break;
        // An owner at column X with F frames covers columns X+1 to X+F-1. An owner at column 3
        // with 4 frames owns column 6 (4 > 3) but not column 7 (4 > 4 is false).
        if (it->second->Frames > AColumn - cell.X) return cell;
    }
    // The result is (-1, -1) when no cell to the left animates over this one.
    return {-1, -1};
}

} // namespace qm
