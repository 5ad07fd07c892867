/*
 * Derives everything the font panel displays from a font document and writes its metric edits
 * back. FontPanelState reads the font's metrics, renders frame 0 once and measures the chosen
 * glyph and the empty glyphs on that picture. It also builds the glyph label, the kerning list and
 * the warning. The sample helpers translate line breaks to and from the panel's one-line edit.
 * FontPreviewPlacement works out a whole-number zoom and device-pixel-aligned position for the
 * preview.
 */
#include "views/core/UFontPanelRules.h"

#include <algorithm>
#include <cmath>

#include <fmt/printf.h>

#include "algorithms/UCompositor.h"
#include "algorithms/UGlyphLayout.h"
#include "model/UBitmapFont.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"

namespace qm {

namespace {

// The glyphs' characters listed in the warning before it is cut short.
constexpr size_t kWarningGlyphs = 24;

// Strips spaces only; text made entirely of spaces gives an empty string.
std::string Trimmed(const std::string& AText)
{
    const size_t first = AText.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    // For "  ab  ", first is 2 and the last non-space is 3, giving substr(2, 2) = "ab".
    return AText.substr(first, AText.find_last_not_of(' ') - first + 1);
}

} // namespace

int32_t KerningSecondOf(const std::string& AKernText)
{
    // Empty text gives -1.
    const std::vector<int32_t> codes = StringToCodePoints(AKernText);
    return codes.empty() ? -1 : codes.front();
}

TFontPanelState FontPanelState(const TSpriteDocument& ADocument, int32_t ACell, const std::string& AKernText)
{
    TFontPanelState state;
    const TBitmapFont* font = ADocument.Font();
    // Without a font every field keeps its default.
    if (!font) return state;
    const TSheetLayout& sheet = ADocument.Sheet();
    // The max(0, ...) keeps the range valid for a font with no glyphs, where Cell becomes 0.
    state.Cell = std::clamp(ACell, 0, std::max(0, font->Count() - 1));
    state.BaselineMax = sheet.CellHeight;
    state.Baseline = font->Baseline();
    state.LineHeight = font->LineHeight();
    state.Spacing = font->Spacing();
    state.SpaceWidth = font->SpaceWidth();
    state.Monospace = font->Monospace();
    // Rendered once and shared by the glyph measurement and the empty-glyph search.
    const TRgbaImage composite = RenderFrame(ADocument, 0);
    if (font->Count() == 0) {
        state.GlyphLabel = Translate("Il font non ha caratteri");
    } else {
        const TFontGlyph glyph = font->GetGlyph(state.Cell);
        const TGlyphMetrics metrics = MeasureGlyph(composite, sheet, *font, state.Cell);
        state.HasGlyph = true;
        state.GlyphLabel = TranslateFmt("Carattere «%s» · %s · cella %d", CodePointToString(glyph.CodePoint),
                                        CodePointLabel(glyph.CodePoint), state.Cell);
        state.Advance = metrics.Advance;
        // A negative stored advance means the glyph takes its advance automatically.
        state.AutoAdvance = glyph.Advance < 0;
        // A fixed advance can only be edited when the font is proportional and the glyph already
        // has its own advance.
        state.AdvanceEnabled = !font->Monospace() && glyph.Advance >= 0;
        state.AutoAdvanceEnabled = !font->Monospace();
        state.KernSecond = KerningSecondOf(AKernText);
        state.KerningEnabled = state.KernSecond >= 0;
        // The font is only asked for a kerning amount when the edit names a second character.
        state.Kerning = state.KerningEnabled ? font->Kerning(glyph.CodePoint, state.KernSecond) : 0;
        std::string list;
        // Lists every pair in which the glyph is either the first or the second character. Each
        // entry is the two characters, the amount and two spaces, for example "AV -1  ".
        for (const TKerningPair& pair : font->Kernings())
            if (pair.First == glyph.CodePoint || pair.Second == glyph.CodePoint)
                list += fmt::sprintf("%s%s %d  ", CodePointToString(pair.First), CodePointToString(pair.Second),
                                     pair.Amount);
        // Drops the trailing spaces after the last entry.
        list = Trimmed(list);
        state.KerningList = list.empty() ? Translate("Nessuna coppia di crenatura con questo carattere")
                                         : Translate("Crenatura: ") + list;
    }
    // Up to 24 characters are named, then "…", while the count shows the full number: 30 empty
    // glyphs show "(30)" with 24 characters and the ellipsis.
    const std::vector<int32_t> empty = EmptyGlyphs(composite, sheet, *font);
    std::string characters;
    for (size_t i = 0; i < empty.size() && i < kWarningGlyphs; ++i)
        characters += CodePointToString(font->GetGlyph(empty[i]).CodePoint);
    if (empty.size() > kWarningGlyphs) characters += "…";
    state.WarningVisible = !empty.empty();
    if (state.WarningVisible)
        state.Warning = TranslateFmt("Glifi vuoti (%d): %s", static_cast<int32_t>(empty.size()), characters);
    return state;
}

void ApplyFontMetrics(TBitmapFont& AFont, const TFontMetricValues& AValues)
{
    AFont.SetBaseline(AValues.Baseline);
    AFont.SetLineHeight(AValues.LineHeight);
    AFont.SetSpacing(AValues.Spacing);
    AFont.SetSpaceWidth(AValues.SpaceWidth);
    AFont.SetMonospace(AValues.Monospace);
}

std::string DefaultFontSample() { return Translate("Il veloce font salta") + "\nAVATAR 0123"; }

std::string FontSampleToEdit(const std::string& ASample)
{
    std::string result;
    for (size_t i = 0; i < ASample.size(); ++i) {
        // A CR LF pair is consumed as one break; a lone CR or LF is one break each. "a\r\nb"
        // becomes "a\nb" with a literal backslash and n.
        if (ASample[i] == '\r' || ASample[i] == '\n') {
            if (ASample[i] == '\r' && i + 1 < ASample.size() && ASample[i + 1] == '\n') ++i;
            result += "\\n";
        } else {
            result += ASample[i];
        }
    }
    return result;
}

std::string FontSampleFromEdit(const std::string& AEditText)
{
    std::string result;
    for (size_t i = 0; i < AEditText.size(); ++i) {
        // Only a backslash followed by n becomes a line break; other backslashes are kept.
        if (AEditText[i] == '\\' && i + 1 < AEditText.size() && AEditText[i + 1] == 'n') {
            result += '\n';
            ++i;
        } else {
            result += AEditText[i];
        }
    }
    return result;
}

TFontPreviewPlacement FontPreviewPlacement(double AWidth, double AHeight, double AScale, int32_t APictureWidth,
                                           int32_t APictureHeight)
{
    TFontPreviewPlacement placement;
    // A scale of zero or below counts as 1.
    const double s = AScale > 0 ? AScale : 1.0;
    // A picture size of at least 1 keeps the divisions below defined.
    const int32_t bw = std::max(APictureWidth, 1), bh = std::max(APictureHeight, 1);
    // Twelve logical pixels are kept free, six on each side. With a 200 x 100 control, scale 1 and
    // a 16 x 8 picture, fitWidth = trunc(188 / 16) = 11 and fitHeight = trunc(88 / 8) = 11.
    const int32_t fitWidth = TruncInt((AWidth - 12) * s / bw);
    const int32_t fitHeight = TruncInt((AHeight - 12) * s / bh);
    // The zoom is capped at 6 times the rounded scale, so the 11 above becomes 6, giving a 96 x 48
    // logical picture.
    placement.Zoom = std::clamp(std::min(fitWidth, fitHeight), 1, 6 * std::max(RoundHalfEven(s), 1));
    placement.Width = static_cast<double>(bw) * placement.Zoom / s;
    placement.Height = static_cast<double>(bh) * placement.Zoom / s;
    // Positions are rounded to whole device pixels and then divided back into logical units; in
    // the example, Left is 6 and Top is round(52 / 2) = 26.
    placement.Left = RoundHalfEven(6 * s) / s;
    placement.Top = RoundHalfEven((AHeight - placement.Height) / 2 * s) / s;
    return placement;
}

} // namespace qm
