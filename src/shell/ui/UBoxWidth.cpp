#include "shell/ui/UBoxWidth.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>

#include <algorithm>
#include <cmath>

namespace qm {

namespace {

// Sizes its box again when the box's items, font or style change.
class TBoxWidthKeeper : public QObject {
public:
    TBoxWidthKeeper(QComboBox* ABox, int AMinimum) : QObject(ABox), FBox(ABox), FMinimum(AMinimum)
    {
        ABox->installEventFilter(this);
        QAbstractItemModel* model = ABox->model();
        connect(model, &QAbstractItemModel::rowsInserted, this, [this] { Fit(); });
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { Fit(); });
        connect(model, &QAbstractItemModel::dataChanged, this, [this] { Fit(); });
        connect(model, &QAbstractItemModel::modelReset, this, [this] { Fit(); });
        Fit();
    }
    void Fit()
    {
        const int width = std::max(FMinimum, WidthForItems(FBox));
        if (FBox->width() != width) FBox->resize(width, FBox->height());
    }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        const QEvent::Type type = AEvent->type();
        if (AWatched == FBox && (type == QEvent::FontChange || type == QEvent::StyleChange || type == QEvent::Polish))
            Fit();
        return false;
    }

private:
    QComboBox* FBox;
    int FMinimum;
};

} // namespace

int TextWidthCeil(const QFontMetrics& AMetrics, const QString& AText)
{
    return static_cast<int>(std::ceil(QFontMetricsF(AMetrics).horizontalAdvance(AText)));
}

int WidthForItems(QComboBox* ABox)
{
    // Measured here rather than by the box's own hint: a box that fits itself to its items
    // (AdjustToContents) resizes itself to that hint on a timer a moment after they change,
    // which undid the width a layout gave it.
    ABox->ensurePolished();
    const QFontMetrics metrics = ABox->fontMetrics();
    int longest = 0;
    bool icons = false;
    for (int i = 0; i < ABox->count(); ++i) {
        longest = std::max(longest, TextWidthCeil(metrics, ABox->itemText(i)));
        icons = icons || !ABox->itemIcon(i).isNull();
    }
    if (icons) longest += ABox->iconSize().width() + 4;
    QStyleOptionComboBox option;
    option.initFrom(ABox);
    option.editable = ABox->isEditable();
    option.frame = ABox->hasFrame();
    option.subControls = QStyle::SC_All;
    const QSize contents(longest, std::max(static_cast<int>(std::ceil(QFontMetricsF(metrics).height())), 14) + 2);
    const int width = ABox->style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, ABox).width();
    // The style draws the face's text a pixel in from each side of its field: the box grows by
    // what its longest item still lacks there.
    option.rect.setWidth(width);
    const int field = ABox->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, ABox).width() - 2;
    return width + std::max(0, longest - field);
}

void KeepWidthForItems(QComboBox* ABox, int AMinimum) { new TBoxWidthKeeper(ABox, AMinimum); }

int WidthForText(QAbstractButton* AButton, int AMinimum)
{
    AButton->ensurePolished();
    return std::max({AMinimum, TextWidthCeil(AButton->fontMetrics(), AButton->text()) + 24, AButton->sizeHint().width()});
}

int WidthForPlaceholder(const QLineEdit* AEdit, int AMinimum)
{
    // The room the edit's text gets at its present width, less the toolkit's own margin of two
    // pixels a side, tells what frame and padding take.
    QStyleOptionFrame option;
    option.initFrom(AEdit);
    option.lineWidth = AEdit->hasFrame() ? AEdit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, AEdit) : 0;
    const QMargins margins = AEdit->textMargins();
    const int room = AEdit->style()->subElementRect(QStyle::SE_LineEditContents, &option, AEdit).width() - margins.left() -
                     margins.right() - 4;
    const int needed = TextWidthCeil(AEdit->fontMetrics(), AEdit->placeholderText());
    return std::max(AMinimum, AEdit->width() + needed - room);
}

void FitRowToTexts(const std::vector<QWidget*>& AControls, bool AFromRight)
{
    if (AControls.empty()) return;
    // The built bounds and the gaps between them, then the row laid again from its kept end.
    std::vector<QRect> built;
    for (const QWidget* control : AControls) built.push_back(control->geometry());
    const size_t count = AControls.size();
    const auto width = [&](size_t AIndex, int AShift) {
        const QWidget* control = AControls[AIndex];
        const int needed = control->sizeHint().width();
        if (qobject_cast<const QPushButton*>(control)) return std::max(built[AIndex].width(), needed);
        return std::max(needed, built[AIndex].width() - AShift);
    };
    if (!AFromRight) {
        int x = built[0].left();
        for (size_t i = 0; i < count; ++i) {
            if (i > 0) x += built[i].left() - built[i - 1].right() - 1;
            const int w = width(i, x - built[i].left());
            AControls[i]->setGeometry(x, built[i].top(), w, built[i].height());
            x += w;
        }
        return;
    }
    int right = built[count - 1].right() + 1;
    for (size_t i = count; i-- > 0;) {
        if (i + 1 < count) right -= built[i + 1].left() - built[i].right() - 1;
        const int w = width(i, built[i].right() + 1 - right);
        AControls[i]->setGeometry(right - w, built[i].top(), w, built[i].height());
        right -= w;
    }
}

} // namespace qm
