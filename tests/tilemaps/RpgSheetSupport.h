#pragma once
// RPG Maker sheets drawn in code for the import tests: every pixel opaque and telling its own
// position, so a copied quarter shows where it came from.

#include <cstdint>

#include "algorithms/URgbaImage.h"
#include "tilemaps/URpgMakerSheets.h"

namespace qm::test {

inline TAlphaColor PositionColor(int32_t X, int32_t Y)
{
    return MakeAlphaColor(static_cast<uint8_t>(X), static_cast<uint8_t>(Y),
                          static_cast<uint8_t>((X >> 8) | ((Y >> 8) << 4)), 255);
}

// A complete sheet of the type at ACell pixels per cell.
inline TRgbaImage FullSheet(TRpgTileType AType, int32_t ACell)
{
    const TPoint size = RpgSheetSize(AType);
    TRgbaImage image(size.X * ACell, size.Y * ACell);
    for (int32_t y = 0; y < image.Height; ++y)
        for (int32_t x = 0; x < image.Width; ++x) image.Row(y)[x] = PositionColor(x, y);
    return image;
}

// Every pixel of the image repeated AFactor times in both directions.
inline TRgbaImage Enlarged(const TRgbaImage& AImage, int32_t AFactor)
{
    TRgbaImage image(AImage.Width * AFactor, AImage.Height * AFactor);
    for (int32_t y = 0; y < image.Height; ++y)
        for (int32_t x = 0; x < image.Width; ++x) image.Row(y)[x] = AImage.GetPixel(x / AFactor, y / AFactor);
    return image;
}

} // namespace qm::test
