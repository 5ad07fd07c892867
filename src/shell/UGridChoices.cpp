/*
 * Holds the grid dialogs' fixed tables (colours, cell sizes, isometric presets) and the
 * conversions between dialog fields and TGridSettings values; each table is built once on first
 * call.
 */
#include "shell/UGridChoices.h"

#include "model/ULocalization.h"

#include <algorithm>

namespace qm {

const std::vector<TGridColorChoice>& GridColorChoices()
{
    static const std::vector<TGridColorChoice> choices = {
        {TrNoop("Blu"), 0x5B9BD5},    {TrNoop("Rosso"), 0xE05050},  {TrNoop("Verde"), 0x5CB85C},
        {TrNoop("Giallo"), 0xF0C040}, {TrNoop("Bianco"), 0xFFFFFF}, {TrNoop("Nero"), 0x000000}};
    return choices;
}

int GridColorIndex(TAlphaColor AColor)
{
    const auto& choices = GridColorChoices();
    for (size_t i = 0; i < choices.size(); ++i)
        if ((AColor & 0xFFFFFFu) == choices[i].Color) return static_cast<int>(i);
    return -1;
}

const std::vector<int32_t>& GridPresetSizes()
{
    static const std::vector<int32_t> sizes = {8, 16, 32, 64};
    return sizes;
}

int AlphaToPercent(uint8_t AAlpha)
{
    // RoundHalfEven sends ties to the even integer; alpha 128 gives 50.196, which rounds to 50.
    return RoundHalfEven(AAlpha * 100.0 / 255.0);
}

uint8_t PercentToAlpha(int APercent)
{
    // 50 gives 127.5, which rounds to the even 128; 150 is clamped to 100 and gives 255.
    return static_cast<uint8_t>(RoundHalfEven(std::clamp(APercent, 0, 100) * 255.0 / 100.0));
}

TAlphaColor WithOpacityPercent(TAlphaColor AColor, int APercent)
{
    return (AColor & 0xFFFFFFu) | (static_cast<TAlphaColor>(PercentToAlpha(APercent)) << 24);
}

const std::vector<TIsoPreset>& IsoPresets()
{
    static const std::vector<TIsoPreset> presets = {
        {TrNoop("Tile 32 × 16 (2:1)"), TIsoProjection::TwoToOne, 32, 16},
        {TrNoop("Tile 64 × 32 (2:1)"), TIsoProjection::TwoToOne, 64, 32},
        {TrNoop("Tile 16 × 8 (2:1)"), TIsoProjection::TwoToOne, 16, 8},
        {TrNoop("Tile 32 × 32 (1:1)"), TIsoProjection::OneToOne, 32, 16}};
    return presets;
}

int32_t IsoTileWidthFromField(int32_t AValue)
{
    // Clearing bit 0 rounds down to even. 7 gives 6; 1 gives 0, which is replaced by 2; and -3
    // gives -4, which is also replaced by 2.
    const int32_t even = AValue & ~1;
    return even > 0 ? even : 2;
}

void PrepareFirstIsoPlacement(TGridSettings& ASettings, int32_t ADocumentWidth, int32_t ADocumentHeight)
{
    TIsoGrid& iso = ASettings.Iso;
    // Origin (0, 0) means the grid was never placed; an enabled grid or an already placed one is
    // left alone.
    if (ASettings.IsoEnabled || iso.OriginX != 0 || iso.OriginY != 0) return;
    // The tile is at most half the document width rounded down to even, but never under 4: width
    // 40 caps it at 20, and width 6 still gives 4.
    iso.TileWidth = std::max(4, std::min(iso.TileWidth, (ADocumentWidth / 2) & ~1));
    // Level height is at most half the tile width and at least 1.
    iso.LevelHeight = std::max(1, std::min(iso.LevelHeight, iso.TileWidth / 2));
    iso.OriginX = ADocumentWidth / 2;
    iso.OriginY = ADocumentHeight / 4;
}

} // namespace qm
