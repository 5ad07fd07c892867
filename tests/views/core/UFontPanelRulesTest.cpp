/*
 * Checks the rules behind the font panel. FontPanelState turns a document, a chosen cell and the
 * text of the kerning edit into every value and enabled flag that the panel shows. The helpers
 * convert metrics and the sample text between the model and the edit fields. The fixture switches
 * to Italian first, so each label compared here is the Italian wording, and it builds a fresh font
 * document for every test.
 */
#include "views/core/UFontPanelRules.h"

#include "export/FontTestSupport.h"
#include "model/UBitmapFont.h"
#include "model/ULocalization.h"
#include "model/USheetLayout.h"

namespace qm {
namespace {

using namespace qm::test;

class FontPanelRules : public ::testing::Test {
protected:
    // The language is set before any state is built, so the labels below come out in Italian.
    void SetUp() override
    {
        SetLanguage("it");
        Document = MakeFontDocument();
    }
    // Copies the document's font, lets the test change the copy and writes it back with SetFont,
    // since the font is only read through a pointer.
    void EditFont(const std::function<void(TBitmapFont&)>& AEdit)
    {
        TBitmapFont font = *Document->Font();
        AEdit(font);
        Document->SetFont(&font);
    }
    std::unique_ptr<TSpriteDocument> Document;
};

TEST_F(FontPanelRules, ShowsTheMetricsAndTheChosenGlyph)
{
    // An empty kerning edit names no second character, so only the glyph and metric fields matter
    // here.
    const TFontPanelState a = FontPanelState(*Document, 0, "");
    EXPECT_EQ(a.BaselineMax, 6);
    EXPECT_EQ(a.Baseline, 5);
    EXPECT_EQ(a.LineHeight, 7);
    EXPECT_EQ(a.Spacing, 1);
    EXPECT_EQ(a.SpaceWidth, 3);
    EXPECT_FALSE(a.Monospace);
    ASSERT_TRUE(a.HasGlyph);
    EXPECT_EQ(a.GlyphLabel, "Carattere «A» · U+0041 · cella 0");
    // Automatic: the measured box right (3) plus the spacing; the number itself is not editable.
    EXPECT_EQ(a.Advance, 4);
    EXPECT_TRUE(a.AutoAdvance);
    EXPECT_FALSE(a.AdvanceEnabled);
    EXPECT_TRUE(a.AutoAdvanceEnabled);
    // Both pairs that start with A, in the order they were added; 'C' is not in the font.
    EXPECT_EQ(a.KerningList, "Crenatura: AB -1  AC 2");
    EXPECT_FALSE(a.WarningVisible);

    // A cell past the glyphs is clamped to the last one, whose own advance can be edited.
    const TFontPanelState b = FontPanelState(*Document, 99, "");
    EXPECT_EQ(b.Cell, 2);
    EXPECT_EQ(b.GlyphLabel, "Carattere «B» · U+0042 · cella 2");
    EXPECT_EQ(b.Advance, 5);
    EXPECT_TRUE(b.AdvanceEnabled);
    // The list also takes in the pair AB, where B is the second character, and not only pairs that
    // start with the glyph.
    EXPECT_EQ(b.KerningList, "Crenatura: AB -1");
    // Cell 1 is the space, which takes part in no pair.
    EXPECT_EQ(FontPanelState(*Document, 1, "").KerningList, "Nessuna coppia di crenatura con questo carattere");
}

TEST_F(FontPanelRules, TheKerningEditNamesThePairsSecondCharacter)
{
    // The first character of the edit is the pair's second character, and the rest is ignored. A
    // character with no pair gives kerning 0 but stays editable. An empty edit or a line break
    // gives -1 and disables the kerning field.
    struct Case {
        const char* Edit;
        int32_t Second;
        int32_t Kerning;
    } cases[] = {{"B", 'B', -1}, {"Bx", 'B', -1}, {"C", 'C', 2}, {"z", 'z', 0}, {"", -1, 0}, {"\n", -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Edit);
        const TFontPanelState state = FontPanelState(*Document, 0, c.Edit);
        EXPECT_EQ(state.KernSecond, c.Second);
        EXPECT_EQ(state.Kerning, c.Kerning);
        EXPECT_EQ(state.KerningEnabled, c.Second >= 0);
    }
}

TEST_F(FontPanelRules, AMonospacedFontLocksTheAdvance)
{
    EditFont([](TBitmapFont& AFont) { AFont.SetMonospace(true); });
    for (const int32_t cell : {0, 2}) {
        const TFontPanelState state = FontPanelState(*Document, cell, "");
        // Monospace replaces every glyph's advance with the cell width and locks both the number
        // and the automatic toggle.
        EXPECT_EQ(state.Advance, 4) << "the cell width";
        EXPECT_FALSE(state.AdvanceEnabled);
        EXPECT_FALSE(state.AutoAdvanceEnabled);
    }
}

TEST_F(FontPanelRules, WarnsAboutEmptyGlyphsButNeverTheSpace)
{
    // The space (cell 1) is empty and not counted.
    EXPECT_FALSE(FontPanelState(*Document, 0, "").WarningVisible);
    // A sheet of 33 cells: the space, thirty empty letters and 'Z' with ink.
    auto sheet = MakeDocument(TDocumentKind::Static, 12, 66);
    sheet->SetSheet(TSheetLayout::Create(4, 6, 3, 11, 0, 0));
    sheet->Cel(0, 0).SetPixel(5, 61, 1);
    TBitmapFont font(4, 6);
    font.AddGlyph(TFontGlyph::Create(' ', -1));
    for (int32_t i = 0; i < 30; ++i) font.AddGlyph(TFontGlyph::Create('a' + i, -1));
    font.AddGlyph(TFontGlyph::Create('Z', -1));
    sheet->SetFont(&font);
    const TFontPanelState state = FontPanelState(*sheet, 0, "");
    EXPECT_TRUE(state.WarningVisible);
    // The count gives all thirty empty glyphs, but the text lists only the first 24 characters and
    // then an ellipsis.
    EXPECT_EQ(state.Warning, "Glifi vuoti (30): abcdefghijklmnopqrstuvwx…");
}

TEST_F(FontPanelRules, AFontWithoutGlyphsSaysSoAndLeavesTheGlyphFieldsAlone)
{
    EditFont([](TBitmapFont& AFont) { AFont.Truncate(0); });
    // The cell and the edit are both given on purpose. With no glyphs the cell falls back to 0,
    // while metrics such as the line height still show.
    const TFontPanelState state = FontPanelState(*Document, 3, "B");
    EXPECT_FALSE(state.HasGlyph);
    EXPECT_EQ(state.Cell, 0);
    EXPECT_EQ(state.GlyphLabel, "Il font non ha caratteri");
    EXPECT_EQ(state.LineHeight, 7);
    EXPECT_FALSE(state.WarningVisible);
    // A document that is no font shows nothing.
    auto plain = MakeDocument(TDocumentKind::Static, 4, 4);
    EXPECT_EQ(FontPanelState(*plain, 0, "").GlyphLabel, "");
}

TEST_F(FontPanelRules, MetricValuesWriteEveryField)
{
    TBitmapFont font = *Document->Font();
    // The fields in order are baseline, line height, spacing, space width and monospace. The
    // kerning pairs must come through unchanged.
    ApplyFontMetrics(font, {2, 9, -3, 6, true});
    EXPECT_EQ(font.Baseline(), 2);
    EXPECT_EQ(font.LineHeight(), 9);
    EXPECT_EQ(font.Spacing(), -3);
    EXPECT_EQ(font.SpaceWidth(), 6);
    EXPECT_TRUE(font.Monospace());
    EXPECT_EQ(font.Kernings(), Document->Font()->Kernings());
}

TEST(FontSampleText, LineBreaksAreWrittenAsBackslashN)
{
    SetLanguage("it");
    EXPECT_EQ(DefaultFontSample(), "Il veloce font salta\nAVATAR 0123");
    EXPECT_EQ(FontSampleToEdit(DefaultFontSample()), "Il veloce font salta\\nAVATAR 0123");
    struct Case {
        const char* Edit;
        const char* Sample;
    } cases[] = {{"ab\\ncd", "ab\ncd"}, {"\\n", "\n"}, {"a\\", "a\\"}, {"\\\\n", "\\\n"}, {"", ""}};
    for (const Case& c : cases) EXPECT_EQ(FontSampleFromEdit(c.Edit), c.Sample) << c.Edit;
    // Both CR LF and a lone CR are written as a single \n.
    EXPECT_EQ(FontSampleToEdit("a\r\nb\rc"), "a\\nb\\nc");
}

TEST(FontPreviewPlacement, EachTextPixelCoversTheZoomInWholeDevicePixels)
{
    // Zoom is the number of device pixels per text pixel. It is capped at 6 times the rounded
    // display scale and lowered so the picture fits the width less a 6-unit margin on each side.
    // Left is that margin, and Top centres the picture vertically. Example: an 8 x 7 picture at
    // scale 1.5 gets zoom 6 * 2 = 12, a height of 7 * 12 / 1.5 = 56 and Top (72 - 56) / 2 = 8.
    struct Case {
        double Width, Height, Scale;
        int32_t PictureWidth, PictureHeight;
        int32_t Zoom;
        double Left, Top;
    } cases[] = {
        {200, 72, 1.0, 8, 7, 6, 6, 15},        // tiny text: at most 6 x the display scale
        {200, 72, 2.0, 8, 7, 12, 6, 15},
        {200, 72, 1.5, 8, 7, 12, 6, 8},        // 6 x round(1.5) = 12 device pixels per text pixel
        {200, 72, 1.0, 50, 10, 3, 6, 21},      // fits the width: (200 - 12) / 50
        {200, 72, 1.0, 900, 7, 1, 6, 32},      // too wide: zoom 1, cut at the edge; 32.5 rounds to even
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.PictureWidth << "x" << c.PictureHeight << " at " << c.Scale);
        const TFontPreviewPlacement p = FontPreviewPlacement(c.Width, c.Height, c.Scale, c.PictureWidth, c.PictureHeight);
        EXPECT_EQ(p.Zoom, c.Zoom);
        // Width and Height are in logical units, so multiplying them by the scale must give whole
        // device pixels.
        EXPECT_DOUBLE_EQ(p.Width * c.Scale, c.PictureWidth * c.Zoom);
        EXPECT_DOUBLE_EQ(p.Height * c.Scale, c.PictureHeight * c.Zoom);
        EXPECT_DOUBLE_EQ(p.Left, c.Left);
        EXPECT_DOUBLE_EQ(p.Top, c.Top);
    }
}

} // namespace
} // namespace qm
