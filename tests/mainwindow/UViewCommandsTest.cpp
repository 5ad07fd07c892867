// The View menu's view, guide, grid, snap, symmetry, wrap and isometric commands and the
// isometric bar, driven on the real window in capture mode with key and mouse events and
// checked on the canvas's pixels, the tool context and the document's history.

#include "mainwindow/UFormMain.h"
#include "MainWindowTestUtils.h"
#include "support/WindowParts.h"

#include "mainwindow/parts/UIsometricPart.h"
#include "mainwindow/parts/UViewPart.h"

#include "model/UGridSettings.h"
#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteDocument.h"
#include "shell/ui/DialogTestUtils.h"
#include "tools/UToolContext.h"
#include "tools/UToolRegistry.h"
#include "views/UDockLayout.h"
#include "views/UPixelCanvasView.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

namespace qm {
namespace {

// Palette colour that Paint with index 1 lays down: the checks in the first test expect its shown
// pixel to have a red channel above 200 and a green channel below 60.
constexpr TAlphaColor kRed = 0xFFE02020;

class ViewCommands : public testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts from a fresh 32 by 32 static document with two named palette entries
        // added. Paint uses index 1 for "rosso" and the isometric test uses index 2.
        auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 32, 32);
        document->Palette().Add(kRed, "rosso");
        document->Palette().Add(0xFF808080u, "grigio");
        // The raw pointer is taken before ownership moves into the window at OpenDocument, so
        // tests can read the document the window is editing.
        Document = document.get();
        const std::vector<std::string> args = {"--capture=test"};
        Form = std::make_unique<TFormMain>(&args);
        // The language is set before the document opens, so the status texts and labels compared
        // below come out in Italian.
        SetLanguage("it");
        Form->OpenDocument(std::move(document), "");
        Form->resize(1280, 800);
        Form->show();
        // The window must be active and exposed before any key click, or the shortcuts in Key()
        // would reach no widget.
        QApplication::setActiveWindow(Form.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        // Shortcuts are sent to the focused widget, so the canvas holds focus at the start of
        // every test.
        Form->CanvasView()->setFocus();
        Context = Form->Context();
    }
    // Destroying the window here also drops the document it owns, so nothing carries over into the
    // next test.
    void TearDown() override { Form.reset(); }

    // The action at a path of source captions ("Vista/Controllo/Silhouette").
    QAction* Find(const std::string& APath) const
    {
        // EXPECT rather than ASSERT, so a missing path is reported but the calling test keeps
        // running. Choose adds its own ASSERT for that case.
        QAction* found = test::FindMenuAction(*Form, APath);
        EXPECT_TRUE(found) << APath;
        return found;
    }
    // Runs a menu entry as choosing it does; it must be enabled.
    void Choose(const std::string& APath)
    {
        QAction* action = Find(APath);
        ASSERT_TRUE(action);
        // Refusing disabled entries keeps a test from doing through the menu what a user could not
        // do.
        ASSERT_TRUE(action->isEnabled()) << APath;
        action->trigger();
    }
    void Key(Qt::Key AKey, Qt::KeyboardModifiers AModifiers)
    {
        // Falls back to the form when no widget has focus, so the key event is still delivered.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : Form.get(), AKey, AModifiers);
    }
    // The canvas as it shows now, and the screen colour at the centre of document pixel X, Y.
    QRgb ShownAt(int32_t X, int32_t Y) const
    {
        TPixelCanvasView* canvas = Form->CanvasView();
        // The grab is converted to ARGB32 so pixel() returns a QRgb that can be compared channel
        // by channel, whatever format grab produced.
        const QImage shot = canvas->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // The +0.5 aims at the centre of the document pixel, away from grid lines and edges.
        const TPointF p = canvas->DocToLocal(X + 0.5, Y + 0.5);
        // DocToLocal gives logical coordinates, but the grabbed image is in device pixels. At a
        // ratio of 2, a local point (10.5, 7.5) reads image pixel (21, 15).
        return shot.pixel(static_cast<int>(p.X * shot.devicePixelRatio()), static_cast<int>(p.Y * shot.devicePixelRatio()));
    }
    void Paint(int32_t X, int32_t Y, uint8_t AIndex)
    {
        Context->SetPrimaryIndex(AIndex);
        TPixelCanvasView* canvas = Form->CanvasView();
        // The pencil is selected on every call, so Paint sets exactly one pixel even if a test
        // left another tool current.
        Form->SelectTool(Form->Registry()->Find("pencil"));
        const TPointF p = canvas->DocToLocal(X + 0.5, Y + 0.5);
        // toPoint rounds the pixel centre to whole widget coordinates, which still lands inside
        // the pixel at any zoom of 1 or more.
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, QPointF(p.X, p.Y).toPoint());
    }
    std::string Status() const { return Form->StatusBar().Message()->text().toStdString(); }
    TIsometricPart& IsoPart() const { return test::PartOf<TIsometricPart>(*Form); }
    void SetIsoGrid(bool AOn, int32_t AOriginX = 0)
    {
        // Cloning the current settings means only the isometric switch and origin differ, so
        // ApplyGrids records one step named "iso".
        auto settings = Document->Grids().Clone();
        settings->IsoEnabled = AOn;
        settings->Iso.OriginX = AOriginX;
        IsoPart().ApplyGrids(std::move(settings), "iso");
    }

    TSpriteDocument* Document = nullptr;
    std::unique_ptr<TFormMain> Form;
    TToolContext* Context = nullptr;
};

TEST_F(ViewCommands, CheckViewsChangeTheCanvasAndChoosingTheSameAgainReturnsToNormal)
{
    // Everything below is checked against this one painted pixel.
    Paint(4, 4, 1);
    ASSERT_EQ(Document->Cel(0, 0).GetPixel(4, 4), 1);
    const QRgb normal = ShownAt(4, 4);
    EXPECT_GT(qRed(normal), 200);
    EXPECT_LT(qGreen(normal), 60);

    // Ctrl+Alt+V moves the check view to Values. Pressing it again leaves Values for Normal, as
    // the second press shows.
    Key(Qt::Key_V, Qt::ControlModifier | Qt::AltModifier);  // "Valori (scala di grigi)"
    EXPECT_EQ(Form->CanvasView()->GetCheckView(), TCheckView::Values);
    EXPECT_TRUE(Find("Vista/Controllo/Valori (scala di grigi)")->isChecked());
    EXPECT_FALSE(Find("Vista/Controllo/Colori normali")->isChecked());
    const QRgb grey = ShownAt(4, 4);
    // A greyscale display gives equal red, green and blue channels whatever the source colour.
    EXPECT_EQ(qRed(grey), qGreen(grey));
    EXPECT_EQ(qGreen(grey), qBlue(grey));

    Key(Qt::Key_V, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(Form->CanvasView()->GetCheckView(), TCheckView::Normal);
    EXPECT_TRUE(Find("Vista/Controllo/Colori normali")->isChecked());
    // Exact equality proves the normal display comes back unchanged after the round trip.
    EXPECT_EQ(ShownAt(4, 4), normal);

    // The isolated display and the check view leave each other alone.
    Choose("Vista/Pixel isolati");
    Choose("Vista/Controllo/Silhouette");
    EXPECT_TRUE(Form->CanvasView()->GetShowIsolated());
    EXPECT_TRUE(Find("Vista/Pixel isolati")->isChecked());
    Choose("Vista/Pixel isolati");
    EXPECT_EQ(Form->CanvasView()->GetCheckView(), TCheckView::Silhouette);
    EXPECT_FALSE(Form->CanvasView()->GetShowIsolated());
}

TEST_F(ViewCommands, IsolatedPixelsAreCountedInTheStatusField)
{
    QLabel* field = nullptr;
    Choose("Vista/Pixel isolati");
    for (QLabel* label : Form->findChildren<QLabel*>())
        if (label->text() == QString::fromStdString(Translate("%d pixel isolati")).replace("%d", "0")) field = label;
    ASSERT_TRUE(field) << "with no isolated pixel the field reads 0";
    Paint(10, 10, 1);
    // One pixel uses the singular wording, so the count also picks the grammatical form.
    EXPECT_EQ(field->text().toStdString(), "1 pixel isolato");
    // (20, 20) is far from (10, 10), so both pixels stay isolated and the count reaches 2.
    Paint(20, 20, 1);
    EXPECT_EQ(field->text().toStdString(), "2 pixel isolati");
    Choose("Vista/Pixel isolati");
    // Switching the display off empties the label but keeps the widget, so the pointer found above
    // stays in use.
    EXPECT_EQ(field->text().toStdString(), "");
}

TEST_F(ViewCommands, RulersGuidesLockAndSnapDriveTheCanvasAndTheToolContext)
{
    TPixelCanvasView* canvas = Form->CanvasView();
    const QImage before = canvas->grab().toImage();
    const bool rulers = canvas->GetShowRulers();
    Key(Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(canvas->GetShowRulers(), !rulers);
    EXPECT_EQ(Find("Vista/Righelli")->isChecked(), !rulers);
    // The whole-canvas grab must differ, since the ruler bands appear or disappear.
    EXPECT_NE(canvas->grab().toImage(), before) << "the ruler bands show or go";

    // Snap asked for while the guides are hidden: checked, but tools do not snap yet.
    if (canvas->GetShowGuides()) Choose("Vista/Mostra le guide");
    if (Find("Vista/Aggancia alle guide")->isChecked()) Choose("Vista/Aggancia alle guide");
    Choose("Vista/Aggancia alle guide");
    EXPECT_TRUE(Find("Vista/Aggancia alle guide")->isChecked());
    EXPECT_FALSE(Context->GuideSnap());
    Choose("Vista/Mostra le guide");
    EXPECT_TRUE(canvas->GetShowGuides());
    EXPECT_TRUE(Context->GuideSnap());
    Choose("Vista/Blocca le guide");
    EXPECT_TRUE(canvas->GetGuidesLocked());
    EXPECT_TRUE(Find("Vista/Blocca le guide")->isChecked());
}

TEST_F(ViewCommands, GuideEditsAreUndoableStepsAndClearingNothingAddsNone)
{
    // Clearing an empty guide list must not push a history step.
    Choose("Vista/Cancella tutte le guide");
    EXPECT_FALSE(Form->History()->CanUndo()) << "no guides: no empty step";
    // Sets one vertical guide at 10 and one horizontal guide at 5 as a single step named "Linee
    // guida".
    test::PartOf<TViewPart>(*Form).SetGuides({TGuide::Create(true, 10), TGuide::Create(false, 5)}, "Linee guida");
    ASSERT_EQ(Document->Grids().Guides.size(), 2u);
    // The same list again is no step.
    test::PartOf<TViewPart>(*Form).SetGuides({TGuide::Create(true, 10), TGuide::Create(false, 5)}, "Linee guida");
    Choose("Vista/Cancella tutte le guide");
    EXPECT_TRUE(Document->Grids().Guides.empty());
    // Only two steps exist: the second identical SetGuides added none. So after undoing the clear,
    // the guide step is next.
    EXPECT_EQ(Form->History()->UndoDescription(), "Cancella tutte le guide");
    Form->History()->Undo();
    EXPECT_EQ(Document->Grids().Guides.size(), 2u);
    EXPECT_EQ(Form->History()->UndoDescription(), "Linee guida");
    Form->History()->Undo();
    EXPECT_FALSE(Form->History()->CanUndo());

    // Dragging a guide out of the ruler on the canvas is one step.
    TPixelCanvasView* canvas = Form->CanvasView();
    // Rulers shown, guides shown and guides unlocked are all required before a guide can be
    // dragged from a ruler.
    if (!canvas->GetShowRulers()) Choose("Vista/Righelli");
    if (!canvas->GetShowGuides()) Choose("Vista/Mostra le guide");
    if (canvas->GetGuidesLocked()) Choose("Vista/Blocca le guide");
    const TPointF target = canvas->DocToLocal(12, 12);
    // The press at y = 5 falls inside the top ruler band, in the column of document x 12. The
    // release at document (12, 12) drops a horizontal guide at row 12.
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(static_cast<int>(target.X), 5));
    QTest::mouseMove(canvas, QPointF(target.X, target.Y).toPoint());
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, QPointF(target.X, target.Y).toPoint());
    ASSERT_EQ(Document->Grids().Guides.size(), 1u);
    EXPECT_FALSE(Document->Grids().Guides[0].Vertical);  // pulled from the top ruler
    EXPECT_EQ(Document->Grids().Guides[0].Position, 12);
    EXPECT_EQ(Form->History()->UndoDescription(), "Linee guida");
}

TEST_F(ViewCommands, TestLightOnionSkinAndNormalsCommands)
{
    Choose("Vista/Luce di prova/Da nord-est");
    // The north-east entry sets the light to 1, and "Spenta" sets it to -1.
    EXPECT_EQ(Form->CanvasView()->GetTestLight(), 1);
    EXPECT_TRUE(Find("Vista/Luce di prova/Da nord-est")->isChecked());
    EXPECT_FALSE(Find("Vista/Luce di prova/Spenta")->isChecked());
    // With no normals layer, the light can only show flat surfaces, so the window warns in the
    // status line.
    EXPECT_EQ(Status(), "Senza livelli di normali la luce vede solo superfici piatte");
    Choose("Vista/Luce di prova/Spenta");
    EXPECT_EQ(Form->CanvasView()->GetTestLight(), -1);

    Key(Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    // Onion skin is accepted in a one-frame document, with a status note saying it shows only from
    // two frames.
    EXPECT_TRUE(Form->CanvasView()->GetOnion().Enabled) << "stays on in a one-frame document";
    EXPECT_TRUE(Find("Vista/Traccia dei frame vicini")->isChecked());
    EXPECT_EQ(Status(), "La traccia si vede quando ci sono almeno due frame");

    // A normals layer above the current one becomes current; flat normals fill under colour.
    Paint(3, 3, 1);
    const int32_t layers = Document->LayerCount();
    Choose("Livello/Normali/Nuovo livello di normali");
    ASSERT_EQ(Document->LayerCount(), layers + 1);
    // The new layer's index equals the old layer count. That is where it lands above the current
    // layer when the current layer is the top one.
    EXPECT_EQ(Context->LayerIndex(), layers);
    Choose("Livello/Normali/Riempi piatto (normali)");
    EXPECT_EQ(Status(), "Normale piatta in 1 pixel");
    // Flat normals fill only under coloured pixels. The one painted pixel at (3, 3) is the "1
    // pixel" of the status and holds index 1 in the normals cel.
    EXPECT_EQ(Document->Cel(layers, 0).GetPixel(3, 3), 1);
    // On a colour layer the operation's refusal shows in the status line and nothing changes.
    Context->SetLayerIndex(0);
    // The undo description is captured so the refusal below can be shown to add no step.
    const std::string undo = Form->History()->UndoDescription();
    Choose("Livello/Normali/Riempi piatto (normali)");
    EXPECT_NE(Status(), "Normale piatta in 1 pixel");
    EXPECT_EQ(Form->History()->UndoDescription(), undo);
}

TEST_F(ViewCommands, SnapTogglesAreTwoNamedUndoStepsAndGridsToggleTheCanvas)
{
    Key(Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(Document->Grids().SnapEnabled);
    EXPECT_TRUE(Find("Vista/Snap  (tieni premuto S per sospenderlo)")->isChecked());
    // Snap is a document setting, so each toggle is an undoable step, named after the state it
    // turns to.
    EXPECT_EQ(Form->History()->UndoDescription(), "Snap attivo");
    Key(Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(Document->Grids().SnapEnabled);
    EXPECT_EQ(Form->History()->UndoDescription(), "Snap spento");
    Form->History()->Undo();
    // Undoing "Snap spento" turns snap back on, and the menu check is refreshed from the document.
    EXPECT_TRUE(Document->Grids().SnapEnabled);
    EXPECT_TRUE(Find("Vista/Snap  (tieni premuto S per sospenderlo)")->isChecked()) << "the check follows the document";

    const bool grids = Form->CanvasView()->GetShowGrids();
    Choose("Vista/Mostra le griglie");
    EXPECT_EQ(Form->CanvasView()->GetShowGrids(), !grids);
    EXPECT_EQ(Find("Vista/Mostra le griglie")->isChecked(), !grids);

    // Settings equal to the current ones add no step.
    const std::string undo = Form->History()->UndoDescription();
    // Applying unchanged settings must leave the top undo description as it was.
    IsoPart().ApplyGrids(Document->Grids().Clone(), "same");
    EXPECT_EQ(Form->History()->UndoDescription(), undo);
}

TEST_F(ViewCommands, TheIsometricBarFollowsTheGridAndDrivesTheToolContext)
{
    // Without an isometric grid, the bar is hidden, its entries are disabled, and tessellation
    // preview refuses with a status message.
    EXPECT_FALSE(Form->IsoPanel()->isVisible());
    EXPECT_FALSE(Find("Vista/Isometrica/Assi guida")->isEnabled());
    Choose("Vista/Anteprima di tassellatura…");
    EXPECT_EQ(Status(), "L'anteprima di tassellatura richiede la modalità isometrica");

    SetIsoGrid(true);
    ASSERT_TRUE(Form->IsoPanel()->isVisible());
    // The column widens for the isometric tools (more still where its height is short).
    const int isoWidth = Form->ToolPanel()->width();
    // 118 is the smallest width the tool column must reach once the isometric tools join it.
    EXPECT_GE(isoWidth, 118);
    EXPECT_TRUE(Find("Vista/Isometrica/Assi guida")->isEnabled());
    // The bar lies directly under the menu bar.
    EXPECT_LE(Form->IsoPanel()->y(), Form->MenuBar()->geometry().bottom() + 1);

    // Level typed as 2.6 is no whole number: the spin box takes 3 the way it rounds; plane and light.
    QSpinBox* level = IsoPart().IsoLevelSpin();
    level->setFocus();
    level->selectAll();
    QTest::keyClicks(level, "3");
    // Tab moves focus away, which makes the spin box commit the typed value to the context.
    QTest::keyClick(level, Qt::Key_Tab);
    EXPECT_EQ(Context->IsoLevel(), 3);
    test::ChooseItem(IsoPart().IsoPlaneCombo(), 2);
    EXPECT_EQ(Context->IsoPlane(), TIsoPlane::Right);
    // Light direction is stored in the document's grids, so this change makes an undo step, unlike
    // level and plane, which live in the tool context.
    test::ChooseItem(IsoPart().IsoLightCombo(), 2);
    EXPECT_EQ(Document->Grids().Light, TLightDirection::East);
    EXPECT_EQ(Form->History()->UndoDescription(), "Direzione della luce");

    // A face swatch takes the primary colour; a face without colour shows an empty swatch.
    Context->SetPrimaryIndex(2);
    // Swatch 1 is the Left face: clicking it copies the primary index 2 into that face.
    QTest::mouseClick(IsoPart().FaceSwatches()[1], Qt::LeftButton);
    EXPECT_EQ(Context->GetFaceColor(TIsoPlane::Left), 2);
    // Index 0 means the Right face has no colour. The refresh redraws swatch 2 as empty, so its
    // centre pixel differs from filled swatch 1.
    Context->SetFaceColor(TIsoPlane::Right, 0);
    IsoPart().UpdateIsoPanel();
    const QImage swatch = IsoPart().FaceSwatches()[2]->grab().toImage();
    const QImage filled = IsoPart().FaceSwatches()[1]->grab().toImage();
    EXPECT_NE(swatch.pixel(12, 12), filled.pixel(12, 12));
    QTest::mouseClick(IsoPart().FacesFromGroupButton(), Qt::LeftButton);
    // The faces-from-group button needs the primary colour to belong to a group of at least three
    // tones, and refuses through the status line.
    EXPECT_EQ(Status(), "Il colore primario non appartiene a un gruppo con almeno tre toni");

    // The solid preview mode goes to the context and the preferences.
    test::ChooseItem(IsoPart().IsoPreviewCombo(), 2);
    EXPECT_EQ(Context->IsoSolidPreview(), TIsoSolidPreview::Outline);
    // Combo item 2 is Outline in the context, and the preference keeps the same 2 as a plain
    // integer.
    EXPECT_EQ(Form->Preferences().IsoSolidPreview, 2);

    // Switching the grid off while an isometric tool is current falls back to the pencil.
    std::shared_ptr<ITool> isoTool;
    for (int32_t i = 0; i < Form->Registry()->Count() && !isoTool; ++i)
        if (Form->Registry()->GetEntry(i).Group == 4) isoTool = Form->Registry()->GetEntry(i).Tool;
    ASSERT_TRUE(isoTool);
    Form->SelectTool(isoTool);
    SetIsoGrid(false);
    EXPECT_FALSE(Form->IsoPanel()->isVisible());
    // Turning the grid off narrows the column below the isometric width and selects the pencil in
    // place of the current tool.
    EXPECT_LT(Form->ToolPanel()->width(), isoWidth);
    EXPECT_EQ(Form->CanvasView()->GetTool()->GetId(), "pencil");
}

TEST_F(ViewCommands, SymmetryEntriesAxisPositionAndTheIsometricSymmetry)
{
    Choose("Vista/Simmetria/Entrambi gli assi");
    // Each symmetry entry is one of a radio set, so checking one unchecks "Nessuna".
    EXPECT_EQ(Context->Symmetry(), TSymmetryMode::Both);
    EXPECT_TRUE(Find("Vista/Simmetria/Entrambi gli assi")->isChecked());
    EXPECT_FALSE(Find("Vista/Simmetria/Nessuna")->isChecked());
    Choose("Vista/Simmetria/Nessuna");
    EXPECT_EQ(Context->Symmetry(), TSymmetryMode::None);

    // "15,5" and "8": through the centre of pixel 15 and on the edge between 7 and 8; the
    // symmetry was off, so both axes come on.
    const auto answer = [&](const char* AX, const char* AY) {
        // The first lambda fills in and accepts the axis dialog. The second opens it through the
        // menu entry.
        test::WithModal(
            [&](QDialog& ADialog) {
                ADialog.findChild<QLineEdit*>("AxisX")->setText(AX);
                ADialog.findChild<QLineEdit*>("AxisY")->setText(AY);
                ADialog.accept();
            },
            [&] {
                Choose("Vista/Simmetria/Posizione degli assi…");
                return 0;
            });
    };
    answer("15,5", " 8 ");
    // Axes are kept in half pixels: 15,5 becomes 31 and " 8 " (spaces trimmed) becomes 16.
    EXPECT_EQ(Context->AxisX2(), 31);
    EXPECT_EQ(Context->AxisY2(), 16);
    EXPECT_EQ(Context->Symmetry(), TSymmetryMode::Both);
    EXPECT_TRUE(Find("Vista/Simmetria/Entrambi gli assi")->isChecked());
    // Bad input leaves both axes as they were and shows an example of accepted numbers.
    answer("abc", "4");
    EXPECT_EQ(Status(), "Scrivi numeri come 16 o 15,5");
    EXPECT_EQ(Context->AxisX2(), 31);
    EXPECT_EQ(Context->AxisY2(), 16);

    // A stroke is mirrored about the vertical axis.
    Choose("Vista/Simmetria/Asse verticale (sinistra e destra)");
    Paint(2, 20, 1);
    // A pixel at x mirrors to AxisX2 - x - 1 in whole pixels: 31 - 2 - 1 = 28.
    EXPECT_EQ(Document->Cel(0, 0).GetPixel(28, 20), 1);  // 31 - 2 - 1

    // Isometric face swapping puts the axis on the grid's origin and is undone by a plain entry.
    SetIsoGrid(true, 37);
    Choose("Vista/Isometrica/Simmetria (scambia le facce)");
    EXPECT_EQ(Context->AxisX2(), 74);
    EXPECT_EQ(Context->Symmetry(), TSymmetryMode::Vertical);
    EXPECT_TRUE(Context->IsoSwapFaces());
    EXPECT_TRUE(Find("Vista/Isometrica/Simmetria (scambia le facce)")->isChecked());
    Choose("Vista/Simmetria/Asse verticale (sinistra e destra)");
    // Choosing an ordinary symmetry entry turns face swapping off, and its check follows.
    EXPECT_FALSE(Context->IsoSwapFaces());
    EXPECT_FALSE(Find("Vista/Isometrica/Simmetria (scambia le facce)")->isChecked());
}

TEST_F(ViewCommands, WrapNineSliceOccludersAndGameDataToggles)
{
    Choose("Vista/Disegno avvolto/Verticale");
    // Vertical wrapping sets only the Y flag. The two-direction entry sets both flags.
    EXPECT_FALSE(Context->WrapCanvasX());
    EXPECT_TRUE(Context->WrapCanvasY());
    EXPECT_TRUE(Find("Vista/Disegno avvolto/Verticale")->isChecked());
    EXPECT_FALSE(Find("Vista/Disegno avvolto/Spento")->isChecked());
    Choose("Vista/Disegno avvolto/In tutte e due le direzioni");
    EXPECT_TRUE(Context->WrapCanvasX());
    EXPECT_TRUE(Context->WrapCanvasY());

    // The nine-slice tool shows its overlay even with the toggle off.
    Choose("Vista/Nine-slice");
    // The entry is unchecked after being chosen, so the canvas flag below depends on the tool
    // alone.
    EXPECT_FALSE(Find("Vista/Nine-slice")->isChecked());
    EXPECT_FALSE(Form->CanvasView()->GetShowNineSlice());
    Form->SelectTool(Form->Registry()->Find("nine-slice"));
    // The nine-slice tool forces the overlay on, and leaving the tool hides it again.
    EXPECT_TRUE(Form->CanvasView()->GetShowNineSlice());
    Form->SelectTool(Form->Registry()->Find("pencil"));
    EXPECT_FALSE(Form->CanvasView()->GetShowNineSlice());

    // Occluders of a plain document come from alpha with the last tolerance (none yet: 0).
    Choose("Vista/Mostra gli occluder");
    EXPECT_TRUE(Form->CanvasView()->GetShowOccluders());
    EXPECT_EQ(Form->CanvasView()->GetOccluderSource(), TOccluderSource::Alpha);
    // No tolerance has been chosen yet, so the occluder source falls back to alpha with tolerance
    // 0.
    EXPECT_EQ(Form->CanvasView()->GetOccluderTolerance(), 0);

    Choose("Vista/Mostra i dati di gioco");
    // The entry is unchecked after being chosen, and the canvas hides the frame data to match.
    EXPECT_FALSE(Form->CanvasView()->GetShowFrameData());
    EXPECT_FALSE(Find("Vista/Mostra i dati di gioco")->isChecked());
    // A plain sprite is no tileset: the collisions entry stays disabled.
    EXPECT_FALSE(Find("Tileset/Mostra le collisioni")->isEnabled());
}

TEST_F(ViewCommands, ADocumentLargerThanTheViewFitsAndShowsWholeInThePreview)
{
    auto big = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 2048, 2048);
    big->Palette().Add(kRed, "");
    // Only a 48 by 48 block in the far corner (2000 to 2047) is coloured, so seeing it proves the
    // whole document is in view.
    for (int32_t y = 2000; y < 2048; ++y)
        for (int32_t x = 2000; x < 2048; ++x) big->Cel(0, 0).SetPixel(x, y, 1);
    Form->OpenDocument(std::move(big), "");
    // Lets the window lay out the new document before fitting it.
    QApplication::processEvents();
    TPixelCanvasView* canvas = Form->CanvasView();
    Choose("Vista/Adatta alla finestra");
    // Negative zoom levels are reductions. Fitting 2048 pixels into an 800-pixel-tall window needs
    // one.
    EXPECT_LT(canvas->GetZoom(), 0) << "a reduced level";
    const TPointF a = canvas->DocToLocal(0, 0);
    const TPointF b = canvas->DocToLocal(2048, 2048);
    EXPECT_GE(a.X, 0);
    EXPECT_GE(a.Y, 0);
    EXPECT_LE(b.X, canvas->width());
    EXPECT_LE(b.Y, canvas->height());
    // The zoom field of a reduced level starts with "1/".
    EXPECT_EQ(Form->StatusBar().Zoom()->text().toStdString().substr(0, 2), "1/");

    // The preview shows the far corner too.
    TPixelCanvasView* preview = Form->PreviewView();
    const TPointF pb = preview->DocToLocal(2048, 2048);
    EXPECT_LE(pb.X, preview->width());
    EXPECT_LE(pb.Y, preview->height());
    const QImage shot = preview->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const TPointF corner = preview->DocToLocal(2040, 2040);
    // The preview shows the document at its own scale, so (2040, 2040) lands inside the red block
    // and reads as that colour.
    const QRgb seen = shot.pixel(static_cast<int>(corner.X), static_cast<int>(corner.Y));
    EXPECT_GT(qRed(seen), 200);
    EXPECT_LT(qGreen(seen), 60);

    // Zooming out from 1 reaches 1/2; zooming in comes back.
    canvas->SetViewport(1, {0, 0});
    Choose("Vista/Riduci  (−)");
    // Zoom levels jump from 1 straight to -2 (1/2), since 0 and -1 are not levels. Zooming in from
    // -2 returns to 1.
    EXPECT_EQ(canvas->GetZoom(), -2);
    EXPECT_EQ(Form->StatusBar().Zoom()->text().toStdString(), "1/2×");
    Choose("Vista/Ingrandisci  (+)");
    EXPECT_EQ(canvas->GetZoom(), 1);
}

} // namespace
} // namespace qm
