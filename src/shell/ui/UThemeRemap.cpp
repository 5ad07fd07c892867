#include "shell/ui/UThemeRemap.h"

#include "model/UTextUtils.h"
#include "shell/UThemeStyle.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>
#include <QWidget>

namespace qm {

void ApplyThemedStyle(const TThemeTokens& ATokens)
{
    const TThemeColors& c = ATokens.Colors;
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QPalette palette;
    palette.setColor(QPalette::Window, ToQColor(c.BgPanel));
    palette.setColor(QPalette::WindowText, ToQColor(c.Text));
    palette.setColor(QPalette::Base, ToQColor(c.BgInput));
    palette.setColor(QPalette::AlternateBase, ToQColor(c.BgRaised));
    palette.setColor(QPalette::ToolTipBase, ToQColor(c.BgRaised));
    palette.setColor(QPalette::ToolTipText, ToQColor(c.Text));
    palette.setColor(QPalette::PlaceholderText, ToQColor(c.TextMuted));
    palette.setColor(QPalette::Text, ToQColor(c.Text));
    palette.setColor(QPalette::Button, ToQColor(c.BgRaised));
    palette.setColor(QPalette::ButtonText, ToQColor(c.Text));
    palette.setColor(QPalette::BrightText, ToQColor(c.OnAccent));
    palette.setColor(QPalette::Highlight, ToQColor(c.Accent));
    palette.setColor(QPalette::HighlightedText, ToQColor(c.OnAccent));
    palette.setColor(QPalette::Link, ToQColor(c.AccentFg));
    palette.setColor(QPalette::Light, ToQColor(c.BgHover));
    palette.setColor(QPalette::Midlight, ToQColor(c.BgRaised));
    palette.setColor(QPalette::Mid, ToQColor(c.Line));
    palette.setColor(QPalette::Dark, ToQColor(c.BgPressed));
    palette.setColor(QPalette::Shadow, ToQColor(c.BgInput));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, ToQColor(c.TextMuted));
    QApplication::setPalette(palette);
    QFont font(QString::fromStdString(ATokens.Fonts.UIFamily));
    font.setPixelSize(static_cast<int>(ATokens.Fonts.SizeBody + 1));
    QApplication::setFont(font);
    qApp->setStyleSheet(QString::fromStdString(BuildThemedStyle(ATokens)));
}

namespace {

template <typename TVisit>
void VisitWidgets(QWidget* AWidget, const TVisit& AVisit)
{
    AVisit(AWidget);
    for (QObject* child : AWidget->children())
        if (auto* widget = qobject_cast<QWidget*>(child)) VisitWidgets(widget, AVisit);
}

} // namespace

void RemapThemeColors(QWidget* AForm, const TThemeColors& AOld, const TThemeColors& ANew)
{
    if (!AForm) return;
    const TRemapList fill = BuildRemapPairs(AOld, ANew, TColorRole::Fill);
    const TRemapList text = BuildRemapPairs(AOld, ANew, TColorRole::Text);
    VisitWidgets(AForm, [&](QWidget* AWidget) {
        if (!AWidget->styleSheet().isEmpty())
            AWidget->setStyleSheet(QString::fromStdString(RemapStyleSheetColors(AWidget->styleSheet().toStdString(), AOld, ANew)));
        // Colours set on the widget's own palette (not inherited from the application's).
        if (AWidget->testAttribute(Qt::WA_SetPalette)) {
            QPalette palette = AWidget->palette();
            for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::Highlight}) {
                const QColor c = palette.color(role);
                palette.setColor(role, ToQColor(RemapColor(static_cast<TAlphaColor>(c.rgba()), fill)));
            }
            for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText}) {
                const QColor c = palette.color(role);
                palette.setColor(role, ToQColor(RemapColor(static_cast<TAlphaColor>(c.rgba()), text)));
            }
            AWidget->setPalette(palette);
        }
    });
}

void RemapThemeFonts(QWidget* AForm, const TThemeFonts& AOld, const TThemeFonts& ANew)
{
    if (!AForm) return;
    if (SameTextAscii(AOld.UIFamily, ANew.UIFamily) && SameTextAscii(AOld.MonoFamily, ANew.MonoFamily)) return;
    VisitWidgets(AForm, [&](QWidget* AWidget) {
        if (!AWidget->testAttribute(Qt::WA_SetFont)) return;
        QFont font = AWidget->font();
        const std::string family = MapFontFamily(font.family().toStdString(), AOld, ANew);
        if (family != font.family().toStdString()) {
            font.setFamily(QString::fromStdString(family));
            AWidget->setFont(font);
        }
    });
}

} // namespace qm
