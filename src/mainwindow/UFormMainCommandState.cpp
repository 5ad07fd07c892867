// What the active document's kind allows: the enabled state of the commands, the side panels and
// tab bar shown, the tool groups of the toolbox and the size text of the status bar.

#include "mainwindow/UFormMain.h"

#include "mainwindow/parts/UEffectsPart.h"

#include "mainwindow/parts/UTileMapPart.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "shell/UMainMenuTree.h"
#include "tilemaps/UTilesetPanelRules.h"
#include "tools/UToolContext.h"
#include "tools/UToolRegistry.h"
#include "views/UDockLayout.h"
#include "views/UPixelCanvasView.h"
#include "views/USidePanel.h"
#include "views/UToolbox.h"
#include "views/core/UDocumentCommandState.h"
#include "views/core/UViewCommands.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace qm {

namespace {

// Calls back when the watched widget changes its height.
class THeightWatch : public QObject {
public:
    THeightWatch(QWidget* AWidget, std::function<void()> AChanged) : QObject(AWidget), FChanged(std::move(AChanged))
    {
        AWidget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        if (AEvent->type() == QEvent::Resize) {
            const int height = static_cast<QWidget*>(AWatched)->height();
            if (height != FHeight) {
                FHeight = height;
                FChanged();
            }
        }
        return false;
    }

private:
    std::function<void()> FChanged;
    int FHeight = -1;
};

} // namespace

const std::vector<bool>& TFormMain::KindServedRows()
{
    if (FKindServedRows.empty() && !FActions->RowActions().empty()) {
        const auto commands = MenuCommands();
        constexpr uint32_t notYet =
            MenuRowFlags::DisabledAtStart | MenuRowFlags::NeverEnabled | MenuRowFlags::GroupAction;
        const std::vector<TMenuRow>& rows = MainMenuRows();
        FKindServedRows.assign(rows.size(), false);
        for (size_t i = 0; i < rows.size(); ++i)
            FKindServedRows[i] = rows[i].Kind == TMenuRowKind::Action && (rows[i].Flags & notYet) == 0 &&
                                 commands.count(rows[i].Command) > 0;
    }
    return FKindServedRows;
}

void TFormMain::UpdateDocumentActions()
{
    const std::vector<QAction*>& rowActions = FActions->RowActions();
    if (rowActions.empty()) return;
    const TDocumentKindState state = DocumentKindStateOf(FDocument);
    const std::vector<TMenuRow>& rows = MainMenuRows();
    // The rows are fixed: each row's rule is looked up once.
    static const std::vector<TKindRule> rules = [&rows] {
        const std::vector<std::string> paths = MenuRowPaths(rows);
        std::vector<TKindRule> result;
        for (size_t i = 0; i < rows.size(); ++i) result.push_back(MenuKindRule(paths[i], rows[i].Flags));
        return result;
    }();
    const std::vector<bool>& served = KindServedRows();
    // Entries whose command is not served yet keep their guard.
    for (size_t i = 0; i < rows.size() && i < rowActions.size(); ++i) {
        QAction* action = rowActions[i];
        if (!action || !served[i] || rules[i] == TKindRule::None) continue;
        action->setEnabled(KindRuleHolds(rules[i], state));
    }
    if (FEffectsPart) FEffectsPart->EnableAnimatedEffects(KindRuleHolds(kAnimatedEffectRule, state));

    // Side panels are shown or hidden, and laid out again, only when their state changes.
    bool changed = false;
    for (const std::string& id : KindPanelIds()) {
        QWidget* const tabBar = TilesetTabBar();
        QWidget* panel = id == "tileset-tabs" ? tabBar : FPanelColumn->FindSidePanel(id);
        const bool shown = KindRuleHolds(PanelKindRule(id), state);
        if (!panel || panel->isHidden() == !shown) continue;
        panel->setVisible(shown);
        if (panel != tabBar) changed = true;
    }
    if (changed) ApplyPanelOrder();

    if (!state.Tileset && MapMode()) SetMapMode(false);
    UpdateTilesetActions();
    UpdateToolboxFilter();
    UpdateSizeStatus();
}

void TFormMain::UpdateTilesetActions()
{
    const std::vector<QAction*>& rowActions = FActions->RowActions();
    if (!FDocument || rowActions.empty()) return;
    if (FServedTilesetActions.empty()) {
        const auto commands = MenuCommands();
        const std::vector<TMenuRow>& rows = MainMenuRows();
        for (size_t i = 0; i < rows.size() && i < rowActions.size(); ++i)
            if (rowActions[i] && (rows[i].Flags & MenuRowFlags::Tileset) && commands.count(rows[i].Command))
                FServedTilesetActions.insert(rowActions[i]);
    }
    for (QAction* action : FTilesetActions)
        action->setEnabled(FServedTilesetActions.count(action) > 0 &&
                           TilesetEntryEnabled(FActions->SourceText(action), FDocument, FContext->TerrainSet(), FContext->Terrain()));
}

void TFormMain::UpdateToolboxFilter()
{
    if (!FToolbox) return;
    const uint32_t hidden = HiddenToolGroups(DocumentKindStateOf(FDocument));
    FToolbox->SetHiddenGroups(hidden);
    FitToolPanel();
    if (!FRegistry) return;
    // A pixel tool of a group hidden now gives way to the pencil (in map mode, when the window
    // comes back to the canvas).
    const std::shared_ptr<ITool> tool = MapMode() ? FDrawTool : (FCanvasView ? FCanvasView->GetTool() : nullptr);
    const int32_t index = tool ? FRegistry->IndexOf(tool->GetId()) : -1;
    if (index < 0 || FRegistry->Find(tool->GetId()) != tool) return;
    if (!ToolGivesWayToPencil(FRegistry->GetEntry(index).Group, hidden)) return;
    if (MapMode()) FDrawTool = FRegistry->Find("pencil");
    else SelectTool(FRegistry->Find("pencil"));
}

void TFormMain::ToolsFollowGrid()
{
    UpdateToolboxFilter();  // the isometric tools and the column's width follow the grid
    if (FDocument && !FDocument->Grids().IsoEnabled) {
        const std::shared_ptr<ITool> tool = FCanvasView ? FCanvasView->GetTool() : nullptr;
        const int32_t index = tool && FRegistry ? FRegistry->IndexOf(tool->GetId()) : -1;
        if (index >= 0 && FRegistry->GetEntry(index).Group == 4) SelectTool(FRegistry->Find("pencil"));
    }
    UpdateKeyHints();
}

void TFormMain::FitToolPanel()
{
    if (!FToolPanel || !FToolbox) return;
    if (!FToolPanelWatch)
        FToolPanelWatch = new THeightWatch(FToolPanel, [this] { FitToolPanel(); });
    auto* scroll = qobject_cast<QScrollArea*>(FToolbox->parentWidget() ? FToolbox->parentWidget()->parentWidget() : nullptr);
    // The column is as wide as the document asks (wider with the isometric grid on), wider by
    // up to two columns when its buttons would run past the bottom edge, and scrolls beyond that.
    // The pixel tools decide the count in map mode too, so switching modes keeps the column.
    const bool iso = FDocument && FDocument->Grids().IsoEnabled;
    const int32_t base = ToolColumnWidth(iso);
    const int32_t least = FToolbox->ColumnsFor(base);
    const int32_t available = FToolPanel->height();
    const int32_t columns = FToolbox->ColumnsToFit(available, least, least + 2, FRegistry.get());
    const int32_t width = std::max(base, FToolbox->WidthFor(columns));
    const int32_t needed = FToolbox->HeightFor(width);
    const int32_t bar = scroll && needed > available ? scroll->verticalScrollBar()->sizeHint().width() : 0;
    if (scroll) FToolbox->resize(width, std::max(available, needed));
    if (FToolPanel->width() != width + bar) FToolPanel->resize(width + bar, FToolPanel->height());
}

void TFormMain::UpdateSizeStatus() { FStatusBar->SetSize(SizeStatusText(FDocument)); }

QWidget* TFormMain::TilesetTabBar() const { return FTileMapPart ? FTileMapPart->TabBar() : nullptr; }

} // namespace qm
