#pragma once
// A row of controls that wraps: its widgets stand left to right in their own sizes, each after
// the gap it asks for, and a widget that would pass the right edge starts a new line (a widget
// tied to the one before it goes with it, as a caption with its box). The widget laid out takes
// the height of its lines, so a narrow window shows every control whole on more lines instead of
// cutting or hiding the last ones.

#include <QLayout>
#include <QMargins>

#include <functional>
#include <vector>

namespace qm {

class TWrapRowLayout : public QLayout {
    Q_OBJECT
public:
    // ALineHeight: the height of one line; ALineGap: the room between two lines.
    TWrapRowLayout(QWidget* AParent, int ALineHeight, int ALineGap);
    ~TWrapRowLayout() override;

    // Appends AWidget (re-parented to the laid-out widget). AMargins: the room it keeps on its
    // left and right in a line and its offset from the line's top; AFitText: as wide as its text
    // needs (sizeHint) in the current language, never narrower than it was when added, so a longer
    // translation is never cut and a shorter one takes its own room again. No widget is placed
    // wider than its maximum width or the row.
    void AddWidget(QWidget* AWidget, const QMargins& AMargins, bool AFitText = false, bool ATiedToPrevious = false);
    // The height the row needs at AWidth, and its number of lines there.
    int HeightFor(int AWidth) const;
    int LinesFor(int AWidth) const;
    // Called when the row has taken a new height of its own.
    std::function<void(int AHeight)> OnHeightChange;

    void addItem(QLayoutItem* AItem) override;
    QLayoutItem* itemAt(int AIndex) const override;
    QLayoutItem* takeAt(int AIndex) override;
    int count() const override { return static_cast<int>(FEntries.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int AWidth) const override { return HeightFor(AWidth); }
    void setGeometry(const QRect& ARect) override;
    Qt::Orientations expandingDirections() const override { return {}; }

protected:
    // A widget resized by anyone but the row (a combo box fitting itself to its items a moment
    // after they change) is put back at once to the size the row gives it.
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    struct TEntry {
        QLayoutItem* Item;
        QMargins Margins;
        bool FitText;
        bool Tied;
        // The widget's width when added: the least a text-fitted one takes.
        int BuiltWidth;
    };
    int WidthOf(const TEntry& AEntry, int ARowWidth) const;
    // Places the entries in a row of AWidth from ATopLeft (only when AApply); the lines used.
    int Place(const QPoint& ATopLeft, int AWidth, bool AApply) const;

    std::vector<TEntry> FEntries;
    mutable bool FPlacing = false;
    int FLineHeight;
    int FLineGap;
};

} // namespace qm
