#include "shell/ui/UThemeRemap.h"

#include "algorithms/UPngWriter.h"
#include "model/UTextUtils.h"
#include "shell/UThemeStyle.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QTemporaryDir>
#include <QPalette>
#include <QStyleFactory>
#include <QWidget>

#include <fstream>
#include <span>

namespace qm {

namespace {

// Written by the program's own PNG writer: Qt's would first load every image plugin it has to
// find one that writes PNG, a good part of the start-up's theme. A picture that cannot be
// written leaves its control without the shape, as it always has.
void SaveControlPicture(const QImage& APicture, const QString& AFile)
{
    const QImage straight = APicture.convertToFormat(QImage::Format_ARGB32);
    try {
        std::ofstream out(AFile.toStdString(), std::ios::binary);
        WritePngRgba(out, straight.width(), straight.height(),
                     std::span(reinterpret_cast<const TAlphaColor*>(straight.constBits()),
                               static_cast<size_t>(straight.width()) * static_cast<size_t>(straight.height())));
    } catch (const std::exception&) {
        QFile::remove(AFile);
    }
}

// The style sheet draws spin-box and combo-box arrows and check-box ticks only from pictures: small
// shapes in the theme's colours, written once per colour into a private temporary folder.
QString ControlPictureStyle(const TThemeTokens& ATokens)
{
    static QTemporaryDir folder;
    if (!folder.isValid()) return {};
    QString rules;
    for (const bool up : {true, false}) {
        for (const bool enabled : {true, false}) {
            const TAlphaColor color = enabled ? ATokens.Colors.Text : ATokens.Colors.TextMuted;
            const QString file = folder.filePath(QString("spin-%1-%2.png").arg(up ? "up" : "down").arg(color, 8, 16, QChar('0')));
            if (!QFile::exists(file)) {
                QImage image(16, 10, QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::transparent);
                QPainter painter(&image);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(Qt::NoPen);
                painter.setBrush(ToQColor(color));
                const QPolygonF triangle = up ? QPolygonF({QPointF(2, 8), QPointF(14, 8), QPointF(8, 2)})
                                              : QPolygonF({QPointF(2, 2), QPointF(14, 2), QPointF(8, 8)});
                painter.drawPolygon(triangle);
                painter.end();
                SaveControlPicture(image, file);
            }
            rules += QString("QAbstractSpinBox::%1-arrow%2 { image: url(%3); width: 8px; height: 5px; }\n")
                         .arg(up ? "up" : "down", enabled ? "" : ":disabled, QAbstractSpinBox::" + QString(up ? "up" : "down") + "-arrow:off", file);
        }
    }
    // Combo boxes: the drop-down part is the box's own fill with a down arrow on it; left to the base
    // style it would be framed as a button of its own, with edge lines no other control has.
    for (const bool enabled : {true, false}) {
        const TAlphaColor color = enabled ? ATokens.Colors.Text : ATokens.Colors.TextMuted;
        const QString file = folder.filePath(QString("spin-down-%1.png").arg(color, 8, 16, QChar('0')));
        rules += QString("QComboBox::down-arrow%1 { image: url(%2); width: 8px; height: 5px; }\n")
                     .arg(enabled ? "" : ":disabled", file);
    }
    rules += "QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: top right; width: 16px; "
             "border: none; background-color: transparent; }\n";
    // Check boxes: a box in the input colour, and when ticked the accent with a tick drawn in the
    // colour that stands on the accent; a disabled ticked box keeps its tick, greyed.
    const TThemeColors& c = ATokens.Colors;
    const auto tickPicture = [&](TAlphaColor AColor) {
        const QString file = folder.filePath(QString("tick-%1.png").arg(AColor, 8, 16, QChar('0')));
        if (!QFile::exists(file)) {
            QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(ToQColor(AColor), 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawPolyline(QPolygonF({QPointF(5, 12.5), QPointF(10, 17.5), QPointF(19, 6.5)}));
            painter.end();
            SaveControlPicture(image, file);
        }
        return file;
    };
    const auto name = [](TAlphaColor AColor) { return ToQColor(AColor).name(QColor::HexArgb); };
    rules += QString("QCheckBox::indicator { width: 12px; height: 12px; border: 1px solid %1; border-radius: 3px; "
                     "background-color: %2; }\n"
                     "QCheckBox::indicator:checked { border: 1px solid %3; background-color: %3; image: url(%4); }\n"
                     "QCheckBox::indicator:disabled { border: 1px solid %5; background-color: %7; }\n"
                     "QCheckBox::indicator:checked:disabled { background-color: %5; image: url(%6); }\n")
                 .arg(name(c.TextMuted), name(c.BgInput), name(c.Accent), tickPicture(c.OnAccent), name(c.Line),
                      tickPicture(c.TextMuted), name(c.BgPanel));
    return rules;
}

} // namespace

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
    // A control that takes no input has no input well: it stands on the panel's own fill.
    for (auto role : {QPalette::Base, QPalette::Button})
        palette.setColor(QPalette::Disabled, role, ToQColor(c.BgPanel));
    QApplication::setPalette(palette);
    QFont font(QString::fromStdString(ATokens.Fonts.UIFamily));
    font.setPixelSize(static_cast<int>(ATokens.Fonts.SizeBody + 1));
    QApplication::setFont(font);
    qApp->setStyleSheet(QString::fromStdString(BuildThemedStyle(ATokens)) + ControlPictureStyle(ATokens));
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
