/*
 * Cuts the selected part of a cel into a piece (its pixels, a 0/1 mask of the selected positions,
 * and its top-left corner), clears it from the source unless the original is kept, and pastes
 * copies into the target in a row, a grid or around a circle. RunArray checks the target, adds a
 * layer above when asked and runs the edit inside RunWithSnapshot, so the edit becomes one history
 * step or none. The last confirmed options live in a mutex-guarded slot that InitialArrayOptions
 * reads before falling back to defaults.
 */
#include "operations/UArrayOps.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>
#include <optional>

#include "algorithms/URotSprite.h"
#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/USelection.h"
#include "model/USnapshotCommand.h"
#include "model/USpriteDocument.h"

namespace qm {

namespace {

// Cap of ArrayCopyCount: a 100 by 100 grid asks for 9999 copies and is cut to 4096.
constexpr int32_t kMaxCopies = 4096;

std::mutex GRememberedLock;
std::optional<TArrayOptions> GRemembered;

// The selected part of a cel: its pixels, which of them are selected, and where it lies.
struct TArrayPiece {
    std::unique_ptr<TPixelBuffer> Pixels;
    std::unique_ptr<TPixelBuffer> Mask;
    int32_t Left = 0;
    int32_t Top = 0;
};

// Copies each selected pixel of the selection's bounding box to box-local coordinates and marks it
// 1 in Mask: with bounds at 10, 4 the pixel (12, 5) lands at (2, 1).
TArrayPiece ExtractArrayPiece(const TPixelBuffer& ASource, const TSelection& ASelection)
{
    const TRect bounds = ASelection.Bounds();
    TArrayPiece piece{TPixelBuffer::Create(bounds.Width(), bounds.Height()),
                      TPixelBuffer::Create(bounds.Width(), bounds.Height()), bounds.Left, bounds.Top};
    for (int32_t y = bounds.Top; y < bounds.Bottom; ++y)
        for (int32_t x = bounds.Left; x < bounds.Right; ++x) {
            if (!ASelection.Contains(x, y)) continue;
            piece.Pixels->SetPixel(x - bounds.Left, y - bounds.Top, ASource.GetPixel(x, y));
            piece.Mask->SetPixel(x - bounds.Left, y - bounds.Top, 1);
        }
    return piece;
}

// Writes the selected, non-transparent pixels of the piece with their top-left corner at X, Y
// (64-bit, so far-away copies are simply cut off).
void PasteArrayCopy(TPixelBuffer& ATarget, const TPixelBuffer& APixels, const TPixelBuffer& AMask, int64_t X,
                    int64_t Y)
{
    // Rejects, still in 64 bits, a copy lying wholly outside the target, so past this test X and Y
    // fit in int32. With a target 64 wide and a piece 8 wide, X = -8 returns here, while X = -5
    // gives left 5 and right 8.
    if (X >= ATarget.Width() || Y >= ATarget.Height() || X + APixels.Width() <= 0 || Y + APixels.Height() <= 0)
        return;
    const auto dx = static_cast<int32_t>(X), dy = static_cast<int32_t>(Y);
    const int32_t top = std::max(0, -dy), bottom = std::min(APixels.Height(), ATarget.Height() - dy);
    const int32_t left = std::max(0, -dx), right = std::min(APixels.Width(), ATarget.Width() - dx);
    for (int32_t y = top; y < bottom; ++y) {
        const uint8_t* pixels = APixels.RowData(y);
        const uint8_t* mask = AMask.RowData(y);
        uint8_t* out = ATarget.RowData(y + dy);
        for (int32_t x = left; x < right; ++x)
            if (mask[x] != 0 && pixels[x] != 0) out[x + dx] = pixels[x];
    }
}

// The original (index 0, or grid cell 0, 0) is never drawn here; ApplyArray decides what happens
// to it.
void DrawArrayCopies(TPixelBuffer& ATarget, const TArrayPiece& APiece, const TArrayOptions& AOptions)
{
    const int32_t count = ArrayCopyCount(AOptions);
    const int32_t w = APiece.Pixels->Width(), h = APiece.Pixels->Height();
    switch (AOptions.Mode) {
    case TArrayMode::Linear:
        // Left 10 with StepX 16 puts three copies at 26, 42 and 58.
        for (int32_t i = 1; i <= count; ++i)
            PasteArrayCopy(ATarget, *APiece.Pixels, *APiece.Mask, APiece.Left + int64_t{i} * AOptions.StepX,
                           APiece.Top + int64_t{i} * AOptions.StepY);
        break;
    case TArrayMode::Grid: {
        // Row-major; never more copies than the count allows.
        int32_t drawn = 0;
        // Rows and Columns below 1 count as 1. With StepX 10 and RowShift 4, row 1 starts at Left
        // + 4, then Left + 14.
        for (int32_t r = 0; r < std::max(1, AOptions.Rows); ++r)
            for (int32_t c = 0; c < std::max(1, AOptions.Columns); ++c) {
                if (r == 0 && c == 0) continue;
                if (++drawn > count) return;
                PasteArrayCopy(ATarget, *APiece.Pixels, *APiece.Mask,
                               APiece.Left + int64_t{c} * AOptions.StepX + int64_t{r % 2} * AOptions.RowShift,
                               APiece.Top + int64_t{r} * AOptions.StepY);
            }
        break;
    }
    case TArrayMode::Circular: {
        // The piece's centre relative to the circle's, in doubled units.
        const double ox = 2.0 * APiece.Left + w - AOptions.CenterX2;
        const double oy = 2.0 * APiece.Top + h - AOptions.CenterY2;
        const TRotateMethod method = AOptions.RotSprite ? TRotateMethod::RotSprite : TRotateMethod::Nearest;
        for (int32_t i = 1; i <= count; ++i) {
            const double degrees = ArrayAngle(AOptions, i);
            const double a = degrees * std::numbers::pi / 180;
            const double cx2 = AOptions.CenterX2 + ox * std::cos(a) - oy * std::sin(a);
            const double cy2 = AOptions.CenterY2 + ox * std::sin(a) + oy * std::cos(a);
            // A centre this far away puts the copy off any canvas.
            if (std::abs(cx2) > 1e9 || std::abs(cy2) > 1e9) continue;
            std::unique_ptr<TPixelBuffer> pixels, mask;
            // Without RotateCopies only the position turns. The mask is turned with the same angle
            // and method so it stays in step with the pixels.
            if (AOptions.RotateCopies) {
                pixels = RotateBuffer(*APiece.Pixels, degrees, method);
                mask = RotateBuffer(*APiece.Mask, degrees, method);
            }
            const TPixelBuffer& p = pixels ? *pixels : *APiece.Pixels;
            const TPixelBuffer& m = mask ? *mask : *APiece.Mask;
            // SnapToParity matches the side's parity, so the difference is even and the halving is
            // exact even when it is negative: cx2 37.3 with width 4 snaps to 38, which gives a
            // left edge of 17.
            PasteArrayCopy(ATarget, p, m, (SnapToParity(cx2, p.Width()) - p.Width()) / 2,
                           (SnapToParity(cy2, p.Height()) - p.Height()) / 2);
        }
        break;
    }
    }
}

} // namespace

// CenterX2 equal to the canvas width is its middle in doubled units: width 64 is the border
// between pixels 31 and 32.
TArrayOptions TArrayOptions::Default(int32_t APieceWidth, int32_t /*APieceHeight*/, int32_t ACanvasWidth,
                                     int32_t ACanvasHeight)
{
    TArrayOptions options;
    options.StepX = APieceWidth;
    options.CenterX2 = ACanvasWidth;
    options.CenterY2 = ACanvasHeight;
    return options;
}

// Grid and Circular subtract the original. The 64-bit product and the clamp absorb huge or
// negative input, so Circular with Copies 0 gives 0.
int32_t ArrayCopyCount(const TArrayOptions& AOptions)
{
    int64_t count = 0;
    switch (AOptions.Mode) {
    case TArrayMode::Linear: count = AOptions.Copies; break;
    case TArrayMode::Grid:
        count = static_cast<int64_t>(std::max(1, AOptions.Columns)) * std::max(1, AOptions.Rows) - 1;
        break;
    case TArrayMode::Circular: count = static_cast<int64_t>(AOptions.Copies) - 1; break;
    }
    return static_cast<int32_t>(std::clamp<int64_t>(count, 0, kMaxCopies));
}

// A full circle spreads n items over 360 degrees so the last misses the original (Copies 4 gives
// 90, 180 and 270). An arc puts the last copy at its end (TotalAngle 90 gives 30, 60 and 90). n is
// at least 2, so n - 1 is never zero.
double ArrayAngle(const TArrayOptions& AOptions, int32_t AIndex)
{
    const int64_t n = std::max(2, AOptions.Copies);
    if (AOptions.TotalAngle >= 360) return static_cast<double>(static_cast<int64_t>(AIndex) * 360) / static_cast<double>(n);
    return static_cast<double>(static_cast<int64_t>(AIndex) * AOptions.TotalAngle) / static_cast<double>(n - 1);
}

// The checks run in this order, so an empty selection is reported before any layer test, and a
// hidden or locked non-colour layer gets the colour-layer message.
std::string CheckArrayTarget(const TSpriteDocument& ADocument, int32_t ALayerIndex)
{
    if (ALayerIndex < 0 || ALayerIndex >= ADocument.LayerCount()) return Translate("Nessun livello attivo");
    if (ADocument.Selection().IsEmpty()) return Translate("Seleziona prima la parte da ripetere");
    const TSpriteLayer& layer = ADocument.GetLayer(ALayerIndex);
    if (layer.IsColor() && !layer.Visible())
        return TranslateFmt("Il livello «%s» è nascosto: mostralo per modificarlo", layer.Name());
    if (layer.IsColor() && layer.Locked())
        return TranslateFmt("Il livello «%s» è bloccato: sbloccalo per modificarlo", layer.Name());
    if (!layer.IsColor()) return Translate("L'array funziona sui livelli di colore");
    return {};
}

// The piece is taken before clearing, so copies keep the original pixels when ATarget is ASource.
// With a new layer, a kept original is pasted there too.
void ApplyArray(TPixelBuffer& ASource, TPixelBuffer& ATarget, const TSelection& ASelection,
                const TArrayOptions& AOptions)
{
    if (ASelection.IsEmpty()) return;
    const TArrayPiece piece = ExtractArrayPiece(ASource, ASelection);
    if (!AOptions.KeepOriginal) {
        const TRect bounds = ASelection.Bounds();
        for (int32_t y = bounds.Top; y < bounds.Bottom; ++y)
            for (int32_t x = bounds.Left; x < bounds.Right; ++x)
                if (ASelection.Contains(x, y)) ASource.SetPixel(x, y, 0);
    }
    if (AOptions.NewLayer && AOptions.KeepOriginal)
        PasteArrayCopy(ATarget, *piece.Pixels, *piece.Mask, piece.Left, piece.Top);
    DrawArrayCopies(ATarget, piece, AOptions);
}

int32_t RunArray(TSpriteDocument& ADocument, THistory& AHistory, int32_t ALayerIndex, int32_t AFrameIndex,
                 const TArrayOptions& AOptions, const std::string& ANewLayerName, const std::string& ADescription)
{
    // The target is refused before RunWithSnapshot, so a bad target leaves the document and
    // history untouched.
    const std::string problem = CheckArrayTarget(ADocument, ALayerIndex);
    if (!problem.empty()) throw ESpriteError(problem);
    ADocument.CheckFrameIndex(AFrameIndex);
    int32_t target = -1;
    RunWithSnapshot(ADocument, AHistory, ADescription, [&]() {
        // The cel is cloned before any change. The comparison below tells whether the same-layer
        // case changed anything, while an added layer always counts as a change.
        const auto before = ADocument.Cel(ALayerIndex, AFrameIndex).Clone();
        target = ALayerIndex;
        if (AOptions.NewLayer) {
            // The layer is inserted right above the source, so ALayerIndex still names the source.
            ADocument.AddLayer(ANewLayerName, ALayerIndex + 1);
            target = ALayerIndex + 1;
        }
        ApplyArray(ADocument.Cel(ALayerIndex, AFrameIndex), ADocument.Cel(target, AFrameIndex), ADocument.Selection(),
                   AOptions);
        ADocument.NotifyPixelsChanged(ALayerIndex, AFrameIndex, ADocument.Bounds());
        if (target != ALayerIndex) ADocument.NotifyPixelsChanged(target, AFrameIndex, ADocument.Bounds());
        const bool changed = AOptions.NewLayer || !ADocument.Cel(ALayerIndex, AFrameIndex).SameAs(before.get());
        if (!changed) target = -1;
        return changed;
    });
    return target;
}

TArrayOptions InitialArrayOptions(const TSpriteDocument& ADocument)
{
    {
        const std::lock_guard<std::mutex> lock(GRememberedLock);
        if (GRemembered) return *GRemembered;
    }
    const TSelection& selection = ADocument.Selection();
    // An empty selection counts as a 1 by 1 piece, giving StepX 1.
    const TRect bounds = selection.IsEmpty() ? TRect{0, 0, 1, 1} : selection.Bounds();
    return TArrayOptions::Default(bounds.Width(), bounds.Height(), ADocument.Width(), ADocument.Height());
}

void RememberArrayOptions(const TArrayOptions& AOptions)
{
    const std::lock_guard<std::mutex> lock(GRememberedLock);
    GRemembered = AOptions;
}

} // namespace qm
