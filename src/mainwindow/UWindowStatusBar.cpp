// The status bar's two free texts share its room: the message on the left of the free space and
// the key hints at the right edge never overlap. The fields on the left give their room while
// they are empty (no pointer on the canvas, no isolated pixels counted). A message is shown whole
// whenever it can be: on one line beside the key hints when both fit, else on one line with the
// key hints cut or set aside. A message naming a path then stays on one line with the middle of
// its path left out ("/home/…/sprites/eroe.png"), never broken across lines; other messages take
// two lines (the bar grows to hold them) beside the key hints or in their place. Only a message
// too long even for that is drawn cut with an ellipsis after its last word that fits, and shown
// whole in its tooltip (the label's text stays whole); the key hints, when cut, are whole in
// theirs.

#include "mainwindow/UWindowStatusBar.h"

#include "mainwindow/parts/UPartWidgets.h"
#include "shell/UTheme.h"
#include "shell/ui/UBoxWidth.h"
#include "views/UDockLayout.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <functional>
#include <vector>

namespace qm {

namespace {

// The most lines the message takes.
constexpr int kMessageLines = 2;
// The least width worth giving the key hints beside a message that needs the room: less would
// show little more than an ellipsis.
constexpr int kLeastKeysWidth = 60;

// The text as it fits in AWidth: whole when it fits, else its longest run of whole words that
// fits with "…" after it; a first word too long on its own is cut where it must be.
QString ElidedAtWord(const QString& AText, const QFontMetrics& AMetrics, int AWidth)
{
    if (TextWidthCeil(AMetrics, AText) <= AWidth) return AText;
    const QString ellipsis = QStringLiteral("\u2026");
    for (qsizetype cut = AText.lastIndexOf(' '); cut > 0; cut = AText.lastIndexOf(' ', cut - 1)) {
        QString head = AText.left(cut);
        // A word's trailing punctuation goes with the space after it.
        while (!head.isEmpty() && QStringLiteral(" ,;:·-").contains(head.back())) head.chop(1);
        if (!head.isEmpty() && TextWidthCeil(AMetrics, head + ellipsis) <= AWidth) return head + ellipsis;
    }
    return AMetrics.elidedText(AText, Qt::ElideRight, AWidth);
}

// Where the path that AText names lies: from the "/" (or "~/") that starts a word to the end of
// the word that holds the text's last "/", without the punctuation after it; From < 0 for none.
struct TPathSpan {
    qsizetype From = -1, To = -1;
};

TPathSpan PathIn(const QString& AText)
{
    TPathSpan span;
    const qsizetype last = AText.lastIndexOf('/');
    if (last < 0) return span;
    for (qsizetype i = 0; i <= last && span.From < 0; ++i) {
        const bool wordStart = i == 0 || AText[i - 1].isSpace();
        if (wordStart && (AText[i] == '/' || (AText[i] == '~' && i + 1 < AText.size() && AText[i + 1] == '/'))) span.From = i;
    }
    if (span.From < 0) return span;
    qsizetype to = last + 1;
    while (to < AText.size() && !AText[to].isSpace()) ++to;
    while (to > last + 1 && QStringLiteral(".,;:)»\"'").contains(AText[to - 1])) --to;
    span.To = to;
    return span;
}

bool NamesAPath(const QString& AText) { return PathIn(AText).From >= 0; }

// AText on one line of AWidth with the middle of its path left out: the path's first folder, "…"
// and as many of its last parts as fit ("/home/…/eroe/eroe.png"), or "…" and its file name alone;
// empty when AText names no path or not even that fits.
QString ElidedInPath(const QString& AText, const QFontMetrics& AMetrics, int AWidth)
{
    const TPathSpan span = PathIn(AText);
    if (span.From < 0) return {};
    const QString before = AText.left(span.From), path = AText.mid(span.From, span.To - span.From), after = AText.mid(span.To);
    const QString ellipsis = QStringLiteral("\u2026");
    const qsizetype headEnd = path.indexOf('/', path.startsWith('~') ? 2 : 1);
    const qsizetype fileStart = path.lastIndexOf('/');
    // The longest tail first: the first cut that fits leaves out the least.
    for (qsizetype cut = headEnd < 0 ? -1 : path.indexOf('/', headEnd + 1); cut > headEnd && cut <= fileStart;
         cut = path.indexOf('/', cut + 1)) {
        const QString shown = before + path.left(headEnd + 1) + ellipsis + path.mid(cut) + after;
        if (TextWidthCeil(AMetrics, shown) <= AWidth) return shown;
        if (cut == fileStart) break;
    }
    const QString shortest = before + ellipsis + path.mid(fileStart) + after;
    return TextWidthCeil(AMetrics, shortest) <= AWidth ? shortest : QString();
}

// AText as it shows on its last line of AWidth: whole when it fits, else with the middle of its
// path left out, else cut after a word (the path as short as it gets).
QString ElidedLine(const QString& AText, const QFontMetrics& AMetrics, int AWidth)
{
    if (TextWidthCeil(AMetrics, AText) <= AWidth) return AText;
    if (const QString shown = ElidedInPath(AText, AMetrics, AWidth); !shown.isEmpty()) return shown;
    if (const TPathSpan span = PathIn(AText); span.From >= 0) {
        const QString path = AText.mid(span.From, span.To - span.From);
        return ElidedAtWord(AText.left(span.From) + QStringLiteral("\u2026") + path.mid(path.lastIndexOf('/')) + AText.mid(span.To),
                            AMetrics, AWidth);
    }
    return ElidedAtWord(AText, AMetrics, AWidth);
}

// AText in at most AMost lines of AWidth, broken where lines may break (between words, after a
// slash of a path) and inside a word only when it is longer than a line; what does not fit is cut
// on the last line as ElidedLine cuts. AWhole tells whether nothing was cut.
QStringList WrappedLines(const QString& AText, const QFont& AFont, int AWidth, int AMost, bool* AWhole = nullptr)
{
    QStringList lines;
    QTextLayout layout(AText, AFont);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qsizetype rest = 0;
    bool whole = true;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1, AWidth));
        if (lines.size() == AMost - 1) {
            // The last line takes the rest, cut when it is longer.
            const QString tail = AText.mid(line.textStart());
            const QString shown = ElidedLine(tail, QFontMetrics(AFont), AWidth);
            whole = shown == tail;
            lines << shown;
            rest = AText.size();
            break;
        }
        lines << AText.mid(line.textStart(), line.textLength()).trimmed();
        rest = line.textStart() + line.textLength();
    }
    layout.endLayout();
    if (rest < AText.size()) whole = false;
    if (AWhole) *AWhole = whole;
    return lines;
}

// How many lines of its own font fit in ALabel's height, at least one.
int LinesThatFit(const QLabel* ALabel)
{
    return std::clamp(ALabel->contentsRect().height() / std::max(1, ALabel->fontMetrics().lineSpacing()), 1, kMessageLines);
}

// Whether ALabel draws its text cut: the key hints on their one line, the message in the lines its
// height holds.
bool DrawnCut(const QLabel* ALabel)
{
    if (ALabel->alignment() & Qt::AlignRight)
        return TextWidthCeil(ALabel->fontMetrics(), ALabel->text()) > ALabel->contentsRect().width();
    bool whole = true;
    WrappedLines(ALabel->text(), ALabel->font(), ALabel->contentsRect().width(), LinesThatFit(ALabel), &whole);
    return !whole;
}

// The label's whole text as its tooltip while it is drawn cut, none while it is whole.
void SetCutHint(QLabel* ALabel) { ALabel->setToolTip(DrawnCut(ALabel) ? ALabel->text() : QString()); }

// Refits when the room of the two free texts changes: the bar resized, a field on the left resized,
// shown or hidden (a longer size text, say). Paints the two labels to their sizes: the key hints
// (right-aligned) cut at their end, the message in the lines its height holds. Each of the two
// gives its tooltip again whenever it gets its size: the bar's own layout sizes them after the
// refit (a window shown for the first time lays its bar out only then).
class TStatusWatch : public QObject {
public:
    TStatusWatch(QObject* AParent, std::initializer_list<const QWidget*> APainted, std::function<void()> AOnRoomChange)
        : QObject(AParent), FPainted(APainted), FOnRoomChange(std::move(AOnRoomChange))
    {
    }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        const bool painted = std::find(FPainted.begin(), FPainted.end(), AWatched) != FPainted.end();
        const QEvent::Type type = AEvent->type();
        if (!painted && (type == QEvent::Resize || type == QEvent::Show || type == QEvent::Hide)) FOnRoomChange();
        if (painted && type == QEvent::Resize) SetCutHint(static_cast<QLabel*>(AWatched));
        if (painted && type == QEvent::Paint) {
            auto* label = static_cast<QLabel*>(AWatched);
            QPainter painter(label);
            painter.setFont(label->font());
            painter.setPen(label->palette().color(label->isEnabled() ? QPalette::Active : QPalette::Disabled,
                                                  QPalette::WindowText));
            const QRect area = label->contentsRect();
            if (label->alignment() & Qt::AlignRight) {
                painter.drawText(area, static_cast<int>(label->alignment()),
                                 label->fontMetrics().elidedText(label->text(), Qt::ElideRight, area.width()));
                return true;
            }
            // The lines as one block, centred in the height.
            const QStringList lines = WrappedLines(label->text(), label->font(), area.width(), LinesThatFit(label));
            const int step = label->fontMetrics().lineSpacing();
            int top = area.top() + (area.height() - step * static_cast<int>(lines.size())) / 2;
            for (const QString& line : lines) {
                painter.drawText(QRect(area.left(), top, area.width(), step), Qt::AlignLeft | Qt::AlignVCenter, line);
                top += step;
            }
            return true;
        }
        return QObject::eventFilter(AWatched, AEvent);
    }

private:
    std::vector<const QWidget*> FPainted;
    std::function<void()> FOnRoomChange;
};

QLabel* AddStatusLabel(QWidget* ABar, const TThemeTokens& ATokens, int32_t AWidth)
{
    auto* label = new QLabel(ABar);
    label->resize(AWidth, 20);
    StyleLabel(label, ATokens.Fonts.MonoFamily, 11, ATokens.Colors.TextMuted);
    Dock(label, TDockAlign::Left, QMargins(12, 0, 0, 0));
    return label;
}

QString Q(const std::string& AText) { return QString::fromStdString(AText); }

} // namespace

void TWindowStatusBar::Build(QWidget* ARoot, const TThemeTokens& ATokens)
{
    FBar = NewBar(ARoot, ATokens, TDockAlign::Bottom, static_cast<int32_t>(ATokens.Metrics.StatusBarHeight),
                  TFillRect::SideTop);
    // The bar's height with a message of one line; it grows while a message takes two.
    FBar->setMinimumHeight(FBar->height());
    FBar->SetFill(ATokens.Colors.BgApp);
    FPos = AddStatusLabel(FBar, ATokens, 250);
    StyleLabel(FPos, ATokens.Fonts.MonoFamily, 11, ATokens.Colors.Text);
    FSize = AddStatusLabel(FBar, ATokens, 110);
    FZoom = AddStatusLabel(FBar, ATokens, 60);
    FFrame = AddStatusLabel(FBar, ATokens, 110);
    FIsolated = AddStatusLabel(FBar, ATokens, 150);
    FKeys = AddStatusLabel(FBar, ATokens, 300);
    Dock(FKeys, TDockAlign::Right, QMargins(0, 0, 12, 0));
    StyleLabel(FKeys, ATokens.Fonts.UIFamily, 11, ATokens.Colors.TextMuted);
    FKeys->setWordWrap(false);
    FKeys->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FMessage = AddStatusLabel(FBar, ATokens, 600);
    // The right margin is the gap between the message and the key hints.
    Dock(FMessage, TDockAlign::Client, QMargins(12, 0, 12, 0));
    StyleLabel(FMessage, ATokens.Fonts.UIFamily, 11, ATokens.Colors.TextMuted);
    StackInOrder({FPos, FSize, FZoom, FFrame, FIsolated});
    // Empty until they have something to say.
    for (QLabel* field : {FPos, FFrame, FIsolated}) field->hide();
}

void TWindowStatusBar::ShowMessages() { FMessageTarget = FMessage; }

void TWindowStatusBar::Release()
{
    FMessageTarget = nullptr;
    FMessage = FKeys = FPos = FSize = FZoom = FFrame = FIsolated = nullptr;
    FBar = nullptr;
}

void TWindowStatusBar::ApplyColors(const TThemeTokens& ATokens)
{
    FBar->SetFill(ATokens.Colors.BgApp);
    FBar->SetStroke(ATokens.Colors.Line, FBar->Sides());
    StyleLabel(FPos, ATokens.Fonts.MonoFamily, 11, ATokens.Colors.Text);
    for (QLabel* label : {FSize, FZoom, FFrame, FIsolated})
        StyleLabel(label, ATokens.Fonts.MonoFamily, 11, ATokens.Colors.TextMuted);
    for (QLabel* label : {FKeys, FMessage}) StyleLabel(label, ATokens.Fonts.UIFamily, 11, ATokens.Colors.TextMuted);
}

void TWindowStatusBar::SetMessage(const std::string& AText)
{
    if (!FMessageTarget) return;
    FMessageTarget->setText(Q(AText));
    FitTexts();
}

void TWindowStatusBar::WithdrawMessage(const std::string& AText)
{
    if (FMessageTarget && FMessageTarget->text() == Q(AText)) SetMessage("");
}

void TWindowStatusBar::SetPointer(const std::string& AText) { ShowField(FPos, Q(AText)); }

void TWindowStatusBar::ClearPointer() { ShowField(FPos, QString()); }

void TWindowStatusBar::SetSize(const std::string& AText)
{
    if (!FSize) return;
    // Sized to the text once per text and font: each history step sets it again.
    const QString text = Q(AText);
    if (FSizeFitted && FSize->text() == text && FSize->font() == FSizeFont && !FSize->wordWrap()) return;
    FSize->setWordWrap(false);
    FSize->setText(text);
    FSize->resize(FSize->sizeHint().width(), FSize->height());
    FSizeFont = FSize->font();
    FSizeFitted = true;
}

void TWindowStatusBar::SetZoom(const std::string& AText)
{
    if (FZoom) FZoom->setText(Q(AText));
}

void TWindowStatusBar::SetFrame(const std::string& AText) { ShowField(FFrame, Q(AText)); }

void TWindowStatusBar::SetIsolated(const std::string& AText) { ShowField(FIsolated, Q(AText)); }

void TWindowStatusBar::ShowField(QLabel* AField, const QString& AText)
{
    if (!AField) return;
    AField->setText(AText);
    // Hidden, the field and its margin leave the bar to the message (the watch refits it).
    AField->setVisible(!AText.isEmpty());
}

void TWindowStatusBar::SetKeyHints(const std::string& AText)
{
    if (!FKeys) return;
    FKeys->setText(Q(AText));
    FitTexts();
}

void TWindowStatusBar::FitTexts()
{
    if (!FBar || !FKeys || !FMessage) return;
    if (!FWatch) {
        FWatch = new TStatusWatch(FWindow, {FKeys, FMessage}, [this] { FitTexts(); });
        for (QWidget* watched : std::initializer_list<QWidget*>{FBar, FPos, FSize, FZoom, FFrame, FIsolated, FKeys, FMessage})
            if (watched) watched->installEventFilter(FWatch);
    }
    constexpr int kMargin = 12;
    int left = 0;
    for (QLabel* label : {FPos, FSize, FZoom, FFrame, FIsolated})
        if (label && !label->isHidden()) left += label->width() + kMargin;
    // Every history step and frame change sets the key hints again: measuring the same texts in
    // the same room would only give the same widths.
    TFitInputs inputs{FKeys->text(), FMessage->text(), FKeys->font(), FMessage->font(), FBar->width(), left};
    if (FFitted && inputs == *FFitted) return;
    FFitted = std::move(inputs);
    const int room = std::max(0, FBar->width() - left - 3 * kMargin);
    const QString message = FMessage->text();
    // Both widths with a pixel to spare each side of the rounding of their measure.
    const int messageWidth = TextWidthCeil(FMessage->fontMetrics(), message) + 2;
    const int keysWidth = TextWidthCeil(FKeys->fontMetrics(), FKeys->text()) + 2;
    const auto fitsInTwoLines = [&](int AWidth) {
        bool whole = true;
        WrappedLines(message, FMessage->font(), AWidth, kMessageLines, &whole);
        return whole;
    };
    int keys = keysWidth, lines = 1;
    if (message.isEmpty() || messageWidth + keysWidth <= room) {
        keys = std::min(keysWidth, room);
    } else if (messageWidth + kLeastKeysWidth <= room) {
        keys = room - messageWidth;  // cut, whole in their tooltip
    } else if (messageWidth <= room || NamesAPath(message)) {
        // A path is never broken across lines: it leaves out its middle on one line instead.
        keys = 0;
    } else {
        lines = kMessageLines;
        keys = fitsInTwoLines(room - keysWidth) ? keysWidth : 0;
    }
    FKeys->resize(std::max(0, keys), FKeys->height());
    const int height = std::max(FBar->minimumHeight(), lines == 1 ? 0 : lines * FMessage->fontMetrics().lineSpacing() + 6);
    if (FBar->height() != height) FBar->resize(FBar->width(), height);
    if (auto* parent = FBar->parentWidget(); parent && parent->layout()) parent->layout()->activate();
    if (auto* layout = FBar->layout()) layout->activate();
    SetCutHint(FKeys);
    SetCutHint(FMessage);
    FKeys->update();
    FMessage->update();
}

} // namespace qm
