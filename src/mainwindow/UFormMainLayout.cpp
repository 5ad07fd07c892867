// The main window's control tree: bars, tool column, canvas, the right-hand column (its side
// panels are the panel column's) and the status bar (built by its own class).

#include "mainwindow/UFormMain.h"

#include "mainwindow/parts/UProjectPart.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>

#include "mainwindow/parts/UPartWidgets.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "shell/ui/UElidedComboBox.h"
#include "shell/ui/UThemeRemap.h"
#include "tools/UToolContext.h"
#include "tools/UToolRegistry.h"
#include "tilemaps/ui/UTerrainPanel.h"
#include "views/UColorPairView.h"
#include "views/UDocumentTabs.h"
#include "views/UNormalPicker.h"
#include "tilemaps/ui/UTileMapView.h"
#include "views/UPixelCanvasView.h"
#include "views/USidePanel.h"
#include "views/UToolOptionsBar.h"
#include "views/UToolbox.h"
#include "views/UValueWheel.h"
#include "views/core/UPanelLayout.h"

namespace qm {

namespace {

QString Q(const std::string& AText) { return QString::fromStdString(AText); }

} // namespace

TFillRect* TFormMain::AddBar(QWidget* AParent, TDockAlign AAlign, int32_t ASize, uint8_t ASides)
{
    return NewBar(AParent, FTheme->GetTokens(), AAlign, ASize, ASides);
}

QToolButton* TFormMain::AddIconButton(QWidget* AParent, TIconId AIcon, const std::string& AHint,
                                      std::function<void()> AOnClick)
{
    return NewIconButton(AParent, FTheme, AIcon, AHint, std::move(AOnClick));
}

TSidePanel* TFormMain::AddSidePanel(const std::string& AId, TIconId AIcon, const std::string& ATitle)
{
    return FPanelColumn->AddSidePanel(AId, AIcon, ATitle);
}

void TFormMain::DockBesideTools(QWidget* APanel)
{
    DockLayoutOf(FRoot).Dock(APanel, TDockAlign::Left);
    StackInOrder({FToolPanel, APanel});
}

void TFormMain::BuildPanels()
{
    const TThemeTokens tokens = FTheme->GetTokens();
    const TThemeMetrics& metrics = tokens.Metrics;

    // 1. The form and its root.
    setWindowTitle("Quillmere");
    resize(1280, 800);
    FRoot = new QWidget(this);
    setCentralWidget(FRoot);
    DockLayoutOf(FRoot);

    // 2.-4. Menu bar, isometric row and options row, from the top.
    FMenuBar = new QMenuBar(FRoot);
    FMenuBar->resize(100, static_cast<int>(metrics.MenuBarHeight));
    Dock(FMenuBar, TDockAlign::Top);
    FOptionsRow = AddBar(FRoot, TDockAlign::Top, static_cast<int32_t>(metrics.OptionsBarHeight), TFillRect::SideBottom);
    FOptionsBar = new TToolOptionsBar(FOptionsRow);
    FOptionsBar->resize(100, static_cast<int>(metrics.OptionsBarHeight));
    FOptionsBar->SetLineHeight(static_cast<int>(metrics.OptionsBarHeight));
    FOptionsBar->SetTheme(FTheme);
    Dock(FOptionsBar, TDockAlign::Client);
    // The row grows by the lines the options take on a narrow window; the bar's other controls
    // (docked beside it) keep their place and size on its first line.
    FOptionsBar->OnHeightChange = [row = FOptionsRow, bar = FOptionsBar, line = static_cast<int>(metrics.OptionsBarHeight)](int AHeight) {
        const int height = std::max(line, AHeight);
        const int grown = height - row->height();
        if (grown == 0) return;
        TDockLayout& layout = DockLayoutOf(row);
        for (QWidget* control : layout.Widgets()) {
            if (control == bar) continue;
            QMargins margins = layout.MarginsOf(control);
            margins.setBottom(margins.bottom() + grown);
            layout.SetMargins(control, margins);
        }
        row->resize(row->width(), height);
    };
    FIsoPanel = AddBar(FRoot, TDockAlign::Top, static_cast<int32_t>(metrics.OptionsBarHeight), TFillRect::SideBottom);
    FIsoPanel->hide();
    StackInOrder({FMenuBar, FIsoPanel, FOptionsRow});

    // 5. Status bar.
    FStatusBar->Build(FRoot, tokens);

    // 6. Tool column.
    FToolPanel = AddBar(FRoot, TDockAlign::Left, 80, TFillRect::SideRight);
    // The column scrolls when even its widest form cannot show every tool (FitToolPanel).
    auto* toolScroll = new QScrollArea(FToolPanel);
    toolScroll->setObjectName("quillmere-tool-scroll");
    toolScroll->setFrameShape(QFrame::NoFrame);
    toolScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    toolScroll->setWidgetResizable(false);
    toolScroll->setStyleSheet("QScrollArea#quillmere-tool-scroll { background: transparent; }");
    toolScroll->viewport()->setAutoFillBackground(false);
    Dock(toolScroll, TDockAlign::Client);
    FToolbox = new TToolbox;
    FToolbox->resize(80, 400);
    toolScroll->setWidget(FToolbox);
    FToolbox->setAutoFillBackground(false);
    FToolbox->SetTheme(FTheme);
    FToolbox->SetRecordHint(Translate("Registra frame"));
    FToolbox->SetRegistry(FRegistry.get());

    // 7. Project folder panel, right of the tool column, hidden at start.
    FProjectPart->BuildPanel();

    // 8. Right-hand column.
    FRightColumn = AddBar(FRoot, TDockAlign::Right, 264, TFillRect::SideLeft);
    FRightColumn->SetFill(tokens.Colors.BgApp);
    DockLayoutOf(FRightColumn).setContentsMargins(8, 8, 8, 0);

    TSidePanel* preview = FPanelColumn->AddSidePanel(FRightColumn, "preview", TIconId::PanelPreview, Translate("Anteprima"));
    FPreviewFrame = new TFillRect(nullptr, tokens.Colors.CanvasSurround);
    FPreviewFrame->SetRadius(metrics.RadiusField);
    FPreviewFrame->resize(200, 128);
    preview->AddContent(FPreviewFrame, QMargins(0, 8, 0, 0));
    FPreview = new TPixelCanvasView(FPreviewFrame);
    FPreview->SetInteractive(false);
    FPreview->SetAutoFit(true);
    FPreview->SetMaxFitZoom(1);
    FPreview->SetShowPixelGrid(false);
    FPreview->setAttribute(Qt::WA_TransparentForMouseEvents);
    FPreview->SetTheme(FTheme);
    FPreview->SetContext(FContext);
    Dock(FPreview, TDockAlign::Client);

    FColorsSection = FPanelColumn->AddSidePanel(FRightColumn, "colors", TIconId::PanelColors, Translate("Colori"));
    FColorRow = new TFillRect(nullptr);
    FColorRow->resize(200, 44);
    FColorsSection->AddContent(FColorRow, QMargins(0, 4, 0, 0));
    FColorPair = new TColorPairView(FColorRow);
    FColorPair->resize(36, 36);
    Dock(FColorPair, TDockAlign::Left, QMargins(0, 4, 0, 4));
    FColorPair->SetTheme(FTheme);
    FColorPair->SetContext(FContext);
    FColorLabel = new QLabel(FColorRow);
    FColorLabel->setWordWrap(true);
    StyleLabel(FColorLabel, tokens.Fonts.MonoFamily, 11, tokens.Colors.TextMuted);
    Dock(FColorLabel, TDockAlign::Client, QMargins(12, 0, 0, 0));
    FNormalPicker = new TNormalPicker;
    FColorsSection->AddContent(FNormalPicker, QMargins(0, 6, 0, 2));
    FNormalPicker->SetTheme(FTheme);
    FNormalPicker->SetContext(FContext);
    FNormalPicker->setToolTip(Q(Translate("Direzione della normale: tasto sinistro = primaria, destro = secondaria")));
    FNormalPicker->hide();

    FPanelColumn->BuildScroll(FRightColumn);
    // In this window and every other the program opens (its dialogs, the effect dialogs, the
    // script windows), the wheel changes only the value that has the keys; over the others it
    // scrolls what scrolls round them.
    TValueWheel::Install();

    // The centre exists before the parts build: the tile-map part docks its views in it.
    FCentre = new QWidget(FRoot);
    DockLayoutOf(FCentre);

    for (const std::unique_ptr<TWindowPart>& part : FParts) part->BuildWidgets();


    // 9. Centre: the document tabs and the canvas.
    Dock(FCentre, TDockAlign::Client);
    FDocTabs = new TDocumentTabs(FCentre);
    FDocTabs->resize(100, TDocumentTabs::kHeight);
    FDocTabs->setObjectName("DocTabs");
    FDocTabs->SetTheme(FTheme);
    FDocTabs->OnSelectTab = [this](TDocumentTabs&, int32_t AIndex) { TabSelect(AIndex); };
    FDocTabs->OnCloseTab = [this](TDocumentTabs&, int32_t AIndex) { TabClose(AIndex); };
    Dock(FDocTabs, TDockAlign::Top);
    StackInOrder({FDocTabs, TilesetTabBar()});
    FCanvasView = new TPixelCanvasView(FCentre);
    FCanvasView->SetTheme(FTheme);
    FCanvasView->SetContext(FContext);
    Dock(FCanvasView, TDockAlign::Client);

    // 10. Order and preferences.
    ApplyPanelOrder();
    FTheme->Subscribe(FRoot, [this](ITheme&) { ApplyLayoutColors(); });
    connect(FRoot, &QObject::destroyed, FRoot, [theme = FTheme, root = FRoot] { theme->Unsubscribe(root); });
    FPanelColumn->ApplyPanelPreferences();
}

void TFormMain::ReleasePanels()
{
    if (FOptionsBar) FOptionsBar->SetTool(nullptr, TIconId::Pencil);
    if (FToolbox) FToolbox->SetActiveTool(nullptr);
    FPanelColumn->ReleaseDropLine();
    delete FRoot;
    FRoot = nullptr;
    FStatusBar->Release();
    FPanelColumn->Release();
    FOptionsBar = nullptr;
    FToolbox = nullptr;
    FCanvasView = nullptr;
    FDocTabs = nullptr;
}

void TFormMain::ApplyLayoutColors()
{
    const TThemeTokens tokens = FTheme->GetTokens();
    for (TFillRect* bar : {FOptionsRow, FIsoPanel, FToolPanel}) {
        bar->SetFill(tokens.Colors.BgPanel);
        bar->SetStroke(tokens.Colors.Line, bar->Sides());
    }
    FStatusBar->ApplyColors(tokens);
    FRightColumn->SetFill(tokens.Colors.BgApp);
    FRightColumn->SetStroke(tokens.Colors.Line, FRightColumn->Sides());
    FPreviewFrame->SetFill(tokens.Colors.CanvasSurround);
    FPanelColumn->ApplyColors(tokens);
    StyleLabel(FColorLabel, tokens.Fonts.MonoFamily, 11, tokens.Colors.TextMuted);
    // The options bar rebuilds only when told; it keeps the tool and icon it shows (a map tool's
    // among them).
    if (const std::shared_ptr<ITool> tool = FOptionsBar->GetTool()) FOptionsBar->SetTool(tool, FOptionsBar->GetToolIcon());
}

void TFormMain::ApplyPanelOrder() { FPanelColumn->ApplyPanelOrder(); }

void TFormMain::UpdateKeyHints()
{
    if (!FStatusBar->Keys()) return;
    const std::shared_ptr<ITool> tool = ToolInUse();
    const TSpriteDocument* document = FCanvasView ? FCanvasView->GetDocument() : nullptr;
    const bool snap = document && document->Grids().SnapEnabled;
    FStatusBar->SetKeyHints(
        KeyHintsText(StatusKeyHints(tool.get(), MapMode(), FCanvasView->GetAltTool() != nullptr, snap)));
}

} // namespace qm
