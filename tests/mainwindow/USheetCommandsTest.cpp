// The sheet commands and picture imports from the window's menus: opening a PNG as a sheet and
// as an animation, the cut dialog, sheet to animation and back, the layout commands, selecting
// the cell under the pointer, the sheet export with its JSON, and a level as a new tileset.

#include "MainWindowTestUtils.h"
#include "support/RealInput.h"
#include "support/WindowParts.h"

#include "algorithms/UPngWriter.h"
#include "export/ui/UFormSheetDocumentExport.h"
#include "files/ui/UFormSheetImport.h"
#include "mainwindow/parts/UFilesPart.h"
#include "mainwindow/parts/USheetPart.h"
#include "model/UExportTargets.h"
#include "model/USelection.h"
#include "shell/ui/UFormSheetLayout.h"
#include "views/UPixelCanvasView.h"

#include <QCheckBox>
#include <QLabel>
#include <QComboBox>
#include <QRadioButton>
#include <QSpinBox>

#include <nlohmann/json.hpp>

#include <cstdlib>

namespace qm::test {
namespace {

namespace fs = std::filesystem;

// The stream closes when `out` leaves scope at the end of this function, so the PNG is complete on
// disk before the menu command that opens it runs.
void SavePng(const std::string& APath, const TRgbaImage& AImage)
{
    std::ofstream out(APath, std::ios::binary);
    WritePngRgba(out, AImage.Width, AImage.Height, AImage.Pixels);
}

// A sheet of AColumns x ARows cells of ASize pixels; every cell has its own colour and a mark
// that tells its corners apart.
TRgbaImage CellSheet(int32_t AColumns, int32_t ARows, int32_t ASize)
{
    TRgbaImage image(AColumns * ASize, ARows * ASize);
    for (int32_t r = 0; r < ARows; ++r)
        for (int32_t c = 0; c < AColumns; ++c) {
            // Cells are numbered row by row: in a 4 × 2 sheet, row 1, column 2 is cell 1 * 4 + 2 =
            // 6. This is the same numbering `CellRect` and the cell-selection test use.
            const int32_t cell = r * AColumns + c;
            // The low 24 bits come from the cell index. The top byte is always set, so no filled
            // pixel is 0, the value the skip-empty test writes into the cell it wants read as
            // empty.
            const TAlphaColor color = 0xFF000000u | static_cast<uint32_t>((cell * 0x3A2B19 + 0x204060) & 0xFFFFFF);
            // A one-pixel border of each cell stays unfilled. The fill's left edge moves with cell
            // % 3 (cell 4 starts at x = 2), so the cells differ in shape as well as in value.
            for (int32_t y = 1; y < ASize - 1; ++y)
                for (int32_t x = 1 + cell % 3; x < ASize - 1; ++x)
                    image.Pixels[static_cast<size_t>((r * ASize + y) * image.Width + c * ASize + x)] = color;
            // Only the cell's top-left pixel gets this value. A cut that flips or transposes cells
            // would move it, so pixel comparisons catch the wrong orientation.
            image.Pixels[static_cast<size_t>((r * ASize) * image.Width + c * ASize)] = 0xFFFFFFFFu;
        }
    return image;
}

// Reads `Cel(0, AFrame)` over the half-open rectangle, row by row, left to right. Two results
// compare equal only if both the values and their positions match, which is how the tests check
// that cutting and converting keep each cell intact.
std::vector<uint8_t> CelPixels(const TSpriteDocument& ADocument, int32_t AFrame, const TRect& ARect)
{
    std::vector<uint8_t> pixels;
    for (int32_t y = ARect.Top; y < ARect.Bottom; ++y)
        for (int32_t x = ARect.Left; x < ARect.Right; ++x) pixels.push_back(ADocument.Cel(0, AFrame).GetPixel(x, y));
    return pixels;
}

// Tests call `Open` before any menu lookup. Menu entries are found by slash-separated paths of
// their Italian labels.
class SheetCommands : public TMainWindowTest {
protected:
    void Open()
    {
        StartForm(true);
        // A fixed window size gives the canvas the same area on every run before `FitToView` and
        // the pointer moves map document points to widget pixels.
        Form->resize(1280, 800);
        Form->show();
        // Clicks and key presses sent later need a window that is actually on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    }
    QAction* Action(const std::string& APath)
    {
        QAction* action = FindMenuAction(*Form, APath);
        // A missing entry records a failure that names the path, and the method returns null.
        EXPECT_TRUE(action) << APath;
        return action;
    }
    // Triggers the menu entry, answers its open dialog with APath and hands the next dialog to AAct.
    void RunWithFile(const std::string& AMenuPath, const std::string& APath, const std::function<void(QDialog&)>& AAct)
    {
        QAction* action = Action(AMenuPath);
        // A missing or disabled entry stops the helper here, before any modal handler is queued.
        ASSERT_TRUE(action && action->isEnabled()) << AMenuPath;
        // The handlers answer modals in the order they appear: first the file picker, then the
        // command's own dialog. The trigger runs inside `AnswerModals` because each dialog blocks
        // until it is answered.
        AnswerModals({[&](QDialog& AFiles) { AnswerFileDialog(AFiles, APath); }, AAct}, [&] { action->trigger(); });
    }
    // Runs the menu entry and hands its dialog to AAct.
    void RunDialog(const std::string& AMenuPath, const std::function<void(QDialog&)>& AAct)
    {
        QAction* action = Action(AMenuPath);
        ASSERT_TRUE(action && action->isEnabled()) << AMenuPath;
        // `WithModal` takes a body that returns a value. The trigger opens the dialog, and `AAct`
        // must close it, or the body would not return.
        WithModal(AAct, [&] {
            action->trigger();
            return 0;
        });
    }
    static void Press(QDialog& ADialog, const char* AText)
    {
        // The button is looked up by its translated caption, so the Italian text passed in acts as
        // the key for whatever language is set.
        QPushButton* button = ButtonNamed(ADialog, QString::fromStdString(Translate(AText)));
        ASSERT_TRUE(button) << AText;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Opens the PNG as a sheet of ACell x ACell cells.
    void OpenAsSheet(const std::string& APath, int32_t ACell)
    {
        RunWithFile("File/Importa/PNG come spritesheet…", APath, [&](QDialog& ADialog) {
            // The dialog that follows the file picker is taken to be the import form, with no
            // check on the cast.
            auto& dialog = static_cast<TFormSheetImport&>(ADialog);
            dialog.CellWidth()->setValue(ACell);
            dialog.CellHeight()->setValue(ACell);
            Press(ADialog, "Apri");
        });
    }
};

TEST_F(SheetCommands, TheCutDialogStartsFromThePictureAndCutsBySizeOrByGrid)
{
    // The expected titles, labels and status texts below are all Italian.
    SetLanguage("it");
    // The last constructor argument decides the mode. `false` gives the "Importa" title and a
    // visible skip-empty box that starts checked. `true`, used below, gives the "Apri" title and a
    // hidden, unchecked box.
    TFormSheetImport tall(nullptr, Theme(), 20, 48, false);
    EXPECT_EQ(tall.windowTitle().toStdString(), "Importa spritesheet");
    EXPECT_EQ(tall.SizeLabel()->text().toStdString(), "Immagine di 20 × 48 pixel");
    EXPECT_EQ(tall.CellWidth()->value(), 20);
    EXPECT_EQ(tall.CellHeight()->value(), 32);
    EXPECT_TRUE(tall.BySize()->isChecked());
    EXPECT_TRUE(tall.SkipEmpty()->isChecked());
    // `isHidden` is asked instead of `isVisible` because this form is never shown, so `isVisible`
    // would be false either way.
    EXPECT_FALSE(tall.SkipEmpty()->isHidden());
    EXPECT_TRUE(ButtonNamed(tall, "Importa"));
    EXPECT_EQ(tall.Palette()->count(), 2);
    // By size: the cell fields with the spacing and margin.
    tall.Spacing()->setValue(3);
    tall.Margin()->setValue(1);
    TSheetSlice slice = tall.Slice();
    EXPECT_EQ(slice.CellWidth, 20);
    EXPECT_EQ(slice.CellHeight, 32);
    EXPECT_EQ(slice.Spacing, 3);
    EXPECT_EQ(slice.Margin, 1);
    EXPECT_TRUE(slice.SkipEmpty);

    // By grid, clicked: 4 columns on a 130-pixel sheet with margin 1 and spacing 2 are 30 wide.
    TFormSheetImport wide(nullptr, Theme(), 130, 64, true);
    wide.show();
    EXPECT_EQ(wide.windowTitle().toStdString(), "Apri un PNG come spritesheet");
    EXPECT_TRUE(ButtonNamed(wide, "Apri"));
    // This form is shown, so `isVisible` being false means the box really is hidden.
    EXPECT_FALSE(wide.SkipEmpty()->isVisible());
    EXPECT_FALSE(wide.SkipEmpty()->isChecked());
    // The click lands 6 pixels in from the left, on the radio button's indicator, rather than at
    // the widget's centre.
    QTest::mouseClick(wide.ByGrid(), Qt::LeftButton, {}, QPoint(6, wide.ByGrid()->height() / 2));
    ASSERT_TRUE(wide.ByGrid()->isChecked());
    EXPECT_FALSE(wide.BySize()->isChecked());
    wide.Columns()->setValue(4);
    wide.Rows()->setValue(2);
    wide.Spacing()->setValue(2);
    wide.Margin()->setValue(1);
    wide.Palette()->setCurrentIndex(1);
    slice = wide.Slice();
    // By grid, the cell width is (130 − 2 × 1 margin − 3 × 2 spacing) / 4 = 122 / 4 = 30.
    // Likewise, the height is (64 − 2 − 2) / 2 = 30.
    EXPECT_EQ(slice.CellWidth, 30);
    EXPECT_EQ(slice.CellHeight, (64 - 2 - 2) / 2);
    EXPECT_FALSE(slice.SkipEmpty);
    EXPECT_EQ(wide.Mode(), 1);
}

TEST_F(SheetCommands, APngOpenedAsASheetTurnsIntoAnAnimationAndBackWithTheSameCells)
{
    Open();
    // 4 × 2 cells of 8 pixels make a 32 × 16 picture.
    SavePng(File("cells.png"), CellSheet(4, 2, 8));
    OpenAsSheet(File("cells.png"), 8);
    // Opening the sheet takes the place of the untouched start-up tab instead of adding a second
    // tab.
    ASSERT_EQ(Form->Sessions().size(), 1u) << "the pristine start-up tab was replaced";
    TSpriteDocument& sheet = *Form->Document();
    ASSERT_TRUE(sheet.Sheet().IsSheet());
    EXPECT_EQ(sheet.Sheet().Columns, 4);
    EXPECT_EQ(sheet.Sheet().Rows, 2);
    EXPECT_EQ(Status(), "Foglio di 4 × 2 celle di 8 × 8 pixel");
    EXPECT_EQ(Form->StatusBar().Size()->text().toStdString(), "32 × 16 px · 4 × 2 celle di 8 × 8");
    std::vector<std::vector<uint8_t>> cells;
    // Each cell's pixels are captured before converting, in cell order 0 to 7, so frames can be
    // matched to cells below.
    for (int32_t i = 0; i < 8; ++i) cells.push_back(CelPixels(sheet, 0, sheet.Sheet().CellRect(i)));
    const std::vector<uint8_t> whole = CelPixels(sheet, 0, {0, 0, 32, 16});

    // The conversion opens no dialog, so the action is triggered directly.
    Action("Foglio/Converti il foglio in animazione")->trigger();
    TSpriteDocument& animation = *Form->Document();
    ASSERT_EQ(animation.Kind(), TDocumentKind::Animation);
    ASSERT_EQ(animation.FrameCount(), 8);
    EXPECT_EQ(Status(), "Il foglio è diventato un'animazione di 8 frame");
    EXPECT_EQ(Form->History()->UndoDescription(), "Converti il foglio in animazione");
    // Frame i must equal cell i, so the conversion keeps the row-by-row order.
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(CelPixels(animation, i, {0, 0, 8, 8}), cells[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(Form->StatusBar().Size()->text().toStdString(), "8 × 8 px");

    // Back: the dialog proposes 3 columns for 8 frames; four give the original sheet.
    RunDialog("Foglio/Disponi i frame in un foglio…", [&](QDialog& ADialog) {
        auto& dialog = static_cast<TFormSheetLayout&>(ADialog);
        EXPECT_EQ(dialog.Columns()->value(), 3);
        EXPECT_EQ(dialog.Rows()->value(), 3);
        dialog.Columns()->setValue(4);
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    });
    TSpriteDocument& back = *Form->Document();
    ASSERT_EQ(back.Kind(), TDocumentKind::Static);
    EXPECT_EQ(back.Sheet().Columns, 4);
    EXPECT_EQ(back.Sheet().Rows, 2);
    // The round trip must give back the whole picture pixel for pixel.
    EXPECT_EQ(CelPixels(back, 0, {0, 0, 32, 16}), whole);
    EXPECT_EQ(Form->History()->UndoDescription(), "Disponi i frame in un foglio");

    // One step each: two undos give the opened sheet back exactly.
    Action("Modifica/Annulla")->trigger();
    EXPECT_EQ(Form->Document()->FrameCount(), 8);
    Action("Modifica/Annulla")->trigger();
    EXPECT_EQ(Form->Document()->Kind(), TDocumentKind::Static);
    EXPECT_EQ(CelPixels(*Form->Document(), 0, {0, 0, 32, 16}), whole);
    EXPECT_FALSE(Form->History()->CanUndo());
}

TEST_F(SheetCommands, OpeningAsASheetCutsToWholeCellsAndRefusesWhatItCannotRead)
{
    Open();
    TRgbaImage odd(100, 70);
    odd.Pixels[0] = 0xFFFF0000u;
    SavePng(File("odd.png"), odd);
    // With 32-pixel cells, 100 × 70 keeps 3 × 2 whole cells, 96 × 64. The pixels past the last
    // whole cell are dropped.
    OpenAsSheet(File("odd.png"), 32);
    EXPECT_EQ(Form->Document()->Width(), 96);
    EXPECT_EQ(Form->Document()->Height(), 64);
    EXPECT_EQ(Status(), "Foglio di 3 × 2 celle di 32 × 32 pixel");

    // Too wide a picture: the error, and no tab.
    const size_t tabs = Form->Sessions().size();
    // 5000 pixels is wider than the 4096 limit the error message reports.
    SavePng(File("wide.png"), TRgbaImage(5000, 10));
    OpenAsSheet(File("wide.png"), 8);
    // The expected text is built from the translation tables, so the check follows the
    // translations rather than a fixed string.
    EXPECT_EQ(Status(), Translate("Impossibile importare l'immagine: ") +
                            TranslateFmt("L'immagine è più grande di %d × %d pixel", 4096, 4096));
    EXPECT_EQ(Form->Sessions().size(), tabs);

    // Not a PNG: refused before the dialog.
    WriteBytes(File("broken.png"), "not a picture");
    QAction* open = Action("File/Importa/PNG come spritesheet…");
    WithModal([&](QDialog& AFiles) { AnswerFileDialog(AFiles, File("broken.png")); }, [&] {
        open->trigger();
        return 0;
    });
    // `rfind(prefix, 0) == 0` means the status starts with the read error; the rest of the text is
    // not checked.
    EXPECT_EQ(Status().rfind(Translate("Impossibile leggere l'immagine: "), 0), 0u) << Status();
    EXPECT_EQ(Form->Sessions().size(), tabs);
}

TEST_F(SheetCommands, ASpritesheetImportedAsAnAnimationSkipsEmptyCells)
{
    Open();
    TRgbaImage sheet = CellSheet(3, 2, 16);
    for (int32_t y = 16; y < 32; ++y)
        for (int32_t x = 32; x < 48; ++x) sheet.Pixels[static_cast<size_t>(y * 48 + x)] = 0;  // the last cell is empty
    SavePng(File("walk.png"), sheet);
    RunWithFile("File/Importa/Spritesheet in un'animazione…", File("walk.png"), [&](QDialog& ADialog) {
        auto& dialog = static_cast<TFormSheetImport&>(ADialog);
        // The proposed width of 32 for a 48-wide picture is checked first, then replaced by 16 ×
        // 16 cells.
        EXPECT_EQ(dialog.CellWidth()->value(), 32);
        dialog.CellWidth()->setValue(16);
        dialog.CellHeight()->setValue(16);
        Press(ADialog, "Importa");
    });
    ASSERT_EQ(Form->Document()->Kind(), TDocumentKind::Animation);
    // Six cells minus the empty one give 5 frames.
    EXPECT_EQ(Form->Document()->FrameCount(), 5);
    EXPECT_EQ(Status(), "Importati 5 frame di 16 × 16 pixel");
    // The palette takes the file's name without its extension.
    EXPECT_EQ(Form->Document()->Palette().Name(), "walk");
}

// The import of a 64 x 32 sheet with 4 columns and 2 rows typed: while the cut goes by cell
// size the count fields are off and take no click or key; chosen by columns and rows, the
// typed counts cut it into 8 frames of 16 x 16, the cell size fields then off.
TEST_F(SheetCommands, ColumnsAndRowsTypedIntoTheImportAreUsedOrTheirFieldsAreOff)
{
    Open();
    SavePng(File("sheet.png"), CellSheet(4, 2, 16));
    // Typing goes through real input: a click to give the field focus, Ctrl+A to select its text,
    // then the digit key with its text. For example, "4" gives `Qt::Key_0` + 4. Only the first
    // character is used.
    const auto type = [](QDialog& ADialog, QSpinBox* ASpin, const char* ADigit) {
        RealClick(ASpin, QPoint(12, ASpin->height() / 2));
        RealKey(&ADialog, Qt::Key_A, Qt::ControlModifier);
        RealKey(&ADialog, static_cast<Qt::Key>(Qt::Key_0 + (ADigit[0] - '0')), {}, ADigit);
    };
    RunWithFile("File/Importa/Spritesheet in un'animazione…", File("sheet.png"), [&](QDialog& ADialog) {
        auto& dialog = static_cast<TFormSheetImport&>(ADialog);
        ASSERT_TRUE(dialog.BySize()->isChecked());
        // While the cut goes by cell size, a real click on a disabled count field must neither
        // enable it nor give it focus.
        for (QSpinBox* count : {dialog.Columns(), dialog.Rows()}) {
            RealClick(count, QPoint(12, count->height() / 2));
            EXPECT_FALSE(count->isEnabled());
            EXPECT_FALSE(count->hasFocus()) << "a click gives a field that is off no keys";
        }
        // The tooltip of the disabled field is checked to mention columns and rows, found by
        // substring.
        EXPECT_NE(dialog.Columns()->toolTip().indexOf("Righe e colonne"), -1) << dialog.Columns()->toolTip().toStdString();

        RealClick(dialog.ByGrid(), QPoint(8, dialog.ByGrid()->height() / 2));
        ASSERT_TRUE(dialog.ByGrid()->isChecked());
        // Choosing the grid cut disables the cell size fields in turn.
        EXPECT_FALSE(dialog.CellWidth()->isEnabled());
        EXPECT_FALSE(dialog.CellHeight()->isEnabled());
        type(ADialog, dialog.Columns(), "4");
        type(ADialog, dialog.Rows(), "2");
        EXPECT_EQ(dialog.Columns()->value(), 4);
        EXPECT_EQ(dialog.Rows()->value(), 2);
        Press(ADialog, "Importa");
    });
    ASSERT_EQ(Form->Document()->Kind(), TDocumentKind::Animation);
    // 64 × 32 cut into 4 × 2 gives 8 frames of 16 × 16. No cell of `CellSheet` is empty, so none
    // is skipped.
    EXPECT_EQ(Form->Document()->FrameCount(), 8);
    EXPECT_EQ(Form->Document()->Width(), 16);
    EXPECT_EQ(Form->Document()->Height(), 16);
}

TEST_F(SheetCommands, LayoutCommandsFollowTheDocument)
{
    Open();
    // A plain picture starts from one cell of the whole canvas; the layout makes it a sheet.
    Form->OpenDocument(std::make_unique<TSpriteDocument>(TDocumentKind::Static, 40, 20), "");
    EXPECT_EQ(Form->StatusBar().Size()->text().toStdString(), "40 × 20 px");
    // Selecting a cell has no meaning before a sheet layout exists, so the action starts disabled.
    EXPECT_FALSE(Action("Foglio/Seleziona la cella sotto il cursore")->isEnabled());
    RunDialog("Foglio/Disposizione del foglio…", [&](QDialog& ADialog) {
        auto& dialog = static_cast<TFormSheetLayout&>(ADialog);
        EXPECT_EQ(dialog.Columns()->value(), 1);
        EXPECT_EQ(dialog.Rows()->value(), 1);
        EXPECT_EQ(dialog.CellWidth()->value(), 40);
        EXPECT_EQ(dialog.CellHeight()->value(), 20);
        // 4 × 2 cells of 10 × 10 cover the 40 × 20 canvas exactly.
        dialog.CellWidth()->setValue(10);
        dialog.CellHeight()->setValue(10);
        dialog.Columns()->setValue(4);
        dialog.Rows()->setValue(2);
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    });
    ASSERT_TRUE(Form->Document()->Sheet().IsSheet());
    EXPECT_EQ(Form->History()->UndoDescription(), "Disposizione del foglio");
    EXPECT_EQ(Form->StatusBar().Size()->text().toStdString(), "40 × 20 px · 4 × 2 celle di 10 × 10");
    EXPECT_TRUE(Action("Foglio/Seleziona la cella sotto il cursore")->isEnabled());
    EXPECT_TRUE(Action("File/Esporta/Foglio con JSON…")->isEnabled());
    // Cancelled: nothing changes.
    RunDialog("Foglio/Disposizione del foglio…", [](QDialog& ADialog) { ADialog.reject(); });
    EXPECT_EQ(Form->History()->UndoDescription(), "Disposizione del foglio");

    // An animation is pointed at the frames command.
    auto animation = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 8, 8);
    animation->AddFrame(-1, 100);
    Form->OpenDocument(std::move(animation), "");
    EXPECT_FALSE(Action("Foglio/Disposizione del foglio…")->isEnabled());
    // The disabled action is bypassed by calling the part directly, to check the hint it gives and
    // that it records no step.
    PartOf<TSheetPart>(*Form).ActSheetLayout();
    EXPECT_EQ(Status(), "Un'animazione si dispone in un foglio con \"Disponi i frame in un foglio\"");
    EXPECT_FALSE(Form->History()->CanUndo());
}

TEST_F(SheetCommands, TheCellUnderThePointerBecomesTheSelection)
{
    Open();
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 32, 16);
    // 4 × 2 cells of 8 × 8 cover the 32 × 16 canvas.
    document->SetSheet(TSheetLayout::Create(8, 8, 4, 2, 0, 0));
    Form->OpenDocument(std::move(document), "");
    TPixelCanvasView* canvas = Form->CanvasView();
    // Fitting the view fixes the mapping from document points to canvas pixels that `moveTo`
    // relies on.
    canvas->FitToView();
    QAction* select = Action("Foglio/Seleziona la cella sotto il cursore");
    ASSERT_TRUE(select->isEnabled());
    // The canvas-local point is truncated to whole widget pixels.
    const auto moveTo = [&](double X, double Y) {
        const TPointF at = canvas->DocToLocal(X, Y);
        QTest::mouseMove(canvas, QPoint(static_cast<int>(at.X), static_cast<int>(at.Y)));
    };
    // Cell 6: column 2 of the second row.
    moveTo(8 * 2 + 4.5, 8 + 3.5);
    // The hover reaches the form through events, so the test polls instead of reading the cell at
    // once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->SheetCell() == 6; }, 5000));
    select->trigger();
    // Cell 6 covers x 16–24 and y 8–16, half-open.
    EXPECT_EQ(Form->Document()->Selection().Bounds(), (TRect{16, 8, 24, 16}));
    EXPECT_EQ(Form->History()->UndoDescription(), "Seleziona la cella 6");
    // Off the canvas: the hint, and no step.
    moveTo(-4, -4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->SheetCell() < 0; }, 5000));
    select->trigger();
    EXPECT_EQ(Status(), "Porta il cursore su una cella del foglio");
    EXPECT_EQ(Form->History()->UndoDescription(), "Seleziona la cella 6");
}

TEST_F(SheetCommands, TheSheetExportWritesThePngAndJsonAndCanStayAsATarget)
{
    Open();
    SavePng(File("cells.png"), CellSheet(4, 2, 8));
    OpenAsSheet(File("cells.png"), 8);
    // Saved as hero: the save dialog proposes the bare name.
    fs::create_directories(Folder / "project");
    // Saving the project as hero makes the export's save dialog propose hero.png.
    ASSERT_TRUE(PartOf<TFilesPart>(*Form).SaveTo(File("project/hero.quillmere")));
    const std::string target = File("out.png");
    QAction* action = Action("File/Esporta/Spritesheet…");
    ASSERT_TRUE(action && action->isEnabled());
    // Two modals in order: the sheet export options, then the save dialog.
    AnswerModals({[&](QDialog& ADialog) {
                      // On a sheet the spritesheet export hands over to the sheet's own.
                      ASSERT_EQ(ADialog.windowTitle().toStdString(), "Esporta il foglio");
                      auto& options = static_cast<TFormSheetDocumentExport&>(ADialog);
                      // Scale 2 should double the 32 × 16 sheet to the 64 × 32 checked below.
                      options.ScaleSpin()->setValue(2);
                      QTest::mouseClick(options.UpdateCheck(), Qt::LeftButton, {}, QPoint(6, options.UpdateCheck()->height() / 2));
                      ASSERT_TRUE(options.UpdateCheck()->isChecked());
                      Press(ADialog, "Esporta…");
                  },
                  [&](QDialog& ASave) {
                      // `fileNameEdit` is the name edit of Qt's own, non-native file dialog.
                      const auto* edit = ASave.findChild<QLineEdit*>("fileNameEdit");
                      ASSERT_TRUE(edit);
                      EXPECT_EQ(edit->text().toStdString(), "hero.png");
                      AnswerFileDialog(ASave, target);
                  }},
                 [&] { action->trigger(); });
    ASSERT_TRUE(fs::exists(target)) << Status();
    EXPECT_EQ(Status(), "Spritesheet e JSON esportati in " + target);
    // ImageMagick's `identify` reads the PNG's size. The check only runs when the command
    // succeeds, so without the tool it is skipped.
    const std::string command = "identify -format '%w %h' '" + target + "' > '" + File("size.txt") + "' 2>/dev/null";
    if (std::system(command.c_str()) == 0) {
        EXPECT_EQ(ReadBytes(File("size.txt")), "64 32");
    }
    // The JSON is written beside the PNG under the same name and must refer to the PNG's file
    // name.
    const auto json = nlohmann::json::parse(ReadBytes(File("out.json")));
    EXPECT_NE(json.dump().find("out.png"), std::string::npos);
    // Kept as an export target, in one step.
    ASSERT_EQ(Form->Document()->ExportTargets().Count(), 1);
    EXPECT_EQ(Form->Document()->ExportTargets().GetItem(0).Kind, TExportKind::SheetDocument);
    EXPECT_EQ(Form->Document()->ExportTargets().GetItem(0).Scale, 2);
    // Undoing removes the target, so keeping it was a single step.
    Action("Modifica/Annulla")->trigger();
    EXPECT_EQ(Form->Document()->ExportTargets().Count(), 0);
}

TEST_F(SheetCommands, ALevelPictureBecomesATilesetWithItsTestMap)
{
    Open();
    // Two distinct 16 x 16 tiles, the first twice.
    TRgbaImage level(48, 16);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 48; ++x)
            level.Pixels[static_cast<size_t>(y * 48 + x)] = x >= 16 && x < 32 ? 0xFF20A040u : (x % 16 < y ? 0xFF8040C0u : 0);
    SavePng(File("level.png"), level);
    RunWithFile("File/Importa/Livello come tileset…", File("level.png"), [&](QDialog& ADialog) {
        EXPECT_EQ(ADialog.windowTitle().toStdString(), "Importa un livello come tileset");
        // The tile width proposed for this picture is 16.
        EXPECT_EQ(ADialog.findChild<QSpinBox*>("TileWidth")->value(), 16);
        Press(ADialog, "Importa");
    });
    ASSERT_TRUE(Form->Document()->IsTileset());
    EXPECT_EQ(Status(), "Livello importato: 2 tile diverse");
    // After the import the window is in map mode.
    EXPECT_TRUE(Form->MapMode());
    // A 48-pixel-wide level of 16-pixel tiles gives a map 3 tiles wide.
    EXPECT_EQ(Form->Document()->Tileset()->Map().Width(), 3);
}

// A level of one tile says so in the singular, and the atlas's layout dialog names its cells as
// the tiles they are.
TEST_F(SheetCommands, ALevelOfOneTileAndItsAtlasLayoutSpeakOfTiles)
{
    Open();
    TRgbaImage level(32, 16);
    // Every pixel has the same value, so both 16 × 16 tiles are the same and one distinct tile
    // remains, reported in the singular.
    for (uint32_t& pixel : level.Pixels) pixel = 0xFF20A040u;
    SavePng(File("level.png"), level);
    RunWithFile("File/Importa/Livello come tileset…", File("level.png"), [&](QDialog& ADialog) { Press(ADialog, "Importa"); });
    ASSERT_TRUE(Form->Document()->IsTileset());
    EXPECT_EQ(Status(), "Livello importato: 1 tile");
    // Map mode, which the import turned on, is switched off before the layout command runs.
    Form->SetMapMode(false);
    // `shown` stays false unless the handler was given a dialog, so the checks inside cannot pass
    // by never running.
    bool shown = false;
    RunDialog("Foglio/Disposizione del foglio…", [&](QDialog& ADialog) {
        shown = true;
        QStringList texts;
        for (const QLabel* label : ADialog.findChildren<QLabel*>()) texts << label->text();
        // All label texts are joined into one string so that a single search covers every label in
        // the dialog.
        const QString all = texts.join('|');
        EXPECT_TRUE(all.contains("Larghezza della tile") && all.contains("Altezza della tile")) << all.toStdString();
        EXPECT_FALSE(all.contains("sprite")) << all.toStdString();
        EXPECT_TRUE(static_cast<TFormSheetLayout&>(ADialog).Info()->text().startsWith("Atlante di "));
        ADialog.reject();
    });
    EXPECT_TRUE(shown);
}

} // namespace
} // namespace qm::test
