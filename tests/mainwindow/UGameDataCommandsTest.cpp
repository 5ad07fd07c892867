// The coordinate editor of the game-data panel, the layer parallax dialog and preview, and the
// physics and data layers of a tileset, driven on the real window in capture mode with mouse
// and key events and checked on the document and its history.

#include "mainwindow/UFormMain.h"
#include "MainWindowTestUtils.h"
#include "support/WindowParts.h"

#include "mainwindow/parts/UGameDataPart.h"
#include "ModalTestUtils.h"

#include "export/ui/UFormParallaxPreview.h"
#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/USpriteDocument.h"
#include "model/USpriteLayer.h"
#include "model/UTileset.h"
#include "shell/ui/DialogTestUtils.h"
#include "tools/UToolContext.h"
#include "tools/UToolRegistry.h"
#include "views/UPixelCanvasView.h"
#include "views/USidePanel.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <array>

namespace qm {
namespace {

using test::Click;
using test::TypeValue;
using test::WithModal;

// A fixture over a document window: Start hands a document to the window, and the tests then reach
// it through Document, Context and the form. Helpers find enabled menu actions, press tile cells
// on the canvas and read the undo history's top description and step count.
class GameDataCommands : public test::TDocumentWindowTest {
protected:
    // A tileset of 4 x 2 cells of 4 x 4 pixels; the cells of the first row are drawn, with a
    // transparent right half in cell (1, 0).
    void StartTileset()
    {
        // 16 x 8 pixels is exactly the 4 x 2 grid of 4-pixel cells laid out by SetSheet.
        auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 16, 8);
        document->Palette().Add(0xFF336699u, "");
        // The first four arguments give the 4 x 4 cell and the 4 columns by 2 rows described
        // above.
        document->SetSheet(TSheetLayout::Create(4, 4, 4, 2, 0, 0));
        // Index 1 fills the whole top row of cells: x 0 to 16, y 0 to 4.
        document->Cel(0, 0).FillRect({0, 0, 16, 4}, 1);
        // Columns 6 and 7 are cleared to index 0. Cell (1, 0) spans x 4 to 8, so this is its right
        // half.
        document->Cel(0, 0).FillRect({6, 0, 8, 4}, 0);
        auto tileset = TTileset::Create();
        // A tileset with nothing in it is attached, so the Tileset menu commands have one to act
        // on.
        document->SetTileset(tileset.get());
        Start(std::move(document));
    }

    // The EXPECT only records a failure naming the path, so the caller still gets the action back,
    // or null.
    QAction* Menu(const std::string& APath) const
    {
        QAction* action = test::FindMenuAction(*Form, APath);
        EXPECT_TRUE(action && action->isEnabled()) << APath;
        return action;
    }
    // Maps document coordinates to canvas widget pixels, rounded to the nearest point; callers
    // pass x + 1.5 so the point falls inside a pixel rather than on its edge.
    QPoint CanvasPoint(double X, double Y) const
    {
        const TPointF p = Form->CanvasView()->DocToLocal(X, Y);
        return QPointF(p.X, p.Y).toPoint();
    }
    // The click is made with the hand tool. Column 2, row 1 gives the document point (9.5, 5.5),
    // inside that cell's 4 x 4 block, and the chosen tile then shows in CurrentTile and the tile
    // panel's title.
    void PressCell(int32_t AColumn, int32_t ARow)
    {
        Form->SelectTool(Form->Registry()->Find("hand"));
        QTest::mouseClick(Form->CanvasView(), Qt::LeftButton, Qt::NoModifier, CanvasPoint(AColumn * 4 + 1.5, ARow * 4 + 1.5));
    }
    // Gives an empty string when nothing can be undone, so a missing step compares unequal to any
    // expected description instead of asking for one that is not there.
    std::string Undo() const { return Form->History()->CanUndo() ? Form->History()->UndoDescription() : ""; }
    int32_t UndoSteps() const { return test::UndoSteps(*Form->History()); }
    TGameDataPart& GameData() const { return test::PartOf<TGameDataPart>(*Form); }
};

// ---- Coordinate editor -----------------------------------------------------------------------

TEST_F(GameDataCommands, TheCoordinateEditorMovesTheSelectedBoxAndPointOneStepEach)
{
    // A 20 x 10 animation with one box type and one point type; frame 0 holds one of each.
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 20, 10);
    TFrameDataTypes types;
    types.Add(TFrameDataType::Create("hit", TFrameDataKind::Box, 0xFFFF0000u));
    types.Add(TFrameDataType::Create("hand", TFrameDataKind::Point, 0xFF00FF00u));
    document->SetFrameDataTypes(types);
    TFrameData data;
    // TRect is left, top, right, bottom: x 2 to 6 and y 3 to 9, which the editor shows as width 4
    // and height 6.
    data.Boxes().push_back(TFrameBox::Create("hit", TRect{2, 3, 6, 9}));
    data.Points().push_back(TFramePoint::Create("hand", TPoint{4, 5}));
    document->SetFrameData(0, data);
    Start(std::move(document));
    // With no data selected, the caption asks for a choice and the coordinate fields stay hidden.
    EXPECT_EQ(GameData().DataCaption()->text().toStdString(), "Scegli un rettangolo o un punto con lo strumento Dati di gioco");
    EXPECT_FALSE(GameData().DataX()->isVisibleTo(GameData().DataEditor()));

    // Selecting box 0 fills the four fields from that box and shows the width and height rows.
    Context->SetDataSelection(TFrameDataRef::Create(TFrameDataKind::Box, 0));
    EXPECT_EQ(GameData().DataCaption()->text().toStdString(), "hit · posizione e dimensione");
    EXPECT_TRUE(GameData().DataW()->isVisibleTo(GameData().DataEditor()));
    // With width and height shown the editor is 78 pixels tall, against 50 for a point, which has
    // only x and y.
    EXPECT_EQ(GameData().DataEditor()->height(), 78);
    EXPECT_EQ((std::array{GameData().DataX()->value(), GameData().DataY()->value(), GameData().DataW()->value(), GameData().DataH()->value()}),
              (std::array{2, 3, 4, 6}));
    EXPECT_EQ(UndoSteps(), 0) << "filling the editor edits nothing";

    // A width typed as 0 keeps the box one pixel wide: one step, undone exactly.
    TypeValue(GameData().DataW(), 0);
    // Read again on each call, so every check sees the box after the latest edit or undo.
    const auto box = [&] { return Document->GetFrame(0).Data().Boxes()[0].Rect; };
    // The right edge becomes 3: the box keeps a minimum width of one pixel instead of shrinking to
    // zero.
    EXPECT_EQ(box(), (TRect{2, 3, 3, 9}));
    // Each typed value records one history step under this name.
    EXPECT_EQ(Undo(), "Coordinate del dato");
    EXPECT_EQ(UndoSteps(), 1);
    // x beyond the canvas: the left edge on the last column, the right edge cut at the width.
    GameData().DataX()->setMaximum(4096);  // as a typed value past the shown maximum would arrive
    TypeValue(GameData().DataX(), 50);
    // An x of 50 is clamped to 19, the last column of a 20-wide canvas, and the right edge to 20,
    // so the one-pixel width is kept.
    EXPECT_EQ(box(), (TRect{19, 3, 20, 9}));
    EXPECT_EQ(UndoSteps(), 2);
    // Two undos reverse both edits and bring back the original box.
    Form->History()->Undo();
    Form->History()->Undo();
    EXPECT_EQ(box(), (TRect{2, 3, 6, 9}));
    EXPECT_EQ(GameData().DataW()->value(), 4) << "undo shows the restored box";

    // A point may sit on the canvas's far edge.
    Context->SetDataSelection(TFrameDataRef::Create(TFrameDataKind::Point, 0));
    EXPECT_EQ(GameData().DataCaption()->text().toStdString(), "hand · posizione");
    EXPECT_FALSE(GameData().DataW()->isVisibleTo(GameData().DataEditor()));
    // Only x and y are left, so the editor shrinks to 50.
    EXPECT_EQ(GameData().DataEditor()->height(), 50);
    // An x of 20 equals the canvas width. The box's left edge stopped at 19, but a point may stay
    // at 20.
    TypeValue(GameData().DataX(), 20);
    EXPECT_EQ(Document->GetFrame(0).Data().Points()[0].Pos, (TPoint{20, 5}));
}

// ---- Layer parallax --------------------------------------------------------------------------

TEST_F(GameDataCommands, TheParallaxDialogEditsTheCurrentLayerInOneStep)
{
    // A static 16 x 8 document whose one layer is named, so the dialog title can quote that name.
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 16, 8);
    document->GetLayer(0).SetName("Cielo");
    Start(std::move(document));
    // Menu records a failure if the action is missing or disabled, and the ASSERT then stops the
    // test before a null trigger.
    QAction* action = Menu("Livello/Parallasse…");
    ASSERT_TRUE(action);

    // Cancel leaves the layer alone.
    WithModal([](QDialog& ADialog) { QTest::keyClick(&ADialog, Qt::Key_Escape); }, [&] { action->trigger(); });
    // Escape leaves the parallax at its defaults and adds no history step.
    EXPECT_TRUE(Document->GetLayer(0).Parallax().IsDefault());
    EXPECT_EQ(UndoSteps(), 0);

    WithModal(
        [&](QDialog& ADialog) {
            EXPECT_EQ(ADialog.windowTitle().toStdString(), "Parallasse di «Cielo»");
            auto* factorX = ADialog.findChild<QSpinBox*>("FactorX");
            auto* offsetX = ADialog.findChild<QSpinBox*>("OffsetX");
            // Defaults: factor 100, no automatic scroll, no repeat.
            EXPECT_EQ(factorX->value(), 100);
            EXPECT_EQ(ADialog.findChild<QSpinBox*>("AutoX")->value(), 0);
            EXPECT_FALSE(ADialog.findChild<QCheckBox*>("RepeatX")->isChecked());
            // The boxes hold their ranges: a digit that would leave them is refused, and the
            // arrows stop at the ends.
            TypeValue(factorX, 250);
            // Typing 2, 5, 0 stops at 25, because the third digit would go past the upper bound of
            // 200 and is refused.
            EXPECT_EQ(factorX->value(), 25);
            TypeValue(factorX, 199);
            QTest::keyClick(factorX, Qt::Key_Up);
            QTest::keyClick(factorX, Qt::Key_Up);
            // From 199 the first Up gives 200; the second is held at the maximum.
            EXPECT_EQ(factorX->value(), 200);
            TypeValue(ADialog.findChild<QSpinBox*>("FactorY"), 40);
            TypeValue(offsetX, -4090);
            QTest::keyClick(offsetX, Qt::Key_PageDown);
            // -4090 followed by PageDown lands on -4096, the lower end, rather than going past it.
            EXPECT_EQ(offsetX->value(), -4096);
            TypeValue(ADialog.findChild<QSpinBox*>("AutoX"), -12);
            // The click at (8, 12) falls within the check box and turns repeat on x on.
            QTest::mouseClick(ADialog.findChild<QCheckBox*>("RepeatX"), Qt::LeftButton, {}, QPoint(8, 12));
            Click(ADialog, "OK");
        },
        [&] { action->trigger(); });
    // OK applies all five edits together.
    const TLayerParallax& parallax = Document->GetLayer(0).Parallax();
    EXPECT_EQ(parallax.FactorX, 200);
    EXPECT_EQ(parallax.FactorY, 40);
    EXPECT_EQ(parallax.OffsetX, -4096);
    EXPECT_EQ(parallax.AutoX, -12);
    EXPECT_TRUE(parallax.RepeatX);
    EXPECT_FALSE(parallax.RepeatY);
    EXPECT_EQ(Undo(), "Parallasse del livello");
    // The whole dialog makes one undo step, and a single undo restores the defaults.
    EXPECT_EQ(UndoSteps(), 1);
    Form->History()->Undo();
    EXPECT_TRUE(Document->GetLayer(0).Parallax().IsDefault());
}

// The preview plays each layer at its own factor and marks the rows where a repeating layer's
// edges do not join.
TEST_F(GameDataCommands, ThePreviewMovesLayersByTheirFactorsAndMarksSeams)
{
    // Two layers: a still one at factor 0 with a red pixel, and a repeating one at the default
    // factor with blue pixels, one of them on the left edge only.
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 16, 8);
    document->Palette().Add(0xFFFF0000u, "");
    document->Palette().Add(0xFF0000FFu, "");
    TLayerParallax still = TLayerParallax::Default();
    still.FactorX = 0;
    document->GetLayer(0).SetName("Fermo");
    document->GetLayer(0).SetParallax(still);
    document->Cel(0, 0).SetPixel(3, 1, 1);  // a red marker on a layer that must not move
    TLayerParallax clouds = TLayerParallax::Default();
    clouds.RepeatX = true;
    document->AddLayer("Nuvole", 1).SetParallax(clouds);
    document->Cel(1, 0).SetPixel(0, 5, 2);  // on the left edge only: a seam at row 5
    document->Cel(1, 0).SetPixel(8, 6, 2);  // a blue marker inside the tile
    Start(std::move(document));
    QAction* action = Menu("Vista/Anteprima della parallasse…");
    ASSERT_TRUE(action);
    WithModal(
        [&](QDialog& ADialog) {
            auto& preview = dynamic_cast<TFormParallaxPreview&>(ADialog);
            // Row 5 of the cloud layer has a pixel at x 0 but none at x 15, so its edges fail to
            // join in exactly one place.
            EXPECT_EQ(preview.SeamCount(), 1);
            EXPECT_EQ(preview.Info()->text().toStdString(),
                      "Giunture: 1 pixel di bordo non si attacca (Nuvole), segnato in giallo. Disegna con Vista → "
                      "Disegno avvolto per chiuderlo.");
            // Paused, the picture stands still; a drag of the pointer moves the camera.
            QTest::mouseClick(preview.PlayButton(), Qt::LeftButton);
            // The button now offers to play, which shows the preview is paused.
            EXPECT_EQ(preview.PlayButton()->text().toStdString(), "Riproduci");
            // The camera position while paused; the later offsets are measured from it.
            const double camera = preview.View().CamX;
            const int p = static_cast<int>(preview.PixelSize());
            // Each document pixel is drawn 47 screen pixels wide: 380 / 8 in integer division, for
            // a document 8 pixels high.
            ASSERT_EQ(p, 380 / 8);
            // Scans the grabbed picture of the box row by row for the first pixel of exactly this
            // colour, or gives (-1, -1) when there is none.
            const auto where = [&](QRgb AColor) {
                const QImage shot = preview.Box()->grab().toImage();
                for (int y = 0; y < shot.height(); ++y)
                    for (int x = 0; x < shot.width(); ++x)
                        if (shot.pixel(x, y) == AColor) return QPoint(x, y);
                return QPoint(-1, -1);
            };
            // One tick draws the box before it is grabbed.
            preview.Tick();
            const QPoint red = where(qRgb(255, 0, 0));
            const QPoint blue = where(qRgb(0, 0, 255));
            // The red marker at document pixel (3, 1) appears at (3p, 1p), which is (141, 47) when
            // p is 47.
            EXPECT_EQ(red, QPoint(3 * p, 1 * p));
            EXPECT_EQ(blue.y(), 6 * p);
            const QPoint yellow = where(qRgb(255, 255, 0));
            EXPECT_EQ(yellow.y(), 5 * p) << "the seam row is marked in yellow";
            QWidget* box = preview.Box();
            QTest::mousePress(box, Qt::LeftButton, {}, QPoint(300, 100));
            // The move is built by hand so that it carries the held left button, 2p to the left of
            // the press.
            QMouseEvent move(QEvent::MouseMove, QPointF(300 - 2 * p, 100), box->mapToGlobal(QPointF(300 - 2 * p, 100)),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(box, &move);
            QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(300 - 2 * p, 100));
            // Dragging 2p screen pixels to the left moves the camera 2 document pixels to the
            // right.
            EXPECT_NEAR(preview.View().CamX, camera + 2, 1e-9);
            preview.Tick();  // paused: the camera stays, the box is drawn again
            EXPECT_NEAR(preview.View().CamX, camera + 2, 1e-9);
            EXPECT_EQ(where(qRgb(255, 0, 0)), red) << "a 0 % layer stays still";
            EXPECT_EQ(where(qRgb(0, 0, 255)), blue - QPoint(2 * p, 0)) << "a 100 % layer follows the camera";
            // Playing again, one tick at 30 px/s moves the camera by 0.99 pixels.
            preview.Timer()->stop();
            QTest::mouseClick(preview.PlayButton(), Qt::LeftButton);
            preview.Tick();
            // The tick adds 0.99; at 30 pixels per second that is 0.033 seconds of play.
            EXPECT_NEAR(preview.View().CamX, camera + 2.99, 1e-9);
            Click(ADialog, "Chiudi");
        },
        [&] { action->trigger(); });
    EXPECT_EQ(UndoSteps(), 0) << "the preview changes nothing";
}

// ---- Physics and data layers -------------------------------------------------------------------

TEST_F(GameDataCommands, PhysicsAndDataLayersAreAddedAndDeletedOneStepEach)
{
    StartTileset();
    // A physics layer: the proposed name counts the existing ones.
    WithModal(
        [&](QDialog& ADialog) {
            EXPECT_EQ(ADialog.windowTitle().toStdString(), "Livello fisico");
            // The proposed name counts up from the zero physics layers the tileset already has.
            EXPECT_EQ(ADialog.findChild<QLineEdit*>("Name")->text().toStdString(), "Fisica 1");
            TypeValue(ADialog.findChild<QSpinBox*>("Layer"), 3);
            Click(ADialog, "OK");
        },
        [&] { Menu("Tileset/Collisioni e dati/Nuovo livello fisico…")->trigger(); });
    ASSERT_EQ(Document->Tileset()->PhysicsLayers().size(), 1u);
    EXPECT_EQ(Document->Tileset()->PhysicsLayers()[0].Name, "Fisica 1");
    // The 3 typed in the Layer box is stored as 4.
    EXPECT_EQ(Document->Tileset()->PhysicsLayers()[0].Layer, 4u);
    EXPECT_EQ(Undo(), "Nuovo livello fisico");

    // A data layer, a value on a tile, then the layer deleted with its values.
    WithModal(
        [&](QDialog& ADialog) {
            EXPECT_EQ(ADialog.findChild<QLineEdit*>("Name")->text().toStdString(), "Dato 1");
            EXPECT_EQ(ADialog.findChild<QComboBox*>("Kind")->currentText().toStdString(), "Intero");
            Click(ADialog, "OK");
        },
        [&] { Menu("Tileset/Collisioni e dati/Nuovo livello di dati…")->trigger(); });
    ASSERT_EQ(Document->Tileset()->DataLayers().size(), 1u);
    EXPECT_EQ(Document->Tileset()->DataLayers()[0].Kind, TDataKind::Int);
    // A copy carrying the value "7" on tile (0, 0) is set straight on the document; the step count
    // is read after it, so that only the deletion is measured.
    TTileset valued;
    valued.Assign(*Document->Tileset());
    valued.EnsureTile(0, 0).Data = {"7"};
    Document->SetTileset(&valued);
    const int32_t before = UndoSteps();
    WithModal(
        [&](QDialog& ADialog) {
            EXPECT_EQ(ADialog.windowTitle().toStdString(), "Elimina un livello di dati");
            Click(ADialog, "Elimina");
        },
        [&] { Menu("Tileset/Collisioni e dati/Elimina un livello di dati…")->trigger(); });
    EXPECT_TRUE(Document->Tileset()->DataLayers().empty());
    EXPECT_EQ(Document->Tileset()->Tile(0, 0), nullptr) << "the tile's value went with its layer";
    EXPECT_EQ(Undo(), "Elimina il livello di dati");
    // Deleting the layer together with its values is one step.
    EXPECT_EQ(UndoSteps(), before + 1);

    // Deleting the physics layer; cancelling the choice first changes nothing.
    WithModal([](QDialog& ADialog) { QTest::keyClick(&ADialog, Qt::Key_Escape); },
              [&] { Menu("Tileset/Collisioni e dati/Elimina un livello fisico…")->trigger(); });
    // Cancelling the choice left the layer in place.
    EXPECT_EQ(Document->Tileset()->PhysicsLayers().size(), 1u);
    WithModal([&](QDialog& ADialog) { Click(ADialog, "Elimina"); },
              [&] { Menu("Tileset/Collisioni e dati/Elimina un livello fisico…")->trigger(); });
    EXPECT_TRUE(Document->Tileset()->PhysicsLayers().empty());
    EXPECT_EQ(Undo(), "Elimina il livello fisico");
}

TEST_F(GameDataCommands, CollisionsFromTransparencyAskForALayerFirstAndFollowTheChosenTile)
{
    StartTileset();
    QAction* action = Menu("Tileset/Collisioni e dati/Collisioni dalla trasparenza…");
    ASSERT_TRUE(action);
    // Without a physics layer the command first offers a new one; with no tile chosen it
    // proposes every drawn tile.
    test::AnswerModals({[&](QDialog& ALayer) {
                            EXPECT_EQ(ALayer.findChild<QLineEdit*>("Name")->text().toStdString(), "Fisica 1");
                            Click(ALayer, "OK");
                        },
                        [&](QDialog& ACollisions) {
                            EXPECT_EQ(ACollisions.windowTitle().toStdString(), "Collisioni dalla trasparenza");
                            EXPECT_EQ(ACollisions.findChild<QComboBox*>("Tiles")->currentIndex(), 1);
                            Click(ACollisions, "OK");
                        }},
                       [&] { action->trigger(); });
    const TTileset& tileset = *Document->Tileset();
    // Every cell of the top row gets collisions, including (1, 0), whose right half is clear.
    for (int32_t column = 0; column < 4; ++column) {
        const TTileInfo* info = tileset.Tile(column, 0);
        ASSERT_NE(info, nullptr) << column;
        EXPECT_FALSE(info->Collisions.empty()) << column;
    }
    EXPECT_EQ(tileset.Tile(0, 1), nullptr) << "blank cells get no outline";
    EXPECT_EQ(Undo(), "Collisioni dalla trasparenza");

    // After a click on a tile the dialog proposes that tile alone.
    PressCell(2, 1);
    EXPECT_EQ(Form->CurrentTile(), (TPoint{2, 1}));
    WithModal(
        [&](QDialog& ADialog) {
            // Index 0 now, the chosen tile alone.
            EXPECT_EQ(ADialog.findChild<QComboBox*>("Tiles")->currentIndex(), 0);
            QTest::keyClick(&ADialog, Qt::Key_Escape);
        },
        [&] { action->trigger(); });
}

TEST_F(GameDataCommands, TheTilePanelFollowsThePointerUntilATileIsChosen)
{
    StartTileset();
    // The tile panel, looked up by its id.
    TSidePanel* panel = Form->PanelColumn().FindSidePanel("tile");
    ASSERT_TRUE(panel);
    Form->SelectTool(Form->Registry()->Find("hand"));
    // With no tile chosen, hovering over cell (3, 1) titles the panel after that cell.
    QTest::mouseMove(Form->CanvasView(), CanvasPoint(3 * 4 + 1.5, 1 * 4 + 1.5));
    EXPECT_EQ(panel->GetTitle(), "Tile 3, 1");
    // Once (1, 0) is pressed, hovering no longer changes the title.
    PressCell(1, 0);
    EXPECT_EQ(panel->GetTitle(), "Tile 1, 0");
    QTest::mouseMove(Form->CanvasView(), CanvasPoint(2 * 4 + 1.5, 1 * 4 + 1.5));
    EXPECT_EQ(panel->GetTitle(), "Tile 1, 0") << "a chosen tile keeps the title";
}

} // namespace
} // namespace qm
