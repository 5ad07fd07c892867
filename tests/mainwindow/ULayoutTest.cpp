// The main window's control tree and the side-panel column, driven with real mouse and key events.

#include "mainwindow/UFormMain.h"
#include "mainwindow/parts/UAnimationPart.h"
#include "support/WindowParts.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include "model/UBitmapFont.h"
#include "model/UGridSettings.h"
#include "model/ULocalization.h"
#include "shell/UAppInfo.h"
#include "shell/UThemeCatalog.h"
#include "shell/ui/USystemFonts.h"
#include "shell/ui/UThemeRemap.h"
#include "model/USpriteDocument.h"
#include "model/UTileset.h"
#include "tilemaps/ui/UTerrainPanel.h"
#include "tilemaps/ui/UTilePreview.h"
#include "tools/UToolRegistry.h"
#include "views/UDocumentTabs.h"
#include "views/ULayerPanel.h"
#include "views/UPaletteGroupsView.h"
#include "views/UPixelCanvasView.h"
#include "views/UProjectPanel.h"
#include "views/USidePanel.h"
#include "views/UToolOptionsBar.h"
#include "views/UToolbox.h"
#include "views/core/UPanelLayout.h"

namespace qm {
namespace {

nlohmann::json ReadPreferences()
{
    std::ifstream in(TPreferences::DefaultFileName());
    if (!in) return {};
    return nlohmann::json::parse(in, nullptr, false);
}

// The view shows the document as fitting it again (Ctrl+0) would: same zoom, same place.
void ExpectShownAsFitted(TPixelCanvasView& ACanvas)
{
    int32_t zoom = 0;
    TPointF origin;
    ACanvas.GetViewport(zoom, origin);
    ACanvas.FitToView();
    int32_t fitted = 0;
    TPointF fittedOrigin;
    ACanvas.GetViewport(fitted, fittedOrigin);
    EXPECT_EQ(zoom, fitted);
    EXPECT_EQ(origin, fittedOrigin);
}

class LayoutTest : public testing::Test {
protected:
    // ACapture: the user's settings are neither read nor written.
    void Open(bool ACapture)
    {
        const std::vector<std::string> args = {ACapture ? "--capture=test" : "--theme=grafite"};
        Form = std::make_unique<TFormMain>(&args);
        Form->resize(1280, 800);
        Form->show();
        Settle();
    }
    void SetUp() override { std::filesystem::remove(TPreferences::DefaultFileName()); }
    void TearDown() override
    {
        Form.reset();
        std::filesystem::remove(TPreferences::DefaultFileName());
        // The window took the system's language: the next test gets the tests' own.
        SetLanguage("it");
    }
    static void Settle()
    {
        for (int i = 0; i < 4; ++i) QApplication::processEvents();
    }
    TSidePanel* Panel(const char* AId) const { return Form->PanelColumn().FindSidePanel(AId); }
    QRect InForm(const QWidget* AWidget) const { return QRect(AWidget->mapTo(Form.get(), QPoint(0, 0)), AWidget->size()); }
    // Presses a panel's header, moves to the middle of ATarget offset by ADy, and releases there.
    void DragHeader(TSidePanel* APanel, QWidget* ATarget, int ADy, bool ARelease = true)
    {
        QWidget* header = APanel->Header();
        const QPoint start(40, 16);
        QTest::mousePress(header, Qt::LeftButton, {}, start);
        const QPoint globalTarget = ATarget->mapToGlobal(QPoint(ATarget->width() / 2, ATarget->height() / 2 + ADy));
        for (const QPoint& global : {header->mapToGlobal(start + QPoint(0, 6)), globalTarget}) {
            QMouseEvent move(QEvent::MouseMove, QPointF(header->mapFromGlobal(global)), QPointF(global), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(header, &move);
        }
        if (ARelease) QTest::mouseRelease(header, Qt::LeftButton, {}, header->mapFromGlobal(globalTarget));
        Settle();
    }
    std::unique_ptr<TFormMain> Form;
};

} // namespace

TEST_F(LayoutTest, ANewAnimationOpensAtTheZoomThatFitsAboveTheAnimationPanel)
{
    Open(true);
    Form->resize(1600, 1000);
    Settle();
    for (const TDocumentKind kind : {TDocumentKind::Animation, TDocumentKind::Static, TDocumentKind::Animation}) {
        SCOPED_TRACE(static_cast<int>(kind));
        Form->OpenDocument(std::make_unique<TSpriteDocument>(kind, 32, 32), "");
        Settle();
        TPixelCanvasView* canvas = Form->CanvasView();
        // What Ctrl+0 gives now that the panels are laid out changes nothing.
        ExpectShownAsFitted(*canvas);
        const TPointF bottom = canvas->DocToLocal(32, 32);
        EXPECT_LE(bottom.Y, canvas->height());
    }
}

// An animation of five layers opened at 16x and not fitted (as a recovered document keeps its
// view): the canvas ends above the animation panel, and its last row can be panned into view
// and is painted there, not under a panel.
TEST_F(LayoutTest, TheCanvasEndsAboveTheAnimationPanelAndItsLastRowCanBeReached)
{
    Open(true);
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 48, 48);
    const uint8_t green = document->Palette().Add(0xFF00FF00u, "");
    for (int32_t i = 1; i < 5; ++i) document->AddLayer("livello", -1);
    document->Cel(0, 0).FillRect({0, 47, 48, 48}, green);
    Form->OpenDocument(std::move(document), "");
    Settle();
    TPixelCanvasView* canvas = Form->CanvasView();
    canvas->SetViewport(16, TPointF{0, 0});
    Settle();
    const QWidget* panel = test::PartOf<TAnimationPart>(*Form).AnimPanel();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_FALSE(InForm(canvas).intersects(InForm(panel))) << "canvas " << InForm(canvas).bottom() << ", panel from "
                                                          << InForm(panel).top();

    // Middle-button drags upwards until the last row lies inside the canvas.
    const auto lastRow = [&] {
        const TPointF at = canvas->DocToLocal(24.5, 47.5);
        return QPointF(at.X, at.Y).toPoint();
    };
    for (int i = 0; i < 40 && !canvas->rect().adjusted(0, 0, 0, -4).contains(lastRow()); ++i) {
        const QPoint from = canvas->rect().center();
        const QPoint to = from - QPoint(0, std::min(from.y() - 4, lastRow().y() - from.y()));
        QTest::mousePress(canvas, Qt::MiddleButton, {}, from);
        QTest::mouseMove(canvas, to);
        QTest::mouseRelease(canvas, Qt::MiddleButton, {}, to);
    }
    ASSERT_TRUE(canvas->rect().contains(lastRow()));
    const QImage picture = Form->grab().toImage();
    const QPoint shown = canvas->mapTo(Form.get(), lastRow()) * picture.devicePixelRatio();
    EXPECT_EQ(picture.pixel(shown), 0xFF00FF00u) << "the last row is painted where it lies";
}

// A 1024 x 700 window: while the view is the fit the document opened with, every change of the
// canvas's room (layers added until the animation panel has five rows, the project panel opened
// and closed) fits it again: the sprite stays whole in view and centred, its last row above the
// animation panel. Once the user has zoomed or panned, a change of room keeps the view as it is.
TEST_F(LayoutTest, TheCanvasKeepsTheSpriteWholeWhenItsRoomChangesUntilTheUserMovesTheView)
{
    Open(true);
    Form->resize(1024, 700);
    Settle();
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 64, 64);
    document->AddFrame(-1, 100);
    Form->OpenDocument(std::move(document), "");
    Settle();
    TPixelCanvasView* canvas = Form->CanvasView();
    const QWidget* panel = test::PartOf<TAnimationPart>(*Form).AnimPanel();
    const auto expectWholeAndCentred = [&](const char* AWhen) {
        SCOPED_TRACE(AWhen);
        Settle();
        ASSERT_TRUE(panel->isVisible());
        EXPECT_FALSE(InForm(canvas).intersects(InForm(panel)));
        const TPointF topLeft = canvas->DocToLocal(0, 0), bottomRight = canvas->DocToLocal(64, 64);
        EXPECT_GE(topLeft.X, 0);
        EXPECT_GE(topLeft.Y, 0);
        EXPECT_LE(bottomRight.X, canvas->width());
        EXPECT_LE(bottomRight.Y, canvas->height()) << "the last row in view";
        EXPECT_NEAR(topLeft.X, canvas->width() - bottomRight.X, 2) << "centred across";
        EXPECT_NEAR(topLeft.Y, canvas->height() - bottomRight.Y, 2) << "centred down";
        // As Ctrl+0 would show it.
        ExpectShownAsFitted(*canvas);
    };
    expectWholeAndCentred("opened");
    for (int i = 0; i < 4; ++i) Form->FindAction("Livello/Nuovo livello")->trigger();
    ASSERT_EQ(Form->Document()->LayerCount(), 5);
    expectWholeAndCentred("five layer rows");
    QAction* project = Form->FindAction("Finestra/Cartella di progetto");
    ASSERT_NE(project, nullptr);
    project->trigger();
    ASSERT_TRUE(project->isChecked());
    expectWholeAndCentred("the project panel opened");
    project->trigger();
    expectWholeAndCentred("the project panel closed");

    // The user's own zoom stays through a change of room.
    canvas->ZoomIn();
    int32_t zoom = 0;
    TPointF origin;
    canvas->GetViewport(zoom, origin);
    project->trigger();
    Settle();
    int32_t after = 0;
    TPointF afterOrigin;
    canvas->GetViewport(after, afterOrigin);
    EXPECT_EQ(after, zoom);
    EXPECT_EQ(afterOrigin, origin);
    project->trigger();
}

TEST_F(LayoutTest, BarsColumnsAndPanelsSitWhereTheyBelong)
{
    Open(true);
    const TThemeMetrics metrics = Form->Theme()->GetTokens().Metrics;
    QWidget* menu = Form->findChild<QMenuBar*>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(InForm(menu).top(), 0);
    const QRect options = InForm(Form->OptionsBar()->parentWidget());
    EXPECT_EQ(options.top(), static_cast<int>(metrics.MenuBarHeight)) << "the options row under the menu bar";
    EXPECT_EQ(options.height(), static_cast<int>(metrics.OptionsBarHeight));
    EXPECT_EQ(options.width(), 1280);
    const QRect tools = InForm(Form->Toolbox()->parentWidget());
    EXPECT_EQ(tools.left(), 0);
    // Three columns: in two the tools would run past the status bar.
    EXPECT_EQ(tools.width(), 118);
    EXPECT_EQ(tools.top(), options.bottom() + 1);
    const QRect status = InForm(Form->StatusBar().Message()->parentWidget());
    EXPECT_EQ(status.bottom(), Form->centralWidget()->height() - 1);
    EXPECT_EQ(status.height(), static_cast<int>(metrics.StatusBarHeight));
    EXPECT_EQ(tools.bottom() + 1, status.top());
    const QRect column = InForm(Form->PanelColumn().PanelScroll()->parentWidget());
    EXPECT_EQ(column.width(), 264);
    EXPECT_EQ(column.right(), 1279);
    const QRect canvas = InForm(Form->CanvasView());
    EXPECT_EQ(canvas.left(), tools.width());
    EXPECT_EQ(canvas.right() + 1, column.left());
    EXPECT_GT(InForm(Form->StatusBar().Keys()).left(), InForm(Form->StatusBar().Message()).left());
    // The document tabs head the centre, over the canvas.
    auto* tabs = Form->findChild<TDocumentTabs*>();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(InForm(tabs).top(), tools.top());
    EXPECT_EQ(InForm(tabs).left(), tools.width());
    EXPECT_EQ(canvas.top(), InForm(tabs).bottom() + 1);

    EXPECT_EQ(Form->PanelColumn().PanelOrder(), DefaultPanelOrder());
    EXPECT_EQ(Form->PanelColumn().SidePanels().size(), 11u);
    EXPECT_EQ(Panel("preview")->GetTitle(), Translate("Anteprima"));
    EXPECT_EQ(Panel("layers")->GetIcon(), TIconId::PanelLayers);
    EXPECT_EQ(Panel("Layers"), nullptr) << "ids compare exactly";
    QWidget* content = Form->PanelColumn().PanelScroll()->widget();
    for (const char* id : {"preview", "colors"}) EXPECT_EQ(Panel(id)->parentWidget(), Form->PanelColumn().PanelScroll()->parentWidget());
    for (const char* id : {"map-tiles", "terrains", "tile", "font", "directions"}) {
        EXPECT_EQ(Panel(id)->parentWidget(), content) << id;
        EXPECT_TRUE(Panel(id)->isHidden()) << id;
    }
    // A plain picture may carry frame data: its panel heads the scroll box.
    EXPECT_EQ(Panel("frame-data")->parentWidget(), content);
    EXPECT_FALSE(Panel("frame-data")->isHidden());
    // Visible panels stack in the default order with 8 between them.
    EXPECT_EQ(Panel("preview")->y(), 8);
    EXPECT_EQ(Panel("colors")->y(), Panel("preview")->geometry().bottom() + 1 + 8);
    EXPECT_EQ(Panel("frame-data")->y(), 0);
    EXPECT_EQ(Panel("layers")->y(), Panel("frame-data")->geometry().bottom() + 1 + 8);
    EXPECT_EQ(Panel("palette")->y(), Panel("layers")->geometry().bottom() + 1 + 8);
    EXPECT_EQ(Panel("groups")->y(), Panel("palette")->geometry().bottom() + 1 + 8);
    EXPECT_EQ(Panel("layers")->Tools()->findChildren<QToolButton*>().size(), 3u);
    // The panels of the column show the active document.
    ASSERT_NE(Form->ActiveSession(), nullptr);
    auto* layerPanel = Form->findChild<TLayerPanel*>();
    ASSERT_NE(layerPanel, nullptr);
    EXPECT_EQ(layerPanel->parentWidget(), Panel("layers"));
    EXPECT_EQ(layerPanel->GetDocument(), &Form->ActiveSession()->Document());
    EXPECT_EQ(Form->findChild<TPaletteGroupsView*>()->parentWidget(), Panel("groups"));
}

TEST_F(LayoutTest, OpeningADocumentRestacksTheColumnBeforeTheNextPaint)
{
    Open(true);
    auto many = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 32, 32);
    for (int i = 0; i < 6; ++i) many->AddLayer("Livello " + std::to_string(i + 2), 0);
    Form->OpenDocument(std::move(many), "");
    Settle();
    const int tall = Panel("layers")->height();
    Form->OpenDocument(std::make_unique<TSpriteDocument>(TDocumentKind::Static, 32, 32), "");
    // No event is processed in between: what the next paint shows is already in place.
    EXPECT_LT(Panel("layers")->height(), tall);
    EXPECT_EQ(Panel("palette")->y(), Panel("layers")->geometry().bottom() + 1 + 8);
    EXPECT_EQ(Panel("groups")->y(), Panel("palette")->geometry().bottom() + 1 + 8);
    QScrollArea* scroll = Form->PanelColumn().PanelScroll();
    EXPECT_EQ(scroll->widget()->height(), std::max(scroll->viewport()->height(), Panel("groups")->geometry().bottom() + 1 + 8));
}

TEST_F(LayoutTest, DraggingAHeaderReordersAndRemembersTheOrder)
{
    Open(false);
    TSidePanel* groups = Panel("groups");
    TSidePanel* layers = Panel("layers");
    TSidePanel* first = Panel("frame-data");
    DragHeader(groups, first, -first->height() / 2 + 2, false);
    ASSERT_NE(Form->PanelColumn().DropLine(), nullptr);
    EXPECT_TRUE(Form->PanelColumn().DropLine()->isVisible());
    EXPECT_EQ(Form->PanelColumn().DropLine()->geometry(), QRect(groups->x(), 0, groups->width(), 2))
        << "5 above the first panel's top, clamped at 0";
    QTest::mouseRelease(groups->Header(), Qt::LeftButton, {}, QPoint(40, 16));
    Settle();
    EXPECT_FALSE(Form->PanelColumn().DropLine()->isVisible());
    const TPanelOrder expected = {"preview", "colors", "map-tiles", "terrains", "tile", "font",
                                  "directions", "groups", "frame-data", "layers", "palette"};
    EXPECT_EQ(Form->PanelColumn().PanelOrder(), expected);
    EXPECT_EQ(groups->y(), 0);
    EXPECT_GT(layers->y(), groups->y());
    EXPECT_EQ(ReadPreferences()["panelOrder"].get<std::vector<std::string>>(), expected);

    // A fixed-column panel dragged over the scroll box only ever lands among the fixed panels.
    DragHeader(Panel("preview"), Panel("palette"), 0);
    EXPECT_EQ(Form->PanelColumn().PanelOrder()[0], "colors");
    EXPECT_EQ(Form->PanelColumn().PanelOrder()[1], "preview");
    // Dropping a panel on itself, or cancelling with Escape, changes nothing.
    const TPanelOrder before = Form->PanelColumn().PanelOrder();
    DragHeader(Panel("palette"), Panel("palette"), -5);
    EXPECT_EQ(Form->PanelColumn().PanelOrder(), before);
    Panel("palette")->setFocus();
    DragHeader(Panel("palette"), Panel("groups"), 0, false);
    QTest::keyClick(Panel("palette"), Qt::Key_Escape);
    QTest::mouseRelease(Panel("palette")->Header(), Qt::LeftButton, {}, QPoint(40, 16));
    EXPECT_EQ(Form->PanelColumn().PanelOrder(), before);
    EXPECT_FALSE(Panel("palette")->GetCollapsed()) << "the release after a cancel is no click";
}

TEST_F(LayoutTest, DraggingNearTheScrollBoxEdgesScrollsIt)
{
    Open(true);
    Form->resize(1280, 420);
    Settle();
    QScrollArea* scroll = Form->PanelColumn().PanelScroll();
    QScrollBar* bar = scroll->verticalScrollBar();
    ASSERT_GE(bar->maximum(), 24) << "the column must overflow for this test";
    QWidget* header = Panel("layers")->Header();
    QTest::mousePress(header, Qt::LeftButton, {}, QPoint(40, 16));
    const auto moveTo = [&](int AY) {
        const QPoint global = scroll->mapToGlobal(QPoint(scroll->width() / 2, AY));
        QMouseEvent move(QEvent::MouseMove, QPointF(header->mapFromGlobal(global)), QPointF(global), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(header, &move);
    };
    moveTo(scroll->height() / 2);
    EXPECT_EQ(bar->value(), 0);
    moveTo(scroll->height() - 10);
    moveTo(scroll->height() - 10);
    EXPECT_EQ(bar->value(), 24);
    moveTo(10);
    EXPECT_EQ(bar->value(), 12);
    moveTo(10);
    moveTo(10);
    EXPECT_EQ(bar->value(), 0) << "not below 0";
    QTest::keyClick(Panel("layers"), Qt::Key_Escape);
    QTest::mouseRelease(header, Qt::LeftButton, {}, QPoint(40, 16));
}

TEST_F(LayoutTest, KeyboardMovesSkipHiddenPanelsAndKeepTheFocus)
{
    Open(true);
    TSidePanel* palette = Panel("palette");
    palette->setFocus();
    QTest::keyClick(palette, Qt::Key_Up, Qt::ControlModifier);
    const TPanelOrder up = {"preview", "colors", "map-tiles", "terrains", "tile", "font",
                            "directions", "frame-data", "palette", "layers", "groups"};
    EXPECT_EQ(Form->PanelColumn().PanelOrder(), up);
    EXPECT_TRUE(palette->hasFocus());
    QTest::keyClick(palette, Qt::Key_Up, Qt::ControlModifier);
    const TPanelOrder top = {"preview", "colors", "map-tiles", "terrains", "tile", "font",
                             "directions", "palette", "frame-data", "layers", "groups"};
    EXPECT_EQ(Form->PanelColumn().PanelOrder(), top);
    QTest::keyClick(palette, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(Form->PanelColumn().PanelOrder(), top) << "the hidden panels above are no places";
    Panel("colors")->setFocus();
    QTest::keyClick(Panel("colors"), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(Form->PanelColumn().PanelOrder()[0], "preview") << "the last fixed panel cannot go into the scroll box";
    Panel("preview")->setFocus();
    QTest::keyClick(Panel("preview"), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(Form->PanelColumn().PanelOrder()[0], "colors");
    EXPECT_EQ(Form->PanelColumn().PanelOrder()[1], "preview");
    EXPECT_FALSE(std::filesystem::exists(TPreferences::DefaultFileName())) << "capture mode writes no preferences";
}

TEST_F(LayoutTest, CollapsedStateAndOrderSurviveARestartAndResetClearsThem)
{
    Open(false);
    QTest::mouseClick(Panel("layers")->Header(), Qt::LeftButton, {}, QPoint(40, 16));
    EXPECT_TRUE(Panel("layers")->GetCollapsed());
    EXPECT_EQ(ReadPreferences()["collapsedPanels"], nlohmann::json::array({"layers"}));
    Panel("groups")->setFocus();
    QTest::keyClick(Panel("groups"), Qt::Key_Up, Qt::ControlModifier);
    Form.reset();

    // The saved order may name a panel that no longer exists; it is dropped.
    nlohmann::json prefs = ReadPreferences();
    prefs["panelOrder"].push_back("gone");
    std::ofstream(TPreferences::DefaultFileName()) << prefs.dump();
    Open(false);
    EXPECT_TRUE(Panel("layers")->GetCollapsed());
    EXPECT_EQ(Panel("layers")->height(), 32);
    const TPanelOrder moved = {"preview", "colors", "map-tiles", "terrains", "tile", "font",
                               "directions", "frame-data", "layers", "groups", "palette"};
    EXPECT_EQ(Form->PanelColumn().PanelOrder(), moved);
    EXPECT_LT(Panel("groups")->y(), Panel("palette")->y());

    // The View menu's command.
    QAction* reset = nullptr;
    for (QAction* action : Form->findChildren<QAction*>())
        if (action->text().toStdString() == Translate("Ripristina la disposizione dei pannelli")) reset = action;
    ASSERT_NE(reset, nullptr);
    ASSERT_TRUE(reset->isEnabled());
    reset->trigger();
    Settle();
    EXPECT_EQ(Form->PanelColumn().PanelOrder(), DefaultPanelOrder());
    EXPECT_FALSE(Panel("layers")->GetCollapsed());
    const nlohmann::json saved = ReadPreferences();
    EXPECT_FALSE(saved.contains("panelOrder"));
    EXPECT_EQ(saved["collapsedPanels"], nlohmann::json::array());
    EXPECT_LT(Panel("palette")->y(), Panel("groups")->y());
}

// Start-up sets the toolbox's tools, hidden groups, record button and size before the window
// shows: the buttons are made once, so no replaced button waits for deletion when it first shows.
TEST_F(LayoutTest, ToolboxIsBuiltOnceWhenTheWindowFirstShows)
{
    const std::vector<std::string> args = {"--capture=test"};
    Form = std::make_unique<TFormMain>(&args);
    Form->resize(1280, 800);
    Form->show();
    const TToolbox* box = Form->Toolbox();
    const size_t made = size_t(box->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly).size());
    EXPECT_FALSE(box->Buttons().empty());
    EXPECT_EQ(made, box->Buttons().size() + (box->RecordButton() ? 1u : 0u));
    Settle();
    EXPECT_TRUE(box->Buttons().front()->isVisible());
}

// Counts the style changes the window itself hears.
class TStyleChangeCounter : public QObject {
public:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        if (AEvent->type() == QEvent::StyleChange && AWatched->objectName() == "FormMain") ++Count;
        return false;
    }
    int Count = 0;
};

// Styling the program restyles every widget: start-up styles it once, with the chosen theme.
TEST_F(LayoutTest, StartUpAppliesTheThemedStyleOnce)
{
    TStyleChangeCounter counter;
    qApp->installEventFilter(&counter);
    const std::vector<std::string> args = {"--capture=test", "--theme=light"};
    Form = std::make_unique<TFormMain>(&args);
    const int atStartUp = counter.Count;
    counter.Count = 0;
    ApplyThemedStyle(Form->Theme()->GetTokens());
    qApp->removeEventFilter(&counter);
    EXPECT_GT(counter.Count, 0);
    EXPECT_EQ(atStartUp, counter.Count);
    EXPECT_EQ(Form->Theme()->GetTokens().Name, ThemeTokensById("light").Name);
}

// The window registers the bundled font families its theme uses, not all 22 fonts; another
// bundled family is registered when it is first asked for.
TEST_F(LayoutTest, StartUpRegistersOnlyTheFontFamiliesInUse)
{
    const QString unused = "Atkinson Hyperlegible Next";
    // Registered by an earlier test or round of this one, it goes again.
    UnregisterEmbeddedFamily(unused.toStdString());
    if (QFontDatabase::hasFamily(unused)) GTEST_SKIP() << "the family is installed on this system";
    SetDataProgramFolder(QM_BINARY_DIR);
    Open(true);
    const TThemeTokens tokens = Form->Theme()->GetTokens();
    EXPECT_TRUE(QFontDatabase::hasFamily(QString::fromStdString(tokens.Fonts.UIFamily)));
    EXPECT_TRUE(QFontDatabase::hasFamily(QString::fromStdString(tokens.Fonts.MonoFamily)));
    EXPECT_FALSE(QFontDatabase::hasFamily(unused));
    EXPECT_TRUE(RegisterEmbeddedFamily(unused.toStdString()));
    EXPECT_TRUE(QFontDatabase::hasFamily(unused));
    EXPECT_FALSE(RegisterEmbeddedFamily("No Such Family"));
    SetDataProgramFolder("");
}

// Panels and bars hidden at start hold no content until they first show: nothing of them is
// made or styled before the first paint. A document that needs one, or the command that shows
// the project panel, builds it and shows it.
TEST_F(LayoutTest, PanelsHiddenAtStartAreBuiltWhenTheyFirstShow)
{
    Open(true);
    const auto built = [&](const char* AName) { return Form->findChild<QWidget*>(AName); };
    EXPECT_EQ(Form->findChild<TTerrainPanel*>(), nullptr);
    EXPECT_EQ(Form->findChild<TTilePreview*>(), nullptr);
    EXPECT_EQ(built("FontPreview"), nullptr);
    EXPECT_EQ(built("DataX"), nullptr);
    EXPECT_EQ(Form->findChild<TProjectPanel*>(), nullptr);
    EXPECT_TRUE(Form->IsoPanel()->findChildren<QWidget*>().isEmpty());
    for (const char* id : {"terrains", "tile", "font"}) {
        ASSERT_NE(Panel(id), nullptr) << id;
        EXPECT_TRUE(Panel(id)->Tools()->findChildren<QWidget*>().isEmpty()) << id;
    }

    auto tileset = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 16, 8);
    tileset->SetSheet(TSheetLayout::Create(8, 8, 2, 1, 0, 0));
    tileset->SetTileset(TTileset::Create().get());
    Form->OpenDocument(std::move(tileset), "");
    Settle();
    ASSERT_NE(Form->findChild<TTerrainPanel*>(), nullptr);
    EXPECT_TRUE(Form->findChild<TTerrainPanel*>()->isVisible());
    EXPECT_EQ(Form->findChild<TTerrainPanel*>()->parentWidget(), Panel("terrains"));
    ASSERT_NE(Form->findChild<TTilePreview*>(), nullptr);
    EXPECT_TRUE(Form->findChild<TTilePreview*>()->isVisible());
    EXPECT_EQ(Panel("terrains")->Tools()->findChildren<QToolButton*>().size(), 3u);
    EXPECT_GT(Panel("tile")->height(), TSidePanel::kHeaderHeight + 100);

    auto font = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 4, 6);
    font->SetSheet(TSheetLayout::Create(4, 6, 1, 1, 0, 0));
    TBitmapFont glyphs(4, 6);
    glyphs.AddGlyph(TFontGlyph::Create('A', -1));
    font->SetFont(&glyphs);
    Form->OpenDocument(std::move(font), "");
    Settle();
    ASSERT_NE(built("FontPreview"), nullptr);
    EXPECT_TRUE(built("FontPreview")->isVisible());
    EXPECT_EQ(Panel("font")->Tools()->findChildren<QToolButton*>().size(), 2u);

    auto iso = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 32, 32);
    auto grids = iso->Grids().Clone();
    grids->IsoEnabled = true;
    iso->SetGrids(*grids);
    Form->OpenDocument(std::move(iso), "");
    Settle();
    EXPECT_TRUE(Form->IsoPanel()->isVisible());
    const QList<QComboBox*> isoBoxes = Form->IsoPanel()->findChildren<QComboBox*>();
    ASSERT_EQ(isoBoxes.size(), 3);
    for (const QComboBox* box : isoBoxes) EXPECT_TRUE(box->isVisible());

    Form->CommandAction("ActProjectFolder")->trigger();
    Settle();
    ASSERT_NE(Form->findChild<TProjectPanel*>(), nullptr);
    EXPECT_TRUE(Form->findChild<TProjectPanel*>()->isVisible());
    EXPECT_EQ(InForm(Form->findChild<TProjectPanel*>()).left(), InForm(Form->Toolbox()->parentWidget()).right() + 1)
        << "right of the tool column";
}

TEST_F(LayoutTest, ToolboxAndKeyHintsFollowTheCanvasTool)
{
    Open(true);
    ASSERT_NE(Form->Toolbox()->GetRegistry(), nullptr);
    EXPECT_FALSE(Form->Toolbox()->Buttons().empty());
    EXPECT_EQ(Form->Toolbox()->Columns(), 3);
    EXPECT_EQ(Form->Toolbox()->GetRecordHint(), Translate("Registra frame (Maiusc+F9)"));
    TToolRegistry& registry = *Form->Toolbox()->GetRegistry();
    Form->CanvasView()->SetTool(registry.Find("pencil"));
    Form->CanvasView()->SetAltTool(nullptr);
    Form->UpdateKeyHints();
    const std::string own = KeyHintsText(registry.Find("pencil")->GetKeyHints());
    EXPECT_EQ(Form->StatusBar().Keys()->text().toStdString(), own);
    Form->CanvasView()->SetAltTool(registry.Find("eyedropper"));
    Form->UpdateKeyHints();
    EXPECT_TRUE(Form->StatusBar().Keys()->text().endsWith(QString::fromStdString(Translate("Alt") + ": " + Translate("contagocce"))));
    Form->CanvasView()->SetTool(nullptr);
    Form->UpdateKeyHints();
    EXPECT_TRUE(Form->StatusBar().Keys()->text().isEmpty());
}

} // namespace qm
