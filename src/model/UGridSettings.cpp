/*
 * Keeps a document's grid settings as one copyable value: rectangular grids, snap choice,
 * isometric grid, pivot and guides. Add, SetGrid and Delete reject cells below 1 × 1 and keep
 * SnapGrid on the same grid. Clone goes through Assign, which raises iso sizes to their least
 * values.
 */
#include "model/UGridSettings.h"

#include <fmt/format.h>

#include <stdexcept>

#include "model/ULocalization.h"

namespace qm {

namespace {

// Throws before the caller touches the list, so a rejected grid changes nothing.
void CheckCell(const TGridDef& AGrid)
{
    if (AGrid.CellWidth < 1 || AGrid.CellHeight < 1)
        throw ESpriteError(Translate("La cella della griglia deve essere di almeno 1 × 1 pixel"));
}

} // namespace

TGridDef TGridDef::Create(int32_t AWidth, int32_t AHeight)
{
    TGridDef grid;
    grid.Name = fmt::format("{} × {}", AWidth, AHeight);
    grid.CellWidth = AWidth;
    grid.CellHeight = AHeight;
    return grid;
}

bool SameGuides(const std::vector<TGuide>& A, const std::vector<TGuide>& B) { return A == B; }

std::unique_ptr<TGridSettings> TGridSettings::Clone() const
{
    auto copy = Create();
    copy->Assign(*this);
    return copy;
}

void TGridSettings::Assign(const TGridSettings& ASource)
{
    *this = ASource;
    // Iso sizes below their least values are raised, e.g. a TileWidth of 0 becomes 2.
    Iso = Iso.Clamped();
}

bool TGridSettings::SameAs(const TGridSettings* AOther) const
{
    if (AOther == nullptr) return false;
    const TGridSettings& o = *AOther;
    return FGrids == o.FGrids && SnapEnabled == o.SnapEnabled && SnapMode == o.SnapMode && SnapGrid == o.SnapGrid &&
           IsoEnabled == o.IsoEnabled && Iso.SameAs(o.Iso) && IsoVisible == o.IsoVisible && IsoColor == o.IsoColor &&
           Light == o.Light && HasPivot == o.HasPivot && Pivot == o.Pivot && SameGuides(Guides, o.Guides);
}

TGridDef TGridSettings::GetGrid(int32_t AIndex) const
{
    if (AIndex < 0 || AIndex >= Count()) throw std::out_of_range(fmt::format("grid index {} out of range", AIndex));
    return FGrids[static_cast<size_t>(AIndex)];
}

void TGridSettings::SetGrid(int32_t AIndex, const TGridDef& AValue)
{
    CheckCell(AValue);
    // Called only for its range check. The cell is checked first, so a bad cell at a bad index
    // raises ESpriteError.
    GetGrid(AIndex);
    FGrids[static_cast<size_t>(AIndex)] = AValue;
}

int32_t TGridSettings::Add(const TGridDef& AGrid)
{
    CheckCell(AGrid);
    FGrids.push_back(AGrid);
    return Count() - 1;
}

void TGridSettings::Delete(int32_t AIndex)
{
    GetGrid(AIndex);
    FGrids.erase(FGrids.begin() + AIndex);
    // Snapping follows its grid: removing an earlier grid moves the snap grid down one place.
    if (AIndex < SnapGrid) --SnapGrid;
    // With grids A, B, C and SnapGrid 2, deleting C leaves 2, which is past the end, so it drops
    // to 1. Deleting the only grid gives 0.
    if (SnapGrid >= Count()) SnapGrid = Count() > 0 ? Count() - 1 : 0;
}

void TGridSettings::OffsetGuides(int32_t DX, int32_t DY, int32_t AWidth, int32_t AHeight)
{
    std::vector<TGuide> kept;
    for (const TGuide& guide : Guides) {
        const int32_t position = guide.Position + (guide.Vertical ? DX : DY);
        const int32_t limit = guide.Vertical ? AWidth : AHeight;
        // Guides keep their order. For example, a vertical guide at 10 moved by DX -12 reaches -2
        // and is dropped.
        if (position >= 0 && position <= limit) kept.push_back({guide.Vertical, position});
    }
    Guides = std::move(kept);
}

TPoint TGridSettings::EffectivePivot(int32_t AWidth, int32_t AHeight) const
{
    if (HasPivot) return Pivot;
    if (IsoEnabled) {
        const TPointF centre = Iso.CellToScreen(0.5, 0.5, 0);
        return {RoundHalfEven(centre.X), RoundHalfEven(centre.Y)};
    }
    return {AWidth / 2, AHeight};
}

} // namespace qm
