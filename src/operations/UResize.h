#pragma once
// Scaling a whole document, pixels and everything measured in pixels, to a new size with one of
// the pixel-art scaling methods. The sizes are those of one sheet cell for sheet documents, of
// the canvas otherwise.

#include <cstdint>
#include <string>
#include <vector>

#include "algorithms/UMagnify.h"
#include "algorithms/UPixelScale.h"
#include "model/UCoreTypes.h"
#include "model/USheetLayout.h"

namespace qm {

class THistory;
class TSpriteDocument;
struct TLayerEffect;

struct TResizeOptions {
    TScaleMethod Method = TScaleMethod::Auto;
    int32_t Width = 0;  // new width of one sheet cell, or of the canvas
    int32_t Height = 0;
    bool ScaleSpacing = true;  // sheets: scale spacing and margin with the cells

    // Auto, twice the base size, spacing scaled.
    static TResizeOptions Default(const TSpriteDocument& ADocument);
};

// The document's sheet layout is a sheet.
bool HasSheetLayout(const TSpriteDocument& ADocument);
// The size the options are compared with: X is the width, Y the height.
TPoint ResizeBaseSize(const TSpriteDocument& ADocument);
// The sheet with the new cell size (spacing and margin scaled by the horizontal cell factor
// when asked); the layout unchanged when the document is no sheet.
TSheetLayout ResizedSheetLayout(const TSpriteDocument& ADocument, const TResizeOptions& AOptions);
// The canvas size the options produce (X width, Y height), saturated at the 32-bit range.
TPoint ResizedDocumentSize(const TSpriteDocument& ADocument, const TResizeOptions& AOptions);
// The size of the uniform pixel blocks the art is made of, 1 when none (the Grid method).
int32_t ResizeBlockSize(const TSpriteDocument& ADocument);
// Empty when the resize may run, else the translated reason.
std::string ValidateResize(const TSpriteDocument& ADocument, const TResizeOptions& AOptions);
// Translated warnings that never prevent the resize.
std::vector<std::string> ResizeWarnings(const TSpriteDocument& ADocument, const TResizeOptions& AOptions);
// Lightness per pixel index for the scalers: 2 for index 0, the luminance of each displayed
// palette colour, 0 beyond the palette.
TLightnessTable PaletteLuminanceTable(const TSpriteDocument& ADocument);
// The resize in place, without undo information; raises ESpriteError with the ValidateResize
// text before anything changes.
void ResizeDocument(TSpriteDocument& ADocument, const TResizeOptions& AOptions);
// ResizeDocument as one undoable step; a failure leaves the document and the history alone.
void RunResizeDocument(TSpriteDocument& ADocument, THistory& AHistory, const TResizeOptions& AOptions);
// A layer effect's record for content scaled by FX, FY: zone, selection and removed pixels
// resampled, effect points scaled, marked as edited by hand.
TLayerEffect ScaledLayerEffect(const TLayerEffect& AEffect, double FX, double FY);

} // namespace qm
