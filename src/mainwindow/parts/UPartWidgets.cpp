/*
 * Builds the small widgets that the window parts share: labels with their own font and colour,
 * themed bars and rows that dock in their parent, flat icon buttons, and caption column widths.
 * NewIconButton stores its icon as a raw pointer in the "qmIcon" property, so other code can
 * recolour it later without keeping its own pointer.
 */
#include "mainwindow/parts/UPartWidgets.h"

#include "shell/ui/UTextSource.h"

#include "shell/UTheme.h"
#include "shell/ui/UBoxWidth.h"
#include "shell/ui/UThemeRemap.h"
#include "views/UBoundView.h"
#include "views/UDockLayout.h"
#include "views/UPixelIcon.h"
#include "views/USidePanel.h"

#include <QLabel>
#include <QToolButton>

#include <algorithm>

namespace qm {

void StyleLabel(QLabel* ALabel, const std::string& AFamily, double ASize, TAlphaColor AColor)
{
    ALabel->setFont(ThemeFont(AFamily, ASize));
    // HexArgb keeps the alpha channel in the colour string (#AARRGGBB). The transparent background
    // lets the parent's fill show through.
    ALabel->setStyleSheet(QString("color: %1; background: transparent;").arg(ToQColor(AColor).name(QColor::HexArgb)));
}

TFillRect* NewBar(QWidget* AParent, const TThemeTokens& ATokens, TDockAlign AAlign, int32_t ASize, uint8_t ASides)
{
    auto* bar = new TFillRect(AParent, ATokens.Colors.BgPanel, ATokens.Colors.Line, ASides);
    // For Top, Bottom and MostTop, ASize is the height; for other aligns it is the width. The
    // other side starts at 100 before Dock places the bar.
    if (AAlign == TDockAlign::Top || AAlign == TDockAlign::Bottom || AAlign == TDockAlign::MostTop)
        bar->resize(100, ASize);
    else
        bar->resize(ASize, 100);
    Dock(bar, AAlign);
    return bar;
}

QWidget* NewRow(QWidget* AParent, int32_t AHeight)
{
    auto* row = new QWidget(AParent);
    row->resize(200, AHeight);
    DockLayoutOf(row);
    return row;
}

QToolButton* NewIconButton(QWidget* AParent, const std::shared_ptr<TTheme>& ATheme, TIconId AIcon,
                           const std::string& AHintSource, std::function<void()> AOnClick)
{
    auto* button = new QToolButton(AParent);
    button->resize(26, 24);
    button->setAutoRaise(true);
    ShowTranslatedHint(button, AHintSource);
    button->setFocusPolicy(Qt::NoFocus);
    auto* icon = new TPixelIcon(button);
    icon->SetIcon(AIcon);
    icon->SetTheme(ATheme);
    Dock(icon, TDockAlign::Center);
    button->setProperty("qmIcon", QVariant::fromValue(static_cast<void*>(icon)));
    // The 2-pixel right margin spaces buttons docked one after another in the same parent.
    if (AParent) Dock(button, TDockAlign::Left, QMargins(0, 0, 2, 0));
    if (AOnClick) QObject::connect(button, &QToolButton::clicked, button, [AOnClick] { AOnClick(); });
    else {
        button->setEnabled(false);
        icon->SetColorRole(TIconColorRole::TextMuted);
    }
    return button;
}

// Takes the widest caption plus 2, then clamps it. With AMinimum 60 and AMaximum 120, captions of
// 40 and 90 pixels give 92, and one of 150 gives 120. ensurePolished applies the style before
// measuring, so the caption's real font is used.
int CaptionColumnWidth(const std::vector<QLabel*>& ACaptions, int AMinimum, int AMaximum)
{
    int width = AMinimum;
    for (QLabel* caption : ACaptions) {
        caption->ensurePolished();
        width = std::max(width, TextWidthCeil(caption->fontMetrics(), caption->text()) + 2);
    }
    return std::max(0, std::min(width, AMaximum));
}

void AddHeaderTool(TSidePanel* APanel, QWidget* AControl, int32_t ARightMargin)
{
    APanel->AddTool(AControl);
    DockLayoutOf(APanel->Tools()).SetMargins(AControl, QMargins(0, 0, ARightMargin, 0));
    APanel->Realign();
}

} // namespace qm
