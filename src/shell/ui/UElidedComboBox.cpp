/*
 * The closed face is worked out by FaceLines: one line cut with "…" when FMaxLines is 1 or the
 * text fits, else the text broken between words into at most FMaxLines lines, the last one cut.
 * FitHeight resizes the box to HeightFor that count of lines. SetMaxLines, text changes, resizes,
 * font or style changes and, through a queued call, a paint that finds the height stale all run
 * it. Until SetMaxLines is first called FOneLineHeight is 0, so the box keeps whatever height it
 * is given.
 */
#include "shell/ui/UElidedComboBox.h"

#include "shell/ui/UBoxWidth.h"

#include <QEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

namespace qm {

void TElidedComboBox::SetMaxLines(int ALines)
{
    // A zero FOneLineHeight marks the first call: the present height is taken as one line's and
    // the signal is connected only then, so later calls add no second connection.
    const bool first = FOneLineHeight == 0;
    FMaxLines = std::max(1, ALines);
    if (first) {
        FOneLineHeight = height();
        connect(this, &QComboBox::currentTextChanged, this, [this] { FitHeight(); });
    }
    FitHeight();
}

QRect TElidedComboBox::FieldRect() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
}

QStringList TElidedComboBox::FaceLines() const
{
    const QString text = currentText();
    const QFontMetrics metrics = fontMetrics();
    // Two pixels of the field are kept free, matching the one-pixel inset used when painting; at
    // least 1 so a field with no width still gives elidedText a positive width.
    const int width = std::max(1, FieldRect().width() - 2);
    if (FMaxLines <= 1 || TextWidthCeil(metrics, text) <= width) return {metrics.elidedText(text, Qt::ElideRight, width)};
    // Whole words on each line; the last line takes the rest, cut when it is longer.
    QStringList lines;
    const QStringList words = text.split(' ', Qt::SkipEmptyParts);
    QString line;
    qsizetype next = 0;
    // Words join a line while it fits, and the loop stops once FMaxLines - 1 lines are full,
    // leaving the last line for the rest. With two lines and room for "aa bb" only, "aa bb cc"
    // gives "aa bb", then "cc".
    for (; next < words.size() && lines.size() < FMaxLines - 1; ++next) {
        const QString longer = line.isEmpty() ? words[next] : line + ' ' + words[next];
        if (!line.isEmpty() && TextWidthCeil(metrics, longer) > width) {
            lines << line;
            line = words[next];
        } else {
            line = longer;
        }
    }
    QStringList rest = words.mid(next);
    // The line still being built goes before the unused words, so the last line holds all that is
    // left.
    if (!line.isEmpty()) rest.prepend(line);
    if (!rest.isEmpty()) lines << metrics.elidedText(rest.join(' '), Qt::ElideRight, width);
    return lines;
}

int TElidedComboBox::HeightFor(qsizetype ALines) const
{
    // One line's height plus a line spacing for each further line: 24 pixels for one line and a
    // spacing of 16 give 56 for three lines.
    return FOneLineHeight + std::max(0, static_cast<int>(ALines) - 1) * fontMetrics().lineSpacing();
}

void TElidedComboBox::FitHeight()
{
    if (FOneLineHeight <= 0) return;
    const int height = HeightFor(FaceLines().size());
    // Resizing only on a change matters because resize calls resizeEvent, which calls FitHeight
    // again; the second call finds the height equal and stops.
    if (this->height() != height) resize(width(), height);
}

void TElidedComboBox::resizeEvent(QResizeEvent* AEvent)
{
    QComboBox::resizeEvent(AEvent);
    // A new width can change how many lines the text needs.
    FitHeight();
}

void TElidedComboBox::changeEvent(QEvent* AEvent)
{
    QComboBox::changeEvent(AEvent);
    if (AEvent->type() == QEvent::FontChange || AEvent->type() == QEvent::StyleChange) FitHeight();
}

void TElidedComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The frame and arrow are drawn here; the text is drawn below, either by the style as one line
    // or by hand as several.
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QStringList lines = FaceLines();
    // A text set with the box's signals blocked (a language switch, a refill) is only seen here:
    // the height follows once this paint is done.
    if (FOneLineHeight > 0 && height() != HeightFor(lines.size()))
        QMetaObject::invokeMethod(this, [this] { FitHeight(); }, Qt::QueuedConnection);
    if (lines.size() <= 1) {
        // value(0) gives an empty text when there are no lines.
        option.currentText = lines.value(0);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
        return;
    }
    // The lines as one block, centred in the field's height.
    const QRect field = FieldRect();
    const int step = fontMetrics().lineSpacing();
    // The block is centred: a field 40 high with two lines of 16 starts 4 pixels below the field's
    // top.
    int top = field.top() + (field.height() - step * static_cast<int>(lines.size())) / 2;
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    for (const QString& line : lines) {
        painter.drawText(QRect(field.left() + 1, top, field.width() - 1, step), Qt::AlignLeft | Qt::AlignVCenter, line);
        top += step;
    }
}

} // namespace qm
