#pragma once
// Setting text with the glyph pictures of a font document, enlarged for export.

#include <cstdint>
#include <string>

#include "algorithms/UGlyphLayout.h"

namespace qm {

// The text set line by line (CR LF, CR and LF break lines; no wrapping), glyph pixels composited
// in their sheet colours, enlarged by AScale (1 when below 1). Code points without a glyph are
// skipped entirely. A picture larger than an export may write raises ESpriteError.
TRgbaImage ComposeBitmapText(const TRgbaImage& ASheet, const TSheetLayout& ALayout, const TBitmapFont& AFont,
                             const std::string& AText, int32_t AScale);

} // namespace qm
