#pragma once
// What the font panel of a font document shows and what its edits write, without a window: the
// metrics, the chosen glyph's label, advance and kerning, the kerning pairs that name it, the
// warning about empty glyphs, the sample text as the panel's edit writes it, and where the
// font preview puts its enlarged picture.

#include <cstdint>
#include <string>

namespace qm {

class TBitmapFont;
class TSpriteDocument;

struct TFontPanelState {
    int32_t Cell = 0;  // the chosen glyph's cell, clamped to the glyphs (0 without any)
    int32_t BaselineMax = 0;  // the cell height
    int32_t Baseline = 0;
    int32_t LineHeight = 0;
    int32_t Spacing = 0;
    int32_t SpaceWidth = 0;
    bool Monospace = false;
    // Without a glyph the advance and kerning fields below keep their defaults and the panel
    // leaves its advance and kerning controls as they were.
    bool HasGlyph = false;
    std::string GlyphLabel;
    int32_t Advance = 0;  // the effective advance as measured
    bool AutoAdvance = false;
    bool AdvanceEnabled = false;
    bool AutoAdvanceEnabled = false;
    int32_t KernSecond = -1;  // the pair's second character, -1 for none
    int32_t Kerning = 0;
    bool KerningEnabled = false;
    std::string KerningList;
    bool WarningVisible = false;
    std::string Warning;
};

// The panel for cell ACell of a font document (frame 0's composite measures the glyphs) with
// the kerning edit holding AKernText. A document without a font gives the defaults.
TFontPanelState FontPanelState(const TSpriteDocument& ADocument, int32_t ACell, const std::string& AKernText);

// The first code point of the kerning edit's text (line breaks skipped), -1 when there is none.
int32_t KerningSecondOf(const std::string& AKernText);

// The values of the metric controls, written into a font by one edit.
struct TFontMetricValues {
    int32_t Baseline = 0;
    int32_t LineHeight = 1;
    int32_t Spacing = 0;
    int32_t SpaceWidth = 0;
    bool Monospace = false;
};
void ApplyFontMetrics(TBitmapFont& AFont, const TFontMetricValues& AValues);

// The preview's starting sample: a translated line, a line break and "AVATAR 0123".
std::string DefaultFontSample();
// The sample text with each line break (CR LF, CR or LF) written as backslash and n, as the
// panel's edit shows it; and back.
std::string FontSampleToEdit(const std::string& ASample);
std::string FontSampleFromEdit(const std::string& AEditText);

// Where the preview draws a bw x bh picture in an AWidth x AHeight control (logical pixels) at
// AScale device pixels per logical pixel: each picture pixel covers Zoom device pixels; the
// picture stands 6 pixels from the left, centred vertically, on whole device pixels.
struct TFontPreviewPlacement {
    int32_t Zoom = 1;
    double Left = 0;
    double Top = 0;
    double Width = 0;
    double Height = 0;
};
TFontPreviewPlacement FontPreviewPlacement(double AWidth, double AHeight, double AScale, int32_t APictureWidth,
                                           int32_t APictureHeight);

} // namespace qm
