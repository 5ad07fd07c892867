#pragma once
// The composition of the pixel canvas without any window: which frame is shown, which cel an
// edit in progress puts in place of the document's, the document-sized composite (straight
// alpha) and its premultiplied copy for the screen, kept up to date one changed rectangle at
// a time, and what the canvas recomposes or repaints for each document change and each event
// of the tool context.

#include <cstdint>
#include <functional>
#include <vector>

#include "algorithms/URgbaImage.h"
#include "model/UCoreTypes.h"
#include "tools/UToolTypes.h"
#include "views/core/UViewFilters.h"

namespace qm {

class TPixelBuffer;
class TSpriteDocument;
class TToolContext;

// FrameOverride when it names a frame of the document, else the context's frame, 0 without one.
int32_t CanvasShownFrame(const TSpriteDocument& ADocument, const TToolContext* AContext, int32_t AFrameOverride);

// The cel of an edit in progress on the shown frame, standing in for its layer's cel so a
// stroke shows before it reaches the document. Layer -1 and no cel otherwise.
struct TCanvasOverride {
    int32_t Layer = -1;
    const TPixelBuffer* Cel = nullptr;
};
TCanvasOverride CanvasEditOverride(const TToolContext* AContext, int32_t AShownFrame);

struct TCanvasComposeOptions {
    int32_t Frame = 0;
    TCanvasOverride Override;
    // Reference and normals layers are drawn (an editing canvas without test light).
    bool DrawHelpers = false;
    // The composite is shown reversed left to right; every area then recomposes the whole.
    bool Mirror = false;
    // The ordinal of a TLightDirection the composite is shaded from by the frame's normals; -1 none.
    int32_t TestLight = -1;
    // The onion picture (document-sized) laid behind the composite; none when null.
    const TRgbaImage* Onion = nullptr;
    // The colour check the composite is filtered through, with the silhouette colour it uses.
    TCheckView CheckView = TCheckView::Normal;
    TAlphaColor Silhouette = 0xFF000000;
};

// The document-sized pictures of a canvas: Rgba in straight alpha, Screen the same pixels
// premultiplied (0xAARRGGBB words, the layout of a premultiplied 32-bit screen image).
class TCanvasComposition {
public:
    // Both pictures made W x H and transparent; empty without a document.
    void Rebuild(const TSpriteDocument* ADocument);
    bool IsEmpty() const { return FRgba.Width <= 0 || FRgba.Height <= 0; }
    int32_t Width() const { return FRgba.Width; }
    int32_t Height() const { return FRgba.Height; }

    // Composites AArea (clipped to the document; the whole document when mirrored) into the
    // straight picture, then in this order shades it by the test light, lays it over the onion
    // picture, mirrors it and filters it through the colour check, each when asked, and brings
    // it to the screen picture; returns the rectangle composed (empty when nothing was).
    TRect ComposeArea(const TSpriteDocument& ADocument, const TRect& AArea, const TCanvasComposeOptions& AOptions);
    // The pixels of AArea (clipped) copied from Rgba to Screen, premultiplied.
    void PublishArea(const TRect& AArea);

    TRgbaImage& Rgba() { return FRgba; }
    const TRgbaImage& Rgba() const { return FRgba; }
    const std::vector<uint32_t>& Screen() const { return FScreen; }
    uint32_t* ScreenData() { return FScreen.data(); }

private:
    void PublishRows(const TRect& AArea);
    // ABand(top, bottom) over the rows of AArea: on this thread for a small area, else in
    // bands on every core.
    static void ForEachBand(const TRect& AArea, const std::function<void(int32_t, int32_t)>& ABand);

    TRgbaImage FRgba;
    std::vector<uint32_t> FScreen;
};

// One straight-alpha colour premultiplied (0xAARRGGBB in, 0xAARRGGBB out, channels rounded).
uint32_t PremultiplyColor(TAlphaColor AColor);

// What the canvas does about one notification. ComposeArea is empty when nothing is
// recomposed; ComposeAll recomposes the whole document.
struct TCanvasReaction {
    TRect ComposeArea;
    bool ComposeAll = false;
    bool InvalidateOnion = false;
    bool InvalidateEdges = false;      // selection outline
    bool InvalidateIsoEdges = false;   // isometric-grid edges
    bool Rebuild = false;              // document-sized pictures made anew
    bool Refit = false;
    bool ClearSheetHover = false;
    bool ClearSeamMarks = false;
    bool Repaint = false;
};

// Every document change also invalidates the occluder polygons (the caller does that).
// AOnionActive: an editing canvas with the onion skin enabled.
TCanvasReaction CanvasReactionToDocument(const TDocumentChange& AChange, int32_t AShownFrame, bool AOnionActive,
                                         bool AAutoFit);
// AOnionActiveLayerOnly: the onion skin is enabled and shows only the active layer.
TCanvasReaction CanvasReactionToContext(const TToolContextEvent& AEvent, bool AHasDocument,
                                        bool AOnionActiveLayerOnly, int32_t AFrameOverride);

} // namespace qm
