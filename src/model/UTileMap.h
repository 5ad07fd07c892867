#pragma once
// The test map of a tileset: a grid of cells showing sheet tiles, with the terrain painted on
// each cell and each cell corner, and the seed of the map tools' random choices. A plain value
// container: accessors check the bounds, nothing raises and nothing notifies.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/UCoreTypes.h"

namespace qm {

struct TMapCell {
    // Bits of Flags; a project file keeps only these three.
    static constexpr uint8_t kFlipHorizontal = 1;
    static constexpr uint8_t kFlipVertical = 2;
    static constexpr uint8_t kTranspose = 4;  // honoured only for square tiles
    static constexpr uint8_t kFlagMask = 7;

    int16_t X = -1;  // sheet column of the shown tile; negative = empty cell
    int16_t Y = -1;
    uint8_t Flags = 0;

    static TMapCell Empty() { return {}; }
    // A negative AX gives Empty whatever the other arguments are.
    static TMapCell Create(int16_t AX, int16_t AY, uint8_t AFlags)
    {
        if (AX < 0) return Empty();
        return {AX, AY, AFlags};
    }
    bool IsEmpty() const { return X < 0; }
    TPoint Tile() const { return {X, Y}; }
    bool SameAs(const TMapCell& AOther) const { return *this == AOther; }
    friend bool operator==(const TMapCell&, const TMapCell&) = default;
};

class TTileMap {
public:
    static constexpr int32_t kMaxSide = 256;

    // Sides are clamped to 1..256; every cell empty, every terrain -1, seed 0.
    TTileMap(int32_t AWidth, int32_t AHeight);
    static std::unique_ptr<TTileMap> Create(int32_t AWidth, int32_t AHeight);

    void Assign(const TTileMap& ASource);
    std::unique_ptr<TTileMap> Clone() const;
    // False for null; the seed takes part.
    bool SameAs(const TTileMap* AOther) const;

    // Clamps each side to 1..256 and keeps what lies inside both the old and the new size.
    void Resize(int32_t AWidth, int32_t AHeight);
    // Empties every cell and terrain; size and seed stay.
    void Clear();
    bool InBounds(int32_t X, int32_t Y) const { return X >= 0 && X < FWidth && Y >= 0 && Y < FHeight; }
    // Undo cost estimate: 10 bytes per cell plus 4 per vertex.
    int64_t MemorySize() const;

    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    uint32_t Seed() const { return FSeed; }
    void SetSeed(uint32_t AValue) { FSeed = AValue; }

    // Raw row-major arrays for the file codec and the renderers: cells and cell terrains hold
    // Width * Height entries, vertex terrains (Width + 1) * (Height + 1).
    const std::vector<TMapCell>& CellData() const { return FCells; }
    const std::vector<int32_t>& CellTerrainData() const { return FCellTerrains; }
    const std::vector<int32_t>& VertexTerrainData() const { return FVertexTerrains; }

    // Outside the map the getters answer Empty or -1 and the setters do nothing. SetCell
    // stores the value as given, without normalising an empty cell.
    TMapCell GetCell(int32_t X, int32_t Y) const;
    void SetCell(int32_t X, int32_t Y, const TMapCell& AValue);
    int32_t GetCellTerrain(int32_t X, int32_t Y) const;
    void SetCellTerrain(int32_t X, int32_t Y, int32_t AValue);
    // Corners run from 0 to Width and 0 to Height inclusive.
    int32_t GetVertexTerrain(int32_t X, int32_t Y) const;
    void SetVertexTerrain(int32_t X, int32_t Y, int32_t AValue);

    // The cells written since ResetWritten (a corner counts the cells around it); Assign,
    // Resize and Clear count the whole map. Lets an editor that keeps a copy of the map put
    // back, or compare, only what was touched.
    const TRect& Written() const { return FWritten; }
    void ResetWritten() { FWritten = {}; }
    // Copies the cells of ACells, their terrains and the corners around them from ASource, a
    // map of the same size; they count as written.
    void CopyArea(const TTileMap& ASource, const TRect& ACells);

private:
    void MarkWritten(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom)
    {
        if (FWritten.IsEmpty()) {
            FWritten = {ALeft, ATop, ARight, ABottom};
            return;
        }
        FWritten.Left = std::min(FWritten.Left, ALeft);
        FWritten.Top = std::min(FWritten.Top, ATop);
        FWritten.Right = std::max(FWritten.Right, ARight);
        FWritten.Bottom = std::max(FWritten.Bottom, ABottom);
    }
    void MarkWhole() { FWritten = {0, 0, FWidth, FHeight}; }
    bool VertexInBounds(int32_t X, int32_t Y) const { return X >= 0 && X <= FWidth && Y >= 0 && Y <= FHeight; }
    size_t CellIndex(int32_t X, int32_t Y) const { return static_cast<size_t>(Y) * FWidth + X; }
    size_t VertexIndex(int32_t X, int32_t Y) const { return static_cast<size_t>(Y) * (FWidth + 1) + X; }

    int32_t FWidth = 0;
    int32_t FHeight = 0;
    uint32_t FSeed = 0;
    std::vector<TMapCell> FCells;
    std::vector<int32_t> FCellTerrains;
    std::vector<int32_t> FVertexTerrains;
    TRect FWritten;
};

// The cells, cell terrains and corner terrains in which two maps of one size and seed differ,
// with their values on both sides: the undo record of a map edit, as large as the edit rather
// than the map.
class TMapCellChanges {
public:
    // False (and AChanges empty) when the maps differ in size or seed.
    static bool Between(const TTileMap& ABefore, const TTileMap& AAfter, TMapCellChanges& AChanges);
    // The same, looking only at the cells of ACells and the corners around them: the caller
    // knows the maps agree everywhere else.
    static bool BetweenWithin(const TTileMap& ABefore, const TTileMap& AAfter, const TRect& ACells,
                              TMapCellChanges& AChanges);
    bool IsEmpty() const { return FCells.empty() && FCorners.empty(); }
    // Writes the values of the map after the edit (AForward) or before it into AMap, which has
    // the size the changes were taken at.
    void ApplyTo(TTileMap& AMap, bool AForward) const;
    // The cells touched, in map cells; a changed corner touches the cells around it.
    const TRect& Area() const { return FArea; }
    int64_t MemorySize() const;

private:
    struct TCellChange {
        uint32_t Index;
        TMapCell Before, After;
        int32_t TerrainBefore, TerrainAfter;
    };
    struct TCornerChange {
        uint32_t Index;
        int32_t Before, After;
    };
    std::vector<TCellChange> FCells;
    std::vector<TCornerChange> FCorners;
    TRect FArea;
};

} // namespace qm
