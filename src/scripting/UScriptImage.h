#pragma once
// The picture scripts handle: palette-indexed (one byte per pixel with its own palette) or RGBA
// (one ARGB colour per pixel). Knows nothing of Lua. Sides 1..16384, at most 67,108,864 pixels.
// An image made inside a script's native call counts against that script's memory cap, and
// its loops honour the script's time limit and stop.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "model/UCoreTypes.h"
#include "scripting/UScriptLimits.h"

namespace qm {

struct TRgbaImage;

enum class TScriptImageKind { Indexed, Rgba };

class TScriptImage {
public:
    static constexpr int32_t kMaxSide = 16384;
    static constexpr int64_t kMaxPixels = 67108864;

    // Fully transparent with an empty palette; sizes outside the limits raise ESpriteError
    // "Dimensioni dell'immagine non valide: %d × %d".
    TScriptImage(TScriptImageKind AKind, int32_t AWidth, int32_t AHeight);
    // Raises the same error as the constructor for a size outside the limits.
    static void CheckSize(int64_t AWidth, int64_t AHeight);
    static std::unique_ptr<TScriptImage> FromRgba(TRgbaImage AImage);

    TScriptImageKind Kind() const { return FKind; }
    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    const std::vector<TAlphaColor>& Palette() const { return FPalette; }
    void SetPalette(std::vector<TAlphaColor> APalette) { FPalette = std::move(APalette); }
    const std::vector<uint8_t>& Indices() const { return FIndices; }
    std::vector<uint8_t>& Indices() { return FIndices; }
    const std::vector<TAlphaColor>& Pixels() const { return FPixels; }

    std::unique_ptr<TScriptImage> Clone() const;
    uint8_t GetIndex(int32_t X, int32_t Y) const;
    void SetIndex(int32_t X, int32_t Y, int64_t AValue);
    TAlphaColor GetColor(int32_t X, int32_t Y) const;
    void SetColor(int32_t X, int32_t Y, TAlphaColor AValue);
    // 4 bytes per pixel (r, g, b, a) or 1 per pixel; empty outside the rows.
    std::string RowBytes(int64_t AY) const;
    // The part of the rectangle inside the image; "Rettangolo fuori dall'immagine" when none.
    std::unique_ptr<TScriptImage> Sub(int64_t X, int64_t Y, int64_t AWidth, int64_t AHeight) const;
    // Every source pixel / only opaque ones; the kinds must match.
    void Put(const TScriptImage& ASource, int64_t X, int64_t Y);
    void Paste(const TScriptImage& ASource, int64_t X, int64_t Y);
    // Indexed images only; ADeltaX/Y: the new top left relative to the old, centres shared.
    std::unique_ptr<TScriptImage> Rotated(double AAngle, int32_t& ADeltaX, int32_t& ADeltaY) const;
    std::unique_ptr<TScriptImage> Flipped(bool AHorizontal) const;
    std::unique_ptr<TScriptImage> Scaled(int64_t AFactor) const;
    void WritePng(std::ostream& AStream) const;

private:
    // Without AFill the pixel vectors stay empty for the caller to fill.
    TScriptImage(TScriptImageKind AKind, int32_t AWidth, int32_t AHeight, bool AFill);
    void Copy(const TScriptImage& ASource, int64_t X, int64_t Y, bool AOpaqueOnly);
    size_t Offset(int32_t X, int32_t Y) const { return static_cast<size_t>(Y) * FWidth + X; }
    bool Inside(int64_t X, int64_t Y) const { return X >= 0 && Y >= 0 && X < FWidth && Y < FHeight; }

    TScriptImageKind FKind;
    int32_t FWidth;
    int32_t FHeight;
    std::vector<uint8_t> FIndices;
    std::vector<TAlphaColor> FPixels;
    std::vector<TAlphaColor> FPalette;
    // The pixel bytes, charged to the script that made the image (if one did).
    TScriptCharge FCharge;
};

} // namespace qm
