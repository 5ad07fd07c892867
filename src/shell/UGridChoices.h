#pragma once
// The choices the grid and isometric dialogs offer, and the rules that turn their fields into
// grid settings: colour table, presets, opacity percent, tile width, first placement of an
// isometric grid.

#include "model/UCoreTypes.h"
#include "model/UGridSettings.h"

#include <cstdint>
#include <vector>

namespace qm {

struct TGridColorChoice {
    const char* Name;  // Italian, translated where shown
    TAlphaColor Color;  // without alpha
};

// "Blu", "Rosso", "Verde", "Giallo", "Bianco", "Nero", in combo order.
const std::vector<TGridColorChoice>& GridColorChoices();
// The entry whose colour equals AColor's, alpha ignored; -1 when none does.
int GridColorIndex(TAlphaColor AColor);
// The square cell sizes that "Aggiungi" offers: 8, 16, 32, 64.
const std::vector<int32_t>& GridPresetSizes();

// round(alpha x 100 / 255) and round(percent x 255 / 100), the percent clamped to 0..100.
int AlphaToPercent(uint8_t AAlpha);
uint8_t PercentToAlpha(int APercent);
// AColor's red, green and blue with the alpha of APercent.
TAlphaColor WithOpacityPercent(TAlphaColor AColor, int APercent);

struct TIsoPreset {
    const char* Name;
    TIsoProjection Projection;
    int32_t TileWidth;
    int32_t LevelHeight;
};

// The four presets after "—": 32 x 16, 64 x 32 and 16 x 8 at 2:1, 32 x 32 at 1:1.
const std::vector<TIsoPreset>& IsoPresets();
// The field's value rounded down to even; 2 when that is not positive.
int32_t IsoTileWidthFromField(int32_t AValue);
// An isometric grid that is switched off and was never placed (origin 0, 0) gets a tile that
// fits the document and an origin in its upper middle; any other settings stay as they are.
void PrepareFirstIsoPlacement(TGridSettings& ASettings, int32_t ADocumentWidth, int32_t ADocumentHeight);

} // namespace qm
