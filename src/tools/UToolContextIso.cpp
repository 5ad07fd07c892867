// Isometric state, terrain selection and frame-data selection of the tool context.

#include "tools/UToolContext.h"

#include <algorithm>
#include <vector>

#include "algorithms/UIsoRaster.h"
#include "model/UGridSettings.h"
#include "model/UPalette.h"
#include "model/USpriteDocument.h"
#include "model/UTileset.h"

namespace qm {

// ---- Isometric state -----------------------------------------------------------------------

bool TToolContext::IsoActive() const { return FDocument && FDocument->Grids().IsoEnabled; }

void TToolContext::SetIsoPlane(TIsoPlane AValue)
{
    if (AValue == FIsoPlane) return;
    FIsoPlane = AValue;
    Notify(TToolContextEventKind::Iso);
}

void TToolContext::SetIsoLevel(int32_t AValue)
{
    if (AValue == FIsoLevel) return;
    FIsoLevel = AValue;
    Notify(TToolContextEventKind::Iso);
}

void TToolContext::CyclePlane()
{
    switch (FIsoPlane) {
    case TIsoPlane::Top: SetIsoPlane(TIsoPlane::Left); break;
    case TIsoPlane::Left: SetIsoPlane(TIsoPlane::Right); break;
    case TIsoPlane::Right: SetIsoPlane(TIsoPlane::Top); break;
    }
}

uint8_t TToolContext::GetFaceColor(TIsoPlane APlane) const
{
    const uint8_t index = FFaceColors[static_cast<size_t>(APlane)];
    if (FDocument && index > FDocument->Palette().Count()) return 0;
    return index;
}

void TToolContext::SetFaceColor(TIsoPlane APlane, uint8_t AValue)
{
    uint8_t& stored = FFaceColors[static_cast<size_t>(APlane)];
    if (stored == AValue) return;
    stored = AValue;
    Notify(TToolContextEventKind::Iso);
}

bool TToolContext::FacesFromGroup(uint8_t AIndex)
{
    if (!FDocument) return false;
    const TPalette& palette = FDocument->Palette();
    int32_t group = -1;
    int32_t position = -1;
    if (!palette.FindInGroups(AIndex, group, position)) return false;
    std::vector<uint8_t> indices = palette.GetGroup(group).Indices;
    if (indices.empty()) return false;
    const auto luminance = [&palette](uint8_t AEntry) { return TPalette::Luminance(palette.GetColor(AEntry)); };
    // Exchange sort, darkest first; equal luminances keep their order.
    for (size_t i = 0; i + 1 < indices.size(); ++i)
        for (size_t j = i + 1; j < indices.size(); ++j)
            if (luminance(indices[j]) < luminance(indices[i])) std::swap(indices[i], indices[j]);
    const uint8_t byRank[3] = {indices.back(), indices[indices.size() / 2], indices.front()};
    const auto ranks = FaceLightRanks(FDocument->Grids().Light);
    for (size_t plane = 0; plane < 3; ++plane) FFaceColors[plane] = byRank[std::clamp(ranks[plane], 0, 2)];
    Notify(TToolContextEventKind::Iso);
    return true;
}

// ---- Terrain selection ---------------------------------------------------------------------

void TToolContext::SetTerrainSet(int32_t AValue)
{
    if (AValue == FTerrainSet) return;
    FTerrainSet = AValue;
    FTerrain = 0;
    Notify(TToolContextEventKind::Terrain);
    ValidateTerrain();
}

void TToolContext::SetTerrain(int32_t AValue)
{
    if (AValue == FTerrain) return;
    FTerrain = AValue;
    Notify(TToolContextEventKind::Terrain);
    ValidateTerrain();
}

void TToolContext::ValidateTerrain()
{
    int32_t terrainSet = -1;
    int32_t terrain = -1;
    const TTileset* tileset = FDocument ? FDocument->Tileset() : nullptr;
    if (tileset && !tileset->TerrainSets().empty()) {
        const int32_t setCount = static_cast<int32_t>(tileset->TerrainSets().size());
        terrainSet = std::clamp(FTerrainSet, 0, setCount - 1);
        const int32_t terrainCount = static_cast<int32_t>(tileset->TerrainSets()[terrainSet]->Terrains().size());
        if (terrainCount > 0) terrain = std::clamp(FTerrain, 0, terrainCount - 1);
    }
    if (terrainSet == FTerrainSet && terrain == FTerrain) return;
    FTerrainSet = terrainSet;
    FTerrain = terrain;
    Notify(TToolContextEventKind::Terrain);
}

void TToolContext::SetPreviewTileset(const TTileset* AValue)
{
    FPreviewTileset = AValue;
    Notify(TToolContextEventKind::Overlay);
}

// ---- Frame-data selection ------------------------------------------------------------------

void TToolContext::SetFrameDataType(int32_t AValue)
{
    if (AValue == FFrameDataType) return;
    FFrameDataType = AValue;
    ValidateFrameData();
}

void TToolContext::SetDataSelection(const TFrameDataRef& AValue)
{
    if (AValue.SameAs(FDataSelection)) return;
    FDataSelection = AValue;
    Notify(TToolContextEventKind::FrameData);
    Notify(TToolContextEventKind::Overlay);
}

void TToolContext::SetPreviewFrameData(const TFrameData* AValue)
{
    FPreviewFrameData = AValue;
    Notify(TToolContextEventKind::Overlay);
}

const TFrameData* TToolContext::ShownFrameData() const
{
    if (FPreviewFrameData) return FPreviewFrameData;
    if (FDocument && FFrameIndex >= 0 && FFrameIndex < FDocument->FrameCount())
        return &FDocument->GetFrame(FFrameIndex).Data();
    return nullptr;
}

void TToolContext::ValidateFrameData()
{
    int32_t type = -1;
    if (FDocument && FDocument->AllowsFrameData() && FDocument->FrameDataTypes().Count() > 0)
        type = std::clamp(FFrameDataType, 0, FDocument->FrameDataTypes().Count() - 1);
    TFrameDataRef selection = FDataSelection;
    if (!FDocument || FFrameIndex < 0 || FFrameIndex >= FDocument->FrameCount()) {
        selection = TFrameDataRef::None();
    } else if (!selection.IsNone()) {
        const TFrameData& data = FDocument->GetFrame(FFrameIndex).Data();
        const bool valid =
            (selection.Kind == TFrameDataKind::Box && selection.Index < static_cast<int32_t>(data.Boxes().size())) ||
            (selection.Kind == TFrameDataKind::Point && selection.Index < static_cast<int32_t>(data.Points().size()));
        if (!valid) selection = TFrameDataRef::None();
    }
    FFrameDataType = type;
    FDataSelection = selection;
    Notify(TToolContextEventKind::FrameData);
}

} // namespace qm
