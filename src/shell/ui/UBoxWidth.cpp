#include "shell/ui/UBoxWidth.h"

#include <QComboBox>
#include <QEvent>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>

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

int WidthForItems(QComboBox* ABox)
{
    ABox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    ABox->ensurePolished();
    const int width = ABox->sizeHint().width();
    // The style draws the face's text a pixel in from each side of its field, which the toolkit's
    // hint leaves out: the box grows by what its longest item still lacks.
    QStyleOptionComboBox option;
    option.initFrom(ABox);
    option.rect.setWidth(width);
    option.editable = ABox->isEditable();
    option.frame = ABox->hasFrame();
    option.subControls = QStyle::SC_All;
    const int field = ABox->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, ABox).width() - 2;
    int longest = 0;
    for (int i = 0; i < ABox->count(); ++i) longest = std::max(longest, ABox->fontMetrics().horizontalAdvance(ABox->itemText(i)));
    return width + std::max(0, longest - field);
}

void KeepWidthForItems(QComboBox* ABox, int AMinimum) { new TBoxWidthKeeper(ABox, AMinimum); }

} // namespace qm
