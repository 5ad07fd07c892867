#pragma once
// Measuring the glyph pictures of a font document and laying text out with them. Works on an
// RGBA rendering of the sheet (normally frame 0) with the document's sheet layout and font, and
// never changes the document. Shared by the bitmap-text export and the font preview.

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

// One glyph of a laid-out text: its index and the pen position its cell's top-left lands on.
struct TPlacedGlyph {
    int32_t Glyph = 0;
    int32_t X = 0;
    int32_t Y = 0;
};

// A text set line by line at scale 1: the glyphs with pixels, where they go, and the picture's
// size (64-bit: a long text may exceed what any picture can hold).
struct TBitmapTextLayout {
    std::vector<TGlyphMetrics> Metrics;  // of every glyph of the font
    std::vector<TPlacedGlyph> Placed;
    int64_t Width = 1;
    int64_t Height = 1;
};

// CR LF, CR and LF break lines (an empty text is one empty line); each line starts at x = 0 and
// y = line x LineHeight. A character without a glyph is skipped and does not break a kerning
// pair. Width: the farthest glyph box or pen position (at least 1); height: the larger of the
// line height and the cell height, plus the line height for every further line.
TBitmapTextLayout LayOutBitmapText(const TRgbaImage& ASheet, const TSheetLayout& ALayout, const TBitmapFont& AFont,
                                   const std::string& AText);
// The laid-out text in the glyphs' sheet colours (opaque boxes blended over what is there), cut
// to at most AMaxWidth x AMaxHeight pixels.
TRgbaImage DrawBitmapText(const TRgbaImage& ASheet, const TSheetLayout& ALayout, const TBitmapTextLayout& AText,
                          int32_t AMaxWidth, int32_t AMaxHeight);

} // namespace qm
