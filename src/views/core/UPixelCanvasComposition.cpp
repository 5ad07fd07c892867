#include "views/core/UPixelCanvasComposition.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "algorithms/UCompositor.h"
#include "model/USpriteDocument.h"
#include "tools/UToolContext.h"
#include "views/core/UOnionSkin.h"

namespace qm {

int32_t CanvasShownFrame(const TSpriteDocument& ADocument, const TToolContext* AContext, int32_t AFrameOverride)
{
    if (AFrameOverride >= 0 && AFrameOverride < ADocument.FrameCount()) return AFrameOverride;
    // The document may announce fewer frames (an undo) before the context has moved its index
    // back into range; the view shows the last frame meanwhile.
    const int32_t frame = AContext ? AContext->FrameIndex() : 0;
    return std::clamp(frame, 0, std::max(0, ADocument.FrameCount() - 1));
}

TCanvasOverride CanvasEditOverride(const TToolContext* AContext, int32_t AShownFrame)
{
    if (AContext && AContext->IsEditing() && AContext->EditFrame() == AShownFrame)
        return {AContext->EditLayer(), AContext->Working()};
    return {};
}

void TCanvasComposition::Rebuild(const TSpriteDocument* ADocument)
{
    if (!ADocument) {
        FRgba = TRgbaImage();
        FScreen.clear();
        FScreen.shrink_to_fit();
        return;
    }
    FRgba.Create(ADocument->Width(), ADocument->Height());
    FScreen.assign(FRgba.Pixels.size(), 0);
}

namespace {

// Areas below this many pixels are composed and published on the calling thread; larger ones
// in bands of rows of about this many pixels.
constexpr int64_t kParallelBandPixels = 128 * 128;

} // namespace

TRect TCanvasComposition::ComposeArea(const TSpriteDocument& ADocument, const TRect& AArea,
                                      const TCanvasComposeOptions& AOptions)
{
    if (IsEmpty()) return {};
    const TRect whole{0, 0, FRgba.Width, FRgba.Height};
    TRect area = AArea.Intersect(whole);
    if (area.IsEmpty()) return {};
    if (AOptions.Mirror) area = whole;
    const bool onion = AOptions.Onion && AOptions.Onion->Width == FRgba.Width && AOptions.Onion->Height == FRgba.Height;
    // A large area is composited first in one call, which shares its rows out itself and blends
    // over opaque pixels by table. The other steps work on whole rows, so a band of rows goes
    // through all of them while its pixels are still in the cache, and bands run on every core.
    const bool inOneCall = static_cast<int64_t>(area.Width()) * area.Height() >= kParallelBandPixels;
    if (inOneCall)
        CompositeFrameArea(ADocument, AOptions.Frame, area, FRgba, AOptions.Override.Layer, AOptions.Override.Cel,
                           AOptions.DrawHelpers);
    const auto band = [&](int32_t ATop, int32_t ABottom) {
        const TRect rows{area.Left, ATop, area.Right, ABottom};
        if (!inOneCall)
            CompositeFrameArea(ADocument, AOptions.Frame, rows, FRgba, AOptions.Override.Layer, AOptions.Override.Cel,
                               AOptions.DrawHelpers);
        if (AOptions.TestLight >= 0) ApplyTestLight(FRgba, ADocument, AOptions.Frame, rows, AOptions.TestLight);
        if (onion) DrawOnionBehind(FRgba, *AOptions.Onion, rows);
        if (AOptions.Mirror)
            for (int32_t y = ATop; y < ABottom; ++y) std::reverse(FRgba.Row(y), FRgba.Row(y) + FRgba.Width);
        if (AOptions.CheckView != TCheckView::Normal) ApplyCheckView(FRgba, rows, AOptions.CheckView, AOptions.Silhouette);
        PublishRows(rows);
    };
    ForEachBand(area, band);
    return area;
}

uint32_t PremultiplyColor(TAlphaColor AColor)
{
    const uint32_t a = AlphaOf(AColor);
    if (a == 255) return AColor;
    if (a == 0) return 0;
    auto scale = [a](uint32_t c) { return (c * a + 127) / 255; };
    return (a << 24) | (scale(RedOf(AColor)) << 16) | (scale(GreenOf(AColor)) << 8) | scale(BlueOf(AColor));
}

namespace {

// One row premultiplied without branches: (c * a + 127) / 255 is exact for every 8-bit pair as
// ((t + (t >> 8)) >> 8) with t = c * a + 128, and every step fits 16 bits, so SSE2 does four
// pixels at a time in 16-bit lanes; the scalar loop does the rest.
void PremultiplyRow(const TAlphaColor* ASource, uint32_t* ATarget, int32_t ACount)
{
    int32_t x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(128);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const auto scale = [&](__m128i AChannels) {
        // Each pixel's alpha (16-bit lane 3 of its four) in all four of its lanes.
        const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(AChannels, 0xFF), 0xFF);
        const __m128i t = _mm_add_epi16(_mm_mullo_epi16(AChannels, a), half);
        return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    for (; x + 4 <= ACount; x += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ASource + x));
        const __m128i low = scale(_mm_unpacklo_epi8(pixels, zero));
        const __m128i high = scale(_mm_unpackhi_epi8(pixels, zero));
        const __m128i scaled = _mm_packus_epi16(low, high);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(ATarget + x),
                         _mm_or_si128(_mm_andnot_si128(alpha, scaled), _mm_and_si128(pixels, alpha)));
    }
#endif
    for (; x < ACount; ++x) {
        const uint32_t c = ASource[x];
        const uint32_t a = c >> 24;
        uint32_t r = ((c >> 16) & 0xFF) * a + 128;
        uint32_t g = ((c >> 8) & 0xFF) * a + 128;
        uint32_t b = (c & 0xFF) * a + 128;
        r = (r + (r >> 8)) >> 8;
        g = (g + (g >> 8)) >> 8;
        b = (b + (b >> 8)) >> 8;
        ATarget[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
}

} // namespace

void TCanvasComposition::PublishRows(const TRect& AArea)
{
    for (int32_t y = AArea.Top; y < AArea.Bottom; ++y)
        PremultiplyRow(FRgba.Row(y) + AArea.Left,
                       FScreen.data() + static_cast<size_t>(y) * static_cast<size_t>(FRgba.Width) + AArea.Left,
                       AArea.Width());
}

void TCanvasComposition::ForEachBand(const TRect& AArea, const std::function<void(int32_t, int32_t)>& ABand)
{
    if (static_cast<int64_t>(AArea.Width()) * AArea.Height() < kParallelBandPixels) {
        ABand(AArea.Top, AArea.Bottom);
        return;
    }
    // Bands stay below the compositor's own parallel threshold, so each is one task.
    const int32_t grain = std::max<int32_t>(1, static_cast<int32_t>((kParallelBandPixels - 1) / AArea.Width()));
    tbb::parallel_for(tbb::blocked_range<int32_t>(AArea.Top, AArea.Bottom, static_cast<size_t>(grain)),
                      [&](const tbb::blocked_range<int32_t>& ARows) { ABand(ARows.begin(), ARows.end()); });
}

void TCanvasComposition::PublishArea(const TRect& AArea)
{
    const TRect area = AArea.Intersect({0, 0, FRgba.Width, FRgba.Height});
    if (area.IsEmpty()) return;
    ForEachBand(area, [&](int32_t ATop, int32_t ABottom) { PublishRows({area.Left, ATop, area.Right, ABottom}); });
}

TCanvasReaction CanvasReactionToDocument(const TDocumentChange& AChange, int32_t AShownFrame, bool AOnionActive,
                                         bool AAutoFit)
{
    TCanvasReaction r;
    switch (AChange.Kind) {
    case TDocumentChangeKind::Pixels:
        if (AChange.FrameIndex < 0 || AChange.FrameIndex == AShownFrame) {
            r.ComposeArea = AChange.Area;
        } else if (AOnionActive) {
            r.InvalidateOnion = true;
            r.ComposeAll = true;
        }
        break;
    case TDocumentChangeKind::Layers:
    case TDocumentChangeKind::Frames:
    case TDocumentChangeKind::Palette:
    case TDocumentChangeKind::Kind:
    case TDocumentChangeKind::Tags:
        r.InvalidateOnion = true;
        r.ComposeAll = true;
        break;
    case TDocumentChangeKind::Size:
        r.InvalidateOnion = true;
        r.InvalidateIsoEdges = true;
        r.Rebuild = true;
        r.InvalidateEdges = true;
        r.Refit = AAutoFit;
        r.Repaint = true;
        break;
    case TDocumentChangeKind::Selection:
        r.InvalidateEdges = true;
        r.Repaint = true;
        break;
    case TDocumentChangeKind::Grids:
        r.InvalidateIsoEdges = true;
        r.Repaint = true;
        break;
    case TDocumentChangeKind::Sheet:
        r.ClearSheetHover = true;
        r.ClearSeamMarks = true;
        r.Repaint = true;
        break;
    case TDocumentChangeKind::Tileset:
    case TDocumentChangeKind::FrameData:
    case TDocumentChangeKind::NineSlice:
    case TDocumentChangeKind::Font:
        r.Repaint = true;
        break;
    case TDocumentChangeKind::ExportTargets:
        break;
    }
    return r;
}

TCanvasReaction CanvasReactionToContext(const TToolContextEvent& AEvent, bool AHasDocument,
                                        bool AOnionActiveLayerOnly, int32_t AFrameOverride)
{
    TCanvasReaction r;
    switch (AEvent.Kind) {
    case TToolContextEventKind::Preview:
        r.ComposeArea = AEvent.Area;
        break;
    case TToolContextEventKind::Overlay:
        r.InvalidateEdges = true;
        r.Repaint = true;
        break;
    case TToolContextEventKind::Layer:
        if (AOnionActiveLayerOnly && AHasDocument) {
            r.InvalidateOnion = true;
            r.ComposeAll = true;
        }
        break;
    case TToolContextEventKind::Frame:
        if (AFrameOverride < 0) {
            r.InvalidateOnion = true;
            r.ComposeAll = AHasDocument;
        }
        break;
    case TToolContextEventKind::Iso:
        r.InvalidateIsoEdges = true;
        r.Repaint = true;
        break;
    case TToolContextEventKind::FrameData:
        r.Repaint = true;
        break;
    case TToolContextEventKind::Colors:
    case TToolContextEventKind::Status:
    case TToolContextEventKind::StatusWithdrawn:
    case TToolContextEventKind::EditEnded:
    case TToolContextEventKind::Terrain:
    case TToolContextEventKind::ToolOptions:
        break;
    }
    return r;
}

} // namespace qm
