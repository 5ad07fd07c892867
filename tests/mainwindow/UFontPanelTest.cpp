// The "Font" panel of font documents driven with mouse and keys: each edit is one undo step that
// undo takes back exactly, a click on a glyph cell chooses the glyph, the header buttons add and
// remove characters, and the BMFont export writes what the panel shows.
#include "export/FontTestSupport.h"

#include "MainWindowTestUtils.h"
#include "PassingWheel.h"
#include "support/WindowParts.h"

#include "mainwindow/parts/UFontPart.h"

#include "model/UBitmapFont.h"
#include "model/UExportTargets.h"
#include "shell/UTheme.h"
#include "tools/UToolRegistry.h"
#include "views/UFontPreview.h"
#include "views/UPixelCanvasView.h"
#include "views/USidePanel.h"
#include "views/core/UFontPanelRules.h"

#include <QCheckBox>
#include <QSpinBox>
#include <QToolButton>

namespace qm {
namespace {

namespace fs = std::filesystem;
using namespace qm::test;

class FontPanel : public TMainWindowTest {
protected:
    void OpenFont(std::unique_ptr<TSpriteDocument> ADocument = MakeFontDocument())
    {
        StartForm(true);
        Form->OpenDocument(std::move(ADocument), File("pixel.quillmere"));
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        Form->SelectTool(Form->Registry()->Find("eyedropper"));
    }
    template <typename TControl>
    TControl* Control(const char* AName) const
    {
        auto* control = FontPart().FontSection()->findChild<TControl*>(AName);
        EXPECT_NE(control, nullptr) << AName;
        return control;
    }
    std::string LabelText(const char* AName) const { return Control<QLabel>(AName)->text().toStdString(); }
    const TBitmapFont& Font() const { return *Form->Document()->Font(); }
    TFontPart& FontPart() const { return PartOf<TFontPart>(*Form); }
    int UndoCount() const { return UndoSteps(*Form->History()); }
    // One edit of the panel: exactly one undo step, and undo gives the font back as it was.
    void ExpectOneStepUndoneExactly(const std::function<void()>& AEdit, const std::function<void()>& ACheck)
    {
        const auto before = Font().Clone();
        const int steps = UndoCount();
        AEdit();
        EXPECT_EQ(UndoCount(), steps + 1);
        ACheck();
        Form->History()->Undo();
        EXPECT_TRUE(Font().SameAs(before.get()));
        Form->History()->Redo();
        ACheck();
    }
    void ClickGlyphCell(int32_t ACell)
    {
        const TRect cell = Form->Document()->Sheet().CellRect(ACell);
        const TPointF at = Form->CanvasView()->DocToLocal(cell.Left + 1.5, cell.Top + 1.5);
        QTest::mouseClick(Form->CanvasView(), Qt::LeftButton, {}, QPointF(at.X, at.Y).toPoint());
    }
    // A click on the box of a check box (its middle may lie beyond its caption).
    void ClickCheck(const char* AName)
    {
        auto* check = Control<QCheckBox>(AName);
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2));
    }
    QToolButton* HeaderButton(const char* AName) const { return FontPart().FontSection()->findChild<QToolButton*>(AName); }
};

TEST_F(FontPanel, ShowsOnlyForFontsAndFillsFromTheFont)
{
    OpenFont();
    EXPECT_TRUE(FontPart().FontSection()->isVisible());
    EXPECT_TRUE(FindMenuAction(*Form, "File/Esporta/Font BMFont…")->isEnabled());
    EXPECT_EQ(Control<QSpinBox>("FontBaseline")->value(), 5);
    EXPECT_EQ(Control<QSpinBox>("FontBaseline")->maximum(), 6);
    EXPECT_EQ(Control<QSpinBox>("FontLineHeight")->value(), 7);
    EXPECT_EQ(LabelText("FontCharLabel"), "Carattere «A» · U+0041 · cella 0");
    EXPECT_EQ(LabelText("FontKernList"), "Crenatura: AB -1  AC 2");
    EXPECT_FALSE(Control<QSpinBox>("FontKern")->isEnabled());
    // The sample's second line stays as it is; the edit writes its line break as backslash n.
    const std::string sample = Control<QLineEdit>("FontText")->text().toStdString();
    EXPECT_TRUE(sample.ends_with("\\nAVATAR 0123")) << sample;
    EXPECT_EQ(FontPart().FontPreview()->Text(), FontSampleFromEdit(sample));

    // A picture that is no font hides the panel and disables the export; back again, it shows.
    Form->OpenDocument(MakeDocument(TDocumentKind::Static, 8, 8), "");
    EXPECT_FALSE(FontPart().FontSection()->isVisible());
    EXPECT_FALSE(FindMenuAction(*Form, "File/Esporta/Font BMFont…")->isEnabled());
    Form->SwitchToSession(Form->Sessions().front().get());
    EXPECT_TRUE(FontPart().FontSection()->isVisible());
}

TEST_F(FontPanel, MetricAdvanceAndKerningEditsAreOneUndoStepEach)
{
    OpenFont();
    ExpectOneStepUndoneExactly([&] { TypeValue(Control<QSpinBox>("FontSpacing"), -2); },
                               [&] { EXPECT_EQ(Font().Spacing(), -2); });
    ExpectOneStepUndoneExactly([&] { TypeValue(Control<QSpinBox>("FontLineHeight"), 12); },
                               [&] { EXPECT_EQ(Font().LineHeight(), 12); });
    ExpectOneStepUndoneExactly([&] { ClickCheck("FontMono"); },
                               [&] { EXPECT_TRUE(Font().Monospace()); });
    // Monospaced: the advance controls are locked; unticking frees them again.
    EXPECT_FALSE(Control<QSpinBox>("FontAdvance")->isEnabled());
    EXPECT_FALSE(Control<QCheckBox>("FontAutoAdvance")->isEnabled());
    ClickCheck("FontMono");
    EXPECT_TRUE(Control<QCheckBox>("FontAutoAdvance")->isEnabled());
    EXPECT_FALSE(Control<QSpinBox>("FontAdvance")->isEnabled()) << "A's advance is automatic";

    // Unticking the automatic advance fixes the measured one (box right 3, spacing now -2); a
    // typed one replaces it.
    EXPECT_EQ(Control<QSpinBox>("FontAdvance")->value(), 1);
    ExpectOneStepUndoneExactly([&] { ClickCheck("FontAutoAdvance"); },
                               [&] { EXPECT_EQ(Font().GetGlyph(0).Advance, 1); });
    ASSERT_TRUE(Control<QSpinBox>("FontAdvance")->isEnabled());
    ExpectOneStepUndoneExactly([&] { TypeValue(Control<QSpinBox>("FontAdvance"), 7); },
                               [&] { EXPECT_EQ(Font().GetGlyph(0).Advance, 7); });

    // Kerning: the edit names the second character (only its first), the spin box sets the pair.
    auto* kernChar = Control<QLineEdit>("FontKernChar");
    kernChar->setFocus();
    QTest::keyClicks(kernChar, "Bq");
    EXPECT_EQ(kernChar->text(), "Bq");
    EXPECT_TRUE(Control<QSpinBox>("FontKern")->isEnabled());
    EXPECT_EQ(Control<QSpinBox>("FontKern")->value(), -1);
    ExpectOneStepUndoneExactly([&] { TypeValue(Control<QSpinBox>("FontKern"), 3); },
                               [&] { EXPECT_EQ(Font().Kerning('A', 'B'), 3); });
    EXPECT_EQ(LabelText("FontKernList"), "Crenatura: AB 3  AC 2");
    // Clearing the edit disables the spin box and shows 0.
    kernChar->selectAll();
    QTest::keyClick(kernChar, Qt::Key_Backspace);
    EXPECT_FALSE(Control<QSpinBox>("FontKern")->isEnabled());
    EXPECT_EQ(Control<QSpinBox>("FontKern")->value(), 0);
}

// The wheel over the font's number fields on its way down the panels changes no metric: they
// scroll instead.
TEST_F(FontPanel, APassingWheelLeavesTheMetricsAlone)
{
    OpenFont();
    Form->resize(1280, 420);
    const int steps = UndoCount();
    for (const char* name : {"FontSpacing", "FontLineHeight", "FontBaseline"}) {
        SCOPED_TRACE(name);
        Form->CanvasView()->setFocus();
        test::ExpectWheelPassesOver(*Form, Control<QSpinBox>(name));
    }
    EXPECT_EQ(UndoCount(), steps);
}

TEST_F(FontPanel, AClickOnAGlyphCellChoosesItAndTheSampleTextFeedsThePreview)
{
    OpenFont();
    ClickGlyphCell(2);
    EXPECT_EQ(FontPart().FontCell(), 2);
    EXPECT_EQ(LabelText("FontCharLabel"), "Carattere «B» · U+0042 · cella 2");
    EXPECT_EQ(Control<QSpinBox>("FontAdvance")->value(), 5);
    EXPECT_TRUE(Control<QSpinBox>("FontAdvance")->isEnabled());
    EXPECT_EQ(Form->Document()->Cel(0, 0).GetPixel(8, 0), 2) << "choosing a glyph paints nothing";

    auto* text = Control<QLineEdit>("FontText");
    text->setFocus();
    text->selectAll();
    QTest::keyClicks(text, "AB\\nBA");
    EXPECT_EQ(FontPart().FontPreview()->Text(), "AB\nBA");
    EXPECT_EQ(FontPart().FontPreview()->Bitmap().height(), 14);
}

TEST_F(FontPanel, HeaderButtonsAddAndRemoveCharacters)
{
    OpenFont();
    // Only characters the font has: nothing added, no step.
    const int steps = UndoCount();
    WithModal(
        [](QDialog& ADialog) {
            EXPECT_EQ(ADialog.windowTitle(), "Aggiungi caratteri");
            auto* edit = ADialog.findChild<QLineEdit*>();
            edit->setFocus();
            QTest::keyClicks(edit, "BAB");
            QTest::mouseClick(ButtonNamed(ADialog, "Aggiungi"), Qt::LeftButton);
        },
        [&] { QTest::mouseClick(HeaderButton("FontAddCharacters"), Qt::LeftButton); });
    EXPECT_EQ(Status(), "Caratteri aggiunti: 0");
    EXPECT_EQ(UndoCount(), steps);
    // New ones go at the end, each once, in one step.
    WithModal(
        [](QDialog& ADialog) {
            auto* edit = ADialog.findChild<QLineEdit*>();
            edit->setFocus();
            QTest::keyClicks(edit, "xAyx");
            QTest::mouseClick(ButtonNamed(ADialog, "Aggiungi"), Qt::LeftButton);
        },
        [&] { QTest::mouseClick(HeaderButton("FontAddCharacters"), Qt::LeftButton); });
    EXPECT_EQ(Status(), "Caratteri aggiunti: 2");
    EXPECT_EQ(UndoCount(), steps + 1);
    ASSERT_EQ(Font().Count(), 5);
    EXPECT_EQ(Font().GetGlyph(3).CodePoint, 'x');
    EXPECT_EQ(Font().GetGlyph(4).CodePoint, 'y');
    // The new glyphs are empty: the warning names them.
    EXPECT_TRUE(Control<QLabel>("FontWarning")->isVisible());
    EXPECT_EQ(LabelText("FontWarning"), "Glifi vuoti (2): xy");

    // Removing the chosen character; the last one of a font stays.
    ClickGlyphCell(0);
    QTest::mouseClick(HeaderButton("FontRemoveCharacter"), Qt::LeftButton);
    EXPECT_EQ(Font().Count(), 4);
    EXPECT_EQ(Font().IndexOf('A'), -1);
    EXPECT_EQ(Form->History()->UndoDescription(), "Togli il carattere A");
    auto single = MakeFontDocument();
    TBitmapFont one = *single->Font();
    one.Truncate(1);
    single->SetFont(&one);
    Form->OpenDocument(std::move(single), "");
    const int before = UndoCount();
    QTest::mouseClick(HeaderButton("FontRemoveCharacter"), Qt::LeftButton);
    EXPECT_EQ(Font().Count(), 1);
    EXPECT_EQ(UndoCount(), before);
}

// The panel's texts built from the font follow a change of language at once, with no glyph
// picked in between: the empty glyphs' warning among them.
TEST_F(FontPanel, TextsBuiltFromTheFontFollowAChangeOfLanguage)
{
    OpenFont();
    Form->SetInterfaceLanguage("en");
    WithModal(
        [](QDialog& ADialog) {
            auto* edit = ADialog.findChild<QLineEdit*>();
            edit->setFocus();
            QTest::keyClicks(edit, "xy");
            QTest::mouseClick(ButtonNamed(ADialog, QString::fromStdString(Translate("Aggiungi"))), Qt::LeftButton);
        },
        [&] { QTest::mouseClick(HeaderButton("FontAddCharacters"), Qt::LeftButton); });
    ASSERT_EQ(Font().Count(), 5);
    EXPECT_EQ(LabelText("FontWarning"), "Empty glyphs (2): xy");
    for (const char* language : {"de", "it", "fr"}) {
        Form->SetInterfaceLanguage(language);
        EXPECT_EQ(LabelText("FontWarning"), TranslateFmt("Glifi vuoti (%d): %s", 2, std::string("xy"))) << language;
        const TFontPanelState state = FontPanelState(*Form->Document(), FontPart().FontCell(), "");
        EXPECT_EQ(LabelText("FontCharLabel"), state.GlyphLabel) << language;
    }
}

TEST_F(FontPanel, TheExportWritesTheGlyphsEditedInThePanel)
{
    OpenFont();
    ClickGlyphCell(2);
    TypeValue(Control<QSpinBox>("FontAdvance"), 6);
    TypeValue(Control<QSpinBox>("FontSpaceWidth"), 2);
    const std::string path = File("pixel.fnt");
    AnswerModals({[&](QDialog& ADialog) {
                      EXPECT_EQ(ADialog.windowTitle(), "Esporta il font (BMFont)");
                      TypeValue(ADialog.findChild<QSpinBox*>(), 2);
                      QTest::mouseClick(ADialog.findChild<QCheckBox*>(), Qt::LeftButton);
                      QTest::mouseClick(ButtonNamed(ADialog, "Esporta"), Qt::LeftButton);
                  },
                  [&](QDialog& AFiles) { AnswerFileDialog(AFiles, path); }},
                 [&] { FindMenuAction(*Form, "File/Esporta/Font BMFont…")->trigger(); });
    EXPECT_EQ(Status(), "Font esportato in " + path);
    const TCommandResult read = ReadBmFontIndependently(path);
    ASSERT_EQ(read.Status, 0) << read.Output;
    // Scale 2: B's advance 6 and the space's width 2 doubled; A's automatic advance 4 too.
    EXPECT_NE(read.Output.find("char 66 0 0 8 12 0 0 12 0 15\n"), std::string::npos) << read.Output;
    EXPECT_NE(read.Output.find("char 32 0 0 0 0 0 0 4 0 15\n"), std::string::npos) << read.Output;
    EXPECT_NE(read.Output.find(" 8 0 15\nchar 32"), std::string::npos) << read.Output;
    // Kept as a target for every later save.
    ASSERT_EQ(Form->Document()->ExportTargets().Count(), 1);
    EXPECT_EQ(Form->Document()->ExportTargets().GetItem(0).Kind, TExportKind::BmFont);
    EXPECT_EQ(Form->Document()->ExportTargets().GetItem(0).Scale, 2);
    EXPECT_EQ(Form->Document()->ExportTargets().GetItem(0).Path, path);
}


// Each font document keeps the glyph chosen in it across tab switches, and the preview draws
// the sample text in the theme's text colour, whatever ink the glyphs are drawn with.
TEST_F(FontPanel, EachDocumentKeepsItsGlyphAndThePreviewTextIsInTheThemeColour)
{
    OpenFont();
    ClickGlyphCell(2);
    ASSERT_EQ(FontPart().FontCell(), 2);
    Form->OpenDocument(MakeFontDocument(), File("other.quillmere"));
    ASSERT_EQ(Form->Sessions().size(), 2u);
    EXPECT_EQ(FontPart().FontCell(), 0) << "a new document starts on its first glyph";
    ClickGlyphCell(1);
    EXPECT_EQ(FontPart().FontCell(), 1);
    Form->SwitchToSession(Form->Sessions()[0].get());
    EXPECT_EQ(FontPart().FontCell(), 2);
    EXPECT_EQ(LabelText("FontCharLabel"), "Carattere «B» · U+0042 · cella 2");
    Form->SwitchToSession(Form->Sessions()[1].get());
    EXPECT_EQ(FontPart().FontCell(), 1);

    TFontPreview& preview = *FontPart().FontPreview();
    QApplication::processEvents();
    const QImage text = preview.Bitmap();
    ASSERT_FALSE(text.isNull());
    QRgb ink = 0;
    for (int y = 0; y < text.height() && !ink; ++y)
        for (int x = 0; x < text.width() && !ink; ++x)
            if (qAlpha(text.pixel(x, y)) == 255) ink = text.pixel(x, y);
    ASSERT_NE(ink, 0u);
    const TThemeTokens tokens = Form->Theme()->GetTokens();
    const QRgb themeText = QColor::fromRgba(tokens.Colors.Text).rgba();
    ASSERT_NE(ink, themeText);
    const QImage shown = preview.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    int inTheme = 0, inInk = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            inTheme += shown.pixel(x, y) == themeText;
            inInk += shown.pixel(x, y) == ink;
        }
    EXPECT_GT(inTheme, 0);
    EXPECT_EQ(inInk, 0);
}

} // namespace
} // namespace qm
