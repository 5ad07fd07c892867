// The terrain-set commands, the seam check, the "Tile" panel's properties and the frame-data
// commands, driven on the real window in capture mode with mouse and key events and checked on
// the document's tileset, frame data and history.

#include "mainwindow/UFormMain.h"
#include "mainwindow/parts/UAnimationPart.h"
#include "support/RealInput.h"
#include "support/WindowParts.h"
#include "MainWindowTestUtils.h"
#include "ModalTestUtils.h"
#include "PassingWheel.h"
#include "QuestionKeys.h"
#include "support/WindowParts.h"

#include "mainwindow/parts/UGameDataPart.h"
#include "mainwindow/parts/UTerrainPart.h"

#include "export/UGodotTileset.h"
#include "model/UHistory.h"
#include "operations/UResize.h"
#include "operations/USheetOps.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/USpriteDocument.h"
#include "shell/ui/DialogTestUtils.h"
#include "shell/ui/UElidedComboBox.h"
#include "tilemaps/ui/UFrameDataPanel.h"
#include "tilemaps/ui/UTerrainPanel.h"
#include "tilemaps/ui/UTilePreview.h"
#include "tools/UTilesetOps.h"
#include "tools/UToolContext.h"
#include "tools/UToolRegistry.h"
#include "views/UFilmStrip.h"
#include "views/UPixelCanvasView.h"
#include "views/UPixelIcon.h"
#include "views/USidePanel.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <filesystem>

namespace qm {
namespace {

using test::WithModal;

using test::UndoSteps;

// Fixture that opens the real window on a prepared document; its helpers build a tileset document,
// find panel header tools and menu entries, press sheet cells with the hand tool and reach the
// terrain and game-data parts.
class TerrainCommands : public test::TDocumentWindowTest {
protected:
    // A tileset of 10 x 4 cells of 4 x 4 pixels, every cell filled.
    // AModes: the terrain sets it starts with.
    void StartTileset(std::initializer_list<TTerrainMode> AModes = {})
    {
        // 40 x 16 pixels is exactly the 10 x 4 grid of 4 x 4 cells set up below.
        auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 40, 16);
        // Two palette entries: index 1 fills the sheet, and index 2 makes one pixel differ in the
        // seam test.
        document->Palette().Add(0xFF336699u, "");
        document->Palette().Add(0xFFCC0000u, "");
        // 4 x 4 cells in 10 columns and 4 rows, covering the whole 40 x 16 picture.
        document->SetSheet(TSheetLayout::Create(4, 4, 10, 4, 0, 0));
        // Every cell gets pixels, so the frame questions later list each covered cell as "pixel".
        document->Cel(0, 0).FillRect({0, 0, 40, 16}, 1);
        auto tileset = TTileset::Create();
        // Each requested mode becomes one empty terrain set, in the order given.
        for (const TTerrainMode mode : AModes) tileset->TerrainSets().push_back(TTerrainSet::Create(mode));
        // The sets are in place before Start, so a new window begins with no history steps.
        document->SetTileset(tileset.get());
        Start(std::move(document));
    }

    // The header tool of a side panel with that icon (the hints are in the language the window
    // started with).
    QToolButton* HeaderButton(const char* APanel, TIconId AIcon) const
    {
        // Matches on the icon kept in the button's "qmIcon" property, a TPixelIcon pointer stored
        // as void*, rather than on hint text, so the lookup works in any interface language.
        for (auto* button : Form->PanelColumn().FindSidePanel(APanel)->Tools()->findChildren<QToolButton*>()) {
            const auto* icon = static_cast<TPixelIcon*>(button->property("qmIcon").value<void*>());
            if (icon && icon->GetIcon() == AIcon) return button;
        }
        // A non-fatal failure that names the panel, followed by a null return.
        ADD_FAILURE() << "no header tool in " << APanel;
        return nullptr;
    }
    // APath is the menu's Italian titles joined by '/', e.g. "Tileset/Terreni/Nuovo terreno…".
    QAction* Menu(const std::string& APath) const { return test::FindMenuAction(*Form, APath); }
    void PressCell(int32_t AColumn, int32_t ARow)
    {
        // The hand tool chooses the tile under the click without painting on the cel.
        Form->SelectTool(Form->Registry()->Find("hand"));
        TPixelCanvasView* canvas = Form->CanvasView();
        // Aims at document pixel (column*4 + 1.5, row*4 + 1.5), inside the cell; for cell 2, 1
        // that is (9.5, 5.5), mapped to canvas widget coordinates.
        const TPointF p = canvas->DocToLocal(AColumn * 4 + 1.5, ARow * 4 + 1.5);
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, QPointF(p.X, p.Y).toPoint());
    }
    const TTerrainSet& Set(int32_t AIndex) const
    {
        // Reads the set straight from the document's tileset, not from the panel.
        return *Document->Tileset()->TerrainSets()[static_cast<size_t>(AIndex)];
    }
    // The status bar's current message, which several commands use to report results.
    std::string Status() const { return Form->StatusBar().Message()->text().toStdString(); }
    TTerrainPart& Terrains() const { return test::PartOf<TTerrainPart>(*Form); }
    TGameDataPart& GameData() const { return test::PartOf<TGameDataPart>(*Form); }
};

// On a 1024-pixel screen, in every language, the terrain set's box in the Terrain panel shows the
// set's whole name ("Set 0 · Corners and sides (blob)"); a long one takes a second line of the
// box, which pushes the terrain list down rather than covering it.
TEST_F(TerrainCommands, TheTerrainSetsNameAndTheTileLabelsReadWholeOnA1024WideWindowInEveryLanguage)
{
    // Set 0 uses the blob mode, whose label is the longest; the second set gives the combo more
    // than one entry.
    StartTileset({TTerrainMode::CornersAndSides, TTerrainMode::Corners});
    Form->resize(1024, 700);
    // Italian is included, so the loop covers the language the window starts in as well as the
    // four others.
    for (const char* language : {"it", "en", "de", "es", "fr"}) {
        SCOPED_TRACE(language);
        Form->SetInterfaceLanguage(language);
        // Choosing set 0 after each language switch makes the combo's text reflect the new
        // language.
        Context->SetTerrainSet(0);
        // Several event passes let the relayout from the language switch finish before any
        // geometry is measured.
        for (int i = 0; i < 4; ++i) QApplication::processEvents();
        auto* combo = static_cast<TElidedComboBox*>(Terrains().TerrainSetCombo());
        ASSERT_TRUE(combo->isVisibleTo(Form.get()));
        // The expected text is built from the translations of the Italian source strings, so each
        // language is checked against its own wording.
        ASSERT_EQ(combo->currentText().toStdString(), TranslateFmt("Set %d · %s", 0, Translate("Angoli e lati (blob)")));
        // FaceLines are the lines the elided combo actually draws; joined with spaces they must
        // equal the full text, so nothing was cut off.
        const QStringList lines = combo->FaceLines();
        EXPECT_EQ(lines.join(' '), combo->currentText()) << "shown whole";
        // The box must be tall enough for every drawn line at the font's line spacing.
        EXPECT_GE(combo->height(), static_cast<int>(lines.size()) * combo->fontMetrics().lineSpacing());
        EXPECT_LE(combo->geometry().bottom(), Terrains().TerrainPanel()->geometry().top()) << "above the terrain list";
        // The combo's left edge must not start left of the panel column's scroll area.
        EXPECT_GE(combo->mapTo(Form.get(), QPoint(0, 0)).x(), Form->PanelColumn().PanelScroll()->mapTo(Form.get(), QPoint(0, 0)).x());
        // The tile's property labels ("Duraciones (ms)") read whole, beside their fields.
        for (QLabel* label : Terrains().TileProps()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            // Only labels with text that sit above the bottom of the durations field are checked;
            // lower rows are skipped.
            if (label->text().isEmpty() || label->geometry().top() >= Terrains().DurationsEdit()->geometry().bottom()) continue;
            // Text width at most the label width means the label's text was not clipped.
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width()) << label->text().toStdString();
            EXPECT_LE(label->geometry().right(), Terrains().DurationsEdit()->geometry().left()) << label->text().toStdString();
        }
    }
    Form->SetInterfaceLanguage("it");
}

TEST_F(TerrainCommands, TerrainsAreMadeAndEditedFromThePanelAndTheMenu)
{
    // No terrain sets yet, so terrain commands that need a set start disabled.
    StartTileset();
    // A static document with a tileset shows the terrain and tile panels, but not the frame-data
    // panel used by animations.
    EXPECT_FALSE(Form->PanelColumn().FindSidePanel("terrains")->isHidden());
    EXPECT_FALSE(Form->PanelColumn().FindSidePanel("tile")->isHidden());
    EXPECT_TRUE(Form->PanelColumn().FindSidePanel("frame-data")->isHidden());
    EXPECT_TRUE(Menu("Tileset/Terreni/Nuovo terrain set…")->isEnabled());
    EXPECT_TRUE(Menu("Tileset/Controlla le giunzioni…")->isEnabled());
    EXPECT_FALSE(Menu("Tileset/Terreni/Nuovo terreno…")->isEnabled());
    EXPECT_FALSE(Menu("Tileset/Terreni/Modifica il terreno…")->isEnabled());

    // Without a set, the panel's "Nuovo terreno" asks for a mode and makes a set.
    WithModal(
        [](QDialog& AForm) {
            EXPECT_EQ(AForm.windowTitle(), "Nuovo terrain set");
            // Index 1 of the mode list is Corners, as the next checks confirm.
            AForm.findChild<QComboBox*>("Mode")->setCurrentIndex(1);
            QTest::keyClick(&AForm, Qt::Key_Return);
        },
        [&] { HeaderButton("terrains", TIconId::Plus)->click(); });
    ASSERT_EQ(Document->Tileset()->TerrainSets().size(), 1u);
    EXPECT_EQ(Set(0).Mode(), TTerrainMode::Corners);
    // A set created this way already holds one terrain, "Terreno 1", with colour 0.
    EXPECT_EQ(Set(0).Terrains(), std::vector<TTerrain>{TTerrain::Create("Terreno 1", 0)});
    EXPECT_EQ(Context->TerrainSet(), 0);
    EXPECT_EQ(Terrains().TerrainSetCombo()->currentText(), "Set 0 · Angoli");
    EXPECT_TRUE(Menu("Tileset/Terreni/Nuovo terreno…")->isEnabled());

    // Now it proposes the next name and colour.
    WithModal(
        [](QDialog& AForm) {
            // The proposals follow the existing terrains: the second terrain is named "Terreno 2"
            // and gets colour index 1.
            EXPECT_EQ(AForm.findChild<QLineEdit*>("Name")->text(), "Terreno 2");
            EXPECT_EQ(AForm.findChild<QComboBox*>("Color")->currentIndex(), 1);
            QTest::keyClick(&AForm, Qt::Key_Return);
        },
        [&] { HeaderButton("terrains", TIconId::Plus)->click(); });
    EXPECT_EQ(Set(0).Terrains().size(), 2u);
    // The terrain just made becomes the current one.
    EXPECT_EQ(Context->Terrain(), 1);
    // With two rows the terrain list grows to 52 pixels high.
    EXPECT_EQ(Terrains().TerrainPanel()->height(), 52);
    EXPECT_TRUE(Menu("Tileset/Terreni/Elimina il terreno")->isEnabled());

    // A double click on the first row edits that terrain.
    WithModal(
        [](QDialog& AForm) {
            EXPECT_EQ(AForm.windowTitle(), "Modifica il terreno");
            EXPECT_EQ(AForm.findChild<QLineEdit*>("Name")->text(), "Terreno 1");
            // The surrounding spaces are trimmed, as the check below shows with "Erba".
            AForm.findChild<QLineEdit*>("Name")->setText(" Erba ");
            AForm.findChild<QComboBox*>("Color")->setCurrentIndex(6);
            QTest::keyClick(&AForm, Qt::Key_Return);
        },
        [&] {
            // The first click selects the row at y 10; the double click then opens the edit dialog
            // for that row.
            QTest::mouseClick(Terrains().TerrainPanel(), Qt::LeftButton, {}, QPoint(60, 10));
            QTest::mouseDClick(Terrains().TerrainPanel(), Qt::LeftButton, {}, QPoint(60, 10));
        });
    EXPECT_EQ(Set(0).Terrains()[0], TTerrain::Create("Erba", 6));
    // Three steps so far: the new set, the second terrain, and the edit.
    EXPECT_EQ(UndoSteps(*Form->History()), 3);

    // The mode through the menu; deleting the set takes its entries back to disabled.
    WithModal(
        [](QDialog& AForm) {
            EXPECT_EQ(AForm.findChild<QComboBox*>("Mode")->currentIndex(), 1);
            // Index 2 is Sides.
            AForm.findChild<QComboBox*>("Mode")->setCurrentIndex(2);
            QTest::keyClick(&AForm, Qt::Key_Return);
        },
        [&] { Menu("Tileset/Terreni/Modalità del terrain set…")->trigger(); });
    EXPECT_EQ(Set(0).Mode(), TTerrainMode::Sides);
    EXPECT_EQ(Terrains().TerrainSetCombo()->currentText(), "Set 0 · Lati");
    // This deletes the current terrain, the second one, leaving "Erba".
    Menu("Tileset/Terreni/Elimina il terreno")->trigger();
    EXPECT_EQ(Set(0).Terrains().size(), 1u);
    Menu("Tileset/Terreni/Elimina il terrain set")->trigger();
    EXPECT_TRUE(Document->Tileset()->TerrainSets().empty());
    EXPECT_EQ(Context->TerrainSet(), -1);
    EXPECT_FALSE(Menu("Tileset/Terreni/Modalità del terrain set…")->isEnabled());
    EXPECT_FALSE(Terrains().TerrainSetCombo()->isEnabled());
    // Six steps: the three above, plus the mode change, the terrain deletion and the set deletion.
    EXPECT_EQ(UndoSteps(*Form->History()), 6);

    // Undo brings the set back with its mode, one step at a time.
    Form->ActUndo();
    ASSERT_EQ(Document->Tileset()->TerrainSets().size(), 1u);
    EXPECT_EQ(Set(0).Mode(), TTerrainMode::Sides);
    EXPECT_EQ(Terrains().TerrainSetCombo()->count(), 1);
}

TEST_F(TerrainCommands, SeamCheckMarksTheOddEdgesAndRemembersTheDepth)
{
    StartTileset();
    // TTilesetOps groups this whole edit into one history step labelled "t".
    TTilesetOps ops(*Document, *Form->History());
    ops.Edit("t", [](TTileset& ATileset) {
        ATileset.TerrainSets().push_back(TTerrainSet::Create(TTerrainMode::Sides));
        ATileset.TerrainSets()[0]->Terrains().push_back(TTerrain::Create("a", 0));
        // Tiles 1, 0, 2, 0 and 4, 0 get the same set, terrain and all-zero bits, i.e. the same
        // signature, so their edges must match.
        for (int32_t column : {1, 2, 4}) {
            TTileInfo& info = ATileset.EnsureTile(column, 0);
            info.TerrainSet = 0;
            info.Terrain = 0;
            info.Bits.fill(0);
        }
    });
    // Without differences: marks cleared, the status line and a message box say so.
    QString message;
    // AnswerModals answers the dialogs in the order they open: first the depth dialog, then the
    // result box.
    test::AnswerModals({[&](QDialog& AForm) {
                            auto* spin = AForm.findChild<QSpinBox*>("Depth");
                            // The first check starts with depth 1; setting it to 2 tests that the
                            // value is remembered.
                            EXPECT_EQ(spin->value(), 1);
                            spin->setValue(2);
                            QTest::keyClick(&AForm, Qt::Key_Return);
                        },
                        [&](QDialog& ABox) {
                            message = static_cast<QMessageBox&>(ABox).text();
                            ABox.accept();
                        }},
                       [&] { Terrains().ActCheckSeams(); });
    EXPECT_EQ(message, "Tutti i bordi con la stessa firma coincidono.");
    EXPECT_EQ(Status(), "Giunzioni: tutti i bordi con la stessa firma coincidono");
    EXPECT_TRUE(Form->CanvasView()->GetSeamMarks().empty());

    // x = 4*4 + 3 = 19 is the rightmost pixel column of tile 4, 0; index 2 makes it differ from
    // the other tiles' fill of 1.
    Document->Cel(0, 0).SetPixel(4 * 4 + 3, 1, 2);
    test::AnswerModals({[&](QDialog& AForm) {
                            // The 2 chosen in the previous run is offered again.
                            EXPECT_EQ(AForm.findChild<QSpinBox*>("Depth")->value(), 2);
                            AForm.findChild<QSpinBox*>("Depth")->setValue(1);
                            QTest::keyClick(&AForm, Qt::Key_Return);
                        },
                        [&](QDialog& AReport) { AReport.accept(); }},
                       [&] { Terrains().ActCheckSeams(); });
    // A single mark, on the right edge of tile 4, 0, where the changed pixel is.
    EXPECT_EQ(Form->CanvasView()->GetSeamMarks(), std::vector<TRect>{(TRect{19, 0, 20, 4})});
    EXPECT_EQ(Status(), "1 bordo diverso da quelli delle altre tile con gli stessi bit, segnato in rosso sul canvas.");
}

// Frames are the cells to the tile's right: cells with pixels, the test map shows, or with records
// of their own, are covered only after a question that names them.
TEST_F(TerrainCommands, AnimationFramesAskBeforeHidingCellsInUse)
{
    StartTileset();
    // Two map cells show tile 3, 1, and tile 4, 1 gets a probability record; these are the three
    // kinds of use the question lists.
    TTilesetOps(*Document, *Form->History()).Edit("map", [](TTileset& ATileset) {
        ATileset.Map().SetCell(0, 0, TMapCell::Create(3, 1, 0));
        ATileset.Map().SetCell(5, 2, TMapCell::Create(3, 1, 0));
        ATileset.EnsureTile(4, 1).Probability = 2;
    });
    // Tile 2, 1 is the one being animated, so its frames extend over columns 3 and onward.
    PressCell(2, 1);
    std::string question;
    // Builds an answer that saves the question text and clicks the given button, so each call can
    // check both the wording and the outcome.
    const auto answer = [&](QMessageBox::StandardButton AButton) {
        return [&question, AButton](QDialog& ABox) {
            auto& box = dynamic_cast<QMessageBox&>(ABox);
            question = box.text().toStdString();
            QTest::mouseClick(box.button(AButton), Qt::LeftButton);
        };
    };
    // 2 frames cover only column 3; the lambda returns a value because WithModal's second argument
    // is used that way here.
    WithModal(answer(QMessageBox::No), [&] { Terrains().FramesSpin()->setValue(2); return 0; });
    EXPECT_EQ(question, "Con 2 frame la tile 2, 1 copre le tile alla sua destra fino alla colonna 3, che diventano suoi "
                        "frame e non saranno più tile: 3, 1 (pixel, 2 celle della mappa di prova). Continuare?");
    // Answering No leaves no record for 2, 1, and the spin box returns to 1.
    EXPECT_EQ(Document->Tileset()->Tile(2, 1), nullptr);
    EXPECT_EQ(Terrains().FramesSpin()->value(), 1);

    // 3 frames reach column 4, which adds "proprietà" for 4, 1's record; Yes applies the change.
    WithModal(answer(QMessageBox::Yes), [&] { Terrains().FramesSpin()->setValue(3); return 0; });
    EXPECT_EQ(question, "Con 3 frame la tile 2, 1 copre le tile alla sua destra fino alla colonna 4, che diventano suoi "
                        "frame e non saranno più tile: 3, 1 (pixel, 2 celle della mappa di prova); 4, 1 (pixel, proprietà). "
                        "Continuare?");
    ASSERT_NE(Document->Tileset()->Tile(2, 1), nullptr);
    EXPECT_EQ(Document->Tileset()->Tile(2, 1)->Frames, 3);
}

TEST_F(TerrainCommands, AClickOnPanelContentThatTakesNoFocusLeavesTheKeysWhereTheyWere)
{
    StartTileset();
    TSidePanel* tile = Form->PanelColumn().FindSidePanel("tile");
    TSidePanel* preview = Form->PanelColumn().FindSidePanel("preview");
    ASSERT_TRUE(tile->isVisible());
    // No tile chosen yet: the panel's fields are disabled.
    ASSERT_FALSE(Terrains().FramesSpin()->isEnabled());
    // Each target either refuses focus or sits in a disabled field; each one belongs to the panel
    // whose collapse state is checked afterwards.
    const struct {
        const char* Name;
        QWidget* Target;
        TSidePanel* Panel;
    } clicks[] = {
        {"disabled field", Terrains().FramesSpin(), tile},
        {"tile preview", Terrains().TilePreview(), tile},
        {"terrain list", Terrains().TerrainPanel(), Form->PanelColumn().FindSidePanel("terrains")},
        {"preview picture", Form->PreviewView()->parentWidget(), preview},
    };
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.Name);
        ASSERT_TRUE(click.Target->isVisible());
        // Focus goes back to the canvas before every click, so each case starts from the same
        // place.
        Form->CanvasView()->setFocus();
        QTest::mouseClick(click.Target, Qt::LeftButton, {}, click.Target->rect().center());
        // The click must not take focus away from the canvas.
        EXPECT_EQ(QApplication::focusWidget(), Form->CanvasView());
        // Return goes to the widget with focus and must not collapse the panel that was clicked.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_FALSE(click.Panel->GetCollapsed());
    }
}

TEST_F(TerrainCommands, EnterAfterTheFramesQuestionKeepsThePanelOpenAndGivesTheKeysBack)
{
    StartTileset();
    // One map cell shows 3, 1, so raising the frame count must ask first.
    TTilesetOps(*Document, *Form->History()).Edit("map", [](TTileset& ATileset) { ATileset.Map().SetCell(0, 0, TMapCell::Create(3, 1, 0)); });
    PressCell(2, 1);
    Form->CanvasView()->setFocus();
    QSpinBox* frames = Terrains().FramesSpin();
    // The click at x 10 lands in the spin box's text and gives it focus.
    QTest::mouseClick(frames, Qt::LeftButton, {}, QPoint(10, frames->height() / 2));
    ASSERT_EQ(QApplication::focusWidget(), frames);
    // Ctrl+A selects the old count, so typing replaces it with 3.
    QTest::keyClick(frames, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(frames, "3");
    WithModal([](QDialog& ABox) { QTest::mouseClick(dynamic_cast<QMessageBox&>(ABox).button(QMessageBox::Yes), Qt::LeftButton); },
              [&] {
                  // Return commits the typed value, which opens the question that the first lambda
                  // answers with Yes.
                  QTest::keyClick(frames, Qt::Key_Return);
                  return 0;
              });
    ASSERT_NE(Document->Tileset()->Tile(2, 1), nullptr);
    EXPECT_EQ(Document->Tileset()->Tile(2, 1)->Frames, 3);
    EXPECT_FALSE(Form->PanelColumn().FindSidePanel("tile")->GetCollapsed());
    // Back in the window, the keys are the canvas's: Ctrl+Alt+Up shifts the picture, not the count.
    QApplication::setActiveWindow(Form.get());
    // Waits up to 5 seconds for the canvas to get focus; on failure the message names the class
    // that has it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == Form->CanvasView(); }, 5000))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "no focus");
    // Sent to the canvas, Ctrl+Alt+Up must leave both the spin box and the stored count at 3.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(frames->value(), 3);
    EXPECT_EQ(Document->Tileset()->Tile(2, 1)->Frames, 3);
}

// As a user meets it: a terrain tile and a hand-drawn tile lie right of a tile given 3 frames,
// with keys through the window system. The question names both and what they hold; Enter and
// Escape keep the count (keeping is preselected), Tab and Enter give the frames. A map filled
// before then is refused by the Godot tileset export naming the animated tile and its frame; the
// random fill after it places no frame, and the export takes the map.
TEST_F(TerrainCommands, FramesOverATerrainTileAndADrawnTileAreAskedWithKeysAndNeverFilledIn)
{
    StartTileset();
    // One history step creates a blob set with "Erba" and makes tiles 3, 1 and 7, 1 terrain tiles
    // with zero bits, giving the random fill tiles to use.
    TTilesetOps(*Document, *Form->History()).Edit("terreno", [](TTileset& ATileset) {
        auto set = TTerrainSet::Create(TTerrainMode::CornersAndSides);
        set->Terrains() = {TTerrain::Create("Erba", 0)};
        ATileset.TerrainSets().push_back(std::move(set));
        for (const TPoint tile : {TPoint{3, 1}, TPoint{7, 1}}) {
            TTileInfo& info = ATileset.EnsureTile(tile.X, tile.Y);
            info.TerrainSet = 0;
            info.Terrain = 0;
            info.Bits.fill(0);
        }
        // A 12 x 8 test map gives the random fill cells to place.
        ATileset.Map().Resize(12, 8);
    });
    Context->SetTerrainSet(0);
    Context->SetTerrain(0);
    // Counts the test-map cells that show the given tile.
    const auto shown = [&](TPoint ATile) {
        int32_t count = 0;
        for (const TMapCell& cell : Document->Tileset()->Map().CellData()) count += cell.X == ATile.X && cell.Y == ATile.Y;
        return count;
    };
    // The first fill happens before any frames exist, so it can place tile 3, 1.
    Form->CommandAction("ActMapRandom")->trigger();
    Form->CommandAction("ActShowMap")->trigger();  // back to the sheet
    const int32_t onTerrainTile = shown({3, 1});
    // At least one cell must show 3, 1 for the question to report a map count.
    ASSERT_GT(onTerrainTile, 0);

    PressCell(2, 1);
    QSpinBox* frames = Terrains().FramesSpin();
    const std::string expected = "Con 3 frame la tile 2, 1 copre le tile alla sua destra fino alla colonna 4, che diventano "
                                 "suoi frame e non saranno più tile: 3, 1 (pixel, terreno, " +
                                 std::to_string(onTerrainTile) + " celle della mappa di prova); 4, 1 (pixel). Continuare?";
    const struct {
        const char* Name;
        std::vector<Qt::Key> Answer;
        int32_t Frames;
    } answers[] = {{"Enter", {Qt::Key_Return}, 1}, {"Escape", {Qt::Key_Escape}, 1}, {"Tab, Enter", {Qt::Key_Tab, Qt::Key_Return}, 3}};
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.Name);
        // Each round focuses the spin box and replaces its text with 3 through real key events.
        frames->setFocus(Qt::TabFocusReason);
        frames->selectAll();
        test::RealKey(Form.get(), Qt::Key_3, {}, "3");
        test::TQuestionSeen seen;
        WithModal([&](QDialog& ABox) { test::AnswerQuestionWithKeys(ABox, answer.Answer, seen); },
                  [&] {
                      // Return commits the 3 and opens the question, which AnswerQuestionWithKeys
                      // answers with the round's keys while recording the title and text.
                      test::RealKey(Form.get(), Qt::Key_Return);
                      return 0;
                  });
        EXPECT_EQ(seen.Title, "Frame dell'animazione");
        EXPECT_EQ(seen.Text, expected);
        const TTileInfo* tile = Document->Tileset()->Tile(2, 1);
        // With no record the tile counts as having 1 frame.
        EXPECT_EQ(tile ? tile->Frames : 1, answer.Frames);
        EXPECT_EQ(frames->value(), answer.Frames);
    }

    TGodotExportSettings settings;
    settings.Folder = (test::MakeTestFolder("qm-frames-godot") / "out").string();
    settings.Name = "tiles";
    settings.Scene = true;
    // The earlier fill still shows 3, 1, now a frame of 2, 1, so the export must throw.
    try {
        ExportGodotTileset(*Document, settings);
        ADD_FAILURE() << "a map showing a frame was exported";
    } catch (const ESpriteError& error) {
        // rfind(..., 0) returning 0 checks only that the message starts with this text; the cell
        // list that follows depends on the random fill.
        EXPECT_EQ(std::string(error.what()).rfind("La mappa di prova mostra frame di tile animati, che l'export non definisce "
                                                  "come tile. Tile animati e frame mostrati: 2, 1 (frame in 3, 1). Celle della "
                                                  "mappa: ",
                                                  0),
                  0u)
            << error.what();
    }

    // The second fill must skip the frame cells 3, 1 and 4, 1 while still using terrain tile 7, 1.
    Form->CommandAction("ActMapRandom")->trigger();
    EXPECT_EQ(shown({3, 1}) + shown({4, 1}), 0);
    EXPECT_GT(shown({7, 1}), 0);
    EXPECT_NO_THROW(ExportGodotTileset(*Document, settings));
    EXPECT_TRUE(std::filesystem::exists(settings.Folder + "/tiles-map.tscn"));
    // Removes the test folder, the parent of "out", along with the export.
    std::filesystem::remove_all(std::filesystem::path(settings.Folder).parent_path());
}

// The reverse side: frames over blank cells without records, which no map cell shows, are given
// at once, with no question.
TEST_F(TerrainCommands, FramesOverEmptyCellsAreGivenWithoutAQuestion)
{
    StartTileset();
    // Columns 3 to 5 of row 2 are cleared to index 0, leaving 6, 2 drawn.
    Document->Cel(0, 0).FillRect({12, 8, 24, 12}, 0);  // cells 3, 2 to 5, 2
    PressCell(2, 2);
    QSpinBox* frames = Terrains().FramesSpin();
    frames->setFocus(Qt::TabFocusReason);
    frames->selectAll();
    // 4 frames from column 2 cover columns 3 to 5, all blank and unrecorded.
    test::RealKey(Form.get(), Qt::Key_4, {}, "4");
    // AnswerEveryModal rejects any dialog and returns how many opened; none may open.
    const size_t asked = test::AnswerEveryModal([](QDialog& ADialog) { ADialog.reject(); },
                                                [&] { test::RealKey(Form.get(), Qt::Key_Return); });
    EXPECT_EQ(asked, 0u);
    ASSERT_NE(Document->Tileset()->Tile(2, 2), nullptr);
    EXPECT_EQ(Document->Tileset()->Tile(2, 2)->Frames, 4);
    // One more frame reaches the drawn cell 6, 2: that one asks.
    frames->setFocus(Qt::TabFocusReason);
    frames->selectAll();
    test::RealKey(Form.get(), Qt::Key_5, {}, "5");
    std::string question;
    WithModal(
        [&](QDialog& ABox) {
            question = dynamic_cast<QMessageBox&>(ABox).text().toStdString();
            // Escape keeps the count at 4.
            test::RealKey(&ABox, Qt::Key_Escape);
        },
        [&] {
            test::RealKey(Form.get(), Qt::Key_Return);
            return 0;
        });
    EXPECT_EQ(question, "Con 5 frame la tile 2, 2 copre le tile alla sua destra fino alla colonna 6, che diventano suoi "
                        "frame e non saranno più tile: 6, 2 (pixel). Continuare?");
    EXPECT_EQ(Document->Tileset()->Tile(2, 2)->Frames, 4);
}

// The tile-properties brush copies an animation only after the same question, naming the same
// tiles, when its frames would cover cells in use.
TEST_F(TerrainCommands, ThePropertyBrushAsksBeforeItsAnimationHidesCellsInUse)
{
    StartTileset();
    TTilesetOps(*Document, *Form->History()).Edit("prova", [](TTileset& ATileset) {
        // Tile 0, 0 gets a 3-frame animation, which the brush will copy.
        ATileset.EnsureTile(0, 0).SetFrames(3, 100);
        // A map cell shows 4, 1, and 5, 1 gets a record, so a 3-frame animation at 3, 1 covers
        // cells with both kinds of use.
        ATileset.Map().SetCell(0, 0, TMapCell::Create(4, 1, 0));
        ATileset.EnsureTile(5, 1).Probability = 2;
    });
    // The tile-properties tool; the right click below picks tile 0, 0 as the source for the left
    // click.
    Form->SelectTool(Form->Registry()->Find("tile-props"));
    TPixelCanvasView* canvas = Form->CanvasView();
    const auto cell = [&](int32_t AColumn, int32_t ARow) {
        const TPointF p = canvas->DocToLocal(AColumn * 4 + 1.5, ARow * 4 + 1.5);
        return QPointF(p.X, p.Y).toPoint();
    };
    QTest::mouseClick(canvas, Qt::RightButton, Qt::NoModifier, cell(0, 0));
    std::string question;
    const auto paint = [&](QMessageBox::StandardButton AButton) {
        // Clearing first means a question that never opened leaves the text empty, so the check
        // fails.
        question.clear();
        test::AnswerModals({[&question, AButton](QDialog& ADialog) {
                               auto* box = qobject_cast<QMessageBox*>(&ADialog);
                               ASSERT_TRUE(box);
                               EXPECT_EQ(box->windowTitle().toStdString(), "Frame dell'animazione");
                               question = box->text().toStdString();
                               QTest::mouseClick(box->button(AButton), Qt::LeftButton);
                           }},
                           [&] { QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, cell(3, 1)); });
    };
    // 3 frames from column 3 reach column 5.
    const std::string expected = "Con 3 frame la tile 3, 1 copre le tile alla sua destra fino alla colonna 5, che diventano "
                                 "suoi frame e non saranno più tile: 4, 1 (pixel, 1 cella della mappa di prova); 5, 1 "
                                 "(pixel, proprietà). Continuare?";
    paint(QMessageBox::No);
    EXPECT_EQ(question, expected);
    EXPECT_EQ(Document->Tileset()->Tile(3, 1), nullptr);
    // Answering No adds no step; the single step is the setup edit.
    EXPECT_EQ(UndoSteps(*Form->History()), 1);

    paint(QMessageBox::Yes);
    EXPECT_EQ(question, expected);
    ASSERT_NE(Document->Tileset()->Tile(3, 1), nullptr);
    EXPECT_EQ(Document->Tileset()->Tile(3, 1)->Frames, 3);
    EXPECT_EQ(UndoSteps(*Form->History()), 2);
}

TEST_F(TerrainCommands, TheTilePanelEditsThePressedTile)
{
    StartTileset();
    // With no tile pressed, the properties area is disabled.
    EXPECT_FALSE(Terrains().TileProps()->isEnabled());
    PressCell(8, 1);
    EXPECT_EQ(Form->CurrentTile(), (TPoint{8, 1}));
    EXPECT_EQ(Form->PanelColumn().FindSidePanel("tile")->GetTitle(), "Tile 8, 1");
    EXPECT_TRUE(Terrains().TileProps()->isEnabled());
    EXPECT_EQ(Terrains().CollisionsLabel()->text(), "Collisioni: 0");
    // The durations field is off while the tile has only one frame.
    EXPECT_FALSE(Terrains().DurationsEdit()->isEnabled());

    // Probability: the info appears, and goes again at the default.
    Terrains().ProbSpin()->setValue(2.5);
    ASSERT_NE(Document->Tileset()->Tile(8, 1), nullptr);
    EXPECT_EQ(Document->Tileset()->Tile(8, 1)->Probability, 2.5);
    // Back at the default of 1 the tile's record goes away entirely.
    Terrains().ProbSpin()->setValue(1);
    EXPECT_EQ(Document->Tileset()->Tile(8, 1), nullptr);

    // 16 frames in the second-to-last column give 2 (over the drawn last cell, after its question);
    // the durations follow what is typed.
    WithModal([](QDialog& ABox) { QTest::mouseClick(dynamic_cast<QMessageBox&>(ABox).button(QMessageBox::Yes), Qt::LeftButton); },
              [&] {
                  // Column 8 of a 10-column sheet leaves room only for columns 8 and 9, so 16
                  // frames are cut to 2; column 9 is drawn, so the question still opens.
                  Terrains().FramesSpin()->setValue(16);
                  return 0;
              });
    EXPECT_EQ(Document->Tileset()->Tile(8, 1)->Frames, 2);
    EXPECT_EQ(Terrains().FramesSpin()->value(), 2);
    QLineEdit* durations = Terrains().DurationsEdit();
    ASSERT_TRUE(durations->isEnabled());
    durations->setFocus();
    durations->selectAll();
    // "250; x" becomes {250, 100}: the unreadable second entry ends up as 100.
    QTest::keyClicks(durations, "250; x");
    QTest::keyClick(durations, Qt::Key_Return);
    EXPECT_EQ(Document->Tileset()->Tile(8, 1)->Durations, (std::vector<int32_t>{250, 100}));
    // The count is taken here so the later data edits can be counted on top of it.
    const int32_t steps = UndoSteps(*Form->History());

    // Data layers make rows; a Float takes a decimal comma, a Bool unticked removes the value.
    TTilesetOps(*Document, *Form->History()).Edit("layers", [](TTileset& ATileset) {
        ATileset.DataLayers().push_back(TDataLayer::Create("peso", TDataKind::Float));
        ATileset.DataLayers().push_back(TDataLayer::Create("solido", TDataKind::Bool));
    });
    auto* edit = Terrains().DataRows()->findChild<QLineEdit*>();
    auto* check = Terrains().DataRows()->findChild<QCheckBox*>();
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(check, nullptr);
    // Two rows, one for each layer, make the area 60 pixels high.
    EXPECT_EQ(Terrains().DataRows()->height(), 60);
    edit->setFocus();
    // The decimal comma is stored as "1.5".
    QTest::keyClicks(edit, "1,5");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(Document->Tileset()->Tile(8, 1)->DataValue(0), "1.5");
    // A click at (8, 12) lands on the check box's indicator.
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, 12));
    EXPECT_EQ(Document->Tileset()->Tile(8, 1)->DataValue(1), "true");
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, 12));
    EXPECT_EQ(Document->Tileset()->Tile(8, 1)->DataValue(1), "");
    // Four steps: the layers, the float value, ticking, and unticking.
    EXPECT_EQ(UndoSteps(*Form->History()), steps + 4);
    // Counting went back past the layers' step, which makes the rows again.
    edit = Terrains().DataRows()->findChild<QLineEdit*>();
    check = Terrains().DataRows()->findChild<QCheckBox*>();

    // Undo shows the restored values without making steps of its own.
    Form->ActUndo();
    // The first undo reverses the untick, so the box shows ticked again.
    EXPECT_TRUE(check->isChecked());
    Form->ActUndo();
    Form->ActUndo();
    // The next two undos reverse the tick and then the float, leaving the field empty.
    EXPECT_EQ(edit->text(), "");
    Form->ActUndo();
    Form->ActUndo();
    // Five undos from steps + 4 give steps - 1: the layers step and the durations step are undone
    // too.
    EXPECT_EQ(UndoSteps(*Form->History()), steps - 1);
    EXPECT_EQ(durations->text(), "100, 100");
}

// The wheel over the tile's probability on its way down the panels leaves the tile alone, even
// as the panels scroll the field along under the pointer.
TEST_F(TerrainCommands, APassingWheelLeavesTheTilesProbabilityAlone)
{
    StartTileset();
    PressCell(8, 1);
    // A low window makes the panel column scroll, so the field moves under the pointer while the
    // wheel passes.
    Form->resize(1280, 420);
    ASSERT_TRUE(Terrains().ProbSpin()->isEnabled());
    for (int turn = 0; turn < 3; ++turn) {
        // Three passes, each starting from the canvas, so a later wheel still changes nothing.
        SCOPED_TRACE(turn);
        Form->CanvasView()->setFocus();
        test::ExpectWheelPassesOver(*Form, Terrains().ProbSpin());
    }
    // No record and no history step means the wheel never reached the probability.
    EXPECT_EQ(Document->Tileset()->Tile(8, 1), nullptr) << "no probability was set";
    EXPECT_FALSE(Form->History()->CanUndo());
}

// A new size or sheet layout leaves no tile in the preview: the panel is off, under its plain
// title, until a tile is pressed again.
TEST_F(TerrainCommands, TheTilePanelLetsGoOfItsTileWhenTheSizeOrLayoutChanges)
{
    const struct {
        const char* name;
        std::function<void(TSpriteDocument&, THistory&)> change;
    } cases[] = {
        {"size", [](TSpriteDocument& ADocument, THistory& AHistory) {
             // A resize with the default options counts as a size change, even if the default
             // keeps the size.
             RunResizeDocument(ADocument, AHistory, TResizeOptions::Default(ADocument));
         }},
        {"layout", [](TSpriteDocument& ADocument, THistory& AHistory) {
             // A new layout of 5 x 8 cells of 4 x 4 pixels replaces the 10 x 4 grid.
             TSheetOps(ADocument, AHistory).ApplyLayout(TSheetLayout::Create(4, 4, 5, 8, 0, 0));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts a fresh window and tileset, then presses tile 8, 1.
        StartTileset();
        PressCell(8, 1);
        ASSERT_TRUE(Terrains().TileProps()->isEnabled());
        Form->RunDocumentCommand([&] { c.change(*Document, *Form->History()); });
        EXPECT_FALSE(Terrains().TileProps()->isEnabled());
        EXPECT_EQ(Form->PanelColumn().FindSidePanel("tile")->GetTitle(), "Tile");
        // With no tile chosen, the probability change must not reach the old cell 8, 1.
        Terrains().ProbSpin()->setValue(3);
        EXPECT_EQ(Document->Tileset()->Tile(8, 1), nullptr) << "the old cell is not edited";
        PressCell(2, 1);
        EXPECT_TRUE(Terrains().TileProps()->isEnabled());
        // After the layout change the cell under the click need not be 2, 1, so the title is
        // checked against whatever tile was chosen.
        const TPoint chosen = Form->CurrentTile();
        ASSERT_GE(chosen.X, 0);
        EXPECT_EQ(Form->PanelColumn().FindSidePanel("tile")->GetTitle(),
                  "Tile " + std::to_string(chosen.X) + ", " + std::to_string(chosen.Y));
    }
}

TEST_F(TerrainCommands, FrameDataTypesAndEventsFromThePanel)
{
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 16, 16);
    document->Palette().Add(0xFF336699u, "");
    // Three added frames; the test then uses frame indices 0 to 3.
    for (int32_t i = 0; i < 3; ++i) document->AddFrame(-1, 100);
    Start(std::move(document));
    // An animation shows the frame-data panel and hides the terrain one, the reverse of the
    // tileset tests.
    ASSERT_FALSE(Form->PanelColumn().FindSidePanel("frame-data")->isHidden());
    EXPECT_TRUE(Form->PanelColumn().FindSidePanel("terrains")->isHidden());

    for (const char* kind : {"box", "event"}) {
        WithModal(
            [kind](QDialog& AForm) {
                EXPECT_EQ(AForm.windowTitle(), "Nuovo tipo di dato");
                // The first type keeps the default kind; index 2 of the kind list makes the second
                // one an event.
                if (std::string(kind) == "event") AForm.findChild<QComboBox*>("TypeKind")->setCurrentIndex(2);
                QTest::keyClick(&AForm, Qt::Key_Return);
            },
            [&] { HeaderButton("frame-data", TIconId::Plus)->click(); });
    }
    ASSERT_EQ(Document->FrameDataTypes().Count(), 2);
    EXPECT_EQ(Document->FrameDataTypes().GetItem(1).Name, "dato 2");
    // The newest type, index 1, becomes current, and its row holds the check box toggled below.
    EXPECT_EQ(Context->FrameDataType(), 1);
    EXPECT_EQ(GameData().FrameDataPanel()->height(), 52);

    // The event's check box toggles it on the current frame, one step each way.
    Context->SetFrameIndex(1);
    TFrameDataPanel* panel = GameData().FrameDataPanel();
    // Centre of row 1's toggle box, the event type's.
    const QPoint box = panel->ToggleRect(1).center().toPoint();
    QTest::mouseClick(panel, Qt::LeftButton, {}, box);
    EXPECT_TRUE(Document->GetFrame(1).Data().HasEvent("dato 2"));
    QTest::mouseClick(panel, Qt::LeftButton, {}, box);
    EXPECT_FALSE(Document->GetFrame(1).Data().HasEvent("dato 2"));
    // Four steps: two new types and the two toggles.
    EXPECT_EQ(UndoSteps(*Form->History()), 4);
    // A third click sets the event again, so there is data to copy.
    QTest::mouseClick(panel, Qt::LeftButton, {}, box);

    // Copying: to a film-strip range without the current frame gives the hint only.
    test::PartOf<TAnimationPart>(*Form).FilmStrip()->SetRange(2, 3);
    GameData().ActCopyDataToSelected();
    EXPECT_EQ(Status(), "Seleziona nella film strip i frame in cui copiare i dati");
    // Still five steps, the fifth being the third toggle; the refused copy added none.
    EXPECT_EQ(UndoSteps(*Form->History()), 5);
    // The range 1 to 3 includes the current frame, so its data is copied to the rest of the range.
    test::PartOf<TAnimationPart>(*Form).FilmStrip()->SetRange(1, 3);
    GameData().ActCopyDataToSelected();
    EXPECT_TRUE(Document->GetFrame(3).Data().HasEvent("dato 2"));
    Context->SetFrameIndex(0);
    // Frame 0 has no previous frame, so only the status message changes.
    GameData().ActCopyDataFromPrevious();
    EXPECT_EQ(Status(), "Il primo frame non ha un frame precedente");

    // Deleting the current type takes its events with it.
    Context->SetFrameDataType(1);
    HeaderButton("frame-data", TIconId::Trash)->click();
    EXPECT_EQ(Document->FrameDataTypes().Count(), 1);
    EXPECT_FALSE(Document->GetFrame(3).Data().HasEvent("dato 2"));
    HeaderButton("frame-data", TIconId::Trash)->click();
    EXPECT_EQ(Document->FrameDataTypes().Count(), 0);
    // Without a current type, editing and deleting do nothing.
    EXPECT_EQ(Context->FrameDataType(), -1);
    // From here the trash and pencil tools must add no history step.
    const int32_t steps = UndoSteps(*Form->History());
    HeaderButton("frame-data", TIconId::Trash)->click();
    HeaderButton("frame-data", TIconId::Pencil)->click();
    EXPECT_EQ(UndoSteps(*Form->History()), steps);
}

} // namespace
} // namespace qm
