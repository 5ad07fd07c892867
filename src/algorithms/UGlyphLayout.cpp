/*
 * Measures the inked pixels of each glyph cell on an RGBA sheet, then sets text from those
 * measurements and paints it into a new image. MeasureGlyph is the base step: MeasureGlyphs and
 * EmptyGlyphs run it over every glyph index. LayOutBitmapText keeps the full metrics table in its
 * result, so DrawBitmapText can reuse the boxes without the font. Layout and drawing share only
 * the TBitmapTextLayout, so drawing must get the same sheet and sheet layout that were measured.
 */
#include "algorithms/UGlyphLayout.h"

#include <algorithm>

#include "model/UBitmapFont.h"
#include "model/USheetLayout.h"

#include <climits>

namespace qm {

// Scans the cell, clipped to the sheet, for pixels with alpha above 0 and grows a box from the
// first one found; the box is stored relative to the cell with exclusive right and bottom.
// Example: ink in cell columns 3 to 5 gives Box.Left 3 and Box.Right 6, and with no advance of its
// own and Spacing 1 the advance is 6 + 1 = 7.
TGlyphMetrics MeasureGlyph(const TRgbaImage& ASheet, const TSheetLayout& ALayout, const TBitmapFont& AFont,
                           int32_t AGlyph)
{
    const TRect cell = ALayout.CellRect(AGlyph);
    TGlyphMetrics metrics;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    // Clipping both ends stops a cell that hangs off the sheet, or starts at a negative
    // coordinate, from reading outside the rows.
    const int32_t lastRow = std::min(cell.Bottom, ASheet.Height);
    const int32_t lastColumn = std::min(cell.Right, ASheet.Width);
    for (int32_t y = std::max(cell.Top, 0); y < lastRow; ++y) {
        const TAlphaColor* row = ASheet.Row(y);
        for (int32_t x = std::max(cell.Left, 0); x < lastColumn; ++x) {
            if (AlphaOf(row[x]) == 0) continue;
            // Empty also serves as the no-hit-yet flag, so the first inked pixel seeds all four
            // edges before min and max widen them.
            if (metrics.Empty) {
                left = right = x;
                top = bottom = y;
                metrics.Empty = false;
            }
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (!metrics.Empty)
        metrics.Box = {left - cell.Left, top - cell.Top, right - cell.Left + 1, bottom - cell.Top + 1};
    const TFontGlyph glyph = AFont.GetGlyph(AGlyph);
    // The branches run in priority order: a monospace font ignores every per-glyph advance, and
    // only a glyph whose own advance is negative falls back to the space width or its ink.
    if (AFont.Monospace())
        metrics.Advance = ALayout.CellWidth;
    else if (glyph.Advance >= 0)
        metrics.Advance = glyph.Advance;
    else if (metrics.Empty)
        metrics.Advance = AFont.SpaceWidth();
    else
        metrics.Advance = std::max(metrics.Box.Right + AFont.Spacing(), 0);
    return metrics;
}

std::vector<TGlyphMetrics> MeasureGlyphs(const TRgbaImage& ASheet, const TSheetLayout& ALayout,
                                         const TBitmapFont& AFont)
{
    std::vector<TGlyphMetrics> result;
    result.reserve(static_cast<size_t>(AFont.Count()));
    for (int32_t i = 0; i < AFont.Count(); ++i) result.push_back(MeasureGlyph(ASheet, ALayout, AFont, i));
    return result;
}

// Measures every glyph again instead of reusing MeasureGlyphs; code point 32 is left out, so an
// inkless space is not listed.
std::vector<int32_t> EmptyGlyphs(const TRgbaImage& ASheet, const TSheetLayout& ALayout, const TBitmapFont& AFont)
{
    std::vector<int32_t> result;
    for (int32_t i = 0; i < AFont.Count(); ++i)
        if (AFont.GetGlyph(i).CodePoint != 32 && MeasureGlyph(ASheet, ALayout, AFont, i).Empty) result.push_back(i);
    return result;
}

namespace {

// Works byte by byte and counts CR LF as one break, so a\r\nb\n gives a, b and a final empty line;
// the vector always holds at least one line.
std::vector<std::string> SplitLines(const std::string& AText)
{
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < AText.size(); ++i) {
        if (AText[i] == '\r' || AText[i] == '\n') {
            if (AText[i] == '\r' && i + 1 < AText.size() && AText[i + 1] == '\n') ++i;
            lines.emplace_back();
        } else {
            lines.back() += AText[i];
        }
    }
    return lines;
}

} // namespace

TBitmapTextLayout LayOutBitmapText(const TRgbaImage& ASheet, const TSheetLayout& ALayout, const TBitmapFont& AFont,
                                   const std::string& AText)
{
    TBitmapTextLayout result;
    result.Metrics = MeasureGlyphs(ASheet, ALayout, AFont);
    const std::vector<std::string> lines = SplitLines(AText);
    int64_t widest = 0;
    for (size_t line = 0; line < lines.size(); ++line) {
        int64_t x = 0;
        int32_t previous = -1;
        bool hasPrevious = false;
        for (const int32_t codePoint : StringToCodePoints(lines[line])) {
            const int32_t glyph = AFont.IndexOf(codePoint);
            // A code point the font lacks is dropped before previous is updated, so the characters
            // on either side of it form the kerning pair.
            if (glyph < 0) continue;
            if (hasPrevious) x += AFont.Kerning(previous, codePoint);
            const TGlyphMetrics& m = result.Metrics[static_cast<size_t>(glyph)];
            // Pens far outside any picture keep their glyphs out of it rather than wrap around.
            if (!m.Empty && x > INT32_MIN / 2 && x < INT32_MAX / 2) {
                result.Placed.push_back({glyph, static_cast<int32_t>(x),
                                         static_cast<int32_t>(std::min<int64_t>(
                                             static_cast<int64_t>(line) * AFont.LineHeight(), INT32_MAX / 2))});
                // Empty glyphs are not placed and add no box, but their advance still moves the
                // pen.
                widest = std::max(widest, x + m.Box.Right);
            }
            x += m.Advance;
            previous = codePoint;
            hasPrevious = true;
        }
        // The final pen position also counts, so trailing spaces widen the picture.
        widest = std::max(widest, x);
    }
    // Example: LineHeight 10, CellHeight 12 and three lines give 12 + 2 x 10 = 32. The first line
    // takes the taller of the two so that a cell deeper than the line height is not cut.
    const int64_t height = std::max<int64_t>(AFont.LineHeight(), ALayout.CellHeight) +
                           static_cast<int64_t>(lines.size() - 1) * AFont.LineHeight();
    result.Width = std::max<int64_t>(widest, 1);
    result.Height = std::max<int64_t>(height, 1);
    return result;
}

// Walks only the ink box of each placed glyph and copies sheet pixels from its cell to the pen
// position plus the box offset. Later entries in Placed blend over earlier ones where they
// overlap.
TRgbaImage DrawBitmapText(const TRgbaImage& ASheet, const TSheetLayout& ALayout, const TBitmapTextLayout& AText,
                          int32_t AMaxWidth, int32_t AMaxHeight)
{
    // The picture is the layout size cut to the maximum, and never smaller than 1 x 1, even for a
    // maximum of 0 or less.
    TRgbaImage image(static_cast<int32_t>(std::clamp<int64_t>(AText.Width, 1, std::max(AMaxWidth, 1))),
                     static_cast<int32_t>(std::clamp<int64_t>(AText.Height, 1, std::max(AMaxHeight, 1))));
    for (const TPlacedGlyph& p : AText.Placed) {
        const TRect cell = ALayout.CellRect(p.Glyph);
        const TRect& box = AText.Metrics[static_cast<size_t>(p.Glyph)].Box;
        for (int32_t i = box.Top; i < box.Bottom; ++i)
            for (int32_t j = box.Left; j < box.Right; ++j) {
                const int32_t sx = cell.Left + j, sy = cell.Top + i;
                const int64_t tx = int64_t{p.X} + j, ty = int64_t{p.Y} + i;
                // Both the sheet read and the picture write are checked per pixel, so a glyph that
                // lies partly off either is cut rather than skipped.
                if (sx < 0 || sy < 0 || sx >= ASheet.Width || sy >= ASheet.Height) continue;
                if (tx < 0 || ty < 0 || tx >= image.Width || ty >= image.Height) continue;
                const TAlphaColor color = ASheet.GetPixel(sx, sy);
                if (AlphaOf(color) == 0) continue;
                TAlphaColor& target = image.Row(static_cast<int32_t>(ty))[tx];
                target = BlendColor(target, color, 255, TBlendMode::Normal);
            }
    }
    return image;
}

} // namespace qm
