/*
 * Implements the picture type that scripts handle. The constructor checks the size and charges the
 * pixel bytes to the script's memory before any pixel is written. Reads outside the image, or of
 * the wrong kind, give 0, and such writes are ignored. Each transform builds a new image of its
 * own, copies the source palette into it, and calls ScriptCheckpoint once per row so that long
 * loops heed the script's time limit and stop. WritePng pads the palette so that every index used
 * has a colour.
 */
#include "scripting/UScriptImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>

#include "algorithms/UPixelTransforms.h"
#include "algorithms/UPngWriter.h"
#include "algorithms/URgbaImage.h"
#include "model/ULocalization.h"
#include "model/UPixelBuffer.h"

namespace qm {

// Delegates with AFill set, so a new image starts as all zero bytes: index 0 everywhere, or colour
// 0 with alpha 0.
TScriptImage::TScriptImage(TScriptImageKind AKind, int32_t AWidth, int32_t AHeight)
    : TScriptImage(AKind, AWidth, AHeight, true)
{
}

TScriptImage::TScriptImage(TScriptImageKind AKind, int32_t AWidth, int32_t AHeight, bool AFill)
    : FKind(AKind), FWidth(AWidth), FHeight(AHeight)
{
    // The check runs before any charge or allocation, so an image is never larger than the limits;
    // 16384×4096 (67,108,864 pixels) passes, 16384×4097 throws.
    CheckSize(AWidth, AHeight);
    const size_t count = static_cast<size_t>(AWidth) * static_cast<size_t>(AHeight);
    // Indexed images take one byte per pixel and RGBA images take sizeof(TAlphaColor); a 100×50
    // indexed image charges 5,000 bytes.
    FCharge = TScriptCharge(count * (AKind == TScriptImageKind::Indexed ? 1 : sizeof(TAlphaColor)));
    // With AFill false the image is charged but its pixel vectors stay empty, so the caller must
    // supply exactly width×height pixels before any access through Offset.
    if (!AFill) return;
    // Zeroed a megabyte at a time with the checkpoint between the steps.
    const auto check = [] { ScriptCheckpoint(); };
    if (AKind == TScriptImageKind::Indexed) GrowWithZeros(FIndices, count, check);
    else GrowWithZeros(FPixels, count, check);
}

void TScriptImage::CheckSize(int64_t AWidth, int64_t AHeight)
{
    // The product is only reached once both sides are within 1..16384, so it cannot overflow.
    if (AWidth < 1 || AHeight < 1 || AWidth > kMaxSide || AHeight > kMaxSide || AWidth * AHeight > kMaxPixels)
        throw ESpriteError(TranslateFmt("Dimensioni dell'immagine non valide: %d × %d", AWidth, AHeight));
}

std::unique_ptr<TScriptImage> TScriptImage::FromRgba(TRgbaImage AImage)
{
    // The picture's pixels are taken over, not copied.
    auto image = std::unique_ptr<TScriptImage>(new TScriptImage(TScriptImageKind::Rgba, AImage.Width, AImage.Height, false));
    // AImage's width and height already passed CheckSize in the constructor; its Pixels vector is
    // expected to hold Width×Height colours.
    image->FPixels = std::move(AImage.Pixels);
    return image;
}

// A full-size Sub, so the clone also gets the palette and heeds the checkpoints.
std::unique_ptr<TScriptImage> TScriptImage::Clone() const { return Sub(0, 0, FWidth, FHeight); }

uint8_t TScriptImage::GetIndex(int32_t X, int32_t Y) const
{
    return FKind == TScriptImageKind::Indexed && Inside(X, Y) ? FIndices[Offset(X, Y)] : 0;
}

void TScriptImage::SetIndex(int32_t X, int32_t Y, int64_t AValue)
{
    // The value is cut to its low 8 bits, so 258 is stored as 2.
    if (FKind == TScriptImageKind::Indexed && Inside(X, Y)) FIndices[Offset(X, Y)] = static_cast<uint8_t>(AValue);
}

TAlphaColor TScriptImage::GetColor(int32_t X, int32_t Y) const
{
    if (!Inside(X, Y)) return 0;
    if (FKind == TScriptImageKind::Rgba) return FPixels[Offset(X, Y)];
    const uint8_t index = FIndices[Offset(X, Y)];
    // An index beyond the palette reads as colour 0, not as an error.
    return index < FPalette.size() ? FPalette[index] : 0;
}

void TScriptImage::SetColor(int32_t X, int32_t Y, TAlphaColor AValue)
{
    if (FKind == TScriptImageKind::Rgba && Inside(X, Y)) FPixels[Offset(X, Y)] = AValue;
}

std::string TScriptImage::RowBytes(int64_t AY) const
{
    // The row is tested as int64 before narrowing, so a huge script value cannot wrap into a valid
    // row.
    if (AY < 0 || AY >= FHeight) return {};
    const auto y = static_cast<int32_t>(AY);
    if (FKind == TScriptImageKind::Indexed)
        return std::string(reinterpret_cast<const char*>(&FIndices[Offset(0, y)]), static_cast<size_t>(FWidth));
    // Each RGBA row is rewritten as r, g, b, a bytes, whatever order TAlphaColor keeps in memory.
    std::string bytes(static_cast<size_t>(FWidth) * 4, '\0');
    for (int32_t x = 0; x < FWidth; ++x) {
        const TAlphaColor color = FPixels[Offset(x, y)];
        bytes[4 * x] = static_cast<char>(RedOf(color));
        bytes[4 * x + 1] = static_cast<char>(GreenOf(color));
        bytes[4 * x + 2] = static_cast<char>(BlueOf(color));
        bytes[4 * x + 3] = static_cast<char>(AlphaOf(color));
    }
    return bytes;
}

std::unique_ptr<TScriptImage> TScriptImage::Sub(int64_t X, int64_t Y, int64_t AWidth, int64_t AHeight) const
{
    // Script values may be anything: bound them before any sum so nothing overflows.
    constexpr int64_t kFar = 1LL << 40;
    X = std::clamp(X, -kFar, kFar);
    Y = std::clamp(Y, -kFar, kFar);
    AWidth = std::min(AWidth, kFar);
    AHeight = std::min(AHeight, kFar);
    const int64_t left = std::max<int64_t>(X, 0);
    const int64_t top = std::max<int64_t>(Y, 0);
    // Example: on a 10×10 image, Sub(-3, 2, 5, 20) gives left 0, top 2, right 2 and bottom 10,
    // which is a 2×8 image.
    const int64_t right = std::min<int64_t>(X + AWidth, FWidth);
    const int64_t bottom = std::min<int64_t>(Y + AHeight, FHeight);
    // A zero or negative size throws, as does a rectangle that lies fully outside the image.
    if (AWidth <= 0 || AHeight <= 0 || right <= left || bottom <= top)
        throw ESpriteError(Translate("Rettangolo fuori dall'immagine"));
    // The target is made zero-filled through the public constructor, then overwritten one row at a
    // time.
    auto image = std::make_unique<TScriptImage>(FKind, static_cast<int32_t>(right - left),
                                                static_cast<int32_t>(bottom - top));
    image->FPalette = FPalette;
    for (int32_t row = 0; row < image->FHeight; ++row) {
        ScriptCheckpoint();
        const size_t from = Offset(static_cast<int32_t>(left), static_cast<int32_t>(top) + row);
        const size_t to = image->Offset(0, row);
        if (FKind == TScriptImageKind::Indexed)
            std::memcpy(&image->FIndices[to], &FIndices[from], static_cast<size_t>(image->FWidth));
        else
            std::memcpy(&image->FPixels[to], &FPixels[from], static_cast<size_t>(image->FWidth) * sizeof(TAlphaColor));
    }
    return image;
}

void TScriptImage::Copy(const TScriptImage& ASource, int64_t X, int64_t Y, bool AOpaqueOnly)
{
    if (ASource.FKind != FKind) throw ESpriteError(Translate("Le immagini devono essere dello stesso tipo"));
    constexpr int64_t kFar = 1LL << 40;
    X = std::clamp(X, -kFar, kFar);
    Y = std::clamp(Y, -kFar, kFar);
    const int64_t firstRow = std::max<int64_t>(0, -Y);
    // Only the overlap is copied. Example: into a 10-wide image, a 4-wide source at X=8 copies
    // columns 0..1 (lastColumn = min(4, 10-8)), and at X=-3 it starts at source column 3.
    const int64_t lastRow = std::min<int64_t>(ASource.FHeight, FHeight - Y);
    const int64_t firstColumn = std::max<int64_t>(0, -X);
    const int64_t lastColumn = std::min<int64_t>(ASource.FWidth, FWidth - X);
    for (int64_t i = firstRow; i < lastRow; ++i) {
        ScriptCheckpoint();
        for (int64_t j = firstColumn; j < lastColumn; ++j) {
            const size_t from = ASource.Offset(static_cast<int32_t>(j), static_cast<int32_t>(i));
            const size_t to = Offset(static_cast<int32_t>(X + j), static_cast<int32_t>(Y + i));
            if (FKind == TScriptImageKind::Indexed) {
                const uint8_t value = ASource.FIndices[from];
                // In opaque-only mode, index 0 counts as transparent and leaves the target pixel
                // as it was.
                if (!AOpaqueOnly || value != 0) FIndices[to] = value;
            } else {
                const TAlphaColor value = ASource.FPixels[from];
                // For RGBA images, only pixels with alpha 0 are skipped.
                if (!AOpaqueOnly || AlphaOf(value) != 0) FPixels[to] = value;
            }
        }
    }
}

void TScriptImage::Put(const TScriptImage& ASource, int64_t X, int64_t Y) { Copy(ASource, X, Y, false); }

void TScriptImage::Paste(const TScriptImage& ASource, int64_t X, int64_t Y) { Copy(ASource, X, Y, true); }

std::unique_ptr<TScriptImage> TScriptImage::Rotated(double AAngle, int32_t& ADeltaX, int32_t& ADeltaY) const
{
    if (FKind == TScriptImageKind::Rgba) throw ESpriteError(Translate("La rotazione vale solo per le immagini a indici"));
    // NaN or an infinity would leave the sampling without any position to take.
    if (!std::isfinite(AAngle)) throw ESpriteError(Translate("Angolo di rotazione non valido"));
    // The two working buffers: the source and its rotated bounding box (at most half the
    // square of the sides' sum).
    const uint64_t sides = static_cast<uint64_t>(FWidth) + static_cast<uint64_t>(FHeight);
    // The charge is held until return. Example for 100×50: sides 150, so 4 × (5000 + 22500/2) =
    // 65,000 bytes.
    const TScriptCharge work(sizeof(uint32_t) * (static_cast<uint64_t>(FWidth) * FHeight + sides * sides / 2));
    // The indices are copied into a TPixelBuffer because RotateBufferNearest works on that type.
    TPixelBuffer buffer(FWidth, FHeight);
    for (int32_t y = 0; y < FHeight; ++y) {
        ScriptCheckpoint();
        for (int32_t x = 0; x < FWidth; ++x) buffer.SetPixel(x, y, FIndices[Offset(x, y)]);
    }
    const std::unique_ptr<TPixelBuffer> rotated = RotateBufferNearest(buffer, AAngle, [] { ScriptCheckpoint(); });
    ScriptCheckpoint();
    auto image = std::make_unique<TScriptImage>(TScriptImageKind::Indexed, rotated->Width(), rotated->Height());
    image->FPalette = FPalette;
    for (int32_t y = 0; y < image->FHeight; ++y) {
        ScriptCheckpoint();
        for (int32_t x = 0; x < image->FWidth; ++x) image->FIndices[image->Offset(x, y)] = rotated->GetPixel(x, y);
    }
    // Integer division truncates toward zero. Example: 100×50 rotated to 70×70 gives ADeltaX 15
    // and ADeltaY -10.
    ADeltaX = (FWidth - image->FWidth) / 2;
    ADeltaY = (FHeight - image->FHeight) / 2;
    return image;
}

std::unique_ptr<TScriptImage> TScriptImage::Flipped(bool AHorizontal) const
{
    auto image = std::make_unique<TScriptImage>(FKind, FWidth, FHeight);
    image->FPalette = FPalette;
    for (int32_t y = 0; y < FHeight; ++y) {
        ScriptCheckpoint();
        for (int32_t x = 0; x < FWidth; ++x) {
            // A horizontal flip mirrors columns (x reads FWidth-1-x) and a vertical flip mirrors
            // rows; the destination uses this image's Offset, which is valid because the sizes
            // match.
            const size_t from = AHorizontal ? Offset(FWidth - 1 - x, y) : Offset(x, FHeight - 1 - y);
            if (FKind == TScriptImageKind::Indexed) image->FIndices[Offset(x, y)] = FIndices[from];
            else image->FPixels[Offset(x, y)] = FPixels[from];
        }
    }
    return image;
}

std::unique_ptr<TScriptImage> TScriptImage::Scaled(int64_t AFactor) const
{
    // The factor is bounded first, so the int64 products cannot overflow; a 5000-wide image with
    // factor 4 (20000) throws. A result within the sides but over kMaxPixels, such as 8192×8192
    // scaled by 2, still throws from the constructor.
    if (AFactor < 1 || AFactor > kMaxSide || FWidth * AFactor > kMaxSide || FHeight * AFactor > kMaxSide)
        throw ESpriteError(TranslateFmt("Fattore di scala non valido: %d", AFactor));
    const auto factor = static_cast<int32_t>(AFactor);
    auto image = std::make_unique<TScriptImage>(FKind, FWidth * factor, FHeight * factor);
    image->FPalette = FPalette;
    for (int32_t y = 0; y < image->FHeight; ++y) {
        ScriptCheckpoint();
        for (int32_t x = 0; x < image->FWidth; ++x) {
            // Nearest neighbour: each source pixel becomes a factor×factor block; with factor 3,
            // target x 7 reads source x 2.
            const size_t from = Offset(x / factor, y / factor);
            if (FKind == TScriptImageKind::Indexed) image->FIndices[image->Offset(x, y)] = FIndices[from];
            else image->FPixels[image->Offset(x, y)] = FPixels[from];
        }
    }
    return image;
}

void TScriptImage::WritePng(std::ostream& AStream) const
{
    // The encoder's rows and the stream's bytes: never more than twice the pixels.
    const TScriptCharge work(2 * (FIndices.size() + FPixels.size() * sizeof(TAlphaColor)) + 65536);
    ScriptCheckpoint();
    const auto check = [] { ScriptCheckpoint(); };
    if (FKind == TScriptImageKind::Rgba) {
        WritePngRgba(AStream, FWidth, FHeight, FPixels, check);
        return;
    }
    std::vector<TAlphaColor> palette = FPalette;
    // The palette grows with colour-0 entries until it covers the largest index used; a 3-entry
    // palette with index 5 present becomes 6 entries. Since the index fits in a byte, at most 256
    // entries result.
    const uint8_t largest = FIndices.empty() ? 0 : *std::max_element(FIndices.begin(), FIndices.end());
    while (palette.size() <= largest) palette.push_back(0);
    // SetPalette accepts any length, so a longer palette is cut to 256 entries.
    if (palette.size() > 256) palette.resize(256);
    WritePngIndexed(AStream, FWidth, FHeight, FIndices, palette, check);
}

} // namespace qm
