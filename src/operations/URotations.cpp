/*
 * Generates rotated copies of a frame range as new animation frames, one block of frames per
 * angle, tagged either per angle or with a single tag. ValidateRotations checks the options in a
 * fixed order, and GenerateRotations runs it again and throws before touching the document.
 * Content bounds, enlarge margins, tag names and the facing match are recomputed from the document
 * and options on each call; nothing is stored. Centres are passed doubled, so half-pixel centres
 * stay whole numbers. GenerateRotations may grow the canvas first, and it reads the centre only
 * after that step.
 */
#include "operations/URotations.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>

#include <fmt/printf.h>

#include "algorithms/UNormalMap.h"
#include "model/UGridSettings.h"
#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/USnapshotCommand.h"
#include "model/USpriteDocument.h"
#include "model/UTextUtils.h"

namespace qm {

namespace {

// The cap on the frame count after generation, existing frames included.
constexpr int32_t kMaxFrames = 10000;
// The cap on either side of an enlarged canvas.
constexpr int32_t kMaxCanvasSide = 4096;

// Bounds of the pixels that are not 0; empty when there are none.
TRect NonZeroBounds(const TPixelBuffer& ABuffer)
{
    TRect bounds;
    for (int32_t y = 0; y < ABuffer.Height(); ++y) {
        const uint8_t* row = ABuffer.RowData(y);
        const uint8_t* end = row + ABuffer.Width();
        // The rows are scanned one by one; a row with no non-zero pixel leaves the bounds
        // unchanged.
        const uint8_t* first = std::find_if(row, end, [](uint8_t P) { return P != 0; });
        if (first == end) continue;
        // The reverse search from the row end back to first always stops at first at the latest.
        // base() then points one past the last non-zero pixel, so Right is exclusive, as is Bottom
        // = y + 1.
        const uint8_t* last = std::find_if(std::make_reverse_iterator(end), std::make_reverse_iterator(first),
                                           [](uint8_t P) { return P != 0; }).base();
        bounds = bounds.Union({static_cast<int32_t>(first - row), y, static_cast<int32_t>(last - row), y + 1});
    }
    return bounds;
}

bool IsAngleTagTaken(const TSpriteDocument& ADocument, const TRotationOptions& AOptions, std::string& AName)
{
    const std::string name = TrimBlanks(AOptions.Name);
    // With matching facings, tags share the plain name and are told apart by facing, so the test
    // is the name together with each rotated facing. Otherwise it is each angle-suffixed name with
    // no facing. The first clash found is reported.
    if (RotationFacingsMatch(ADocument, AOptions)) {
        for (int32_t a = 0; a < AOptions.Count; ++a) {
            const int32_t index = ADocument.IndexOfTag(name, RotatedFacing(AOptions.SourceFacing, AOptions.Angle(a)));
            if (index < 0) continue;
            AName = ADocument.TagDisplayName(index);
            return true;
        }
        return false;
    }
    for (const std::string& tag : RotationTagNames(AOptions)) {
        if (ADocument.IndexOfTag(tag, TFacing::None) < 0) continue;
        AName = tag;
        return true;
    }
    return false;
}

} // namespace

double TRotationOptions::Angle(int32_t AIndex) const
{
    // A Count below 1 divides by 1 instead of 0. Count 8 clockwise from StartAngle 0 gives 0, 45,
    // …, 315; counter-clockwise, the steps go negative before normalising.
    double step = 360.0 / std::max(Count, 1);
    if (!Clockwise) step = -step;
    return NormalizeAngle(StartAngle + AIndex * step);
}

std::string RotationAngleLabel(double AAngle)
{
    // The precision of 3 zero-pads to three digits (45 → "045"). The % 360 turns an angle that
    // rounds up to 360 into "000".
    return fmt::sprintf("%.3d", RoundHalfEven(NormalizeAngle(AAngle)) % 360);
}

TFacing RotatedFacing(TFacing ASourceFacing, double AAngle)
{
    if (ASourceFacing == TFacing::None) return TFacing::None;
    const double steps = AAngle / 45;
    const int32_t r = RoundHalfEven(steps);
    // Only multiples of 45° (within 1e-6) map to a facing; 30° gives None.
    if (std::abs(steps - r) > 1e-6) return TFacing::None;
    const int32_t f = static_cast<int32_t>(ASourceFacing);
    // Facings are the values 1..8, and a positive step moves to a lower value with wrap-around.
    // For facing 3: 90° (r = 2) gives 1, and −45° (r = −1) gives 4.
    return static_cast<TFacing>(((f - 1 - r) % 8 + 8) % 8 + 1);
}

bool RotationFacingsMatch(const TSpriteDocument& ADocument, const TRotationOptions& AOptions)
{
    if (AOptions.SourceFacing == TFacing::None || AOptions.Output != TRotationOutput::TagPerAngle ||
        !ADocument.Directions().Enabled())
        return false;
    const std::vector<TFacing> facings = ADocument.Directions().Facings();
    // The angle count must equal the document's number of facings, and every rotated facing must
    // be one of them.
    if (static_cast<int32_t>(facings.size()) != AOptions.Count) return false;
    for (int32_t a = 0; a < AOptions.Count; ++a) {
        const TFacing facing = RotatedFacing(AOptions.SourceFacing, AOptions.Angle(a));
        if (std::find(facings.begin(), facings.end(), facing) == facings.end()) return false;
    }
    return true;
}

TPoint RotationCentre2(const TSpriteDocument& ADocument)
{
    TPoint centre;
    const TGridSettings& grids = ADocument.Grids();
    // The result is twice the centre: the centre of a 15 × 15 canvas, 7.5, becomes 15.
    if (grids.HasPivot) {
        // A stored pivot far outside the canvas is held where turning about it cannot overflow;
        // any content turned about it leaves every canvas anyway.
        const auto doubled = [](int32_t AValue) {
            constexpr int64_t limit = int64_t{1} << 30;
            return static_cast<int32_t>(std::clamp<int64_t>(2 * int64_t{AValue}, -limit, limit));
        };
        centre = {doubled(grids.Pivot.X), doubled(grids.Pivot.Y)};
    } else if (ADocument.Selection().IsEmpty()) {
        // The doubled centre of the whole canvas is its width and height.
        centre = {ADocument.Width(), ADocument.Height()};
    } else {
        const TRect bounds = ADocument.Selection().Bounds();
        // Left + Right is twice the selection's midpoint.
        centre = {bounds.Left + bounds.Right, bounds.Top + bounds.Bottom};
    }
    // When exactly one coordinate is odd, Y is raised by one so both share parity: a 16 × 15
    // canvas gives (16, 16).
    if (((centre.X ^ centre.Y) & 1) != 0) ++centre.Y;
    return centre;
}

std::vector<std::string> RotationTagNames(const TRotationOptions& AOptions)
{
    const std::string name = TrimBlanks(AOptions.Name);
    if (AOptions.Output == TRotationOutput::SingleTag) return {name};
    std::vector<std::string> names;
    // For example, "walk" with Count 4 clockwise from 0 gives walk_000, walk_090, walk_180,
    // walk_270.
    for (int32_t a = 0; a < AOptions.Count; ++a) names.push_back(name + "_" + RotationAngleLabel(AOptions.Angle(a)));
    return names;
}

TRect RotationContentBounds(const TSpriteDocument& ADocument, const TRotationOptions& AOptions)
{
    TRect bounds;
    // The range is clamped to existing frames. Reference layers are ignored, both here and in
    // generation.
    const int32_t from = std::max(AOptions.FromFrame, 0);
    const int32_t to = std::min(AOptions.ToFrame, ADocument.FrameCount() - 1);
    for (int32_t f = from; f <= to; ++f)
        for (int32_t l = 0; l < ADocument.LayerCount(); ++l)
            if (!ADocument.GetLayer(l).IsReference()) bounds = bounds.Union(NonZeroBounds(ADocument.Cel(l, f)));
    return bounds;
}

TPoint RotationEnlargeMargins(const TSpriteDocument& ADocument, const TRotationOptions& AOptions)
{
    TPoint margins;
    const TRect content = RotationContentBounds(ADocument, AOptions);
    if (content.IsEmpty()) return margins;
    const TPoint centre = RotationCentre2(ADocument);
    for (int32_t a = 0; a < AOptions.Count; ++a) {
        // Turning about the doubled centre is turning about the centre of a canvas that size.
        const TRect r = RotatedBounds(content, AOptions.Angle(a), centre.X, centre.Y);
        // Each side's overshoot is taken, and the larger of left and right (or top and bottom) is
        // kept. The canvas grows by that amount on both sides, which keeps the centre in place.
        margins.X = std::max({margins.X, r.Right - ADocument.Width(), -r.Left});
        margins.Y = std::max({margins.Y, r.Bottom - ADocument.Height(), -r.Top});
    }
    return margins;
}

std::string ValidateRotations(const TSpriteDocument& ADocument, const TRotationOptions& AOptions)
{
    if (ADocument.Sheet().IsSheet())
        return Translate("Le rotazioni si generano nelle animazioni e negli sprite, non nei fogli, nei tileset e nei font");
    // The checks run in this order, and the first failing one is returned.
    if (AOptions.Count < 2 || AOptions.Count > 64) return Translate("Il numero di angoli va da 2 a 64");
    if (TrimBlanks(AOptions.Name).empty()) return Translate("Serve un nome per l'animazione");
    if (AOptions.FromFrame < 0 || AOptions.ToFrame >= ADocument.FrameCount() || AOptions.ToFrame < AOptions.FromFrame)
        return Translate("I frame di partenza non sono validi");
    // Computed in 64 bits so that sources × Count plus the frame count cannot overflow.
    const int64_t sources = static_cast<int64_t>(AOptions.ToFrame) - AOptions.FromFrame + 1;
    if (AOptions.Output == TRotationOutput::SingleTag && sources > 1)
        return Translate("Un solo tag con un frame per angolo vale solo da un frame");
    if (sources * AOptions.Count + ADocument.FrameCount() > kMaxFrames)
        return TranslateFmt("Troppi frame: al massimo %d", kMaxFrames);
    // This runs before the margins, which need non-empty content to mean anything.
    if (RotationContentBounds(ADocument, AOptions).IsEmpty()) return Translate("I frame di partenza sono vuoti");
    if (AOptions.Enlarge) {
        const TPoint margins = RotationEnlargeMargins(ADocument, AOptions);
        // The canvas would grow by twice each margin, summed in 64 bits.
        if (2 * static_cast<int64_t>(margins.X) + ADocument.Width() > kMaxCanvasSide ||
            2 * static_cast<int64_t>(margins.Y) + ADocument.Height() > kMaxCanvasSide)
            return TranslateFmt("Il canvas allargato supererebbe %d pixel", kMaxCanvasSide);
    }
    std::string taken;
    // The tag clash test comes last and reports the display name of the existing tag.
    if (IsAngleTagTaken(ADocument, AOptions, taken)) return TranslateFmt("Esiste già il tag «%s»", taken);
    return {};
}

void GenerateRotations(TSpriteDocument& ADocument, const TRotationOptions& AOptions)
{
    const std::string problem = ValidateRotations(ADocument, AOptions);
    if (!problem.empty()) throw ESpriteError(problem);

    // A tag that covers exactly the source range lends its direction and colour to the new
    // per-angle tags. It is kept as a copy, because it is read only after tags have been added.
    std::unique_ptr<TAnimTag> sourceTag;
    for (int32_t t = 0; t < ADocument.TagCount() && !sourceTag; ++t) {
        const TAnimTag& tag = ADocument.GetTag(t);
        if (tag.FromFrame() == AOptions.FromFrame && tag.ToFrame() == AOptions.ToFrame) sourceTag = tag.Clone();
    }

    if (AOptions.Enlarge) {
        const TPoint margins = RotationEnlargeMargins(ADocument, AOptions);
        if (margins.X > 0 || margins.Y > 0) {
            // The canvas grows by the margin on every side, anchored at the centre, so existing
            // content shifts by (margins.X, margins.Y).
            ADocument.Resize(ADocument.Width() + 2 * margins.X, ADocument.Height() + 2 * margins.Y,
                             TCanvasAnchor::Center);
            if (ADocument.Grids().HasPivot) {
                auto grids = ADocument.Grids().Clone();
                // The pivot moves by the same shift, so it stays on the same content.
                grids->Pivot.X += margins.X;
                grids->Pivot.Y += margins.Y;
                ADocument.SetGrids(*grids);
            }
        }
    }
    ADocument.ConvertToAnimation();

    // This is read after any resize, so it refers to the enlarged canvas.
    const TPoint centre = RotationCentre2(ADocument);
    const int32_t n = AOptions.ToFrame - AOptions.FromFrame + 1;
    std::vector<int32_t> durations;
    // Durations are copied before frames are added, because the new frames go after the existing
    // ones.
    for (int32_t i = 0; i < n; ++i) durations.push_back(ADocument.GetFrame(AOptions.FromFrame + i).Duration());
    const std::vector<std::string> names = RotationTagNames(AOptions);
    const bool byFacing = RotationFacingsMatch(ADocument, AOptions);
    const std::string name = TrimBlanks(AOptions.Name);
    // Angle a's frames are first + a·n through first + (a + 1)·n − 1. With 10 frames and n = 3,
    // angle 2 gets frames 16..18.
    const int32_t first = ADocument.FrameCount();
    const int32_t width = ADocument.Width(), height = ADocument.Height();
    // The up-scales RotSprite samples, one per distinct source buffer, kept for the whole run.
    std::map<const TPixelBuffer*, std::unique_ptr<TUpscale8x>> upscales;

    for (int32_t a = 0; a < AOptions.Count; ++a) {
        const double angle = AOptions.Angle(a);
        for (int32_t i = 0; i < n; ++i) {
            // The new frame's index is taken as the count read before AddFrame(-1, …).
            const int32_t frame = ADocument.FrameCount();
            ADocument.AddFrame(-1, durations[static_cast<size_t>(i)]);
            for (int32_t l = 0; l < ADocument.LayerCount(); ++l) {
                const TSpriteLayer& layer = ADocument.GetLayer(l);
                const TPixelBuffer& source = ADocument.Cel(l, AOptions.FromFrame + i);
                if (layer.IsReference() || source.IsEmpty()) continue;
                const TUpscale8x* upscale = nullptr;
                if (AOptions.Method == TRotateMethod::RotSprite) {
                    // Keyed by the source cel's address, so each source is upscaled once and
                    // reused for all Count angles.
                    auto& slot = upscales[&source];
                    if (!slot) slot = Upscale8x(source);
                    upscale = slot.get();
                }
                // The doubled centre is given as both the source and the destination centre, so
                // the art turns in place on a canvas of the same size.
                auto rotated = RotSpriteRotate(source, angle, centre.X, centre.Y, width, height, centre.X, centre.Y,
                                               AOptions.Method, upscale);
                if (layer.IsNormals()) {
                    uint8_t* pixels = rotated->Data();
                    // On normals layers every index is remapped by the angle so the stored
                    // directions turn with the image; isolated-pixel cleanup is skipped there.
                    for (size_t p = 0; p < rotated->ByteSize(); ++p) pixels[p] = RotateNormalIndex(pixels[p], angle);
                } else if (AOptions.Cleanup) {
                    CleanIsolatedPixels(*rotated, source);
                }
                ADocument.Cel(l, frame).Assign(*rotated);
                ADocument.NotifyPixelsChanged(l, frame, ADocument.Bounds());
            }
        }
        if (AOptions.Output != TRotationOutput::TagPerAngle) continue;
        // Per-angle tags share the trimmed name when facings match and receive the rotated facing;
        // otherwise each uses its suffixed name.
        TAnimTag& tag = ADocument.AddTag(byFacing ? name : names[static_cast<size_t>(a)], first + a * n,
                                         first + (a + 1) * n - 1, TAnimDirection::Forward);
        if (byFacing) tag.SetFacing(RotatedFacing(AOptions.SourceFacing, angle));
        if (sourceTag) {
            tag.SetDirection(sourceTag->Direction());
            tag.SetColor(sourceTag->Color());
        }
    }
    // Validation limits SingleTag to one source frame, so this tag holds one frame per angle.
    if (AOptions.Output == TRotationOutput::SingleTag)
        ADocument.AddTag(names.front(), first, ADocument.FrameCount() - 1, TAnimDirection::Forward);
    // Called once, after all tags have been added.
    ADocument.TagChanged();
}

void RunGenerateRotations(TSpriteDocument& ADocument, THistory& AHistory, const TRotationOptions& AOptions)
{
    // The whole generation, including frames, tags and any canvas growth, runs inside one
    // RunWithSnapshot call under the translated step name.
    RunWithSnapshot(ADocument, AHistory, Translate("Genera le rotazioni"), [&]() {
        GenerateRotations(ADocument, AOptions);
        return true;
    });
}

} // namespace qm
