#pragma once
// Docking of child widgets to the edges of their parent, the way the panels and bars of the
// main window are placed: each docked child keeps its own height (top and bottom) or width (left
// and right), takes the rest of the free area across, and children with the same alignment are
// stacked by their order value (StackInOrder).

#include <QLayout>
#include <QMargins>

#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

namespace qm {

enum class TDockAlign { None, MostTop, Top, Bottom, Left, Right, Client, Center, Contents };

// The layout that places the docked children of one widget. Its contents margins are the
// parent's padding.
class TDockLayout : public QLayout {
    Q_OBJECT
public:
    explicit TDockLayout(QWidget* AParent = nullptr);
    ~TDockLayout() override;

    // Docks AWidget (re-parented to this layout's widget) with the alignment and margins; a
    // widget docked again keeps its place and takes the new settings.
    void Dock(QWidget* AWidget, TDockAlign AAlign, const QMargins& AMargins = {});
    void Undock(QWidget* AWidget);
    TDockAlign AlignOf(const QWidget* AWidget) const;
    QMargins MarginsOf(const QWidget* AWidget) const;
    void SetMargins(QWidget* AWidget, const QMargins& AMargins);
    // The stacking value among children of the same alignment (lower first: top to bottom, left
    // to right); children without one keep the order in which they were docked.
    void SetOrder(QWidget* AWidget, double AOrder);
    // The docked widgets in stacking order.
    std::vector<QWidget*> Widgets() const;
    // Called after every placement of the children (the owner's own realignment).
    std::function<void()> OnAligned;

    void addItem(QLayoutItem* AItem) override;
    QLayoutItem* itemAt(int AIndex) const override;
    QLayoutItem* takeAt(int AIndex) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& ARect) override;
    Qt::Orientations expandingDirections() const override { return {}; }

protected:
    // A docked child that changes its own size makes the parent place its children again.
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    struct TEntry {
        QLayoutItem* Item;
        TDockAlign Align;
        QMargins Margins;
        double Order;
    };
    const TEntry* EntryOf(const QWidget* AWidget) const;
    std::vector<const TEntry*> Sorted() const;
    QSize Needed() const;

    std::vector<TEntry> FEntries;
    double FNextOrder = 0;
    bool FPlacing = false;
};

// A filled rectangle with an optional one-pixel border on chosen sides and rounded corners: the
// bars, group lines and drop marks of the panels. Colours are ARGB words.
class TFillRect : public QWidget {
    Q_OBJECT
public:
    enum TSide : uint8_t { SideTop = 1, SideLeft = 2, SideBottom = 4, SideRight = 8, SideAll = 15 };
    explicit TFillRect(QWidget* AParent = nullptr, uint32_t AFill = 0, uint32_t AStroke = 0, uint8_t ASides = 0);
    uint32_t Fill() const { return FFill; }
    void SetFill(uint32_t AColor);
    uint32_t Stroke() const { return FStroke; }
    void SetStroke(uint32_t AColor, uint8_t ASides);
    uint8_t Sides() const { return FSides; }
    void SetRadius(double ARadius);

protected:
    void paintEvent(QPaintEvent* AEvent) override;

private:
    uint32_t FFill;
    uint32_t FStroke;
    uint8_t FSides;
    double FRadius = 0;
};

// The dock layout of AParent, created on first use (AParent must not have another layout).
TDockLayout& DockLayoutOf(QWidget* AParent);
// Docks AChild in its parent's dock layout.
void Dock(QWidget* AChild, TDockAlign AAlign, const QMargins& AMargins = {});
// Gives the i-th widget the order i x 10000, so that docking keeps them in list order.
void StackInOrder(const std::vector<QWidget*>& AControls);

} // namespace qm
