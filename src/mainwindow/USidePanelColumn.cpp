/*
 * Builds and keeps the window's column of side panels, each stacked at the top of either a fixed
 * parent or a scrolling content widget, in an order of panel ids. The order starts from the
 * default and is merged with the stored one. The user can change it by dragging a panel, while a
 * thin accent line marks the drop point, or by a step request from the panel itself. Every change
 * of order or collapse state goes into the host's preferences and is saved through the callback
 * given at construction. BuildScroll has to run before panels are added to the scroll content.
 */
#include "mainwindow/USidePanelColumn.h"

#include "mainwindow/UWindowHost.h"
#include "shell/UPreferences.h"
#include "shell/UTheme.h"
#include "views/UDockLayout.h"
#include "views/USidePanel.h"
#include "shell/UPanelOrder.h"
#include "views/core/UPanelLayout.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace qm {

namespace {

QString Q(const std::string& AText) { return QString::fromStdString(AText); }

// The property that names a side panel's place in the stored order.
constexpr const char* kPanelIdProperty = "qmPanelId";

// Reads back the id set in AddSidePanel; a panel without it gives an empty string.
QString PanelIdText(const TSidePanel* APanel) { return APanel->property(kPanelIdProperty).toString(); }

std::string PanelId(const TSidePanel* APanel) { return PanelIdText(APanel).toStdString(); }

} // namespace

TSidePanelColumn::TSidePanelColumn(QWidget* AWindow, IWindowHost& AHost, std::function<void()> ASavePreferences)
    : FWindow(AWindow), FHost(AHost), FSavePreferences(std::move(ASavePreferences)), FPanelOrder(DefaultPanelOrder())
{
}

// Each panel is docked at the top with an 8 px gap below it and tagged with its id, both as object
// name and as property. Its toggle, drag and move events are wired back to this column. Creation
// order is also the search order of FindSidePanel.
TSidePanel* TSidePanelColumn::AddSidePanel(QWidget* AParent, const std::string& AId, TIconId AIcon,
                                           const std::string& ATitle)
{
    auto* panel = new TSidePanel(AParent);
    Dock(panel, TDockAlign::Top, QMargins(0, 0, 0, 8));
    panel->SetTheme(FHost.Theme());
    panel->SetIcon(AIcon);
    panel->SetTitle(ATitle);
    panel->setObjectName(Q(AId));
    panel->setProperty(kPanelIdProperty, Q(AId));
    panel->OnToggle = [this](TSidePanel& ASender) { SidePanelToggled(ASender); };
    panel->OnDragStart = [this](TSidePanel& ASender) { SidePanelDragStart(ASender); };
    panel->OnDragMove = [this](TSidePanel& ASender, QPointF APoint) { SidePanelDragMove(ASender, APoint); };
    panel->OnDragEnd = [this](TSidePanel& ASender, bool ACancelled) { SidePanelDragEnd(ASender, ACancelled); };
    panel->OnMoveRequest = [this](TSidePanel& ASender, int ADelta) { SidePanelMoveRequest(ASender, ADelta); };
    FSidePanels.push_back(panel);
    return panel;
}

TSidePanel* TSidePanelColumn::AddSidePanel(const std::string& AId, TIconId AIcon, const std::string& ATitle)
{
    // Places the panel in the scroll content, so BuildScroll must have run first.
    return AddSidePanel(FPanelContent, AId, AIcon, ATitle);
}

void TSidePanelColumn::BuildScroll(QWidget* AColumn)
{
    FPanelScroll = new QScrollArea(AColumn);
    FPanelScroll->setFrameShape(QFrame::NoFrame);
    // The content widget follows the scroll area's width and the horizontal bar is off, so panels
    // always fit the column and scroll only vertically.
    FPanelScroll->setWidgetResizable(true);
    FPanelScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Reached by Tab; a click between or inside the panels that no control takes leaves the keys
    // where they were.
    FPanelScroll->setFocusPolicy(Qt::TabFocus);
    FPanelScroll->setStyleSheet("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }");
    FPanelContent = new QWidget;
    // The content gets its dock layout before it is handed to the scroll area.
    DockLayoutOf(FPanelContent);
    FPanelScroll->setWidget(FPanelContent);
    Dock(FPanelScroll, TDockAlign::Client);
}

TSidePanel* TSidePanelColumn::FindSidePanel(const std::string& AId) const
{
    const QString id = Q(AId);
    // A linear search: with duplicate ids the first panel created wins, and nullptr means no panel
    // has that id.
    for (TSidePanel* panel : FSidePanels)
        if (PanelIdText(panel) == id) return panel;
    return nullptr;
}

void TSidePanelColumn::ApplyPanelOrder()
{
    if (FSidePanels.empty() || FPanelOrder.empty()) return;
    std::vector<QWidget*> fixed, scroll;
    // Ids without a panel are skipped, and panels whose id is not in the order stay where they
    // are. Fixed and scrolled panels are stacked separately because they have different parents.
    for (const std::string& id : FPanelOrder) {
        TSidePanel* panel = FindSidePanel(id);
        if (!panel) continue;
        if (FPanelContent && panel->parentWidget() == FPanelContent) scroll.push_back(panel);
        else fixed.push_back(panel);
    }
    StackInOrder(fixed);
    StackInOrder(scroll);
    Settle();
}

void TSidePanelColumn::Settle()
{
    if (!FPanelContent || !FPanelContent->layout()) return;
    // Each panel first takes the height of its content, then the column stacks them.
    for (TSidePanel* panel : FSidePanels)
        if (!panel->isHidden() && panel->layout()) panel->layout()->activate();
    FPanelContent->layout()->activate();
    // The layout request is sent synchronously, so the scroll area recomputes its content size now
    // rather than on a later event.
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(FPanelScroll, &request);
}

void TSidePanelColumn::ApplyPanelPreferences()
{
    TPreferences& prefs = FHost.Preferences();
    for (TSidePanel* panel : FSidePanels) panel->SetCollapsed(prefs.IsPanelCollapsed(PanelId(panel)));
    // MergePanelOrder combines the stored order with the default order.
    FPanelOrder = MergePanelOrder(prefs.PanelOrder, DefaultPanelOrder());
    ApplyPanelOrder();
}

void TSidePanelColumn::ResetPanelLayout()
{
    TPreferences& prefs = FHost.Preferences();
    FPanelOrder = DefaultPanelOrder();
    // Clears the stored order and expands every panel, in the preferences as well as on screen,
    // then saves at once.
    prefs.PanelOrder.clear();
    for (TSidePanel* panel : FSidePanels) {
        panel->SetCollapsed(false);
        prefs.SetPanelCollapsed(PanelId(panel), false);
    }
    ApplyPanelOrder();
    FSavePreferences();
}

void TSidePanelColumn::ApplyColors(const TThemeTokens& ATokens)
{
    // Only an existing drop line is recoloured; a line created later takes the accent colour when
    // it is made.
    if (FDropLine) FDropLine->SetFill(ATokens.Colors.Accent);
}

void TSidePanelColumn::ReleaseDropLine()
{
    // Resetting the pointer to null lets the next drag create a fresh line.
    delete FDropLine;
    FDropLine = nullptr;
}

// Only forgets the pointers and deletes no panel. Afterwards lookups find nothing and
// ApplyPanelOrder returns early.
void TSidePanelColumn::Release() { FSidePanels.clear(); }

QWidget* TSidePanelColumn::DropLine() const { return FDropLine; }

void TSidePanelColumn::SidePanelToggled(TSidePanel& ASender)
{
    FHost.Preferences().SetPanelCollapsed(PanelId(&ASender), ASender.GetCollapsed());
    FSavePreferences();
}

void TSidePanelColumn::SidePanelDragStart(TSidePanel& ASender)
{
    // The drop line is created once and then reused. It is moved under the dragged panel's parent
    // so its geometry shares the panel's coordinates, and it stays hidden until a drop target is
    // found.
    if (!FDropLine) {
        FDropLine = new TFillRect(FWindow, FHost.Theme()->GetTokens().Colors.Accent);
        FDropLine->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    FDropLine->setParent(ASender.parentWidget());
    FDropLine->hide();
    FDropLine->raise();
    FDropNeighbor.clear();
}

void TSidePanelColumn::SidePanelDragMove(TSidePanel& ASender, QPointF AScreenPoint)
{
    QWidget* parent = ASender.parentWidget();
    if (!parent) return;
    if (FPanelContent && parent == FPanelContent) {
        const QPointF inScroll = FPanelScroll->mapFromGlobal(AScreenPoint);
        QScrollBar* bar = FPanelScroll->verticalScrollBar();
        // Auto-scroll: a pointer within 24 px of the top or bottom edge scrolls by 12 per move.
        // For example, in a 400 px high area a pointer at y 390 scrolls down, and QScrollBar keeps
        // the value within its range.
        if (inScroll.y() < 24) bar->setValue(std::max(0, bar->value() - 12));
        else if (inScroll.y() > FPanelScroll->height() - 24) bar->setValue(bar->value() + 12);
    }
    std::vector<TPanelSlot> panelSlots;
    for (const std::string& id : FPanelOrder) {
        TSidePanel* panel = FindSidePanel(id);
        if (!panel) continue;
        const auto* layout = qobject_cast<TDockLayout*>(parent->layout());
        // Every ordered panel gets a slot, including the dock layout's top margin, but only
        // visible panels under the same parent can be drop candidates.
        const bool candidate = !panel->isHidden() && panel->parentWidget() == parent;
        panelSlots.push_back({id, static_cast<double>(panel->y()), static_cast<double>(panel->height()),
                         layout ? static_cast<double>(layout->MarginsOf(panel).top()) : 0.0, candidate});
    }
    // The scroll box's content moves under a fixed pointer: its coordinates are taken after scrolling.
    const QPointF point = parent->mapFromGlobal(AScreenPoint);
    const TPanelDrop drop = FindPanelDrop(panelSlots, point.y());
    FDropNeighbor = drop.Neighbor;
    FDropAfter = drop.After;
    // An empty neighbour means there is no drop target at this point. The line is not moved, and a
    // drag end here changes nothing.
    if (FDropNeighbor.empty()) return;
    // A 2 px line at the dragged panel's x and width, never placed above the parent's top.
    FDropLine->setGeometry(ASender.x(), static_cast<int>(std::max(0.0, drop.LineY)), ASender.width(), 2);
    FDropLine->show();
    FDropLine->raise();
}

void TSidePanelColumn::SidePanelDragEnd(TSidePanel& ASender, bool ACancelled)
{
    if (FDropLine) FDropLine->hide();
    // A cancelled drag, or one that found no neighbour, leaves the order as it was.
    if (ACancelled || FDropNeighbor.empty()) {
        FDropNeighbor.clear();
        return;
    }
    FPanelOrder = MovePanelInOrder(FPanelOrder, PanelId(&ASender), FDropNeighbor, FDropAfter);
    FDropNeighbor.clear();
    StoreOrder();
}

void TSidePanelColumn::SidePanelMoveRequest(TSidePanel& ASender, int ADelta)
{
    std::vector<std::string> siblings;
    for (const std::string& id : FPanelOrder) {
        TSidePanel* panel = FindSidePanel(id);
        // Only visible panels that share the sender's parent count as neighbours for a step, taken
        // in the current order.
        if (panel && !panel->isHidden() && panel->parentWidget() == ASender.parentWidget()) siblings.push_back(id);
    }
    const auto moved = MovePanelByStep(FPanelOrder, siblings, PanelId(&ASender), ADelta);
    // An empty result means the panel cannot move that way, and nothing is stored.
    if (!moved) return;
    FPanelOrder = *moved;
    StoreOrder();
    // Focus goes back to the moved panel after it has been re-stacked.
    ASender.setFocus();
}

void TSidePanelColumn::StoreOrder()
{
    // Re-stacks the panels first, then copies the order into the preferences and saves.
    ApplyPanelOrder();
    FHost.Preferences().PanelOrder = FPanelOrder;
    FSavePreferences();
}

} // namespace qm
