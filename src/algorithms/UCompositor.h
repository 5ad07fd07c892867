#pragma once
// Flattening of one frame of a document into true colours: for the whole canvas, for one
// rectangle of a canvas-sized target (the canvas recomposes only what a stroke changed), with
// an edit's working cel in place of one layer's cel. Also the samplers that tell which index
// is visible at a pixel, and the normal-map picture of a frame.
//
// Pure routines: nothing is kept between calls; any thread may call them while nobody changes
// the document. A frame index outside the document raises the document's own range error.

#include <cstdint>

#include "algorithms/URgbaImage.h"
#include "model/UCoreTypes.h"

namespace qm {

class TPixelBuffer;
class TSpriteDocument;

// Composites AArea, clipped to the canvas, into ATarget laid out like the canvas (document
// pixel X, Y is ATarget pixel X + Y * ATarget.Width). Pixels of the clipped area are cleared
// first; when nothing of the area lies on the canvas the target is not touched. The parts of
// the area that fall outside ATarget are left out, so a small target is never overrun.
// AOverrideCel, when given, stands in for the cel of layer AOverrideLayer (-1 and none: no edit
// in progress). Reference and normals layers are drawn only with ADrawReferenceAndNormals.
void CompositeFrameArea(const TSpriteDocument& ADocument, int32_t AFrameIndex, const TRect& AArea,
                        TRgbaImage& ATarget, int32_t AOverrideLayer, const TPixelBuffer* AOverrideCel,
                        bool ADrawReferenceAndNormals);

// A new picture of AArea's size (a negative side counts as 0); document pixel X, Y lands at
// X - AArea.Left, Y - AArea.Top, and what lies outside the canvas stays 0. Reference and
// normals layers are not drawn.
TRgbaImage RenderFrameArea(const TSpriteDocument& ADocument, int32_t AFrameIndex, const TRect& AArea,
                           int32_t AOverrideLayer, const TPixelBuffer* AOverrideCel);

// The whole canvas without override, reference or normals layers: what exporters, thumbnails
// and effects use.
TRgbaImage RenderFrame(const TSpriteDocument& ADocument, int32_t AFrameIndex);
// The same picture into ATarget, whose memory is reused when it already has the canvas's size.
void RenderFrame(const TSpriteDocument& ADocument, int32_t AFrameIndex, TRgbaImage& ATarget);

// The index of the topmost visible colour layer whose pixel at X, Y is not 0; 0 when there is
// none or the point is outside the canvas. Opacity and blend mode play no part.
uint8_t SampleVisibleIndex(const TSpriteDocument& ADocument, int32_t AFrameIndex, int32_t X, int32_t Y);

// Any layer of kind Normals, visible or not.
bool HasNormalsLayer(const TSpriteDocument& ADocument);

// As SampleVisibleIndex over the visible normals layers: a normal index, 0 when none.
uint8_t SampleVisibleNormal(const TSpriteDocument& ADocument, int32_t AFrameIndex, int32_t X, int32_t Y);

// Canvas-sized: where the frame's composite is not transparent, the colour of the visible
// normal there (the flat normal where none is painted) with the composite's alpha; 0 elsewhere.
TRgbaImage RenderNormalMap(const TSpriteDocument& ADocument, int32_t AFrameIndex, bool AFlipY);

} // namespace qm
