// Map mode of a tileset document in the real window: the tabs, the tile picker and each map
// tool driven with real mouse and key events, undo and redo, saving and reopening, the map PNG
// against the view's own picture, the test-map commands and the coverage report.

#include "MainWindowTestUtils.h"
#include "support/PaintedText.h"
#include "support/RealInput.h"
#include "support/WindowParts.h"

#include "mainwindow/parts/UFilesPart.h"
#include "mainwindow/parts/UImagePart.h"
#include "mainwindow/parts/UTileMapPart.h"
#include "mainwindow/parts/UTerrainPart.h"

#include "export/UFrameImages.h"
#include "files/UProjectFile.h"
#include "model/UTileset.h"
#include "operations/UStampLibrary.h"
#include "shell/ui/UFormCommandSearch.h"
#include "tilegen/UTileTemplates.h"
#include "tilemaps/UMapCommands.h"
#include "tilemaps/UMapToolContext.h"
#include "tilemaps/UMapViewRules.h"
#include "tilemaps/ui/UFormTileReport.h"
#include "tilemaps/ui/UMapPreview.h"
#include "tilemaps/ui/UTileMapView.h"
#include "tilemaps/ui/UTilePicker.h"
#include "tilemaps/ui/UTilePreview.h"
#include "tools/TilesetTestDocs.h"
#include "tools/UTilesetOps.h"
#include "tools/UCloneStampTool.h"
#include "tools/UToolContext.h"
#include "tools/UToolRegistry.h"
#include "views/UPixelCanvasView.h"
#include "views/UPixelIcon.h"
#include "views/UToolOptionsBar.h"
#include "views/UToolbox.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QImage>
#include <QSpinBox>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include <set>
#include <tuple>

namespace qm {
namespace {

using test::WithModal;

// A Blob 47 tileset of 16-pixel tiles, every sheet cell drawn in a colour of its own, a 12 x 10 map.
std::unique_ptr<TSpriteDocument> Blob47Document()
{
    int32_t columns = 0, rows = 0;
    TemplateAtlasSize(TTileTemplate::Blob47, columns, rows);
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, columns * 16, rows * 16);
    document->SetSheet(TSheetLayout::Create(16, 16, columns, rows, 0, 0));
    for (int32_t i = 0; i < columns * rows; ++i)
        document->Palette().Add(0xFF000000u | static_cast<uint32_t>((i * 0x2F1B07 + 0x303030) & 0xFFFFFF), "");
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c) {
            const TRect cell = document->Sheet().CellRect(c, r);
            document->Cel(0, 0).FillRect(cell, static_cast<uint8_t>(1 + r * columns + c));
            document->Cel(0, 0).SetPixel(cell.Left + 2, cell.Top + 1, 1);  // turned tiles differ
        }
    auto tileset = BuildTemplateTileset(TTileTemplate::Blob47, "Erba");
    tileset->Map().Resize(12, 10);
    document->SetTileset(tileset.get());
    return document;
}

class TileMapWindow : public test::TMainWindowTest {
protected:
    void Open()
    {
        StartForm(true);
        Form->resize(1280, 900);
        Form->show();
        QApplication::setActiveWindow(Form.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        Form->OpenDocument(Blob47Document(), "");
        QApplication::processEvents();
        View = TileMap().MapView();
    }
    void Key(Qt::Key AKey, Qt::KeyboardModifiers AModifiers = Qt::NoModifier)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : Form.get();
        QTest::keyClick(target, AKey, AModifiers);
    }
    QPoint Cell(int32_t X, int32_t Y) const { return View->CellCentre(X, Y).toPoint(); }
    void Stroke(std::initializer_list<QPoint> APoints, Qt::MouseButton AButton = Qt::LeftButton)
    {
        const QPoint* points = APoints.begin();
        QTest::mousePress(View, AButton, {}, points[0]);
        for (size_t i = 1; i < APoints.size(); ++i) QTest::mouseMove(View, points[i]);
        QTest::mouseRelease(View, AButton, {}, points[APoints.size() - 1]);
    }
    const TTileMap& Map() const { return Form->Document()->Tileset()->Map(); }
    std::string ToolId() const { return View->GetTool() ? View->GetTool()->GetId() : ""; }
    void PickInPicker(int32_t AColumn, int32_t ARow, int32_t AToColumn, int32_t AToRow)
    {
        TTilePicker* picker = TileMap().TilePicker();
        const double e = picker->Zoom() / std::max(1.0, picker->devicePixelRatioF());
        const auto at = [e](int32_t C, int32_t R) { return QPoint(static_cast<int>((C + 0.5) * 16 * e), static_cast<int>((R + 0.5) * 16 * e)); };
        QTest::mousePress(picker, Qt::LeftButton, {}, at(AColumn, ARow));
        QTest::mouseMove(picker, at(AToColumn, AToRow));
        QTest::mouseRelease(picker, Qt::LeftButton, {}, at(AToColumn, AToRow));
    }

    // Each map tool through its key and the mouse on the map, one undo step per edit.
    void PaintWithEveryMapTool()
    {
        THistory& history = *Form->History();
        Steps = 0;
        const int32_t before = test::UndoSteps(history);
        MapBefore = Map().CellData();
        const auto stepped = [&history, before] { return test::UndoSteps(history) - before; };

        // Brush: a 2 x 1 block picked in the atlas, painted along row 1.
        PickInPicker(1, 0, 2, 0);
        EXPECT_EQ(Form->CurrentTile(), (TPoint{1, 0}));
        EXPECT_EQ(test::PartOf<TTerrainPart>(*Form).TilePreview()->GetTile(), (TPoint{1, 0}));
        Stroke({Cell(0, 1), Cell(3, 1)});
        EXPECT_EQ(Map().GetCell(0, 1), TMapCell::Create(1, 0, 0));
        EXPECT_EQ(Map().GetCell(1, 1), TMapCell::Create(2, 0, 0));
        EXPECT_EQ(Map().GetCell(3, 1), TMapCell::Create(2, 0, 0));
        EXPECT_EQ(stepped(), ++Steps);

        // Eraser: E, one cell.
        Key(Qt::Key_E);
        ASSERT_EQ(ToolId(), "map-eraser");
        Stroke({Cell(1, 1)});
        EXPECT_TRUE(Map().GetCell(1, 1).IsEmpty());
        EXPECT_EQ(stepped(), ++Steps);

        // Picking a single tile while the eraser is current brings the brush back.
        PickInPicker(3, 1, 3, 1);
        EXPECT_EQ(ToolId(), "map-brush");

        // Line: L, from (0, 3) to (4, 3).
        Key(Qt::Key_L);
        ASSERT_EQ(ToolId(), "map-line");
        Stroke({Cell(0, 3), Cell(2, 3), Cell(4, 3)});
        for (int32_t x = 0; x <= 4; ++x) EXPECT_EQ(Map().GetCell(x, 3), TMapCell::Create(3, 1, 0)) << x;
        EXPECT_EQ(stepped(), ++Steps);
        // Picking in the atlas keeps the line tool.
        PickInPicker(4, 0, 4, 0);
        EXPECT_EQ(ToolId(), "map-line");

        // Rectangle: R, filled from (6, 5) to (8, 6).
        Key(Qt::Key_R);
        ASSERT_EQ(ToolId(), "map-rect");
        Stroke({Cell(6, 5), Cell(8, 6)});
        for (int32_t y = 5; y <= 6; ++y)
            for (int32_t x = 6; x <= 8; ++x) EXPECT_EQ(Map().GetCell(x, y), TMapCell::Create(4, 0, 0)) << x << "," << y;
        EXPECT_EQ(stepped(), ++Steps);

        // Picker: I, the map rectangle (0, 1)..(0, 1) becomes the brush and the brush comes back.
        Key(Qt::Key_I);
        ASSERT_EQ(ToolId(), "map-picker");
        Stroke({Cell(0, 3)});
        EXPECT_EQ(Form->MapContext()->Brush().Cells.front(), TMapCell::Create(3, 1, 0));
        EXPECT_EQ(stepped(), Steps);

        // Bucket: G, fills the empty region around (10, 8) with the picked tile.
        Key(Qt::Key_G);
        ASSERT_EQ(ToolId(), "map-bucket");
        QTest::mouseClick(View, Qt::LeftButton, {}, Cell(10, 8));
        EXPECT_EQ(Map().GetCell(11, 9), TMapCell::Create(3, 1, 0));
        EXPECT_EQ(Map().GetCell(6, 5), TMapCell::Create(4, 0, 0));  // not the same as the clicked cell
        EXPECT_EQ(stepped(), ++Steps);

        // Select: M, a rectangle over the painted rectangle, cleared with Delete.
        Key(Qt::Key_M);
        ASSERT_EQ(ToolId(), "map-select");
        Stroke({Cell(6, 5), Cell(7, 5)});
        EXPECT_EQ(Form->MapContext()->Selection().Width(), 2);
        Key(Qt::Key_Delete);
        EXPECT_TRUE(Map().GetCell(6, 5).IsEmpty());
        EXPECT_TRUE(Map().GetCell(7, 5).IsEmpty());
        EXPECT_EQ(Map().GetCell(8, 5), TMapCell::Create(4, 0, 0));
        EXPECT_EQ(stepped(), ++Steps);
        Key(Qt::Key_Escape);

        // Terrain: T, a stroke of grass lets the autotiler choose the tiles.
        Form->Context()->SetTerrainSet(0);
        Form->Context()->SetTerrain(0);
        Key(Qt::Key_T);
        ASSERT_EQ(ToolId(), "map-terrain");
        Stroke({Cell(2, 6), Cell(3, 6), Cell(4, 6), Cell(4, 7)});
        EXPECT_EQ(Map().GetCellTerrain(3, 6), 0);
        EXPECT_FALSE(Map().GetCell(3, 6).IsEmpty());
        EXPECT_EQ(stepped(), ++Steps);

    }
    // Undo and redo of every step, the saved file read again, and the map PNG against the view.
    // Answers how many opaque pixels of the PNG were compared.
    int32_t CheckUndoRedoSavingAndExport()
    {
        // Undo everything restores the map as it was; redo everything gives the painted one back.
        const std::vector<TMapCell> painted = Map().CellData();
        const std::vector<int32_t> terrains = Map().CellTerrainData();
        for (int32_t i = 0; i < Steps; ++i) Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Map().CellData(), MapBefore);
        for (int32_t i = 0; i < Steps; ++i) Key(Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(Map().CellData(), painted);
        EXPECT_EQ(Map().CellTerrainData(), terrains);

        // Saved and read again: the same cells and terrains.
        const std::string path = File("map.quillmere");
        if (!test::PartOf<TFilesPart>(*Form).SaveTo(path)) {
            ADD_FAILURE() << "not saved";
            return 0;
        }
        const std::unique_ptr<TSpriteDocument> reopened = LoadProjectFile(path);
        if (!reopened || !reopened->Tileset()) {
            ADD_FAILURE() << "not read again";
            return 0;
        }
        EXPECT_EQ(reopened->Tileset()->Map().CellData(), painted);
        EXPECT_EQ(reopened->Tileset()->Map().CellTerrainData(), terrains);
        EXPECT_TRUE(reopened->Tileset()->SameAs(Form->Document()->Tileset()));

        // The map PNG, read back by Qt's own PNG reader, is what the view shows at zoom 1: every
        // opaque pixel off the cell grid has the same colour, transparent ones show the checkerboard.
        const std::string png = File("map.png");
        ExportMapPng(*Form->Document(), 1, png);
        QImage exported(QString::fromStdString(png));
        EXPECT_EQ(exported.size(), QSize(Map().Width() * 16, Map().Height() * 16));
        if (exported.size() != QSize(Map().Width() * 16, Map().Height() * 16)) return 0;
        exported = exported.convertToFormat(QImage::Format_ARGB32);
        View->SetShowMissing(false);
        View->SetViewport(1, TPointF{8, 8});
        QTest::mouseMove(View, QPoint(View->width() - 2, View->height() - 2));  // no hover outline on the map
        const QImage shown = View->Render().convertToFormat(QImage::Format_ARGB32);
        const TThemeColors colors = Form->Theme()->GetTokens().Colors;
        int32_t compared = 0;
        for (int32_t y = 0; y < exported.height(); ++y)
            for (int32_t x = 0; x < exported.width(); ++x) {
                if (x % 16 == 0 || y % 16 == 0 || x == exported.width() - 1 || y == exported.height() - 1)
                    continue;  // grid lines
                const QRgb file = exported.pixel(x, y);
                const QRgb view = shown.pixel(8 + x, 8 + y);
                const QRgb a = QColor::fromRgba(colors.CheckerA).rgb(), b = QColor::fromRgba(colors.CheckerB).rgb();
                const bool same = qAlpha(file) == 255 ? (file | 0xFF000000u) == (view | 0xFF000000u)
                                                      : qAlpha(file) == 0 && ((view | 0xFF000000u) == a || (view | 0xFF000000u) == b);
                if (!same) {
                    ADD_FAILURE() << "pixel " << x << "," << y << " file " << std::hex << file << " view " << view;
                    return compared;
                }
                if (qAlpha(file) == 255) ++compared;
            }
        return compared;

    }

    int32_t Steps = 0;
    TTileMapPart& TileMap() const { return test::PartOf<TTileMapPart>(*Form); }

    std::vector<TMapCell> MapBefore;
    TTileMapView* View = nullptr;
};

TEST_F(TileMapWindow, EachMapToolPaintsUndoesRedoesAndTheMapSurvivesSavingAndExport)
{
    Open();
    // The map tab switches to the map view and the map tools.
    ASSERT_TRUE(TileMap().TabMap()->isVisible());
    QTest::mouseClick(TileMap().TabMap(), Qt::LeftButton);
    ASSERT_TRUE(Form->MapMode());
    EXPECT_TRUE(View->isVisible());
    EXPECT_FALSE(Form->CanvasView()->isVisible());
    EXPECT_TRUE(TileMap().TabMap()->isChecked());
    EXPECT_FALSE(TileMap().TabTileset()->isChecked());
    EXPECT_EQ(ToolId(), "map-brush");
    QApplication::processEvents();
    PaintWithEveryMapTool();
    EXPECT_GT(CheckUndoRedoSavingAndExport(), 16 * 16 * 10);

    // The cursor's cell in the status bar, and the tileset tab back to the canvas.
    QTest::mouseMove(View, Cell(0, 3));
    EXPECT_EQ(Form->StatusBar().Pos()->text().toStdString(), "cella 0, 3 · tile 3, 1");
    QTest::mouseClick(TileMap().TabTileset(), Qt::LeftButton);
    EXPECT_FALSE(Form->MapMode());
    EXPECT_TRUE(Form->CanvasView()->isVisible());
    EXPECT_FALSE(View->isVisible());
    EXPECT_EQ(Form->CanvasView()->GetTool()->GetId(), "pencil");
    EXPECT_TRUE(Form->StatusBar().Pos()->text().isEmpty());
}

TEST_F(TileMapWindow, MapCommandsFillClearAndMarkAndMapModeNeedsATileset)
{
    Open();
    QAction* show = test::FindMenuAction(*Form, "Tileset/Mappa di prova/Mostra la mappa");
    ASSERT_NE(show, nullptr);
    ASSERT_TRUE(show->isEnabled());
    show->trigger();
    EXPECT_TRUE(Form->MapMode());

    // Two fills differ; undoing the second brings the first map and its seed back.
    QAction* random = test::FindMenuAction(*Form, "Tileset/Mappa di prova/Riempi la mappa a caso");
    ASSERT_NE(random, nullptr);
    Form->Context()->SetTerrainSet(0);
    random->trigger();
    const std::vector<TMapCell> first = Map().CellData();
    const uint32_t seed = Map().Seed();
    random->trigger();
    EXPECT_NE(Map().CellData(), first);
    EXPECT_EQ(Map().Seed(), seed + 1);
    Form->ActUndo();
    EXPECT_EQ(Map().CellData(), first);
    EXPECT_EQ(Map().Seed(), seed);

    // The map size from its dialog, one step; the view fits the new map.
    WithModal(
        [](QDialog& ADialog) {
            EXPECT_EQ(ADialog.findChild<QSpinBox*>("Columns")->value(), 12);
            ADialog.findChild<QSpinBox*>("Columns")->setValue(20);
            ADialog.findChild<QSpinBox*>("Rows")->setValue(15);
            QTest::keyClick(&ADialog, Qt::Key_Return);
        },
        [&] { test::FindMenuAction(*Form, "Tileset/Mappa di prova/Dimensione della mappa…")->trigger(); });
    EXPECT_EQ(Map().Width(), 20);
    EXPECT_EQ(Map().Height(), 15);
    Form->ActUndo();
    EXPECT_EQ(Map().Width(), 12);
    EXPECT_EQ(Map().CellData(), first);

    // Clearing empties every cell in one step and keeps the size.
    test::FindMenuAction(*Form, "Tileset/Mappa di prova/Svuota la mappa")->trigger();
    for (const TMapCell& cell : Map().CellData()) EXPECT_TRUE(cell.IsEmpty());
    EXPECT_EQ(Map().Width(), 12);
    Form->ActUndo();
    EXPECT_EQ(Map().CellData(), first);

    // The marks and the animations toggle with their check marks.
    QAction* missing = test::FindMenuAction(*Form, "Tileset/Mappa di prova/Segna le combinazioni mancanti");
    missing->trigger();
    EXPECT_FALSE(View->GetShowMissing());
    EXPECT_FALSE(missing->isChecked());
    QAction* animations = test::FindMenuAction(*Form, "Tileset/Mappa di prova/Riproduci le animazioni");
    animations->trigger();
    EXPECT_FALSE(View->GetPlayAnimations());
    EXPECT_FALSE(animations->isChecked());

    // Ctrl+M toggles back; a picture document never enters map mode.
    show->trigger();
    EXPECT_FALSE(Form->MapMode());
    Form->OpenDocument(std::make_unique<TSpriteDocument>(TDocumentKind::Static, 16, 16), "");
    Form->SetMapMode(true);
    EXPECT_FALSE(Form->MapMode());
    EXPECT_TRUE(TileMap().TabTileset()->isChecked());
    EXPECT_FALSE(TileMap().TabMap()->isChecked());

    // Random fill on a tileset without terrain is refused in the status line.
    auto bare = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 32, 32);
    bare->SetSheet(TSheetLayout::Create(16, 16, 2, 2, 0, 0));
    auto tileset = TTileset::Create();
    bare->SetTileset(tileset.get());
    Form->OpenDocument(std::move(bare), "");
    random->trigger();
    EXPECT_EQ(Form->StatusBar().Message()->text().toStdString(), "Crea prima un terreno nel pannello Terreni");
    EXPECT_FALSE(Form->History()->CanUndo());
    EXPECT_FALSE(Form->MapMode());
}

// A custom stamp paints on the pixel canvas: chosen in map mode, it brings the canvas back
// with the clone stamp armed there.
TEST_F(TileMapWindow, ACustomStampInMapModeSwitchesBackToTheCanvas)
{
    Open();
    Form->SetMapMode(true);
    ASSERT_TRUE(Form->MapMode());
    const std::string folder = File("stamps");
    std::filesystem::create_directories(folder);
    TRgbaImage picture(2, 2);
    picture.Pixels.assign(4, Form->Document()->Palette().DisplayColor(2));
    SaveStamp(folder, "mine", picture);
    test::PartOf<TImagePart>(*Form).UseStamp("mine", StampFileName(folder, "mine"));
    EXPECT_FALSE(Form->MapMode());
    EXPECT_TRUE(Form->CanvasView()->isVisible());
    EXPECT_FALSE(View->isVisible());
    ASSERT_NE(Form->CanvasView()->GetTool(), nullptr);
    EXPECT_EQ(Form->CanvasView()->GetTool()->GetId(), "clone-stamp");
    auto* stamp = dynamic_cast<TCloneStampTool*>(Form->CanvasView()->GetTool().get());
    ASSERT_NE(stamp, nullptr);
    EXPECT_NE(stamp->Brush(), nullptr);
}

// In map mode the command search lists the map tools, and the one picked there becomes the map
// view's tool.
TEST_F(TileMapWindow, CommandSearchInMapModeListsAndPicksTheMapTools)
{
    Open();
    Form->SetMapMode(true);
    ASSERT_EQ(ToolId(), "map-brush");
    QAction* search = Form->FindAction("?/Cerca un comando");
    ASSERT_NE(search, nullptr);
    std::vector<std::string> tools;
    WithModal(
        [&](QDialog& ADialog) {
            auto& dialog = static_cast<TFormCommandSearch&>(ADialog);
            QTest::keyClicks(dialog.Edit(), "Strumenti");
            for (int row = 0; row < dialog.List()->count(); ++row)
                tools.push_back(dialog.List()->item(row)->text().toStdString());
            dialog.Edit()->clear();
            QTest::keyClicks(dialog.Edit(), "Gomma della mappa");
            if (dialog.List()->count() == 0) {
                ADD_FAILURE() << "no map eraser to pick";
                dialog.reject();
                return;
            }
            QTest::keyClick(dialog.Edit(), Qt::Key_Return);
        },
        [&] { search->trigger(); });
    const auto listed = [&](const std::string& AName) {
        return std::find(tools.begin(), tools.end(), "Strumenti › " + AName) != tools.end();
    };
    EXPECT_TRUE(listed("Pennello della mappa"));
    EXPECT_TRUE(listed("Gomma della mappa"));
    EXPECT_FALSE(listed("Matita"));
    EXPECT_TRUE(Form->MapMode());
    EXPECT_EQ(ToolId(), "map-eraser");
    EXPECT_EQ(Form->CanvasView()->GetTool()->GetId(), "pencil") << "the hidden canvas keeps its tool";
}

// The map view shows the whole map, fitted to its size on screen, whenever a map is opened or
// changes size; a map that does not fit at the smallest zoom shows its first rows and columns,
// and the rest can be reached.
TEST_F(TileMapWindow, TheMapViewFitsOnOpeningAndAfterAMapSizeChange)
{
    Open();
    const auto fitted = [&](const char* AWhen) {
        QApplication::processEvents();
        int32_t zoom = 0;
        TPointF origin;
        View->GetViewport(zoom, origin);
        const double s = std::max(1.0, View->devicePixelRatioF());
        TMapViewport expected;
        ASSERT_TRUE(FitMapViewport(View->width() * s, View->height() * s, 16, 16, Map().Width(), Map().Height(), expected));
        EXPECT_EQ(zoom, expected.Zoom) << AWhen;
        EXPECT_EQ(origin.X, expected.OriginX) << AWhen;
        EXPECT_EQ(origin.Y, expected.OriginY) << AWhen;
    };
    QTest::mouseClick(TileMap().TabMap(), Qt::LeftButton);
    fitted("first opening");

    // The size changed from the tileset's side, with the map hidden.
    QTest::mouseClick(TileMap().TabTileset(), Qt::LeftButton);
    Form->resize(1100, 760);
    WithModal(
        [](QDialog& ADialog) {
            ADialog.findChild<QSpinBox*>("Columns")->setValue(30);
            ADialog.findChild<QSpinBox*>("Rows")->setValue(6);
            QTest::keyClick(&ADialog, Qt::Key_Return);
        },
        [&] { test::FindMenuAction(*Form, "Tileset/Mappa di prova/Dimensione della mappa…")->trigger(); });
    QTest::mouseClick(TileMap().TabMap(), Qt::LeftButton);
    fitted("opened after a size change");
    Form->ActUndo();
    fitted("after undoing the size change");

    // A second tileset opened in its own tab and left before its map was ever shown: back in it,
    // its map opens fitted, not with the viewport the first one left in the view.
    View->SetViewport(3, TPointF{5, 7});
    QTest::mouseClick(TileMap().TabTileset(), Qt::LeftButton);
    Form->OpenDocument(Blob47Document(), "");
    TDocumentSession* second = Form->ActiveSession();
    Form->SwitchToSession(Form->Sessions().front().get());
    Form->SwitchToSession(second);
    QTest::mouseClick(TileMap().TabMap(), Qt::LeftButton);
    fitted("a second tileset's map");

    // A map too large for the smallest zoom: its corners are reached by panning with the middle
    // button.
    Form->RunDocumentCommand([&] {
        TTilesetOps(*Form->Document(), *Form->History()).Edit("size", [](TTileset& ATileset) { ATileset.Map().Resize(200, 150); });
    });
    fitted("a map larger than the view");
    EXPECT_TRUE(View->rect().contains(View->CellCentre(0, 0).toPoint())) << "its first row and column show";
    for (const QPoint corner : {QPoint(0, 0), QPoint(199, 149), QPoint(0, 149)}) {
        const QRect inside = View->rect().adjusted(8, 8, -8, -8);
        QPointF target = View->CellCentre(corner.x(), corner.y());
        for (int i = 0; i < 100 && !inside.contains(target.toPoint()); ++i) {
            const QPoint from = View->rect().center();
            const QPoint step(std::clamp(static_cast<int>(target.x()) - from.x(), -(from.x() - 4), from.x() - 4),
                              std::clamp(static_cast<int>(target.y()) - from.y(), -(from.y() - 4), from.y() - 4));
            QTest::mousePress(View, Qt::MiddleButton, {}, from);
            QTest::mouseMove(View, from - step);
            QTest::mouseRelease(View, Qt::MiddleButton, {}, from - step);
            target = View->CellCentre(corner.x(), corner.y());
        }
        EXPECT_TRUE(inside.contains(target.toPoint())) << corner.x() << ", " << corner.y();
    }
}

// The view commands act on the view shown: in map mode Ctrl+0 fits the map, and the zoom
// commands zoom the map about its middle; the canvas behind stays as it was.
TEST_F(TileMapWindow, CtrlZeroAndTheZoomCommandsActOnTheMapView)
{
    Open();
    QTest::mouseClick(TileMap().TabMap(), Qt::LeftButton);
    ASSERT_TRUE(Form->MapMode());
    QApplication::processEvents();
    int32_t canvasZoom = 0;
    TPointF canvasOrigin;
    Form->CanvasView()->GetViewport(canvasZoom, canvasOrigin);
    const auto viewport = [&] {
        int32_t zoom = 0;
        TPointF origin;
        View->GetViewport(zoom, origin);
        return std::tuple(zoom, origin.X, origin.Y);
    };
    const auto fitted = viewport();

    View->SetViewport(1, TPointF{-40, -70});
    test::RealKey(Form.get(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(viewport(), fitted) << "Ctrl+0 fits the map again";

    const int32_t before = std::get<0>(viewport());
    test::FindMenuAction(*Form, "Vista/Ingrandisci  (+)")->trigger();
    EXPECT_GT(std::get<0>(viewport()), before);
    test::FindMenuAction(*Form, "Vista/Riduci  (−)")->trigger();
    EXPECT_EQ(std::get<0>(viewport()), before);
    int32_t zoom = 0;
    TPointF origin;
    Form->CanvasView()->GetViewport(zoom, origin);
    EXPECT_EQ(zoom, canvasZoom);
    EXPECT_EQ(origin, canvasOrigin);
}

// The toolbox keeps its columns and width between the pixel tools and the fewer map tools, in a
// window short enough that the pixel tools need an extra column.
TEST_F(TileMapWindow, TheToolboxKeepsItsColumnsBetweenPixelAndMapMode)
{
    Open();
    for (const int height : {900, 560, 420}) {
        SCOPED_TRACE(height);
        Form->resize(1280, height);
        QApplication::processEvents();
        const int32_t columns = Form->Toolbox()->Columns();
        const int width = Form->Toolbox()->width();
        Form->SetMapMode(true);
        QApplication::processEvents();
        // An edit on the map refreshes the window's panels, the tool column among them.
        Stroke({Cell(0, 0)});
        QApplication::processEvents();
        EXPECT_EQ(Form->Toolbox()->Columns(), columns) << "map mode";
        EXPECT_EQ(Form->Toolbox()->width(), width);
        Form->SetMapMode(false);
        Form->ActUndo();
        QApplication::processEvents();
        EXPECT_EQ(Form->Toolbox()->Columns(), columns) << "back to the canvas";
        EXPECT_EQ(Form->Toolbox()->width(), width);
    }
}

TEST_F(TileMapWindow, TheCoverageReportCreatesMissingTilesInFreeCells)
{
    Open();
    // Four tiles lose their terrain, so four combinations go missing; two of them, (0, 0) and
    // (1, 0), stay drawn (tiles without terrain), the other two, (10, 3) and (11, 3), are
    // erased and become the free cells.
    TSpriteDocument& document = *Form->Document();
    auto tileset = document.Tileset()->Clone();
    for (const TPoint& cell : {TPoint{0, 0}, TPoint{1, 0}, TPoint{10, 3}, TPoint{11, 3}}) tileset->RemoveTile(cell.X, cell.Y);
    document.SetTileset(tileset.get());
    for (int32_t column : {10, 11}) document.Cel(0, 0).FillRect(document.Sheet().CellRect(column, 3), 0);
    document.NotifyPixelsChanged(0, 0, TRect{0, 0, document.Width(), document.Height()});
    Form->Context()->SetTerrainSet(0);

    std::unique_ptr<TFormTileReport> report(TileMap().CoverageReport());
    ASSERT_NE(report, nullptr);
    std::vector<QPushButton*> creates;
    for (QPushButton* button : report->ActionButtons())
        if (button) creates.push_back(button);
    ASSERT_GE(creates.size(), 3u);
    // Successive "Crea" buttons fill the free cells in reading order.
    QTest::mouseClick(creates[0], Qt::LeftButton);
    EXPECT_EQ(creates[0]->text().toStdString(), "Fatto");
    EXPECT_FALSE(creates[0]->isEnabled());
    ASSERT_NE(document.Tileset()->Tile(10, 3), nullptr);
    EXPECT_EQ(document.Tileset()->Tile(10, 3)->TerrainSet, 0);
    EXPECT_EQ(Form->StatusBar().Message()->text().toStdString(), "Combinazione assegnata alla tile 10, 3");
    QTest::mouseClick(creates[1], Qt::LeftButton);
    ASSERT_NE(document.Tileset()->Tile(11, 3), nullptr);
    EXPECT_FALSE(document.Tileset()->Tile(10, 3)->SameAs(*document.Tileset()->Tile(11, 3)));
    // One undo step per tile.
    Form->ActUndo();
    EXPECT_EQ(document.Tileset()->Tile(11, 3), nullptr);
    Form->ActRedo();

    // No free cell left: the message, and the button stays.
    QTest::mouseClick(creates[2], Qt::LeftButton);
    EXPECT_TRUE(creates[2]->isEnabled());
    EXPECT_EQ(creates[2]->text().toStdString(), "Crea");
    EXPECT_EQ(Form->StatusBar().Message()->text().toStdString(),
              "Non c'è una cella libera: allarga il tileset dal menu Tileset.");
}

// In pixel mode the overview is hidden: a pixel edit sets no redraw going there; the picture
// is redrawn, once, when map mode shows the overview again.
TEST_F(TileMapWindow, AHiddenOverviewDrawsNothingUntilItIsShown)
{
    Open();
    Form->SetMapMode(true);
    TMapPreview& overview = *TileMap().MapPreview();
    ASSERT_TRUE(QTest::qWaitFor([&] { return overview.HasPicture() && !overview.RedrawPending(); }));
    Form->SetMapMode(false);
    ASSERT_FALSE(overview.isVisible());
    const int32_t renders = overview.RenderCount();
    Form->SelectTool(Form->Registry()->Find("pencil"));
    Form->Context()->SetPrimaryIndex(5);
    QApplication::processEvents();
    const TPointF at = Form->CanvasView()->DocToLocal(3.5, 3.5);
    QTest::mouseClick(Form->CanvasView(), Qt::LeftButton, {}, QPointF(at.X, at.Y).toPoint());
    ASSERT_EQ(Form->History()->UndoDescription(), "Matita");
    EXPECT_FALSE(overview.RedrawPending()) << "the hidden overview schedules no redraw";
    QApplication::processEvents();
    EXPECT_EQ(overview.RenderCount(), renders);

    Form->SetMapMode(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return overview.RenderCount() == renders + 1; }));
    EXPECT_FALSE(overview.RedrawPending());
}

// The line, rectangle and terrain tools redraw their shape on every pointer move: each move
// puts back and compares only the cells the stroke touched, never the whole map.
TEST_F(TileMapWindow, ShapeAndTerrainStrokesTouchOnlyTheirCellsOnEveryMove)
{
    Open();
    TSpriteDocument& document = *Form->Document();
    auto tileset = document.Tileset()->Clone();
    tileset->Map().Resize(200, 150);
    document.SetTileset(tileset.get());
    Form->SetMapMode(true);
    Form->Context()->SetTerrainSet(0);
    Form->Context()->SetTerrain(0);
    TMapToolContext& map = *Form->MapContext();
    for (const auto& [key, tool] : {std::pair{Qt::Key_L, "map-line"}, {Qt::Key_R, "map-rect"}, {Qt::Key_T, "map-terrain"}}) {
        SCOPED_TRACE(tool);
        Key(key);
        ASSERT_EQ(ToolId(), tool);
        View->FitToView();
        const QPoint start = Cell(10, 10);
        QTest::mousePress(View, Qt::LeftButton, {}, start);
        ASSERT_TRUE(map.InStroke());
        for (const QPoint& to : {Cell(14, 12), Cell(12, 14), Cell(11, 11)}) {
            QTest::mouseMove(View, to);
            const TRect touched = map.Working()->Written();
            EXPECT_LE(touched.Width(), 12) << "cells put back or written since the last move";
            EXPECT_LE(touched.Height(), 12);
            EXPECT_LE(map.ShownChange().Width(), 12);
            EXPECT_LE(map.ShownChange().Height(), 12);
        }
        QTest::mouseRelease(View, Qt::LeftButton, {}, Cell(11, 11));
        EXPECT_FALSE(map.InStroke());
        EXPECT_FALSE(Map().GetCell(11, 11).IsEmpty() && Map().GetCellTerrain(11, 11) < 0) << "the stroke was kept";
        Form->ActUndo();
    }
}

// The guide in map mode lists the keys of the map tools, which the toolbox shows then.
TEST_F(TileMapWindow, TheGuideInMapModeListsTheMapToolsKeys)
{
    Open();
    const auto listed = [&] {
        std::vector<std::string> texts;
        WithModal(
            [&](QDialog& ADialog) {
                for (const QLabel* label : ADialog.findChildren<QLabel*>()) texts.push_back(label->text().toStdString());
                ADialog.reject();
            },
            [&] { Form->FindAction("?/Guida")->trigger(); });
        return texts;
    };
    const auto has = [](const std::vector<std::string>& ATexts, const std::string& AText) {
        return std::find(ATexts.begin(), ATexts.end(), AText) != ATexts.end();
    };
    const std::vector<std::string> pixel = listed();
    EXPECT_TRUE(has(pixel, "Matita"));
    EXPECT_FALSE(has(pixel, "Pennello della mappa"));
    Form->SetMapMode(true);
    const std::vector<std::string> mapped = listed();
    EXPECT_TRUE(has(mapped, "Pennello della mappa"));
    EXPECT_TRUE(has(mapped, "Linea della mappa"));
    EXPECT_FALSE(has(mapped, "Matita"));
}

// A language switch in map mode builds the options bar again for the tool a click on the map
// uses, and the tool column keeps it; the canvas gets its own tool back when it shows again.
// A language or a theme switched in map mode keeps the map's tool on the options bar, with the
// icon the tool column gives it (a theme switch rebuilt the bar with the pencil's icon for every
// map tool).
TEST_F(TileMapWindow, ALanguageOrThemeSwitchInMapModeKeepsTheMapToolAndItsIconOnTheOptionsBar)
{
    Open();
    const std::shared_ptr<ITool> pixelTool = Form->CanvasView()->GetTool();
    QTest::mouseClick(TileMap().TabMap(), Qt::LeftButton);
    ASSERT_TRUE(Form->MapMode());
    Form->SelectTool(Form->MapRegistry()->Find("map-bucket"));
    const std::shared_ptr<ITool> mapTool = View->GetTool();
    ASSERT_EQ(ToolId(), "map-bucket");
    const auto barIcon = [&] {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QList<TPixelIcon*> icons = Form->OptionsBar()->Content()->findChildren<TPixelIcon*>();
        return icons.size() == 1 ? icons.front()->GetIcon() : TIconId::Plus;
    };
    ASSERT_EQ(barIcon(), TIconId::Bucket);
    for (const char* change : {"en", "light", "it", "grafite"}) {
        SCOPED_TRACE(change);
        if (std::string(change).size() == 2) Form->SetInterfaceLanguage(change);
        else Form->ChangeTheme(Form->TokensFor(change));
        EXPECT_EQ(View->GetTool(), mapTool);
        EXPECT_EQ(Form->OptionsBar()->GetTool(), mapTool);
        EXPECT_EQ(Form->Toolbox()->GetActiveTool(), mapTool);
        EXPECT_EQ(barIcon(), TIconId::Bucket);
    }
    QTest::mouseClick(TileMap().TabTileset(), Qt::LeftButton);
    ASSERT_FALSE(Form->MapMode());
    EXPECT_EQ(Form->CanvasView()->GetTool(), pixelTool);
    EXPECT_EQ(Form->OptionsBar()->GetTool(), pixelTool);
    EXPECT_EQ(barIcon(), TIconId::Pencil);
}

// A terrain set with no tile at all, whose two terrains share one colour: the combinations that
// differ only in which of the two they name look the same, yet each makes a tile of its own, so
// each keeps its row and its "Crea" makes its own combination.
TEST_F(TileMapWindow, TheCoverageReportGivesEachCombinationItsOwnCreateWhereTerrainsShareAColour)
{
    Open();
    TSpriteDocument& document = *Form->Document();
    auto tileset = document.Tileset()->Clone();
    auto set = TTerrainSet::Create(TTerrainMode::Corners);
    set->Terrains().push_back(TTerrain::Create("Acqua", 3));
    set->Terrains().push_back(TTerrain::Create("Mare", 3));
    tileset->TerrainSets().push_back(std::move(set));
    // One sheet cell left free for the tile "Crea" makes.
    const TPoint free{3, 2};
    tileset->RemoveTile(free.X, free.Y);
    document.SetTileset(tileset.get());
    document.Cel(0, 0).FillRect(document.Sheet().CellRect(free.X, free.Y), 0);
    Form->Context()->SetTerrainSet(1);

    const std::vector<TTileCombination> missing = BuildCoverageView(document, 1).Missing;
    // 80 combinations of four corners, each empty or one of the two terrains (not all empty).
    ASSERT_EQ(missing.size(), 80u);
    std::unique_ptr<TFormTileReport> report(TileMap().CoverageReport());
    ASSERT_NE(report, nullptr);
    std::vector<QPushButton*> creates;
    for (QPushButton* button : report->ActionButtons())
        if (button) creates.push_back(button);
    ASSERT_EQ(creates.size(), missing.size()) << "one row and one button a combination";
    for (const QLabel* label : report->Rows()->findChildren<QLabel*>())
        EXPECT_FALSE(label->text().contains("volte")) << label->text().toStdString();
    // Each row reads apart from the others: on screen as painted (the whole text, in as many
    // lines as the row's width needs), in its tooltip, and for assistive technology (its sketch
    // too), naming the terrains where colours cannot.
    report->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(report.get()));
    std::set<QString> shown, tips, told, sketches;
    for (const TTileSketch* sketch : report->Rows()->findChildren<TTileSketch*>()) {
        const QLabel* label = sketch->parentWidget()->findChild<QLabel*>();
        ASSERT_NE(label, nullptr);
        // What the sketch shows: the colour of each cell, or nothing.
        QString look;
        for (const int32_t value : {sketch->Center, sketch->Bits[0], sketch->Bits[1], sketch->Bits[2], sketch->Bits[3],
                                    sketch->Bits[4], sketch->Bits[5], sketch->Bits[6], sketch->Bits[7]})
            look += value >= 0 ? QString::number(sketch->Colors[static_cast<size_t>(value)], 16) + " " : ". ";
        const QString painted = test::PaintedText(const_cast<QLabel*>(label));
        EXPECT_EQ(painted, label->text().simplified()) << "the row is painted whole";
        EXPECT_LE(label->geometry().right(), label->parentWidget()->width()) << "inside its row";
        shown.insert(look + painted);
        tips.insert(label->toolTip());
        told.insert(label->accessibleName());
        sketches.insert(sketch->accessibleName());
    }
    for (const auto* names : {&shown, &tips, &told, &sketches}) EXPECT_EQ(names->size(), missing.size());
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const QString& ARow) {
        return ARow.endsWith("Combinazione senza tile: Mare, Mare, Mare, Mare");
    }));
    EXPECT_TRUE(told.count("Combinazione senza tile: in alto a sinistra: Mare; in alto a destra: Mare; "
                           "in basso a sinistra: Mare; in basso a destra: Mare"));

    // The second terrain in all four corners looks like the first one's, and is what its button makes.
    const auto onlySea = [](const TTileCombination& ACombination) {
        int32_t sea = 0;
        for (const int32_t bit : ACombination.Bits) {
            if (bit == 0) return false;
            sea += bit == 1;
        }
        return sea == 4;
    };
    const auto sea = std::find_if(missing.begin(), missing.end(), onlySea);
    ASSERT_NE(sea, missing.end());
    QPushButton* button = creates[static_cast<size_t>(sea - missing.begin())];
    report->Rows()->ensureWidgetVisible(button);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_NE(document.Tileset()->Tile(free.X, free.Y), nullptr);
    const std::vector<TTileCombination> left = BuildCoverageView(document, 1).Missing;
    EXPECT_EQ(left.size(), 79u);
    EXPECT_EQ(std::find_if(left.begin(), left.end(), onlySea), left.end()) << "the sea's combination has its tile";
}

// Corners and sides with two terrains of one colour: hundreds of rows whose texts differ only
// towards their end each read apart from the others as painted, and each is painted whole.
TEST_F(TileMapWindow, CoverageRowsOfTerrainsOfOneColourReadApartAsPainted)
{
    Open();
    TSpriteDocument& document = *Form->Document();
    auto tileset = document.Tileset()->Clone();
    auto set = TTerrainSet::Create(TTerrainMode::CornersAndSides);
    set->Terrains().push_back(TTerrain::Create("Acqua profonda", 3));
    set->Terrains().push_back(TTerrain::Create("Acqua bassa", 3));
    tileset->TerrainSets().push_back(std::move(set));
    document.SetTileset(tileset.get());
    Form->Context()->SetTerrainSet(1);
    std::unique_ptr<TFormTileReport> report(TileMap().CoverageReport());
    ASSERT_NE(report, nullptr);
    report->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(report.get()));
    std::set<QString> painted;
    int rows = 0;
    for (const TTileSketch* sketch : report->Rows()->findChildren<TTileSketch*>()) {
        auto* label = sketch->parentWidget()->findChild<QLabel*>();
        ASSERT_NE(label, nullptr);
        const QString text = test::PaintedText(label);
        EXPECT_EQ(text, label->text().simplified());
        // The sketch tells the empty cells from the painted ones; the colours tell nothing here.
        QString look;
        for (const int32_t value : {sketch->Center, sketch->Bits[0], sketch->Bits[1], sketch->Bits[2], sketch->Bits[3],
                                    sketch->Bits[4], sketch->Bits[5], sketch->Bits[6], sketch->Bits[7]})
            look += value >= 0 ? "# " : value == -2 ? "/ " : ". ";
        painted.insert(look + text);
        ++rows;
    }
    EXPECT_GT(rows, 400);
    EXPECT_EQ(painted.size(), static_cast<size_t>(rows)) << "rows that read like another as painted";
}

TEST_F(TileMapWindow, ABlob47TilesetMadeInTheWindowGetsItsTerrainsTilesAndMapBackAfterSaving)
{
    StartForm(true);
    Form->resize(1280, 900);
    Form->show();
    QApplication::setActiveWindow(Form.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    Form->CanvasView()->setFocus();

    // A tileset from the Blob 47 template, through the new-document dialog.
    WithModal(
        [](QDialog& ADialog) {
            QTest::mouseClick(ADialog.findChild<QPushButton*>("Kind3"), Qt::LeftButton);
            ADialog.findChild<QComboBox*>("Template")->setCurrentIndex(3);
            QTest::mouseClick(ADialog.findChild<QPushButton*>("Create"), Qt::LeftButton);
        },
        [&] {
            Key(Qt::Key_N, Qt::ControlModifier);
            return 0;
        });
    TSpriteDocument& document = *Form->Document();
    ASSERT_TRUE(document.IsTileset());
    ASSERT_EQ(document.Sheet().Columns, 12);
    ASSERT_EQ(document.Tileset()->TilePositions().size(), 47u);
    View = TileMap().MapView();

    // A terrain set of two corner terrains, from the menu and its dialogs.
    WithModal(
        [](QDialog& ADialog) {
            ADialog.findChild<QComboBox*>("Mode")->setCurrentIndex(1);
            QTest::keyClick(&ADialog, Qt::Key_Return);
        },
        [&] { test::FindMenuAction(*Form, "Tileset/Terreni/Nuovo terrain set…")->trigger(); });
    WithModal([](QDialog& ADialog) { QTest::keyClick(&ADialog, Qt::Key_Return); },
              [&] { test::FindMenuAction(*Form, "Tileset/Terreni/Nuovo terreno…")->trigger(); });
    ASSERT_EQ(document.Tileset()->TerrainSets().size(), 2u);
    ASSERT_EQ(document.Tileset()->TerrainSets()[1]->Terrains().size(), 2u);
    ASSERT_EQ(Form->Context()->TerrainSet(), 1);

    // Terrain bits painted with the mouse: the four corners of tile (0, 0) become terrain 0 of set 1.
    Form->Context()->SetTerrain(0);
    Form->SelectTool(Form->Registry()->Find("terrain-bits"));
    for (const TPoint& pixel : {TPoint{1, 1}, TPoint{14, 1}, TPoint{14, 14}, TPoint{1, 14}}) {
        const TPointF at = Form->CanvasView()->DocToLocal(pixel.X + 0.5, pixel.Y + 0.5);
        QTest::mouseClick(Form->CanvasView(), Qt::LeftButton, {}, QPointF(at.X, at.Y).toPoint());
    }
    const TTileInfo* painted = document.Tileset()->Tile(0, 0);
    ASSERT_NE(painted, nullptr);
    EXPECT_EQ(painted->TerrainSet, 1);
    for (TPeeringBit bit : {TPeeringBit::TopLeft, TPeeringBit::TopRight, TPeeringBit::BottomRight, TPeeringBit::BottomLeft})
        EXPECT_EQ(painted->Bits[static_cast<size_t>(bit)], 0);

    // The coverage report of set 1 creates a missing combination's tile in the free cell.
    std::unique_ptr<TFormTileReport> report(TileMap().CoverageReport());
    ASSERT_NE(report, nullptr);
    QPushButton* create = report->ActionButtons().front();
    ASSERT_NE(create, nullptr);
    QTest::mouseClick(create, Qt::LeftButton);
    EXPECT_EQ(create->text().toStdString(), "Fatto");
    ASSERT_NE(document.Tileset()->Tile(11, 3), nullptr);
    EXPECT_EQ(document.Tileset()->Tile(11, 3)->TerrainSet, 1);
    report.reset();

    // The test map painted with every map tool, undone, redone, saved and read again.
    QTest::mouseClick(TileMap().TabMap(), Qt::LeftButton);
    ASSERT_TRUE(Form->MapMode());
    // The dialogs took the activation away; the window gets it back for its shortcuts.
    QApplication::setActiveWindow(Form.get());
    View->setFocus();
    QApplication::processEvents();
    PaintWithEveryMapTool();
    CheckUndoRedoSavingAndExport();
}

} // namespace
} // namespace qm
