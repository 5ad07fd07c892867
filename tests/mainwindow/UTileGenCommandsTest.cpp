// The tile generation commands and the map mode's clipboard commands on the real window in
// capture mode: dialogs answered with keys and clicks, the result compared with the window-free
// operation on a copy of the same document, one undo step each, undo restoring exactly.

#include "mainwindow/UFormMain.h"
#include "MainWindowTestUtils.h"
#include "QuestionKeys.h"
#include "support/RealInput.h"
#include "support/WindowParts.h"

#include "mainwindow/parts/UClipboardPart.h"
#include "mainwindow/parts/UTileMapPart.h"
#include "mainwindow/parts/UTerrainPart.h"

#include "files/UProjectFile.h"
#include "model/UHistory.h"
#include "model/USpriteDocument.h"
#include "model/UTileset.h"
#include "shell/ui/DialogTestUtils.h"
#include "tilegen/TileGenTestDocs.h"
#include "tilegen/UTileOps.h"
#include "tilegen/UTileTemplates.h"
#include "tilemaps/UMapToolContext.h"
#include "tilemaps/ui/UFormRpgMakerImport.h"
#include "tilemaps/ui/UTileMapView.h"
#include "tools/TilesetTestDocs.h"
#include "tools/UTilesetOps.h"
#include "tools/UToolBase.h"
#include "tools/UToolContext.h"
#include "tools/UToolRegistry.h"
#include "views/UPixelCanvasView.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QSpinBox>
#include <QTest>

namespace qm {
namespace {

using test::WithModal;

std::string TextOf(const TSpriteDocument& ADocument) { return TProjectSerializer::SaveToText(ADocument, ""); }

class TileGenCommands : public test::TMainWindowTest {
protected:
    void Open(const TSpriteDocument& ADocument)
    {
        StartForm(true);
        Form->resize(1280, 900);
        Form->show();
        QApplication::setActiveWindow(Form.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        Form->OpenDocument(CloneDocument(ADocument), "");
        QApplication::processEvents();
    }
    QAction* Menu(const std::string& APath) const { return test::FindMenuAction(*Form, APath); }
    void PressCell(int32_t AColumn, int32_t ARow, int32_t ACell)
    {
        Form->SelectTool(Form->Registry()->Find("hand"));
        TPixelCanvasView* canvas = Form->CanvasView();
        const TPointF p = canvas->DocToLocal(AColumn * ACell + 1.5, ARow * ACell + 1.5);
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, QPointF(p.X, p.Y).toPoint());
    }
    void Key(Qt::Key AKey, Qt::KeyboardModifiers AModifiers = Qt::NoModifier)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : Form.get();
        QTest::keyClick(target, AKey, AModifiers);
    }
};

TEST_F(TileGenCommands, TilesFromPiecesNeedATerrainSetAndMatchTheOperation)
{
    // A tileset without terrain sets has no current set: nothing at all, no dialog, no message.
    test::TTileDoc bare(TTerrainMode::CornersAndSides, 4, 4, 12, 4);
    bare.Prepare([](TTileset& ATileset) { ATileset.TerrainSets().clear(); });
    Open(bare.Document);
    QAction* entry = Menu("Tileset/Genera/Tile dai pezzi…");
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isEnabled());
    ASSERT_EQ(Form->Context()->TerrainSet(), -1);
    entry->trigger();
    EXPECT_FALSE(Form->History()->CanUndo());
    EXPECT_EQ(Status(), "");

    test::TTileDoc pieces(TTerrainMode::CornersAndSides, 4, 4, 12, 4);
    for (int32_t k = 0; k < 5; ++k) pieces.DrawPiece(TTileTemplate::PiecesBlob, k, k, 0);
    // A tile drawn earlier with the bits of one of the blob's combinations: "replace" draws it again.
    {
        const auto blob = BuildTemplateTileset(TTileTemplate::Blob47, "");
        const TPoint at = blob->TilePositions()[20];
        pieces.Draw(6, 0, 9);
        pieces.SetTile(6, 0, blob->Tile(at.X, at.Y)->Bits);
    }
    Form->OpenDocument(CloneDocument(pieces.Document), "");
    QApplication::processEvents();
    const std::string before = TextOf(*Form->Document());
    ASSERT_EQ(Form->Context()->TerrainSet(), 0);

    // Cancelled: nothing changes.
    WithModal([](QDialog& ADialog) { test::TypeKey(ADialog, Qt::Key_Escape); }, [&] {
        entry->trigger();
        return 0;
    });
    EXPECT_FALSE(Form->History()->CanUndo());

    // With "replace" ticked by a click the tiles already drawn are written again too.
    WithModal(
        [](QDialog& ADialog) {
            EXPECT_EQ(ADialog.windowTitle(), "Genera le tile dai pezzi");
            auto* replace = ADialog.findChild<QCheckBox*>();
            ASSERT_NE(replace, nullptr);
            EXPECT_FALSE(replace->isChecked());
            QTest::mouseClick(replace, Qt::LeftButton, {}, QPoint(6, replace->height() / 2));
            EXPECT_TRUE(replace->isChecked());
            QTest::mouseClick(test::ButtonNamed(ADialog, "Genera"), Qt::LeftButton);
        },
        [&] {
            entry->trigger();
            return 0;
        });
    const int32_t expected = TTileOps(pieces.Document, pieces.History).GenerateTiles(0, true);
    EXPECT_EQ(Status(), "Tile generate: " + std::to_string(expected));
    EXPECT_EQ(TextOf(*Form->Document()), TextOf(pieces.Document));
    EXPECT_EQ(test::UndoSteps(*Form->History()), 1);
    Form->ActUndo();
    EXPECT_EQ(TextOf(*Form->Document()), before);
}

TEST_F(TileGenCommands, TransformedCopyProposesTheNextCellAndShowsTheTarget)
{
    test::TTileDoc doc(TTerrainMode::Sides, 4, 4, 3, 2);
    doc.Draw(2, 1, 3);
    Open(doc.Document);
    const std::string before = TextOf(*Form->Document());
    QAction* entry = Menu("Tileset/Genera/Copia trasformata…");
    ASSERT_NE(entry, nullptr);

    // The current tile in the last column proposes column 0 of the same row; the copy is
    // mirrored into (1, 0) instead.
    PressCell(2, 1, 4);
    ASSERT_EQ(Form->CurrentTile(), (TPoint{2, 1}));
    WithModal(
        [](QDialog& ADialog) {
            EXPECT_EQ(ADialog.windowTitle(), "Copia trasformata");
            auto* fromColumn = ADialog.findChild<QSpinBox*>("FromColumn");
            auto* toColumn = ADialog.findChild<QSpinBox*>("ToColumn");
            auto* toRow = ADialog.findChild<QSpinBox*>("ToRow");
            EXPECT_EQ(fromColumn->value(), 2);
            EXPECT_EQ(ADialog.findChild<QSpinBox*>("FromRow")->value(), 1);
            EXPECT_EQ(toColumn->value(), 0);
            EXPECT_EQ(toRow->value(), 1);
            test::TypeValue(toColumn, 1);
            test::TypeValue(toRow, 0);
            test::ChooseItem(ADialog.findChild<QComboBox*>("Transform"), 3);
            QTest::mouseClick(test::ButtonNamed(ADialog, "Copia"), Qt::LeftButton);
        },
        [&] {
            entry->trigger();
            return 0;
        });
    TTileOps(doc.Document, doc.History).CopyTransformed({2, 1}, {1, 0}, TTileTransform::FlipH);
    EXPECT_EQ(TextOf(*Form->Document()), TextOf(doc.Document));
    EXPECT_EQ(Form->CurrentTile(), (TPoint{1, 0}));
    EXPECT_EQ(test::PartOf<TTerrainPart>(*Form).PanelTile(), (TPoint{1, 0}));
    EXPECT_EQ(test::UndoSteps(*Form->History()), 1);
    Form->ActUndo();
    EXPECT_EQ(TextOf(*Form->Document()), before);
}

// As the user met it, with keys through the window system: on a sheet that holds only a tile
// animated over three cells, "Copia trasformata" proposes the tile itself, and Enter turns it in
// place without a question: the tile keeps its three frames and their durations, each frame is
// turned, a save keeps them all, and one undo gives the tile back. The target typed equal to the
// source on a sheet with free cells does the same.
TEST_F(TileGenCommands, ATransformedCopyOntoItsOwnAnimatedTileKeepsItsFramesAndDurations)
{
    for (const int32_t columns : {3, 6}) {
        SCOPED_TRACE(testing::Message() << columns << " columns");
        test::TTileDoc doc(TTerrainMode::Sides, 4, 4, columns, 1);
        for (int32_t column = 0; column < 3; ++column) doc.Draw(column, 0, column + 1);
        doc.Prepare([](TTileset& ATileset) {
            TTileInfo& info = ATileset.EnsureTile(0, 0);
            info.SetFrames(3, 100);
            info.Durations = {150, 90, 300};
        });
        Open(doc.Document);
        PressCell(0, 0, 4);
        ASSERT_EQ(Form->CurrentTile(), (TPoint{0, 0}));
        const std::string before = TextOf(*Form->Document());
        QAction* entry = Menu("Tileset/Genera/Copia trasformata…");
        ASSERT_NE(entry, nullptr);
        int proposed = -1;
        size_t questions = 0;
        test::AnswerEveryModal(
            [&](QDialog& ADialog) {
                if (qobject_cast<QMessageBox*>(&ADialog)) {
                    ++questions;
                    test::RealKey(&ADialog, Qt::Key_Escape);
                    return;
                }
                auto* toColumn = ADialog.findChild<QSpinBox*>("ToColumn");
                proposed = toColumn->value();
                if (proposed != 0) {
                    toColumn->setFocus(Qt::TabFocusReason);
                    toColumn->selectAll();
                    test::RealKey(&ADialog, Qt::Key_0, {}, "0");
                }
                EXPECT_EQ(toColumn->value(), 0);
                test::RealKey(&ADialog, Qt::Key_Return);
            },
            [&] { entry->trigger(); });
        EXPECT_EQ(proposed, columns == 3 ? 0 : 3);
        EXPECT_EQ(questions, 0u);
        TTileOps(doc.Document, doc.History).CopyTransformed({0, 0}, {0, 0}, TTileTransform::Rotate90);
        EXPECT_EQ(TextOf(*Form->Document()), TextOf(doc.Document));
        const TTileInfo* tile = Form->Document()->Tileset()->Tile(0, 0);
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->Frames, 3);
        EXPECT_EQ(tile->Durations, (std::vector<int32_t>{150, 90, 300}));
        const auto saved = LoadProjectText(TextOf(*Form->Document()), "");
        ASSERT_NE(saved->Tileset()->Tile(0, 0), nullptr);
        EXPECT_EQ(saved->Tileset()->Tile(0, 0)->Durations, (std::vector<int32_t>{150, 90, 300}));
        EXPECT_EQ(test::UndoSteps(*Form->History()), 1);
        Form->ActUndo();
        EXPECT_EQ(TextOf(*Form->Document()), before);
    }
}

// The command search ranks a command above the undo and redo entries that carry its name:
// "Copia trasformata" typed after the copy was undone, then Enter, opens the copy's dialog and
// never runs "Ripeti Copia trasformata".
TEST_F(TileGenCommands, TheCommandSearchPutsTheCommandAboveTheRedoThatCarriesItsName)
{
    test::TTileDoc doc(TTerrainMode::Sides, 4, 4, 3, 1);
    doc.Draw(0, 0, 1);
    Open(doc.Document);
    PressCell(0, 0, 4);
    QAction* entry = Menu("Tileset/Genera/Copia trasformata…");
    ASSERT_NE(entry, nullptr);
    test::WithModal([](QDialog& ADialog) { test::RealKey(&ADialog, Qt::Key_Return); }, [&] {
        entry->trigger();
        return 0;
    });
    Form->ActUndo();
    ASSERT_TRUE(Form->History()->CanRedo());
    ASSERT_EQ(Form->FindAction("Modifica/Ripeti")->text().toStdString(), "Ripeti Copia trasformata");
    const std::string undone = TextOf(*Form->Document());

    std::string opened;
    test::AnswerModals({[&](QDialog& ASearch) {
                            for (const QChar c : QString("Copia trasformata"))
                                test::RealKey(&ASearch, c == ' ' ? Qt::Key_Space : static_cast<Qt::Key>(c.toUpper().unicode()),
                                              {}, QString(c));
                            test::RealKey(&ASearch, Qt::Key_Return);
                        },
                        [&](QDialog& ADialog) {
                            opened = ADialog.windowTitle().toStdString();
                            test::RealKey(&ADialog, Qt::Key_Escape);
                        }},
                       [&] {
                           // The search's own shortcut, as the user opens it.
                           QAction* search = Form->FindAction("?/Cerca un comando");
                           EXPECT_FALSE(search->shortcut().isEmpty());
                           const QKeyCombination key = search->shortcut()[0];
                           QApplication::setActiveWindow(Form.get());
                           test::RealKey(Form.get(), key.key(), key.keyboardModifiers());
                           return 0;
                       });
    EXPECT_EQ(opened, "Copia trasformata");
    EXPECT_TRUE(Form->History()->CanRedo());
    EXPECT_EQ(TextOf(*Form->Document()), undone);
}

// As a user meets it, with keys through the window system: the copy of a tile animated over
// three cells proposes the free cell after its frames, never its frame 2; frame 2 typed in by
// hand is named with what it holds before anything is written, keeping it preselected: Enter and
// Escape keep the frame's pixels and write no record, Tab and Enter write the copy, which undo
// takes back. The free cell proposed is written unasked.
TEST_F(TileGenCommands, TransformedCopyOfAnAnimatedTileAsksBeforeWritingIntoItsFrame)
{
    test::TTileDoc doc(TTerrainMode::Sides, 4, 4, 6, 2);
    doc.Draw(1, 0, 1);
    doc.Draw(2, 0, 2);  // frame 2, drawn; frame 3 at (3, 0) stays blank
    doc.Prepare([](TTileset& ATileset) { ATileset.EnsureTile(1, 0).SetFrames(3, 100); });
    Open(doc.Document);
    PressCell(1, 0, 4);
    ASSERT_EQ(Form->CurrentTile(), (TPoint{1, 0}));
    const std::string before = TextOf(*Form->Document());
    QAction* entry = Menu("Tileset/Genera/Copia trasformata…");
    ASSERT_NE(entry, nullptr);
    const auto frameKept = [&] {
        EXPECT_EQ(TextOf(*Form->Document()), before);
        EXPECT_EQ(Form->Document()->Tileset()->Tile(2, 0), nullptr);
        EXPECT_FALSE(Form->History()->CanUndo());
    };

    const struct {
        const char* Name;
        std::vector<Qt::Key> Answer;
        bool Written;
    } answers[] = {{"Enter", {Qt::Key_Return}, false}, {"Escape", {Qt::Key_Escape}, false}, {"Tab, Enter", {Qt::Key_Tab, Qt::Key_Return}, true}};
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.Name);
        int proposed = -1;
        test::TQuestionSeen seen;
        test::AnswerModals(
            {[&](QDialog& ADialog) {
                 auto* toColumn = ADialog.findChild<QSpinBox*>("ToColumn");
                 proposed = toColumn->value();
                 EXPECT_EQ(ADialog.findChild<QSpinBox*>("ToRow")->value(), 0);
                 toColumn->setFocus(Qt::TabFocusReason);
                 toColumn->selectAll();
                 test::RealKey(&ADialog, Qt::Key_2, {}, "2");
                 EXPECT_EQ(toColumn->value(), 2);
                 test::RealKey(&ADialog, Qt::Key_Return);
             },
             [&](QDialog& ABox) { test::AnswerQuestionWithKeys(ABox, answer.Answer, seen); }},
            [&] {
                entry->trigger();
                return 0;
            });
        EXPECT_EQ(proposed, 4);
        EXPECT_EQ(seen.Title, "Copia trasformata");
        EXPECT_EQ(seen.Text, "La cella 2, 0 (pixel) è il frame 2 della tile animata 1, 0: la nuova tile ne prende il posto. Continuare?");
        if (!answer.Written) {
            frameKept();
            EXPECT_EQ(Form->CurrentTile(), (TPoint{1, 0}));
            continue;
        }
        TTileOps(doc.Document, doc.History).CopyTransformed({1, 0}, {2, 0}, TTileTransform::Rotate90);
        EXPECT_EQ(TextOf(*Form->Document()), TextOf(doc.Document));
        EXPECT_NE(Form->Document()->Tileset()->Tile(2, 0), nullptr);
        EXPECT_EQ(test::UndoSteps(*Form->History()), 1);
        Form->ActUndo();
        frameKept();
    }

    // The reverse side: the free cell proposed is written with no question.
    PressCell(1, 0, 4);
    size_t questions = 0;
    test::AnswerEveryModal(
        [&](QDialog& ADialog) {
            if (qobject_cast<QMessageBox*>(&ADialog)) {
                ++questions;
                test::RealKey(&ADialog, Qt::Key_Escape);
                return;
            }
            test::RealKey(&ADialog, Qt::Key_Return);
        },
        [&] { entry->trigger(); });
    EXPECT_EQ(questions, 0u);
    EXPECT_EQ(test::UndoSteps(*Form->History()), 1);
    EXPECT_EQ(Form->CurrentTile(), (TPoint{4, 0}));
    EXPECT_FALSE(CellIsBlank(*Form->Document(), 4, 0));
    EXPECT_TRUE(CellIsBlank(*Form->Document(), 3, 0));
}

TEST_F(TileGenCommands, AQuarterTurnOfTallTilesIsRefusedAndTheCurrentTileStays)
{
    test::TTileDoc doc(TTerrainMode::Sides, 4, 8, 3, 1);
    doc.Draw(0, 0, 1);
    Open(doc.Document);
    WithModal([](QDialog& ADialog) { QTest::keyClick(&ADialog, Qt::Key_Return); }, [&] {
        Menu("Tileset/Genera/Copia trasformata…")->trigger();
        return 0;
    });
    EXPECT_EQ(Status(), "Le rotazioni di 90° vogliono tile quadrate");
    EXPECT_FALSE(Form->History()->CanUndo());
    EXPECT_EQ(Form->CurrentTile(), (TPoint{-1, -1}));
}

TEST_F(TileGenCommands, TheRpgMakerWindowOpensFromTheImportMenu)
{
    test::TTileDoc doc(TTerrainMode::Sides, 4, 4, 3, 1);
    Open(doc.Document);
    QAction* entry = Menu("File/Importa/Tileset RPG Maker…");
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->isEnabled());
    WithModal(
        [](QDialog& ADialog) {
            EXPECT_NE(dynamic_cast<TFormRpgMakerImport*>(&ADialog), nullptr);
            EXPECT_EQ(ADialog.windowTitle(), "Importa tileset RPG Maker");
            EXPECT_EQ(ADialog.findChild<QLineEdit*>("Destination")->text(), "");
            QTest::mouseClick(test::ButtonNamed(ADialog, "Chiudi"), Qt::LeftButton);
        },
        [&] {
            entry->trigger();
            return 0;
        });
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(TileGenCommands, InMapModeTheClipboardCommandsActOnMapCells)
{
    test::TTileDoc doc(TTerrainMode::Sides, 4, 4, 3, 2);
    doc.Draw(0, 0, 1);
    doc.Draw(1, 0, 2);
    doc.Prepare([](TTileset& ATileset) {
        ATileset.Map().Resize(6, 4);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 6; ++x) ATileset.Map().SetCell(x, y, TMapCell::Create((x + y) % 2, 0, 0));
    });
    Open(doc.Document);
    Form->SetMapMode(true);
    TMapToolContext& map = *Form->MapContext();
    const std::vector<TMapCell> cells = Form->Document()->Tileset()->Map().CellData();

    // Copy with an empty selection does nothing; select all covers the map.
    const TMapPattern brush = map.Brush();
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(map.Brush().SameAs(brush));
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(map.Selection(), (TRect{0, 0, 6, 4}));
    Key(Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(map.Selection().IsEmpty());

    // Copy: the selected cells become the brush; paste chooses the brush tool.
    map.SetSelection({1, 1, 3, 2});
    Form->SelectTool(Form->MapRegistry()->Find("map-select"));
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Status(), "Celle copiate nel pennello della mappa");
    EXPECT_EQ(map.Brush().Width, 2);
    EXPECT_EQ(map.Brush().Height, 1);
    EXPECT_EQ(map.Brush().Cells, (std::vector<TMapCell>{TMapCell::Create(0, 0, 0), TMapCell::Create(1, 0, 0)}));
    EXPECT_FALSE(Form->History()->CanUndo());
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(test::PartOf<TTileMapPart>(*Form).MapView()->GetTool()->GetId(), "map-brush");

    // Cut: the brush takes the cells, which empty in one step; undo brings them back.
    map.SetSelection({4, 2, 6, 4});
    Key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(map.Brush().Width, 2);
    EXPECT_EQ(map.Brush().Height, 2);
    const TTileMap& current = Form->Document()->Tileset()->Map();
    EXPECT_TRUE(current.GetCell(5, 3).IsEmpty());
    EXPECT_EQ(current.GetCell(3, 3), TMapCell::Create(0, 0, 0));
    EXPECT_EQ(Form->History()->UndoDescription(), "Taglia");
    Form->ActUndo();
    EXPECT_EQ(Form->Document()->Tileset()->Map().CellData(), cells);

    // Clear through the menu: one step with the map's own description.
    map.SetSelection({0, 0, 1, 1});
    Menu("Modifica/Cancella  (Canc)")->trigger();
    EXPECT_TRUE(Form->Document()->Tileset()->Map().GetCell(0, 0).IsEmpty());
    EXPECT_EQ(Form->History()->UndoDescription(), "Svuota la selezione della mappa");
    EXPECT_EQ(test::UndoSteps(*Form->History()), 1);

    // Back in pixel mode select all selects pixels again, and the map selection stays.
    Form->SetMapMode(false);
    test::PartOf<TClipboardPart>(*Form).ActSelectAll();
    EXPECT_FALSE(Form->Document()->Selection().IsEmpty());
    EXPECT_EQ(map.Selection(), (TRect{0, 0, 1, 1}));
}

} // namespace
} // namespace qm
