/*
 * TDockLayout keeps each item with an alignment, margins and an order value. setGeometry walks the
 * alignments in a fixed sequence, each time taking the visible children of that alignment in order
 * and cutting their size out of a free rectangle held in left, top, right and bottom. Widgets
 * docked through Dock are watched so that a resize of their own invalidates the layout, while
 * FPlacing stops the resizes that placement itself causes from doing so. TFillRect paints a fill
 * and one-device-pixel strokes on chosen sides; DockLayoutOf, Dock and StackInOrder create the
 * layout on demand and assign order values.
 */
#include "views/UDockLayout.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

#include "shell/ui/UThemeRemap.h"

#include <algorithm>

namespace qm {

TDockLayout::TDockLayout(QWidget* AParent) : QLayout(AParent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

TDockLayout::~TDockLayout()
{
    // Entries own their layout items; deleting a QWidgetItem leaves its widget alive.
    for (TEntry& entry : FEntries) delete entry.Item;
}

const TDockLayout::TEntry* TDockLayout::EntryOf(const QWidget* AWidget) const
{
    for (const TEntry& entry : FEntries)
        if (entry.Item->widget() == AWidget) return &entry;
    return nullptr;
}

void TDockLayout::Dock(QWidget* AWidget, TDockAlign AAlign, const QMargins& AMargins)
{
    // A widget already docked keeps its entry and order value; only the alignment and margins
    // change.
    if (auto* entry = const_cast<TEntry*>(EntryOf(AWidget))) {
        entry->Align = AAlign;
        entry->Margins = AMargins;
    } else {
        if (AWidget->parentWidget() != parentWidget()) addChildWidget(AWidget);
        AWidget->installEventFilter(this);
        // FNextOrder grows by one per new entry, so children without SetOrder stack in the order
        // they were docked.
        FEntries.push_back({new QWidgetItem(AWidget), AAlign, AMargins, FNextOrder});
        FNextOrder += 1;
    }
    invalidate();
}

bool TDockLayout::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // Resizes during setGeometry come from placement itself and are ignored, or each placement
    // would schedule another.
    if (AEvent->type() == QEvent::Resize && !FPlacing && EntryOf(static_cast<QWidget*>(AWatched))) invalidate();
    return QLayout::eventFilter(AWatched, AEvent);
}

void TDockLayout::Undock(QWidget* AWidget)
{
    AWidget->removeEventFilter(this);
    for (auto it = FEntries.begin(); it != FEntries.end(); ++it)
        if (it->Item->widget() == AWidget) {
            // Only the layout item is deleted; the widget stays a child of its parent, no longer
            // placed.
            delete it->Item;
            FEntries.erase(it);
            invalidate();
            return;
        }
}

TDockAlign TDockLayout::AlignOf(const QWidget* AWidget) const
{
    const TEntry* entry = EntryOf(AWidget);
    return entry ? entry->Align : TDockAlign::None;
}

QMargins TDockLayout::MarginsOf(const QWidget* AWidget) const
{
    const TEntry* entry = EntryOf(AWidget);
    return entry ? entry->Margins : QMargins();
}

void TDockLayout::SetMargins(QWidget* AWidget, const QMargins& AMargins)
{
    if (auto* entry = const_cast<TEntry*>(EntryOf(AWidget))) {
        entry->Margins = AMargins;
        invalidate();
    }
}

void TDockLayout::SetOrder(QWidget* AWidget, double AOrder)
{
    if (auto* entry = const_cast<TEntry*>(EntryOf(AWidget))) {
        entry->Order = AOrder;
        invalidate();
    }
}

std::vector<const TDockLayout::TEntry*> TDockLayout::Sorted() const
{
    std::vector<const TEntry*> list;
    for (const TEntry& entry : FEntries) list.push_back(&entry);
    // A stable sort keeps entries with equal order values in the sequence they were added.
    std::stable_sort(list.begin(), list.end(), [](const TEntry* A, const TEntry* B) { return A->Order < B->Order; });
    return list;
}

std::vector<QWidget*> TDockLayout::Widgets() const
{
    std::vector<QWidget*> result;
    for (const TEntry* entry : Sorted()) result.push_back(entry->Item->widget());
    return result;
}

void TDockLayout::addItem(QLayoutItem* AItem)
{
    // Items arriving through addItem get None alignment, so setGeometry never moves them, and no
    // event filter is installed on them.
    FEntries.push_back({AItem, TDockAlign::None, {}, FNextOrder});
    FNextOrder += 1;
    invalidate();
}

QLayoutItem* TDockLayout::itemAt(int AIndex) const
{
    return AIndex >= 0 && AIndex < static_cast<int>(FEntries.size()) ? FEntries[static_cast<size_t>(AIndex)].Item : nullptr;
}

QLayoutItem* TDockLayout::takeAt(int AIndex)
{
    if (AIndex < 0 || AIndex >= static_cast<int>(FEntries.size())) return nullptr;
    // Ownership of the returned item passes to the caller, as QLayout::takeAt expects.
    QLayoutItem* item = FEntries[static_cast<size_t>(AIndex)].Item;
    FEntries.erase(FEntries.begin() + AIndex);
    invalidate();
    return item;
}

int TDockLayout::count() const { return static_cast<int>(FEntries.size()); }

QSize TDockLayout::Needed() const
{
    int width = 0, height = 0;
    for (const TEntry& entry : FEntries) {
        const QWidget* w = entry.Item->widget();
        // Hidden widgets and items without a widget add nothing to the needed size.
        if (!w || w->isHidden()) continue;
        const QMargins& m = entry.Margins;
        switch (entry.Align) {
        case TDockAlign::MostTop:
        case TDockAlign::Top:
        // Top and bottom children add height only, left and right children width only, and Client,
        // Center and Contents add nothing, e.g. a 30-high top bar with margins 2 and 2 plus a
        // 200-wide left panel need 200 x 34.
        case TDockAlign::Bottom: height += w->height() + m.top() + m.bottom(); break;
        case TDockAlign::Left:
        case TDockAlign::Right: width += w->width() + m.left() + m.right(); break;
        default: break;
        }
    }
    const QMargins pad = contentsMargins();
    return {width + pad.left() + pad.right(), height + pad.top() + pad.bottom()};
}

QSize TDockLayout::sizeHint() const { return Needed(); }

// The minimum equals the hint, so the parent cannot shrink below its docked bars and panels.
QSize TDockLayout::minimumSize() const { return Needed(); }

void TDockLayout::setGeometry(const QRect& ARect)
{
    QLayout::setGeometry(ARect);
    FPlacing = true;
    const std::vector<const TEntry*> order = Sorted();
    int left = ARect.left() + contentsMargins().left(), top = ARect.top() + contentsMargins().top();
    // QRect right and bottom are inclusive, hence the + 1 for an exclusive free edge.
    int right = ARect.right() + 1 - contentsMargins().right(), bottom = ARect.bottom() + 1 - contentsMargins().bottom();
    const auto place = [&](TDockAlign AAlign, bool AReverse) {
        std::vector<const TEntry*> list;
        for (const TEntry* entry : order)
            if (entry->Align == AAlign && entry->Item->widget() && !entry->Item->widget()->isHidden()) list.push_back(entry);
        // Bottom and Right are placed in reverse so the highest order takes the outer edge and
        // lower orders end up above it or to its left, keeping lower-first reading order.
        if (AReverse) std::reverse(list.begin(), list.end());
        for (const TEntry* entry : list) {
            QWidget* w = entry->Item->widget();
            const QMargins& m = entry->Margins;
            switch (AAlign) {
            case TDockAlign::MostTop:
            case TDockAlign::Top:
                // A top child keeps its height and spans the free width minus its margins; the
                // free top then moves past it, e.g. top 0, margins 2 and 2, height 30 puts it at y
                // 2 and the next top at 34.
                w->setGeometry(left + m.left(), top + m.top(), std::max(0, right - left - m.left() - m.right()), w->height());
                top += m.top() + w->height() + m.bottom();
                break;
            case TDockAlign::Bottom:
                w->setGeometry(left + m.left(), bottom - m.bottom() - w->height(),
                               std::max(0, right - left - m.left() - m.right()), w->height());
                bottom -= m.top() + w->height() + m.bottom();
                break;
            case TDockAlign::Left:
                // Left and right children are placed after top and bottom, so they span only the
                // height those leave.
                w->setGeometry(left + m.left(), top + m.top(), w->width(), std::max(0, bottom - top - m.top() - m.bottom()));
                left += m.left() + w->width() + m.right();
                break;
            case TDockAlign::Right:
                w->setGeometry(right - m.right() - w->width(), top + m.top(), w->width(),
                               std::max(0, bottom - top - m.top() - m.bottom()));
                right -= m.left() + w->width() + m.right();
                break;
            case TDockAlign::Client:
                w->setGeometry(left + m.left(), top + m.top(), std::max(0, right - left - m.left() - m.right()),
                               std::max(0, bottom - top - m.top() - m.bottom()));
                // Client takes what remains without shrinking it, so several Client children share
                // the same rectangle.
                break;
            // Contents ignores the docked neighbours: it fills the whole layout rectangle,
            // contents margins included, minus its own margins.
            case TDockAlign::Contents: w->setGeometry(ARect.marginsRemoved(m)); break;
            case TDockAlign::Center:
                // Center keeps its size and is centred in the remaining free area; a child wider
                // than that area gets a left edge before the area's start.
                w->move(left + (right - left - w->width()) / 2, top + (bottom - top - w->height()) / 2);
                break;
            case TDockAlign::None: break;
            }
        }
    };
    place(TDockAlign::MostTop, false);
    place(TDockAlign::Top, false);
    place(TDockAlign::Bottom, true);
    place(TDockAlign::Left, false);
    place(TDockAlign::Right, true);
    place(TDockAlign::Client, false);
    place(TDockAlign::Contents, false);
    place(TDockAlign::Center, false);
    FPlacing = false;
    // OnAligned runs after FPlacing is cleared, so resizes it makes do invalidate again.
    if (OnAligned) OnAligned();
}

TFillRect::TFillRect(QWidget* AParent, uint32_t AFill, uint32_t AStroke, uint8_t ASides)
    : QWidget(AParent), FFill(AFill), FStroke(AStroke), FSides(ASides)
{
}

void TFillRect::SetFill(uint32_t AColor)
{
    if (AColor == FFill) return;
    FFill = AColor;
    update();
}

void TFillRect::SetStroke(uint32_t AColor, uint8_t ASides)
{
    FStroke = AColor;
    FSides = ASides;
    update();
}

void TFillRect::SetRadius(double ARadius)
{
    FRadius = ARadius;
    update();
}

void TFillRect::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF box(rect());
    // A zero alpha byte skips the fill entirely.
    if ((FFill >> 24) != 0) {
        painter.setRenderHint(QPainter::Antialiasing, FRadius > 0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ToQColor(FFill));
        if (FRadius > 0) painter.drawRoundedRect(box, FRadius, FRadius);
        else painter.drawRect(box);
    }
    if ((FStroke >> 24) == 0 || FSides == 0) return;
    // One device pixel in logical units, with ratios below 1 treated as 1, e.g. a ratio of 2 gives
    // 0.5.
    const double px = 1.0 / std::max(1.0, devicePixelRatioF());
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor stroke = ToQColor(FStroke);
    if (FSides & SideTop) painter.fillRect(QRectF(0, 0, box.width(), px), stroke);
    if (FSides & SideBottom) painter.fillRect(QRectF(0, box.height() - px, box.width(), px), stroke);
    if (FSides & SideLeft) painter.fillRect(QRectF(0, 0, px, box.height()), stroke);
    if (FSides & SideRight) painter.fillRect(QRectF(box.width() - px, 0, px, box.height()), stroke);
}

TDockLayout& DockLayoutOf(QWidget* AParent)
{
    // Constructing the layout with AParent installs it as AParent's layout.
    if (auto* layout = qobject_cast<TDockLayout*>(AParent->layout())) return *layout;
    return *new TDockLayout(AParent);
}

void Dock(QWidget* AChild, TDockAlign AAlign, const QMargins& AMargins)
{
    // AChild must already have a parent widget.
    DockLayoutOf(AChild->parentWidget()).Dock(AChild, AAlign, AMargins);
}

void StackInOrder(const std::vector<QWidget*>& AControls)
{
    for (size_t i = 0; i < AControls.size(); ++i) {
        // Null entries and widgets whose parent has no dock layout are skipped but still use their
        // index, e.g. [a, null, b] gives a 0 and b 20000.
        QWidget* parent = AControls[i] ? AControls[i]->parentWidget() : nullptr;
        if (auto* layout = parent ? qobject_cast<TDockLayout*>(parent->layout()) : nullptr)
            layout->SetOrder(AControls[i], static_cast<double>(i) * 10000.0);
    }
}

} // namespace qm
