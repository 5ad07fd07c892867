// The main window's control tree and the side-panel column, driven with real mouse and key events.

#include "mainwindow/UFormMain.h"
#include "mainwindow/parts/UAnimationPart.h"
#include "support/WindowParts.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollArea>
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTest>
#include <QToolButton>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <set>

#include "mainwindow/UWindowStatusBar.h"
#include "model/UAnimTags.h"
#include "model/UBitmapFont.h"
#include "model/UGridSettings.h"
#include "model/ULocalization.h"
#include "shell/UAppInfo.h"
#include "shell/UFontCatalog.h"
#include "shell/UThemeCatalog.h"
#include "shell/ui/UBoxWidth.h"
#include "shell/ui/UElidedComboBox.h"
#include "shell/ui/UShortcutKeys.h"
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
#include "views/UTrimmedLabel.h"
#include "views/USidePanel.h"
#include "views/UToolOptionsBar.h"
#include "views/UToolbox.h"
#include "views/core/UPanelLayout.h"
#include "support/TestPaths.h"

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

// The room a combo box's closed face gives its text, between its frame and its arrow (the style
// draws the text a pixel in from each side of its field).
int FaceTextWidth(const QComboBox* ABox)
{
    QStyleOptionComboBox option;
    option.initFrom(ABox);
    option.editable = ABox->isEditable();
    option.frame = ABox->hasFrame();
    option.subControls = QStyle::SC_All;
    return ABox->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, ABox).width() - 2;
}

// The room a line edit gives its text: its contents less the toolkit's margin of two pixels a side.
int EditTextWidth(const QLineEdit* AEdit)
{
    QStyleOptionFrame option;
    option.initFrom(AEdit);
    option.lineWidth = AEdit->hasFrame() ? AEdit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, AEdit) : 0;
    const QMargins margins = AEdit->textMargins();
    return AEdit->style()->subElementRect(QStyle::SE_LineEditContents, &option, AEdit).width() - margins.left() -
           margins.right() - 4;
}

// Every control of AWidget's subtree that shows lies whole inside the window and inside each
// widget around it (the side panels' scroll box clips only across), and each text it shows reads
// whole: a label or button is at least as wide as its text needs (a wrapping label as high as its
// lines), a combo box's face holds each of its items (a face of more lines its current text).
// ASkip: widgets that cut their text on purpose and say it whole in a tooltip.
void ExpectEveryControlWhole(const QWidget& AForm, const QWidget* AWidget, const std::vector<const QWidget*>& ASkip = {})
{
    if (!AWidget->isVisibleTo(&AForm) || AWidget->width() <= 0 || AWidget->height() <= 0) return;
    const std::string name = AWidget->objectName().isEmpty() ? AWidget->metaObject()->className()
                                                             : AWidget->objectName().toStdString();
    const QRect rect(AWidget->mapTo(&AForm, QPoint(0, 0)), AWidget->size());
    // What lies in a scroll box's content is clipped across only by the box and all around it.
    int left = 0, right = AForm.width() - 1, top = std::numeric_limits<int>::min(), bottom = std::numeric_limits<int>::max();
    bool scrolled = false;
    for (const QWidget* around = AWidget->parentWidget(); around && around != &AForm; around = around->parentWidget()) {
        const QRect aroundRect(around->mapTo(&AForm, QPoint(0, 0)), around->size());
        scrolled = scrolled || qobject_cast<const QScrollArea*>(around->parentWidget());
        left = std::max(left, aroundRect.left());
        right = std::min(right, aroundRect.right());
        if (!scrolled) {
            top = std::max(top, aroundRect.top());
            bottom = std::min(bottom, aroundRect.bottom());
        }
    }
    if (!scrolled) {
        top = std::max(top, 0);
        bottom = std::min(bottom, AForm.height() - 1);
    }
    const QRect room(QPoint(left, top), QPoint(right, bottom));
    EXPECT_TRUE(room.contains(rect)) << name << " at " << rect.x() << "," << rect.y() << " " << rect.width() << "x"
                                     << rect.height() << " outside " << room.x() << "," << room.y() << " " << room.width()
                                     << "x" << room.height();
    if (std::find(ASkip.begin(), ASkip.end(), AWidget) != ASkip.end()) return;
    if (const auto* label = qobject_cast<const QLabel*>(AWidget); label && !label->text().isEmpty()) {
        if (label->wordWrap())
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << name << " \"" << label->text().toStdString() << "\" cut";
        else
            EXPECT_GE(label->width(), label->sizeHint().width()) << name << " \"" << label->text().toStdString() << "\" cut";
    } else if (const auto* lines = dynamic_cast<const TElidedComboBox*>(AWidget); lines && lines->MaxLines() > 1) {
        EXPECT_EQ(lines->FaceLines().join(' '), lines->currentText()) << name << " \"" << lines->currentText().toStdString() << "\" cut";
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(AWidget); button && !button->text().isEmpty()) {
        EXPECT_GE(button->width(), button->sizeHint().width()) << name << " \"" << button->text().toStdString() << "\" cut";
    } else if (const auto* box = qobject_cast<const QComboBox*>(AWidget)) {
        // Drawn at its exact width, a text one pixel wider than its room loses its end.
        for (int i = 0; i < box->count(); ++i)
            EXPECT_LE(TextWidthCeil(box->fontMetrics(), box->itemText(i)), FaceTextWidth(box))
                << name << " \"" << box->itemText(i).toStdString() << "\" cut";
    } else if (const auto* edit = qobject_cast<const QLineEdit*>(AWidget); edit && !edit->placeholderText().isEmpty()) {
        EXPECT_LE(TextWidthCeil(edit->fontMetrics(), edit->placeholderText()), EditTextWidth(edit))
            << name << " \"" << edit->placeholderText().toStdString() << "\" cut";
    }
    if (qobject_cast<const QComboBox*>(AWidget) || qobject_cast<const QAbstractSpinBox*>(AWidget) ||
        qobject_cast<const QLineEdit*>(AWidget) || qobject_cast<const QScrollArea*>(AWidget))
        return;
    for (const QObject* child : AWidget->children())
        if (const auto* widget = qobject_cast<const QWidget*>(child); widget && !widget->isWindow())
            ExpectEveryControlWhole(AForm, widget, ASkip);
}

// A side panel's title reads whole in its header: its lines hold the whole title, each line fits
// the title's width and the lines its height.
void ExpectTitleWhole(const TSidePanel& APanel, const QLabel& ATitle)
{
    const QStringList lines = ATitle.text().split('\n');
    QString joined = lines.front();
    for (qsizetype i = 1; i < lines.size(); ++i) joined += (joined.endsWith('-') ? "" : " ") + lines[i];
    EXPECT_EQ(joined.toStdString(), APanel.GetTitle()) << "cut";
    for (const QString& line : lines)
        EXPECT_LE(TextWidthCeil(ATitle.fontMetrics(), line), ATitle.contentsRect().width()) << line.toStdString() << " cut";
    EXPECT_LE(ATitle.fontMetrics().lineSpacing() * lines.size(), ATitle.contentsRect().height()) << APanel.GetTitle();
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

// A 1024 x 768 window in every language, with each kind of document: every control of every row
// (the options bar with each tool, the isometric row, the animation row, the status bar, the side
// panels' headers and rows) lies whole inside the window and reads whole. The Spanish range box
// reads "Todos los fotogramas" up to its arrow; the French frame-data panel's title reads whole.
TEST_F(LayoutTest, EveryControlOfEveryRowShowsWholeAt1024InEveryLanguage)
{
    Open(true);
    Form->resize(1024, 768);
    Settle();
    auto sprite = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 32, 32);
    sprite->AddFrame(-1, 100);
    sprite->AddTag("cammina", 0, 1, TAnimDirection::Forward);
    auto iso = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 32, 32);
    auto grids = iso->Grids().Clone();
    grids->IsoEnabled = true;
    iso->SetGrids(*grids);
    auto tileset = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 32, 16);
    tileset->SetSheet(TSheetLayout::Create(16, 16, 2, 1, 0, 0));
    auto tiles = TTileset::Create();
    tiles->TerrainSets().push_back(TTerrainSet::Create(TTerrainMode::CornersAndSides));
    tiles->TerrainSets()[0]->Terrains() = {TTerrain::Create("Erba", 0), TTerrain::Create("Acqua", 1)};
    tiles->DataLayers() = {TDataLayer::Create("solido", TDataKind::Bool)};
    tileset->SetTileset(tiles.get());
    auto font = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 4, 6);
    font->SetSheet(TSheetLayout::Create(4, 6, 1, 1, 0, 0));
    TBitmapFont glyphs(4, 6);
    glyphs.AddGlyph(TFontGlyph::Create('A', -1));
    font->SetFont(&glyphs);
    std::pair<const char*, std::unique_ptr<TSpriteDocument>> documents[] = {
        {"sprite", std::move(sprite)}, {"isometric", std::move(iso)}, {"tileset", std::move(tileset)}, {"font", std::move(font)}};

    const TWindowStatusBar& status = Form->StatusBar();
    const std::vector<const QWidget*> cutOnPurpose = {status.Message(), status.Keys()};
    for (auto& [kind, document] : documents) {
        Form->OpenDocument(std::move(document), "");
        Settle();
        for (const char* language : {"it", "en", "de", "es", "fr"}) {
            SCOPED_TRACE(std::string(kind) + ", " + language);
            Form->SetInterfaceLanguage(language);
            Settle();
            // A window manager may take a moment to give the window its size.
            for (int i = 0; i < 500 && Form->size() != QSize(1024, 768); ++i) QTest::qWait(10);
            ASSERT_EQ(Form->size(), QSize(1024, 768));
            std::vector<const QWidget*> rows = {Form->OptionsRow(), Form->IsoPanel(), status.Message()->parentWidget()};
            if (const QWidget* animation = Form->findChild<QWidget*>("AnimRow")) rows.push_back(animation);
            std::vector<const QWidget*> skip = cutOnPurpose;
            for (const TSidePanel* panel : Form->PanelColumn().SidePanels()) {
                if (!panel->isVisibleTo(Form.get())) continue;
                rows.push_back(panel);
                // The title fits itself to its room: it must need no cut.
                const QLabel* title = panel->Header()->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
                ASSERT_NE(title, nullptr);
                skip.push_back(title);
                ExpectTitleWhole(*panel, *title);
            }
            EXPECT_EQ(Form->IsoPanel()->isVisible(), std::string(kind) == "isometric");
            for (const QWidget* row : rows) ExpectEveryControlWhole(*Form, row, skip);
            if (std::string(kind) == "sprite") {
                // The bar of frame recording.
                TAnimationPart& animation = test::PartOf<TAnimationPart>(*Form);
                animation.SetRecording(true);
                Settle();
                ExpectEveryControlWhole(*Form, animation.RecordBar(), skip);
                animation.SetRecording(false);
                // The options bar with each tool.
                TToolRegistry& registry = *Form->Registry();
                for (int32_t i = 0; i < registry.Count(); ++i) {
                    const std::shared_ptr<ITool> tool = registry.GetEntry(i).Tool;
                    SCOPED_TRACE(tool->GetId());
                    Form->SelectTool(tool);
                    Settle();
                    ExpectEveryControlWhole(*Form, Form->OptionsRow(), skip);
                }
                Form->SelectToolById("pencil");
            }
        }
        Form->SetInterfaceLanguage("it");
        Form->ActCloseTab();
        Settle();
    }

    // The two the users saw cut, named.
    Form->OpenDocument(std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 16, 16), "");
    Form->SetInterfaceLanguage("es");
    Settle();
    auto* range = Form->findChild<QComboBox*>("RangeCombo");
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->itemText(0).toStdString(), "Todos los fotogramas");
    EXPECT_LE(range->fontMetrics().horizontalAdvance(range->itemText(0)), FaceTextWidth(range));
    Form->SetInterfaceLanguage("fr");
    Settle();
    EXPECT_EQ(Panel("frame-data")->GetTitle(), "Données de l'image");
    ExpectTitleWhole(*Panel("frame-data"), *Panel("frame-data")->Header()->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly));
}

// The texts users saw cut in the editor, which draws in the fonts it ships: the Italian range
// box on a fresh start and after a change of language, at 1024 and 1580 pixels; the project
// panel's title; the German kerning box's prompt at 1280. The tests measure in the same fonts.
TEST_F(LayoutTest, TextsSeenCutReadWholeInTheFontsTheEditorShips)
{
    std::ofstream(TPreferences::DefaultFileName()) << R"({"language": "it"})";
    Open(false);
    const std::string family = Form->Theme()->GetTokens().Fonts.UIFamily;
    ASSERT_EQ(QFontInfo(QApplication::font()).family().toStdString(), family) << "measured in a fallback font";
    Form->OpenDocument(std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 16, 16), "");
    Settle();
    auto* range = dynamic_cast<TElidedComboBox*>(Form->findChild<QComboBox*>("RangeCombo"));
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(QFontInfo(range->font()).family().toStdString(), family);
    for (const char* language : {"it", "de", "it"}) {
        Form->SetInterfaceLanguage(language);
        for (const int width : {1024, 1580}) {
            SCOPED_TRACE(std::string(language) + " at " + std::to_string(width));
            Form->resize(width, 768);
            Settle();
            EXPECT_EQ(range->FaceLines().join(' ').toStdString(), range->currentText().toStdString());
            EXPECT_LE(TextWidthCeil(range->fontMetrics(), range->currentText()), FaceTextWidth(range));
        }
    }
    EXPECT_EQ(range->currentText().toStdString(), "Tutti i frame");

    // The project panel at its first width: its title on one line or two, never cut.
    Form->CommandAction("ActProjectFolder")->trigger();
    Settle();
    auto* project = Form->findChild<TProjectPanel*>();
    ASSERT_NE(project, nullptr);
    TTrimmedLabel* title = project->Title();
    EXPECT_EQ(title->FullText().toStdString(), "Cartella di progetto");
    EXPECT_FALSE(title->Cut()) << title->text().toStdString();
    for (const QString& line : title->text().split('\n'))
        EXPECT_LE(TextWidthCeil(title->fontMetrics(), line), title->contentsRect().width()) << line.toStdString();
    EXPECT_LE(title->fontMetrics().lineSpacing() * title->Lines(), title->contentsRect().height());
    EXPECT_TRUE(InForm(project).contains(InForm(title)));
    ExpectEveryControlWhole(*Form, project);
    Form->CommandAction("ActProjectFolder")->trigger();

    // The kerning box's prompt in German at 1280.
    auto font = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 4, 6);
    font->SetSheet(TSheetLayout::Create(4, 6, 1, 1, 0, 0));
    TBitmapFont glyphs(4, 6);
    glyphs.AddGlyph(TFontGlyph::Create('A', -1));
    font->SetFont(&glyphs);
    Form->OpenDocument(std::move(font), "");
    Form->resize(1280, 800);
    Form->SetInterfaceLanguage("de");
    Settle();
    auto* kern = Form->findChild<QLineEdit*>("FontKernChar");
    ASSERT_NE(kern, nullptr);
    EXPECT_EQ(kern->placeholderText().toStdString(), "Zei.");
    EXPECT_LE(TextWidthCeil(kern->fontMetrics(), kern->placeholderText()), EditTextWidth(kern));
    ExpectEveryControlWhole(*Form, Panel("font"));
}

namespace {

// A tileset, a font, an isometric picture and an animation, the animation active, and the
// project folder's panel open.
void OpenOneOfEachKind(TFormMain& AForm)
{
    auto tileset = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 32, 16);
    tileset->SetSheet(TSheetLayout::Create(16, 16, 2, 1, 0, 0));
    tileset->SetTileset(TTileset::Create().get());
    AForm.OpenDocument(std::move(tileset), "");
    auto font = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 4, 6);
    font->SetSheet(TSheetLayout::Create(4, 6, 1, 1, 0, 0));
    TBitmapFont glyphs(4, 6);
    glyphs.AddGlyph(TFontGlyph::Create('A', -1));
    font->SetFont(&glyphs);
    AForm.OpenDocument(std::move(font), "");
    auto iso = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 32, 32);
    auto grids = iso->Grids().Clone();
    grids->IsoEnabled = true;
    iso->SetGrids(*grids);
    AForm.OpenDocument(std::move(iso), "");
    AForm.OpenDocument(std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 16, 16), "");
    AForm.CommandAction("ActProjectFolder")->trigger();
}

} // namespace

// A change of language translates each shown text from its source, not from the shown text: the
// tile panel's frame-count caption, French "Image" like "Immagine", comes back as "Frame", on a
// fresh start in each language and after each change.
TEST_F(LayoutTest, AChangeOfLanguageTranslatesEachShownTextFromItsSource)
{
    for (const char* start : {"it", "en", "de", "es", "fr"}) {
        SCOPED_TRACE(std::string("started in ") + start);
        std::ofstream(TPreferences::DefaultFileName()) << R"({"language": ")" << start << R"("})";
        Open(false);
        Form->resize(1024, 768);
        OpenOneOfEachKind(*Form);
        Settle();
        for (const char* language : {"fr", "it", "de", "en", "es", "fr", "it"}) {
            Form->SetInterfaceLanguage(language);
            Settle();
        }
        // Back in Italian with the tileset shown: its frame-count caption is the source itself.
        Form->SwitchToSession(Form->Sessions().front().get());
        Settle();
        QStringList captions;
        for (const QLabel* label : Panel("tile")->findChildren<QLabel*>()) captions << label->text();
        EXPECT_TRUE(captions.contains("Frame")) << captions.join(", ").toStdString();
        EXPECT_FALSE(captions.contains("Immagine")) << captions.join(", ").toStdString();
        Form.reset();
        std::filesystem::remove(TPreferences::DefaultFileName());
    }
}

namespace {

// Every text the main window shows, by where it is shown: each shown widget's caption, tooltip,
// placeholder, window title and list items under a path of class names, object names and
// places among siblings; each side panel's title; the Undo and Redo captions, which name the
// history's steps.
std::map<std::string, std::string> ShownTexts(TFormMain& AForm)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::map<std::string, std::string> texts;
    const auto keep = [&texts](const std::string& AKey, const QString& AText) {
        if (!AText.isEmpty()) texts[AKey] = AText.toStdString();
    };
    // The documents' names and the last message are the state's, made in the language of their time.
    const std::set<const QWidget*> state = {AForm.StatusBar().Message()};
    const std::function<void(const QWidget*, const std::string&)> walk = [&](const QWidget* AWidget, const std::string& APath) {
        if (state.contains(AWidget) || dynamic_cast<const TDocumentTab*>(AWidget) || !AWidget->isVisibleTo(&AForm)) return;
        keep(APath + " hint", AWidget->toolTip());
        if (const auto* label = qobject_cast<const QLabel*>(AWidget)) keep(APath + " text", label->text());
        else if (const auto* button = qobject_cast<const QAbstractButton*>(AWidget)) keep(APath + " text", button->text());
        else if (const auto* group = qobject_cast<const QGroupBox*>(AWidget)) keep(APath + " text", group->title());
        if (const auto* edit = qobject_cast<const QLineEdit*>(AWidget)) keep(APath + " prompt", edit->placeholderText());
        if (const auto* combo = qobject_cast<const QComboBox*>(AWidget); combo && !combo->isEditable())
            for (int i = 0; i < combo->count(); ++i) keep(APath + " item " + std::to_string(i), combo->itemText(i));
        std::map<std::string, int> seen;
        for (const QObject* child : AWidget->children()) {
            const auto* widget = qobject_cast<const QWidget*>(child);
            if (!widget || widget->isWindow() || qobject_cast<const QMenu*>(widget)) continue;
            const std::string name = widget->metaObject()->className() + std::string(":") + widget->objectName().toStdString();
            walk(widget, APath + "/" + name + "#" + std::to_string(seen[name]++));
        }
    };
    walk(&AForm, "");
    int index = 0;
    for (const TSidePanel* panel : AForm.PanelColumn().SidePanels()) texts["panel " + std::to_string(index++)] = panel->GetTitle();
    for (const char* command : {"ActUndo", "ActRedo"}) keep(command, AForm.CommandAction(command)->text());
    return texts;
}

// The lines on which two sets of shown texts differ.
std::string Differences(const std::map<std::string, std::string>& AShown, const std::map<std::string, std::string>& AFresh)
{
    std::string lines;
    std::set<std::string> keys;
    for (const auto& [key, text] : AShown) keys.insert(key);
    for (const auto& [key, text] : AFresh) keys.insert(key);
    for (const std::string& key : keys) {
        const auto shown = AShown.find(key);
        const auto fresh = AFresh.find(key);
        const std::string a = shown == AShown.end() ? "(none)" : shown->second;
        const std::string b = fresh == AFresh.end() ? "(none)" : fresh->second;
        if (a != b) lines += key + ": \"" + a + "\", fresh \"" + b + "\"\n";
    }
    return lines;
}

} // namespace

// After a round of changes of language every text the main window and its panels show, the
// history's step names among them, reads as on a fresh start in the language reached: each one
// is translated again from its own source, also where two sources share a translation (French
// "Nouveau calque" is "Nuovo livello" and "Livello nuovo"). First the round users saw, from
// Italian, compared after each change; then from each language through the other four and back.
TEST_F(LayoutTest, EveryShownTextAfterRoundsOfLanguageChangesReadsAsOnAFreshStart)
{
    const auto open = [this](const std::string& ALanguage) {
        // A fresh start: the process begins in the source language.
        SetLanguage("it");
        std::ofstream(TPreferences::DefaultFileName()) << R"({"language": ")" << ALanguage << R"("})";
        Open(false);
        Form->resize(1024, 768);
        OpenOneOfEachKind(*Form);
        // Steps to undo and to redo.
        Form->CommandAction("ActNewLayer")->trigger();
        Form->CommandAction("ActNewLayer")->trigger();
        Form->CommandAction("ActUndo")->trigger();
        Settle();
    };
    std::map<std::string, std::map<std::string, std::string>> fresh;
    for (const char* language : {"en", "de", "es", "fr", "it"}) {
        open(language);
        fresh[language] = ShownTexts(*Form);
        Form.reset();
    }
    ASSERT_EQ(fresh["fr"]["ActUndo"], "Annuler Nouveau calque");

    std::vector<std::pair<std::string, std::vector<std::string>>> rounds = {
        {"it", {"fr", "it", "de", "en", "es", "fr", "it"}}};
    const std::vector<std::string> all = {"it", "en", "de", "es", "fr"};
    for (const std::string& start : all) {
        std::vector<std::string> round;
        for (const std::string& language : all)
            if (language != start) round.push_back(language);
        round.push_back(start);
        rounds.emplace_back(start, round);
    }
    for (const auto& [start, round] : rounds) {
        open(start);
        std::string path = start;
        for (const std::string& language : round) {
            path += " > " + language;
            SCOPED_TRACE(path);
            Form->SetInterfaceLanguage(language);
            Settle();
            const std::map<std::string, std::string> shown = ShownTexts(*Form);
            EXPECT_EQ(Differences(shown, fresh[language]), "");
        }
        Form.reset();
    }
}

// Where the options bar places the groups of the tool it shows now, and the height of its row.
std::string ShownGroupPlaces(TFormMain& AForm)
{
    std::string places;
    for (const QObject* child : AForm.OptionsBar()->Content()->children())
        if (const auto* group = qobject_cast<const QWidget*>(child); group && group->isVisibleTo(AForm.OptionsBar())) {
            const QRect place = group->geometry();
            places += fmt::format(" {},{} {}x{}", place.x(), place.y(), place.width(), place.height());
        }
    return places + fmt::format(" row {}\n", AForm.OptionsRow()->height());
}

// The same with each tool.
std::string OptionGroupPlaces(TFormMain& AForm)
{
    std::string places;
    TToolRegistry& registry = *AForm.Registry();
    for (int32_t i = 0; i < registry.Count(); ++i) {
        AForm.SelectTool(registry.GetEntry(i).Tool);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        places += registry.GetEntry(i).Tool->GetId() + ":" + ShownGroupPlaces(AForm);
    }
    AForm.SelectToolById("pencil");
    return places;
}

// A window switched to a theme while it runs places the options bar's groups as a window started
// in that theme does, with every tool, in a window narrow enough for the bar to wrap: every theme
// reached from another one.
TEST_F(LayoutTest, ALiveThemeSwitchPlacesTheOptionsBarAsAStartInThatTheme)
{
    const std::vector<std::string> themes = ThemeIds();
    ASSERT_GE(themes.size(), 2u);
    const auto start = [this](const std::string& ATheme) {
        const std::vector<std::string> args = {"--theme=" + ATheme};
        Form = std::make_unique<TFormMain>(&args);
        Form->resize(640, 700);
        Form->show();
        Settle();
    };
    std::map<std::string, std::string> started;
    for (const std::string& theme : themes) {
        start(theme);
        started[theme] = OptionGroupPlaces(*Form);
        Form.reset();
    }
    for (size_t i = 0; i < themes.size(); ++i) {
        const std::string& from = themes[(i + 1) % themes.size()];
        SCOPED_TRACE(from + " > " + themes[i]);
        start(from);
        Form->ChangeTheme(Form->TokensFor(themes[i]));
        Settle();
        EXPECT_EQ(OptionGroupPlaces(*Form), started[themes[i]]);
        Form.reset();
    }
}

// An interface font chosen in the preferences while the window runs reaches the options bar at
// once: the tool in use keeps its bar, whose groups stand as in a window started with that font.
TEST_F(LayoutTest, AnInterfaceFontChosenWhileTheWindowRunsPlacesTheOptionsBarAsAStartWithIt)
{
    const std::string font = FontCatalog(false).at(1).Id;
    const auto start = [this](const std::vector<std::string>& AArgs) {
        Form = std::make_unique<TFormMain>(&AArgs);
        Form->resize(640, 700);
        Form->show();
        Settle();
    };
    start({"--ui-font=" + font});
    const std::string started = ShownGroupPlaces(*Form);
    Form.reset();
    start({});
    const std::string before = ShownGroupPlaces(*Form);
    EXPECT_NE(before, started) << "both fonts place the bar alike: the case is not shown";
    const std::string kept = Form->Preferences().UIFont;
    Form->Preferences().UIFont = font;
    Form->ApplyPreferences();
    Settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ShownGroupPlaces(*Form), started);
    Form->Preferences().UIFont = kept;
}

// A combo box that fits itself to its items fits to its own size hint, a little short of its
// longest item, and the toolkit does that on a timer a moment after an item changes (a change of
// language): whether it came before a look at the box was a matter of timing. The animation row
// keeps its boxes at the widths it gives them, each item whole, in every language.
TEST_F(LayoutTest, TheAnimationRowsBoxesKeepTheirWidthsWhenTheyFitThemselvesToTheirItems)
{
    Open(true);
    Form->OpenDocument(std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 16, 16), "");
    Settle();
    int shortHints = 0;
    for (const char* language : {"it", "en", "de", "es", "fr"}) {
        Form->SetInterfaceLanguage(language);
        Settle();
        for (const char* name : {"SpeedCombo", "RangeCombo"}) {
            SCOPED_TRACE(std::string(name) + ", " + language);
            auto* box = Form->findChild<QComboBox*>(name);
            ASSERT_NE(box, nullptr);
            const int given = box->width();
            if (box->sizeHint().width() < given) ++shortHints;
            // What the toolkit's timer does after an item changed.
            box->adjustSize();
            EXPECT_EQ(box->width(), given);
            for (int i = 0; i < box->count(); ++i)
                EXPECT_LE(TextWidthCeil(box->fontMetrics(), box->itemText(i)), FaceTextWidth(box)) << box->itemText(i).toStdString();
        }
    }
    EXPECT_GT(shortHints, 0) << "no box's own hint falls short: the case is not shown";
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
    EXPECT_EQ(Form->Toolbox()->GetRecordHint(), TranslateFmt("%s (%s)", Translate("Registra frame"), ShortcutText(ShortcutBits::Shift | 120)));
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
