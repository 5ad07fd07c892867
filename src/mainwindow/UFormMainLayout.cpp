// The main window's control tree: bars, tool column, canvas, the right-hand column of side
// panels with their order and collapsed state, and the status bar (built by its own class).

#include "mainwindow/UFormMain.h"

#include "mainwindow/parts/UProjectPart.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>

#include "mainwindow/parts/UPartWidgets.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "shell/UPanelOrder.h"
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
#include "views/UPixelIcon.h"
#include "views/USidePanel.h"
#include "views/UToolOptionsBar.h"
#include "views/UToolbox.h"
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

TSidePanel* TFormMain::AddSidePanel(QWidget* AParent, const std::string& AId, TIconId AIcon, const std::string& ATitle)
{
    auto* panel = new TSidePanel(AParent);
    Dock(panel, TDockAlign::Top, QMargins(0, 0, 0, 8));
    panel->SetTheme(FTheme);
    panel->SetIcon(AIcon);
    panel->SetTitle(ATitle);
    panel->setObjectName(Q(AId));
    panel->setProperty("qmPanelId", Q(AId));
    panel->OnToggle = [this](TSidePanel& ASender) { SidePanelToggled(ASender); };
    panel->OnDragStart = [this](TSidePanel& ASender) { SidePanelDragStart(ASender); };
    panel->OnDragMove = [this](TSidePanel& ASender, QPointF APoint) { SidePanelDragMove(ASender, APoint); };
    panel->OnDragEnd = [this](TSidePanel& ASender, bool ACancelled) { SidePanelDragEnd(ASender, ACancelled); };
    panel->OnMoveRequest = [this](TSidePanel& ASender, int ADelta) { SidePanelMoveRequest(ASender, ADelta); };
    FSidePanels.push_back(panel);
    return panel;
}

namespace {

std::string PanelId(const TSidePanel* APanel) { return APanel->property("qmPanelId").toString().toStdString(); }

} // namespace

TSidePanel* TFormMain::AddSidePanel(const std::string& AId, TIconId AIcon, const std::string& ATitle)
{
    return AddSidePanel(FPanelContent, AId, AIcon, ATitle);
}

void TFormMain::DockBesideTools(QWidget* APanel)
{
    DockLayoutOf(FRoot).Dock(APanel, TDockAlign::Left);
    StackInOrder({FToolPanel, APanel});
}

TSidePanel* TFormMain::FindSidePanel(const std::string& AId) const
{
    for (TSidePanel* panel : FSidePanels)
        if (PanelId(panel) == AId) return panel;
    return nullptr;
}

void TFormMain::BuildPanels()
{
    const TThemeTokens tokens = FTheme->GetTokens();
    const TThemeMetrics& metrics = tokens.Metrics;
    FPanelOrder = DefaultPanelOrder();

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
    FOptionsBar->SetTheme(FTheme);
    FBeerButton = AddIconButton(FOptionsRow, TIconId::Beer, Translate("Offrimi una birra"), nullptr);
    FBeerButton->resize(28, FBeerButton->height());
    Dock(FBeerButton, TDockAlign::Right, QMargins(4, 6, 8, 6));
    static_cast<TPixelIcon*>(FBeerButton->property("qmIcon").value<void*>())->SetColorRole(TIconColorRole::TextMuted);
    Dock(FOptionsBar, TDockAlign::Client);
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
    FToolbox->SetRecordHint(Translate("Registra frame (Maiusc+F9)"));
    FToolbox->SetRegistry(FRegistry.get());

    // 7. Project folder panel, right of the tool column, hidden at start.
    FProjectPart->BuildPanel();

    // 8. Right-hand column.
    FRightColumn = AddBar(FRoot, TDockAlign::Right, 264, TFillRect::SideLeft);
    FRightColumn->SetFill(tokens.Colors.BgApp);
    DockLayoutOf(FRightColumn).setContentsMargins(8, 8, 8, 0);

    TSidePanel* preview = AddSidePanel(FRightColumn, "preview", TIconId::PanelPreview, Translate("Anteprima"));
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

    FColorsSection = AddSidePanel(FRightColumn, "colors", TIconId::PanelColors, Translate("Colori"));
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

    FPanelScroll = new QScrollArea(FRightColumn);
    FPanelScroll->setFrameShape(QFrame::NoFrame);
    FPanelScroll->setWidgetResizable(true);
    FPanelScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FPanelScroll->setStyleSheet("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }");
    FPanelContent = new QWidget;
    DockLayoutOf(FPanelContent);
    FPanelScroll->setWidget(FPanelContent);
    Dock(FPanelScroll, TDockAlign::Client);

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
    ApplyPanelPreferences();
}

void TFormMain::ReleasePanels()
{
    if (FOptionsBar) FOptionsBar->SetTool(nullptr, TIconId::Pencil);
    if (FToolbox) FToolbox->SetActiveTool(nullptr);
    delete FDropLine;
    FDropLine = nullptr;
    delete FRoot;
    FRoot = nullptr;
    FStatusBar->Release();
    FSidePanels.clear();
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
    if (FDropLine) FDropLine->SetFill(tokens.Colors.Accent);
    StyleLabel(FColorLabel, tokens.Fonts.MonoFamily, 11, tokens.Colors.TextMuted);
    // The options bar rebuilds only when told.
    if (FOptionsBar->GetTool()) {
        const auto tool = FOptionsBar->GetTool();
        TIconId icon = TIconId::Pencil;
        const int32_t index = FRegistry ? FRegistry->IndexOf(tool->GetId()) : -1;
        if (index >= 0) TryIconIdFromName(FRegistry->GetEntry(index).IconName, icon);
        FOptionsBar->SetTool(tool, icon);
    }
}

void TFormMain::ApplyPanelOrder()
{
    if (FSidePanels.empty() || FPanelOrder.empty()) return;
    std::vector<QWidget*> fixed, scroll;
    for (const std::string& id : FPanelOrder) {
        TSidePanel* panel = FindSidePanel(id);
        if (!panel) continue;
        if (FPanelContent && panel->parentWidget() == FPanelContent) scroll.push_back(panel);
        else fixed.push_back(panel);
    }
    StackInOrder(fixed);
    StackInOrder(scroll);
}

void TFormMain::ApplyPanelPreferences()
{
    for (TSidePanel* panel : FSidePanels) panel->SetCollapsed(FPreferences->IsPanelCollapsed(PanelId(panel)));
    FPanelOrder = MergePanelOrder(FPreferences->PanelOrder, DefaultPanelOrder());
    ApplyPanelOrder();
}

void TFormMain::SidePanelToggled(TSidePanel& ASender)
{
    FPreferences->SetPanelCollapsed(PanelId(&ASender), ASender.GetCollapsed());
    SavePreferences();
}

void TFormMain::SidePanelDragStart(TSidePanel& ASender)
{
    if (!FDropLine) {
        FDropLine = new TFillRect(this, FTheme->GetTokens().Colors.Accent);
        FDropLine->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    FDropLine->setParent(ASender.parentWidget());
    FDropLine->hide();
    FDropLine->raise();
    FDropNeighbor.clear();
}

void TFormMain::SidePanelDragMove(TSidePanel& ASender, QPointF AScreenPoint)
{
    QWidget* parent = ASender.parentWidget();
    if (!parent) return;
    if (FPanelContent && parent == FPanelContent) {
        const QPointF inScroll = FPanelScroll->mapFromGlobal(AScreenPoint);
        QScrollBar* bar = FPanelScroll->verticalScrollBar();
        if (inScroll.y() < 24) bar->setValue(std::max(0, bar->value() - 12));
        else if (inScroll.y() > FPanelScroll->height() - 24) bar->setValue(bar->value() + 12);
    }
    std::vector<TPanelSlot> panelSlots;
    for (const std::string& id : FPanelOrder) {
        TSidePanel* panel = FindSidePanel(id);
        if (!panel) continue;
        const auto* layout = qobject_cast<TDockLayout*>(parent->layout());
        const bool candidate = !panel->isHidden() && panel->parentWidget() == parent;
        panelSlots.push_back({id, static_cast<double>(panel->y()), static_cast<double>(panel->height()),
                         layout ? static_cast<double>(layout->MarginsOf(panel).top()) : 0.0, candidate});
    }
    // The scroll box's content moves under a fixed pointer: its coordinates are taken after scrolling.
    const QPointF point = parent->mapFromGlobal(AScreenPoint);
    const TPanelDrop drop = FindPanelDrop(panelSlots, point.y());
    FDropNeighbor = drop.Neighbor;
    FDropAfter = drop.After;
    if (FDropNeighbor.empty()) return;
    FDropLine->setGeometry(ASender.x(), static_cast<int>(std::max(0.0, drop.LineY)), ASender.width(), 2);
    FDropLine->show();
    FDropLine->raise();
}

void TFormMain::SidePanelDragEnd(TSidePanel& ASender, bool ACancelled)
{
    if (FDropLine) FDropLine->hide();
    if (ACancelled || FDropNeighbor.empty()) {
        FDropNeighbor.clear();
        return;
    }
    FPanelOrder = MovePanelInOrder(FPanelOrder, PanelId(&ASender), FDropNeighbor, FDropAfter);
    FDropNeighbor.clear();
    ApplyPanelOrder();
    FPreferences->PanelOrder = FPanelOrder;
    SavePreferences();
}

void TFormMain::SidePanelMoveRequest(TSidePanel& ASender, int ADelta)
{
    std::vector<std::string> siblings;
    for (const std::string& id : FPanelOrder) {
        TSidePanel* panel = FindSidePanel(id);
        if (panel && !panel->isHidden() && panel->parentWidget() == ASender.parentWidget()) siblings.push_back(id);
    }
    const auto moved = MovePanelByStep(FPanelOrder, siblings, PanelId(&ASender), ADelta);
    if (!moved) return;
    FPanelOrder = *moved;
    ApplyPanelOrder();
    FPreferences->PanelOrder = FPanelOrder;
    SavePreferences();
    ASender.setFocus();
}

void TFormMain::ResetPanelLayout()
{
    FPanelOrder = DefaultPanelOrder();
    FPreferences->PanelOrder.clear();
    for (TSidePanel* panel : FSidePanels) {
        panel->SetCollapsed(false);
        FPreferences->SetPanelCollapsed(PanelId(panel), false);
    }
    ApplyPanelOrder();
    SavePreferences();
}

void TFormMain::ShowIsolatedStatus(const std::string& AText) { FStatusBar->SetIsolated(AText); }

void TFormMain::UpdateKeyHints()
{
    if (!FStatusBar->Keys()) return;
    TTileMapView* mapView = MapView();
    const std::shared_ptr<ITool> tool = MapMode() && mapView ? mapView->GetTool()
                                        : FCanvasView ? FCanvasView->GetTool() : nullptr;
    const TSpriteDocument* document = FCanvasView ? FCanvasView->GetDocument() : nullptr;
    const bool snap = document && document->Grids().SnapEnabled;
    FStatusBar->SetKeyHints(
        KeyHintsText(StatusKeyHints(tool.get(), MapMode(), FCanvasView->GetAltTool() != nullptr, snap)));
}

} // namespace qm
