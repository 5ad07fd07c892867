/*
 * The collapsible box around each side-column panel. A header strip passes presses, moves,
 * releases and hover to the box. The box treats a press that moves less than 4 px as a click,
 * which toggles collapse, and anything more as a drag, which dims the box and reports start, moves
 * and end to the owner. Content docks to the top, and Realign adds the header and each shown
 * top-docked child to get the box's height. Collapsing hides every shown child but the header and
 * keeps them in FHidden so expanding shows exactly those again. The title reports its line count
 * so the header can grow with it.
 */
#include "views/USidePanel.h"

#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <functional>

#include "shell/ui/UThemeRemap.h"
#include "views/UPixelIcon.h"
#include "views/UTrimmedLabel.h"

namespace qm {

// The header strip: it takes the mouse from press to release and tells the box.
class TSidePanelHeader : public QWidget {
public:
    // The header starts at kHeaderHeight; the title's OnShownChange handler in the box's
    // constructor raises it when the title takes two lines.
    TSidePanelHeader(TSidePanel* APanel) : QWidget(APanel), FPanel(APanel)
    {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setFixedHeight(TSidePanel::kHeaderHeight);
        // The box paints the header's fill, hover and focus ring beneath it.
        setObjectName("SidePanelHeader");
        setStyleSheet("#SidePanelHeader { background: transparent; }");
    }

protected:
    void mousePressEvent(QMouseEvent* AEvent) override
    {
        // Only the left button starts a press. Other buttons are still accepted so the press does
        // not travel on to the box beneath.
        if (AEvent->button() == Qt::LeftButton) FPanel->HeaderPress(AEvent->globalPosition());
        AEvent->accept();
    }
    void mouseMoveEvent(QMouseEvent* AEvent) override
    {
        // Moves arrive with no button down too; HeaderMove ignores them until a press has been
        // recorded.
        FPanel->HeaderMove(AEvent->globalPosition());
        AEvent->accept();
    }
    void mouseReleaseEvent(QMouseEvent* AEvent) override
    {
        // Only a left release ends the press, so releasing another button mid-drag leaves the drag
        // going.
        if (AEvent->button() == Qt::LeftButton) FPanel->HeaderRelease();
        AEvent->accept();
    }
    // Entering and leaving only switch the header's hover tint, which the box paints.
    void enterEvent(QEnterEvent*) override { FPanel->HeaderHover(true); }
    void leaveEvent(QEvent*) override { FPanel->HeaderHover(false); }

private:
    TSidePanel* FPanel;
};

TSidePanel::TSidePanel(QWidget* AParent) : TBoundView(AParent)
{
    // The height is only a start value; Realign replaces it with the header plus the content.
    resize(240, 32);
    // A tab stop; a click takes no focus, so a click on content that takes none (a picture, a
    // disabled field) leaves the keys where they were instead of handing them to the header.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_StyledBackground, false);
    TDockLayout& layout = DockLayoutOf(this);
    // No top margin, so the header meets the box's top edge. Content keeps 8 px from the sides and
    // the bottom.
    layout.setContentsMargins(8, 0, 8, 8);
    // OnAligned is set before FHeader and FTools exist; Realign returns early until both are made.
    layout.OnAligned = [this] { Realign(); };

    FHeader = new TSidePanelHeader(this);
    layout.Dock(FHeader, TDockAlign::MostTop);
    FChevron = new TPixelIcon(FHeader);
    FChevron->resize(16, kHeaderHeight);
    FChevron->SetIcon(TIconId::ChevronDown);
    FChevron->SetColorRole(TIconColorRole::TextMuted);
    Dock(FChevron, TDockAlign::Left);
    FIcon = new TPixelIcon(FHeader);
    FIcon->resize(20, kHeaderHeight);
    FIcon->SetIcon(TIconId::PanelPreview);
    Dock(FIcon, TDockAlign::Left, QMargins(2, 0, 0, 0));
    FTools = new QWidget(FHeader);
    // The tools area starts 0 wide, and Realign sets its width to the sum of its shown tools.
    FTools->resize(0, 24);
    FTools->setObjectName("SidePanelTools");
    FTools->setStyleSheet("#SidePanelTools { background: transparent; }");
    DockLayoutOf(FTools);
    Dock(FTools, TDockAlign::Right, QMargins(0, 4, 0, 4));
    FTitle = new TTrimmedLabel(FHeader);
    // The title lets mouse events through, so a click on the text reaches the header strip and
    // toggles.
    FTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    FTitle->setWordWrap(false);
    Dock(FTitle, TDockAlign::Client, QMargins(6, 0, 0, 0));
    // A title on two lines makes the header taller, the tools centred beside it; only a title
    // cut even on two lines says itself whole, over the header.
    FTitle->OnShownChange = [this](int ALines, bool ACut) {
        // For example, with a 17 px line spacing, two lines give max(32, 2*17+12) = 46. With 24 px
        // tools, that leaves (46-24)/2 = 11 px above and below them. One line gives max(32, 29) =
        // 32 and room 4, which matches the tools' starting margins.
        const int height = std::max(kHeaderHeight, ALines * FTitle->fontMetrics().lineSpacing() + 12);
        const int room = std::max(0, (height - FTools->height()) / 2);
        DockLayoutOf(FHeader).SetMargins(FTools, QMargins(0, room, 0, room));
        FHeader->setFixedHeight(height);
        FHeader->setToolTip(ACut ? FTitle->FullText() : QString());
    };
    ApplyTitleFont();
}

TSidePanel::~TSidePanel() = default;

QWidget* TSidePanel::Header() const { return FHeader; }

TIconId TSidePanel::GetIcon() const { return FIcon->GetIcon(); }

void TSidePanel::SetIcon(TIconId AValue) { FIcon->SetIcon(AValue); }

// The label keeps the whole title apart from the trimmed text it shows, so the getter returns the
// full text.
std::string TSidePanel::GetTitle() const { return FTitle->FullText().toStdString(); }

void TSidePanel::SetTitle(const std::string& AValue) { FTitle->SetFullText(QString::fromStdString(AValue)); }

void TSidePanel::ThemeChanged()
{
    FChevron->SetTheme(GetTheme());
    FIcon->SetTheme(GetTheme());
    ApplyTitleFont();
    update();
}

void TSidePanel::ApplyTitleFont()
{
    // Weight, slant and stretch are forced, so every theme's panel titles look alike apart from
    // family and size.
    const TThemeTokens tokens = Tokens();
    QFont font = ThemeFont(tokens.Fonts.UIFamily, tokens.Fonts.SizePanelTitle);
    font.setWeight(QFont::DemiBold);
    font.setItalic(false);
    font.setStretch(QFont::Unstretched);
    FTitle->setFont(font);
    QPalette palette = FTitle->palette();
    palette.setColor(QPalette::WindowText, ToQColor(tokens.Colors.Text));
    FTitle->setPalette(palette);
    // A style sheet on the label would override the theme's font and colour.
    FTitle->setStyleSheet(QString("color: %1; background: transparent;").arg(ToQColor(tokens.Colors.Text).name(QColor::HexArgb)));
}

// setParent hides a widget, so its state is read before the move and restored after. Only a
// control that was hidden on purpose stays hidden.
void TSidePanel::AddContent(QWidget* AControl, const QMargins& AMargins)
{
    // Content is shown unless it was hidden on purpose, as children of a shown box must be.
    const bool hidden = AControl->testAttribute(Qt::WA_WState_ExplicitShowHide) && AControl->isHidden();
    AControl->setParent(this);
    DockLayoutOf(this).Dock(AControl, TDockAlign::Top, AMargins);
    AControl->setVisible(!hidden);
    // While the box is collapsed, new content is hidden and added to FHidden, so expanding shows
    // it with the rest.
    if (FCollapsed && !AControl->isHidden()) {
        FHidden.emplace_back(AControl);
        AControl->hide();
    }
    Realign();
}

void TSidePanel::setVisible(bool AVisible)
{
    if (AVisible && OnFirstShow) {
        // Cleared before the call: what the content's builder shows does not call it again.
        const std::function<void(TSidePanel&)> build = std::move(OnFirstShow);
        OnFirstShow = nullptr;
        build(*this);
    }
    // Hiding never consumes OnFirstShow; only the first show runs it.
    TBoundView::setVisible(AVisible);
}

void TSidePanel::AddTool(QWidget* AControl)
{
    AControl->setParent(FTools);
    TDockLayout& tools = DockLayoutOf(FTools);
    tools.Dock(AControl, TDockAlign::Right, tools.MarginsOf(AControl));
    // Each tool gets an order 10000 above the previous one (first 10000, second 20000), so tools
    // keep the order they were added in.
    tools.SetOrder(AControl, (FToolCount + 1) * 10000.0);
    AControl->show();
    ++FToolCount;
    Realign();
}

void TSidePanel::SetCollapsed(bool AValue)
{
    // A repeated call returns here, so a second collapse cannot overwrite FHidden with an empty
    // list.
    if (AValue == FCollapsed) return;
    FCollapsed = AValue;
    if (FCollapsed) {
        FHidden.clear();
        for (QObject* child : children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            // Children that were already hidden are not recorded, so expanding leaves them hidden.
            if (!widget || widget == FHeader || widget->isHidden()) continue;
            FHidden.emplace_back(widget);
            widget->hide();
        }
    } else {
        // QPointer turns null for a child deleted while the box was collapsed, and such a child is
        // skipped.
        for (const QPointer<QWidget>& widget : FHidden)
            if (widget) widget->show();
        FHidden.clear();
    }
    FChevron->SetIcon(FCollapsed ? TIconId::ChevronRight : TIconId::ChevronDown);
    Realign();
    update();
}

double TSidePanel::HeaderBottom() const
{
    const TDockLayout& layout = DockLayoutOf(const_cast<TSidePanel*>(this));
    const QMargins header = layout.MarginsOf(FHeader);
    // The layout's top margin, the header's own margins and its height. For example, 0 + 0 + 46 +
    // 0 = 46 for a two-line header without margins.
    return layout.contentsMargins().top() + header.top() + FHeader->height() + header.bottom();
}

void TSidePanel::Realign()
{
    // FAdjusting stops re-entry: the resize below can make the layout align again, and that calls
    // Realign through OnAligned.
    if (FAdjusting || !FHeader || !FTools) return;
    FAdjusting = true;
    TDockLayout& tools = DockLayoutOf(FTools);
    int toolsWidth = 0;
    for (QWidget* tool : tools.Widgets()) {
        if (tool->isHidden()) continue;
        const QMargins m = tools.MarginsOf(tool);
        // For example, two 20 px tools with 2 px side margins each give a 48 px tools area.
        toolsWidth += tool->width() + m.left() + m.right();
    }
    if (FTools->width() != toolsWidth) {
        FTools->resize(toolsWidth, FTools->height());
        // Invalidating the header's layout lets the title, docked as client, take the width the
        // tools gave up or lose what they gained.
        if (FHeader->layout()) FHeader->layout()->invalidate();
    }
    TDockLayout& layout = DockLayoutOf(this);
    double height = HeaderBottom();
    // When collapsed, the box is just the header, with no bottom margin. When expanded, a 32 px
    // header and one 100 px child without margins give 32 + 100 + 8 = 140.
    if (!FCollapsed) {
        for (QWidget* child : layout.Widgets()) {
            if (child == FHeader || child->isHidden()) continue;
            const TDockAlign align = layout.AlignOf(child);
            if (align != TDockAlign::Top && align != TDockAlign::MostTop) continue;
            const QMargins m = layout.MarginsOf(child);
            height += child->height() + m.top() + m.bottom();
        }
        height += layout.contentsMargins().bottom();
    }
    // The half-pixel tolerance keeps rounding from causing a resize on every call.
    if (std::abs(this->height() - height) > 0.5) {
        resize(width(), static_cast<int>(std::lround(height)));
        // sizeHint returns the current size, so updateGeometry is what tells the parent layout
        // about the new height.
        updateGeometry();
    }
    FAdjusting = false;
}

void TSidePanel::UserToggle()
{
    // This is the path for clicks and keys; unlike a call to SetCollapsed from code, it reports
    // OnToggle.
    SetCollapsed(!FCollapsed);
    if (OnToggle) OnToggle(*this);
}

void TSidePanel::SetOpacity(double AValue)
{
    FOpacity = AValue;
    // At full opacity, the effect is removed rather than set to 1, so the box paints without one.
    if (AValue >= 1.0) {
        setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(AValue);
    setGraphicsEffect(effect);
}

void TSidePanel::HeaderPress(const QPointF& AScreen)
{
    FPressed = true;
    FDragging = false;
    FPressPoint = AScreen;
}

void TSidePanel::HeaderMove(const QPointF& AScreen)
{
    if (!FPressed) return;
    if (!FDragging) {
        // Movement under 4 px on both axes is still a click: a press that moved 3 px right and 2
        // px down stays a toggle, while 4 px right starts a drag.
        if (std::abs(AScreen.x() - FPressPoint.x()) < 4 && std::abs(AScreen.y() - FPressPoint.y()) < 4) return;
        FDragging = true;
        // The box is dimmed to 0.55 for as long as the drag lasts; both ends of a drag set it back
        // to 1.
        SetOpacity(0.55);
        if (OnDragStart) OnDragStart(*this);
    }
    if (OnDragMove) OnDragMove(*this, AScreen);
}

void TSidePanel::HeaderRelease()
{
    if (!FPressed) return;
    FPressed = false;
    if (FDragging) {
        FDragging = false;
        SetOpacity(1.0);
        if (OnDragEnd) OnDragEnd(*this, false);
    } else {
        // A press and release without a drag counts as a click on the header.
        UserToggle();
    }
}

void TSidePanel::HeaderHover(bool AValue)
{
    if (AValue == FHeaderHover) return;
    FHeaderHover = AValue;
    update();
}

void TSidePanel::CancelDrag()
{
    if (!FDragging) return;
    FPressed = false;
    FDragging = false;
    SetOpacity(1.0);
    // ACancelled is true here, so the owner can tell an Escape from a drop.
    if (OnDragEnd) OnDragEnd(*this, true);
}

void TSidePanel::keyPressEvent(QKeyEvent* AEvent)
{
    // Only Shift, Ctrl and Alt are compared, so Enter on the keypad, which carries the keypad
    // modifier, still toggles.
    const Qt::KeyboardModifiers mods = AEvent->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // This is checked before the focus test, so Escape ends a drag even when the key came up from
    // a child.
    if (AEvent->key() == Qt::Key_Escape && FDragging) {
        CancelDrag();
        AEvent->accept();
        return;
    }
    // The header's keys are for the header alone: what a control inside the box leaves (Enter
    // after a value typed into a spin box) travels on to the window instead, also when the
    // focus left that control meanwhile (the value's question was answered in a dialog).
    if (!hasFocus()) {
        TBoundView::keyPressEvent(AEvent);
        return;
    }
    const bool enter = AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter;
    if ((AEvent->text() == " " || enter) && mods == Qt::NoModifier) {
        UserToggle();
        AEvent->accept();
        return;
    }
    if ((AEvent->key() == Qt::Key_Up || AEvent->key() == Qt::Key_Down) && mods == Qt::ControlModifier) {
        // Up asks for a move one place earlier (-1) and Down for one place later (+1); the owner
        // does the move.
        if (OnMoveRequest) OnMoveRequest(*this, AEvent->key() == Qt::Key_Up ? -1 : 1);
        AEvent->accept();
        return;
    }
    TBoundView::keyPressEvent(AEvent);
}

void TSidePanel::paintEvent(QPaintEvent*)
{
    const TThemeTokens tokens = Tokens();
    const double px = DevicePixel();
    const double radius = tokens.Metrics.RadiusPanel;
    const QRectF box(rect());
    const double headerBottom = HeaderBottom();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ToQColor(tokens.Colors.BgPanel));
    painter.drawRoundedRect(box, radius, radius);
    if (FHeaderHover) {
        painter.setBrush(ToQColor(tokens.Colors.BgHover));
        if (FCollapsed) {
            // When collapsed, the header is the whole box, so the whole rounded box is tinted.
            painter.drawRoundedRect(box, radius, radius);
        } else {
            QPainterPath rounded;
            // The rounded rectangle reaches a radius past the header's bottom, and cutting it at
            // the header keeps the top corners round and the bottom edge straight.
            rounded.addRoundedRect(QRectF(0, 0, box.width(), headerBottom + radius), radius, radius);
            QPainterPath header;
            header.addRect(QRectF(0, 0, box.width(), headerBottom));
            painter.drawPath(rounded.intersected(header));
        }
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ToQColor(tokens.Colors.Line), px));
    // The border is inset half a device pixel so the one-pixel line lies fully inside the box.
    painter.drawRoundedRect(box.adjusted(px / 2, px / 2, -px / 2, -px / 2), radius, radius);
    if (!FCollapsed) {
        // The line is snapped to the device pixel grid and drawn without antialiasing. For
        // example, with px 1 and headerBottom 32 it lies at 31.5, the middle of the header's last
        // pixel row.
        const double y = std::round(headerBottom / px) * px - px / 2;
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.drawLine(QPointF(0, y), QPointF(box.width(), y));
        painter.setRenderHint(QPainter::Antialiasing, true);
    }
    if (hasFocus()) {
        painter.setPen(QPen(ToQColor(tokens.Colors.Accent), 2 * px));
        // The focus ring circles only the header, 2 device pixels wide, inset so it stays inside
        // the border.
        const QRectF ring(px, px, box.width() - 2 * px, headerBottom - 2 * px);
        painter.drawRoundedRect(ring.adjusted(px, px, -px, -px), radius, radius);
    }
}

} // namespace qm
