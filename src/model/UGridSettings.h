#pragma once
// A document's grid settings: rectangular grids, snapping choice, isometric grid, light
// direction, pivot and ruler guides. A value object: edits replace the whole object (through a
// command or a snapshot), so undo restores exactly what was there.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/UCoreTypes.h"
#include "model/UIsoGrid.h"

namespace qm {

struct TGridDef {
    std::string Name;
    bool Visible = true;
    int32_t CellWidth = 1;  // at least 1
    int32_t CellHeight = 1;
    int32_t OffsetX = 0;  // the grid's origin in canvas pixels
    int32_t OffsetY = 0;
    TAlphaColor Color = 0x8C5B9BD5u;
    TGridStyle Style = TGridStyle::Solid;

    // Named "W × H" (a fixed text, not translated).
    static TGridDef Create(int32_t AWidth, int32_t AHeight);
    friend bool operator==(const TGridDef&, const TGridDef&) = default;
};

struct TGuide {
    bool Vertical = false;  // true: a line at canvas column Position, false: at canvas row Position
    int32_t Position = 0;   // 0..width or 0..height: a guide may stand on the far edge

    static TGuide Create(bool AVertical, int32_t APosition) { return {AVertical, APosition}; }
    friend bool operator==(const TGuide&, const TGuide&) = default;
};

bool SameGuides(const std::vector<TGuide>& A, const std::vector<TGuide>& B);

class TGridSettings {
public:
    static std::unique_ptr<TGridSettings> Create() { return std::make_unique<TGridSettings>(); }
    std::unique_ptr<TGridSettings> Clone() const;
    void Assign(const TGridSettings& ASource);
    // Full equality of grids, fields and guides; false for null.
    bool SameAs(const TGridSettings* AOther) const;

    int32_t Count() const { return static_cast<int32_t>(FGrids.size()); }
    // An index outside the list raises std::out_of_range.
    TGridDef GetGrid(int32_t AIndex) const;
    // A cell below 1 x 1 raises ESpriteError and changes nothing.
    void SetGrid(int32_t AIndex, const TGridDef& AValue);
    int32_t Add(const TGridDef& AGrid);
    // Keeps SnapGrid on the same grid when an earlier one goes, and within the list.
    void Delete(int32_t AIndex);
    // Removes every grid; SnapGrid stays as it is.
    void Clear() { FGrids.clear(); }
    // Moves the guides with the canvas content and drops those that leave 0..AWidth (vertical)
    // or 0..AHeight (horizontal).
    void OffsetGuides(int32_t DX, int32_t DY, int32_t AWidth, int32_t AHeight);
    // The pivot, else the centre of iso cell (0, 0) when iso is on, else the bottom centre.
    TPoint EffectivePivot(int32_t AWidth, int32_t AHeight) const;

private:
    std::vector<TGridDef> FGrids;

public:
    // Written directly by whoever prepares a new settings object.
    bool SnapEnabled = false;
    TSnapMode SnapMode = TSnapMode::CellCenter;
    int32_t SnapGrid = 0;  // index into the grids of the grid used for snapping
    bool IsoEnabled = false;
    TIsoGrid Iso = TIsoGrid::Default();
    bool IsoVisible = true;
    TAlphaColor IsoColor = 0x8CE0A040u;
    TLightDirection Light = TLightDirection::NorthWest;
    bool HasPivot = false;
    TPoint Pivot;  // canvas pixels, meaningful when HasPivot
    std::vector<TGuide> Guides;
};

} // namespace qm
