/*
 * Shows one clickable tab per document inside a clipping strip widget, with a left and a right
 * arrow that appear only when the tabs are wider than the view. SetTabs creates tab widgets on
 * demand, hides the surplus, sizes each with TabWidth, and then calls Relayout. Relayout places
 * the tabs left to right, shifted by -FScroll, and limits FScroll. Tabs report middle clicks, left
 * clicks and close-box releases through the owner's OnSelectTab and OnCloseTab callbacks, passing
 * their index. The arrows and the wheel move the strip through ScrollBy, which also goes through
 * Relayout.
 */
#include "views/UDocumentTabs.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "model/UCoreTypes.h"
#include "shell/ui/UThemeRemap.h"
#include "views/UPixelIcon.h"

namespace qm {

namespace {

constexpr double kTitleInset = 12;
constexpr double kCloseSize = 18;
constexpr double kCloseMargin = 6;
constexpr double kMarkDiameter = 6;
constexpr double kMarkSpace = 12;

} // namespace

// ---------------------------------------------------------------------------------------------
// TDocumentTab

TDocumentTab::TDocumentTab(TDocumentTabs* ATabs, QWidget* AParent) : QWidget(AParent), FTabs(ATabs)
{
    // Move events must arrive with no button held, or the close box could never show its hover
    // state.
    setMouseTracking(true);
}

QRectF TDocumentTab::CloseBox() const
{
    // Example: a tab 120 wide and 29 high gets the box at x 96, y 5.5, 18 by 18.
    return QRectF(width() - kCloseMargin - kCloseSize, (height() - kCloseSize) / 2.0, kCloseSize, kCloseSize);
}

bool TDocumentTab::InCloseBox(const QPointF& APoint) const
{
    // The left and top edges are inside, the right and bottom ones outside.
    const QRectF box = CloseBox();
    return APoint.x() >= box.left() && APoint.x() < box.right() && APoint.y() >= box.top() &&
           APoint.y() < box.bottom();
}

QRectF TDocumentTab::TitleArea() const
{
    // The title stops 2 before the close box, and a modified tab also gives up kMarkSpace for the
    // dot. Example: at width 120 the right edge is 94, or 82 when modified, so the area is 70
    // wide. The max keeps the width from going negative on narrow tabs.
    double right = CloseBox().left() - 2;
    if (FInfo.Modified) right -= kMarkSpace;
    return QRectF(kTitleInset, 0, std::max(0.0, right - kTitleInset), height());
}

QString TDocumentTab::ShownTitle() const
{
    const QFontMetricsF metrics(FTabs->TitleFont());
    return metrics.elidedText(QString::fromStdString(FInfo.Title), Qt::ElideRight, TitleArea().width());
}

void TDocumentTab::paintEvent(QPaintEvent*)
{
    const TThemeTokens tokens = FTabs->Tokens();
    const TThemeColors& colors = tokens.Colors;
    // dp is one device pixel in logical units, so the right-hand separator stays one physical
    // pixel wide at any scaling.
    const double scale = std::max(1.0, devicePixelRatioF());
    const double dp = 1.0 / scale;
    QPainter painter(this);

    // The active fill wins over the hover fill.
    const TAlphaColor fill = FActive ? colors.BgRaised : FHover ? colors.BgHover : colors.BgPanel;
    painter.fillRect(rect(), ToQColor(fill));
    painter.fillRect(QRectF(width() - dp, 0, dp, height()), ToQColor(colors.Line));
    if (FActive) painter.fillRect(QRectF(0, height() - 2, width() - dp, 2), ToQColor(colors.Accent));

    const QColor titleColor = ToQColor(FActive ? colors.Text : colors.TextMuted);
    const QRectF area = TitleArea();
    const QFont font = FTabs->TitleFont();
    const QString shown = ShownTitle();
    painter.setFont(font);
    painter.setPen(titleColor);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);

    if (FInfo.Modified) {
        // The dot sits 3 past the text as drawn, capped at the area width so an elided title
        // cannot push it into the close box. Example: text 50 wide gives left = 12 + 50 + 3 = 65.
        const double drawn = QFontMetricsF(font).horizontalAdvance(shown);
        const double left = kTitleInset + std::min(drawn, area.width()) + 3;
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(titleColor);
        painter.drawEllipse(QRectF(left, (height() - kMarkDiameter) / 2.0, kMarkDiameter, kMarkDiameter));
        painter.restore();
    }

    const QRectF box = CloseBox();
    if (FCloseHover) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ToQColor(FClosePressed ? colors.BgPressed : colors.BgHover));
        const double radius = tokens.Metrics.RadiusButton;
        painter.drawRoundedRect(box, radius, radius);
        painter.restore();
    }
    if (ShowsCloseGlyph()) {
        // The glyph is rendered at a whole-number scale and then mapped back to logical size. Its
        // corner is floored onto the device-pixel grid and smoothing is off, so the pixel icon is
        // not blurred. Example: scale 1.5 rounds to icon scale 2.
        const int32_t iconScale = std::max<int32_t>(1, RoundHalfEven(scale));
        const QImage glyph = IconImage(TIconId::Close, FCloseHover ? colors.Text : colors.TextMuted, iconScale);
        const double size = glyph.width() / scale;
        const double x = std::floor((box.left() + (box.width() - size) / 2.0) * scale) / scale;
        const double y = std::floor((box.top() + (box.height() - size) / 2.0) * scale) / scale;
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QRectF(x, y, size, size), glyph);
    }
}

void TDocumentTab::mousePressEvent(QMouseEvent* AEvent)
{
    // Accepted in every case, so presses never reach the parent.
    AEvent->accept();
    if (AEvent->button() == Qt::MiddleButton) {
        // A middle click closes the tab from anywhere on it, with no press state.
        if (FTabs->OnCloseTab) FTabs->OnCloseTab(*FTabs, FIndex);
    } else if (AEvent->button() == Qt::LeftButton) {
        // A left press on the close box only arms it; the close happens on release, in
        // mouseReleaseEvent.
        if (InCloseBox(AEvent->position())) {
            FClosePressed = true;
            update();
        } else if (FTabs->OnSelectTab && FIndex != FTabs->ActiveIndex()) {
            FTabs->OnSelectTab(*FTabs, FIndex);
        }
    }
}

void TDocumentTab::mouseMoveEvent(QMouseEvent* AEvent)
{
    const bool inside = InCloseBox(AEvent->position());
    if (inside != FCloseHover) {
        FCloseHover = inside;
        update();
    }
}

void TDocumentTab::mouseReleaseEvent(QMouseEvent* AEvent)
{
    // Only a press armed on the close box matters here. A release of another button leaves the box
    // armed.
    if (!FClosePressed) return;
    // Moving off the box before releasing cancels the close.
    const bool counted = AEvent->button() == Qt::LeftButton && InCloseBox(AEvent->position());
    if (AEvent->button() != Qt::LeftButton) return;
    FClosePressed = false;
    update();
    // Pressed state is cleared before the callback runs, so the tab is in a settled state whatever
    // the callback does to the strip.
    if (counted && FTabs->OnCloseTab) FTabs->OnCloseTab(*FTabs, FIndex);
}

void TDocumentTab::enterEvent(QEnterEvent*)
{
    FHover = true;
    update();
}

void TDocumentTab::leaveEvent(QEvent*)
{
    FHover = false;
    // Move events stop once the pointer leaves, so the close-box hover has to be dropped here.
    FCloseHover = false;
    update();
}

// ---------------------------------------------------------------------------------------------
// TDocumentTabArrow

TDocumentTabArrow::TDocumentTabArrow(TDocumentTabs* ATabs, int32_t AStep, QWidget* AParent)
    : QWidget(AParent), FIcon(new TPixelIcon(this)), FStep(AStep), FTabs(ATabs)
{
    // The sign of the step picks the chevron direction.
    FIcon->SetIcon(AStep < 0 ? TIconId::ChevronLeft : TIconId::ChevronRight);
    FIcon->SetColorRole(TIconColorRole::TextMuted);
}

void TDocumentTabArrow::resizeEvent(QResizeEvent*) { FIcon->setGeometry(rect()); }

void TDocumentTabArrow::paintEvent(QPaintEvent*)
{
    const TThemeColors colors = FTabs->Tokens().Colors;
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(FHover ? colors.BgHover : colors.BgPanel));
}

void TDocumentTabArrow::mousePressEvent(QMouseEvent* AEvent)
{
    AEvent->accept();
    // Each left press scrolls kArrowStep in the arrow's direction, for example -160 for the left
    // arrow. Relayout then limits the result.
    if (AEvent->button() == Qt::LeftButton) FTabs->ScrollBy(FStep * TDocumentTabs::kArrowStep);
}

void TDocumentTabArrow::enterEvent(QEnterEvent*)
{
    FHover = true;
    update();
}

void TDocumentTabArrow::leaveEvent(QEvent*)
{
    FHover = false;
    update();
}

// ---------------------------------------------------------------------------------------------
// TDocumentTabs

TDocumentTabs::TDocumentTabs(QWidget* AParent)
    : TBoundView(AParent),
      FStrip(new QWidget(this)),
      FLeft(new TDocumentTabArrow(this, -1, this)),
      FRight(new TDocumentTabArrow(this, +1, this))
{
    // Tabs are made kHeight - 1 high, which leaves the bottom row for the line drawn in
    // paintEvent.
    setFixedHeight(kHeight);
    // The arrows stay hidden until Relayout finds that the tabs overflow.
    FLeft->hide();
    FRight->hide();
    // Tabs outside the area between the arrows are clipped by it.
    FStrip->setAttribute(Qt::WA_NoSystemBackground);
    Relayout();
}

TDocumentTabs::~TDocumentTabs() = default;

QFont TDocumentTabs::TitleFont() const
{
    const TThemeTokens tokens = Tokens();
    return ThemeFont(tokens.Fonts.UIFamily, tokens.Fonts.SizeBody);
}

int32_t TDocumentTabs::TabWidth(const TDocumentTabInfo& AInfo) const
{
    const QFontMetricsF metrics(TitleFont());
    // Example: a title 100 wide gives 138, or 150 when modified. The ceiling is then clamped to
    // 72..220.
    double width = metrics.horizontalAdvance(QString::fromStdString(AInfo.Title)) + 38;
    if (AInfo.Modified) width += kMarkSpace;
    return std::clamp(static_cast<int32_t>(std::ceil(width)), 72, 220);
}

void TDocumentTabs::SetTabs(const std::vector<TDocumentTabInfo>& AItems, int32_t AActive)
{
    while (FTabs.size() < AItems.size()) FTabs.push_back(new TDocumentTab(this, FStrip));
    FCount = static_cast<int32_t>(AItems.size());
    // The index is stored unchecked. ScrollIntoView ignores -1 and any other value out of range.
    FActiveIndex = AActive;
    for (int32_t i = 0; i < static_cast<int32_t>(FTabs.size()); ++i) {
        TDocumentTab* tab = FTabs[i];
        if (i >= FCount) {
            tab->hide();
            continue;
        }
        tab->FIndex = i;
        tab->FInfo = AItems[i];
        tab->FActive = i == AActive;
        tab->setToolTip(QString::fromStdString(AItems[i].Hint));
        tab->resize(TabWidth(AItems[i]), kHeight - 1);
        tab->show();
        tab->update();
    }
    // Relayout runs first so that arrow visibility and the view width are current before
    // scrolling.
    Relayout();
    ScrollIntoView(FActiveIndex);
}

// The sum over the first ACount tabs is also the left offset of tab ACount. ACount must not exceed
// the pool size.
double TDocumentTabs::TabsWidth(int32_t ACount) const
{
    double total = 0;
    for (int32_t i = 0; i < ACount; ++i) total += FTabs[i]->width();
    return total;
}

void TDocumentTabs::Relayout()
{
    const double total = TabsWidth(FCount);
    // Overflow is judged against the full width, but once it is found the arrows take 2 × 22.
    // Example: width 400 and total 600 leave 356 available, so FScroll is limited to 0..244.
    const bool overflow = total > width();
    FLeft->setVisible(overflow);
    FRight->setVisible(overflow);
    const int arrows = overflow ? 2 * kArrowWidth : 0;
    const double available = width() - arrows;
    FScroll = std::clamp(FScroll, 0.0, std::max(0.0, total - available));

    FLeft->setGeometry(0, 0, kArrowWidth, height());
    FRight->setGeometry(width() - kArrowWidth, 0, kArrowWidth, height());
    FStrip->setGeometry(overflow ? kArrowWidth : 0, 0, std::max(0, width() - arrows), height());
    // Positions are relative to the strip and floored to whole pixels.
    double x = -FScroll;
    for (int32_t i = 0; i < FCount; ++i) {
        TDocumentTab* tab = FTabs[i];
        tab->setGeometry(static_cast<int>(std::floor(x)), 0, tab->width(), kHeight - 1);
        x += tab->width();
    }
    update();
}

void TDocumentTabs::ScrollBy(double ADelta)
{
    FScroll += ADelta;
    Relayout();
}

void TDocumentTabs::ScrollIntoView(int32_t AIndex)
{
    if (AIndex < 0 || AIndex >= FCount) return;
    const double left = TabsWidth(AIndex);
    const double tabWidth = FTabs[AIndex]->width();
    // This relies on the arrow visibility from the last Relayout.
    const double available = width() - (FLeft->isVisible() ? 2 * kArrowWidth : 0);
    // The offset only moves as far as needed: left-aligned if the tab starts before the view,
    // right-aligned if it ends past it. Example: left 300, width 100, available 356 and FScroll 0
    // give FScroll 44.
    if (FScroll > left) FScroll = left;
    else if (left + tabWidth > FScroll + available) FScroll = left + tabWidth - available;
    Relayout();
}

void TDocumentTabs::ThemeChanged()
{
    FLeft->Icon()->SetTheme(GetTheme());
    FRight->Icon()->SetTheme(GetTheme());
    // The title font may have changed with the theme.
    for (int32_t i = 0; i < FCount; ++i) FTabs[i]->resize(TabWidth(FTabs[i]->Info()), kHeight - 1);
    Relayout();
    for (TDocumentTab* tab : FTabs) tab->update();
    FLeft->update();
    FRight->update();
}

void TDocumentTabs::paintEvent(QPaintEvent*)
{
    const TThemeColors colors = Tokens().Colors;
    const double dp = DevicePixel();
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(colors.BgPanel));
    // Bottom line one device pixel high across the whole strip.
    painter.fillRect(QRectF(0, height() - dp, width(), dp), ToQColor(colors.Line));
}

void TDocumentTabs::resizeEvent(QResizeEvent*)
{
    Relayout();
    // Keeps the active tab visible after a resize.
    ScrollIntoView(FActiveIndex);
}

void TDocumentTabs::wheelEvent(QWheelEvent* AEvent)
{
    // Without overflow the wheel event is ignored so the parent can use it.
    if (!FLeft->isVisible()) {
        AEvent->ignore();
        return;
    }
    // One notch (120) scrolls 60. Turning the wheel away from the user shows earlier tabs.
    ScrollBy(-AEvent->angleDelta().y() / 2.0);
    AEvent->accept();
}

} // namespace qm
