/*
 * Lays widgets out left to right in fixed-height lines, starting a new line when the next run of
 * entries would pass the width. Each entry keeps its margins, whether its width follows its text,
 * whether it is tied to the one before, and its width when added. Place both counts lines and,
 * when applying, sets each widget's geometry; HeightFor, sizeHint and setGeometry are built on it.
 * setGeometry then sizes the parent widget to the lines and reports that height through
 * OnHeightChange, while a resize of any entry's widget places the row again.
 */
#include "views/UWrapRowLayout.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QEvent>
#include <QScopeGuard>
#include <QWidget>

#include "shell/ui/UBoxWidth.h"

#include <algorithm>

namespace qm {

TWrapRowLayout::TWrapRowLayout(QWidget* AParent, int ALineHeight, int ALineGap)
    : QLayout(AParent), FLineHeight(ALineHeight), FLineGap(ALineGap)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
    // The row sets its own height; the toolkit's minimum would fight it.
    setSizeConstraint(QLayout::SetNoConstraint);
}

TWrapRowLayout::~TWrapRowLayout()
{
    // The layout owns the items it holds; takeAt removes an item from the list and hands it back
    // to the caller.
    for (TEntry& entry : FEntries) delete entry.Item;
}

void TWrapRowLayout::AddWidget(QWidget* AWidget, const QMargins& AMargins, bool AFitText, bool ATiedToPrevious)
{
    if (AWidget->parentWidget() != parentWidget()) addChildWidget(AWidget);
    // A tie on the first entry is dropped, as there is nothing before it. The widget's width now
    // becomes the least width of a text-fitted entry.
    FEntries.push_back({new QWidgetItem(AWidget), AMargins, AFitText, ATiedToPrevious && !FEntries.empty(), AWidget->width()});
    // The filter sees this widget's resizes, so the row can place itself again.
    AWidget->installEventFilter(this);
    // A box's width follows its items: the row is placed again when they change.
    if (auto* box = qobject_cast<QComboBox*>(AWidget)) {
        const QAbstractItemModel* model = box->model();
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            connect(model, signal, this, [this] { invalidate(); });
        connect(model, &QAbstractItemModel::dataChanged, this, [this] { invalidate(); });
        connect(model, &QAbstractItemModel::modelReset, this, [this] { invalidate(); });
    }
    invalidate();
}

void TWrapRowLayout::addItem(QLayoutItem* AItem)
{
    // Items added this way get no margins, no text fitting and no tie.
    FEntries.push_back({AItem, {}, false, false, AItem->widget() ? AItem->widget()->width() : 0});
    invalidate();
}

QLayoutItem* TWrapRowLayout::itemAt(int AIndex) const
{
    return AIndex >= 0 && AIndex < count() ? FEntries[static_cast<size_t>(AIndex)].Item : nullptr;
}

QLayoutItem* TWrapRowLayout::takeAt(int AIndex)
{
    if (AIndex < 0 || AIndex >= count()) return nullptr;
    QLayoutItem* item = FEntries[static_cast<size_t>(AIndex)].Item;
    FEntries.erase(FEntries.begin() + AIndex);
    invalidate();
    return item;
}

int TWrapRowLayout::WidthOf(const TEntry& AEntry, int ARowWidth) const
{
    const QWidget* widget = AEntry.Item->widget();
    if (!widget) return 0;
    // A combo box needs the width of its longest item, which its own hint falls a little short of.
    const auto* box = qobject_cast<const QComboBox*>(widget);
    const int fitted = box ? WidthForItems(const_cast<QComboBox*>(box)) : widget->sizeHint().width();
    // Without FitText the widget's current width stands. Either way the result is capped by the
    // maximum width and the room given; e.g. fitted 120, built 90, maximum 100, room 80 gives 80.
    const int width = AEntry.FitText ? std::max(AEntry.BuiltWidth, fitted) : widget->width();
    return std::min({width, widget->maximumWidth(), std::max(0, ARowWidth)});
}

bool TWrapRowLayout::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // FPlacing skips the resizes that Place itself causes; an invalid geometry means the row has
    // not been laid out yet.
    if (AEvent->type() == QEvent::Resize && !FPlacing && geometry().isValid()) {
        for (const TEntry& entry : FEntries)
            if (entry.Item->widget() == AWatched) {
                Place(geometry().topLeft(), geometry().width(), true);
                break;
            }
    }
    return QLayout::eventFilter(AWatched, AEvent);
}

int TWrapRowLayout::Place(const QPoint& ATopLeft, int AWidth, bool AApply) const
{
    // The previous flag is restored on exit, so a nested measuring call inside an applying one
    // keeps it set.
    const bool placing = FPlacing;
    FPlacing = FPlacing || AApply;
    const auto done = qScopeGuard([this, placing] { FPlacing = placing; });
    // Runs of tied entries move to a new line together.
    std::vector<std::vector<const TEntry*>> runs;
    for (const TEntry& entry : FEntries) {
        // Hidden widgets and items without a widget take no room.
        if (!entry.Item->widget() || entry.Item->widget()->isHidden()) continue;
        if (entry.Tied && !runs.empty()) runs.back().push_back(&entry);
        else runs.push_back({&entry});
    }
    int lines = 1, x = 0;
    for (const std::vector<const TEntry*>& run : runs) {
        int needed = 0;
        for (const TEntry* entry : run) needed += entry->Margins.left() + WidthOf(*entry, AWidth) + entry->Margins.right();
        // A line's first entry keeps no room on its left.
        if (x > 0 && x + needed > AWidth) {
            ++lines;
            x = 0;
        }
        for (const TEntry* entry : run) {
            if (x > 0) x += entry->Margins.left();
            // Only the room left on this line is offered, so an entry past the edge gets width 0.
            const int width = WidthOf(*entry, AWidth - x);
            if (AApply) {
                QWidget* widget = entry->Item->widget();
                // E.g. line height 24, gap 4, third line: 2 × 28 = 56 below the top, plus the top
                // margin.
                const int top = ATopLeft.y() + (lines - 1) * (FLineHeight + FLineGap) + entry->Margins.top();
                widget->setGeometry(ATopLeft.x() + x, top, width,
                                    std::max(0, FLineHeight - entry->Margins.top() - entry->Margins.bottom()));
            }
            x += width + entry->Margins.right();
        }
    }
    return lines;
}

int TWrapRowLayout::LinesFor(int AWidth) const { return Place({}, AWidth, false); }

int TWrapRowLayout::HeightFor(int AWidth) const
{
    const int lines = LinesFor(AWidth);
    // E.g. two lines of 24 with a gap of 4 give 52.
    return lines * FLineHeight + (lines - 1) * FLineGap;
}

QSize TWrapRowLayout::sizeHint() const
{
    int width = 0;
    for (const TEntry& entry : FEntries)
        if (entry.Item->widget() && !entry.Item->widget()->isHidden())
            width += entry.Margins.left() + WidthOf(entry, QWIDGETSIZE_MAX) + entry.Margins.right();
    // The hint is the width of every shown entry on a single line.
    return {width, FLineHeight};
}

QSize TWrapRowLayout::minimumSize() const { return {0, FLineHeight}; }

void TWrapRowLayout::setGeometry(const QRect& ARect)
{
    QLayout::setGeometry(ARect);
    Place(ARect.topLeft(), ARect.width(), true);
    // The row takes the height of its lines; whoever stacks it hears of the change.
    QWidget* row = parentWidget();
    const int height = HeightFor(ARect.width());
    if (row && row->height() != height) {
        row->resize(row->width(), height);
        if (OnHeightChange) OnHeightChange(height);
    }
}

} // namespace qm
