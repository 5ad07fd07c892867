#pragma once
// Measuring the glyph pictures of a font document and setting text with them. Works on an RGBA
// rendering of the sheet (normally frame 0) with the document's sheet layout and font, and
// never changes the document.

#include <cstdint>
#include <string>
#include <vector>

#include "algorithms/URgbaImage.h"
#include "model/UCoreTypes.h"

namespace qm {

class TBitmapFont;
struct TSheetLayout;

struct TGlyphMetrics {
    // Smallest rectangle of the cell's pixels with alpha above 0, relative to the cell's
    // top-left corner; all 0 when the cell has none.
    TRect Box;
    bool Empty = true;
    int32_t Advance = 0;  // pen movement after the glyph, never negative
};

// Only the part of the cell inside the image is scanned. Advance: the cell width for a
// monospace font, else the glyph's own advance when 0 or more, else the space width for an
// empty glyph, else box right + spacing (at least 0).
TGlyphMetrics MeasureGlyph(const TRgbaImage& ASheet, const TSheetLayout& ALayout, const TBitmapFont& AFont,
                           int32_t AGlyph);
std::vector<TGlyphMetrics> MeasureGlyphs(const TRgbaImage& ASheet, const TSheetLayout& ALayout,
                                         const TBitmapFont& AFont);
// Ascending indices of the empty glyphs whose code point is not the space.
std::vector<int32_t> EmptyGlyphs(const TRgbaImage& ASheet, const TSheetLayout& ALayout, const TBitmapFont& AFont);
// The text set line by line (CR LF, CR and LF break lines; no wrapping), glyph pixels composited
// in their sheet colours, enlarged by AScale (1 when below 1). Code points without a glyph are
// skipped entirely.
TRgbaImage ComposeBitmapText(const TRgbaImage& ASheet, const TSheetLayout& ALayout, const TBitmapFont& AFont,
                             const std::string& AText, int32_t AScale);

} // namespace qm
