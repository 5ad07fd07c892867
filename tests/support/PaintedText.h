#pragma once
// The text a widget paints, as its painter draws it: the widget is rendered onto a device whose
// paint engine keeps every run of text it is given (not the widget's own text, which may be drawn
// cut, elided or not at all). Runs on one line are joined, lines joined by a space.

#include <QPaintDevice>
#include <QPaintEngine>
#include <QString>
#include <QTransform>
#include <QWidget>

#include <map>

namespace qm::test {

class TTextRecordingEngine final : public QPaintEngine {
public:
    TTextRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& AState) override
    {
        if (AState.state() & QPaintEngine::DirtyTransform) FTransform = AState.transform();
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF& AAt, const QTextItem& AItem) override
    {
        const QPointF at = FTransform.map(AAt);
        // Runs of one line share their baseline.
        QString& line = Lines[qRound(at.y())];
        line += AItem.text();
    }
    Type type() const override { return QPaintEngine::User; }

    std::map<int, QString> Lines;

private:
    QTransform FTransform;
};

class TTextRecordingDevice final : public QPaintDevice {
public:
    explicit TTextRecordingDevice(QSize ASize) : FSize(ASize) {}
    QPaintEngine* paintEngine() const override { return &FEngine; }
    TTextRecordingEngine& Engine() const { return FEngine; }

protected:
    int metric(PaintDeviceMetric AMetric) const override
    {
        switch (AMetric) {
        case PdmWidth: return FSize.width();
        case PdmHeight: return FSize.height();
        case PdmWidthMM: return FSize.width() * 254 / 960;
        case PdmHeightMM: return FSize.height() * 254 / 960;
        case PdmNumColors: return 1 << 24;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    QSize FSize;
    mutable TTextRecordingEngine FEngine;
};

// What AWidget paints as text, its lines in top-to-bottom order joined by a space (blanks at the
// ends of lines and runs of blanks made one).
inline QString PaintedText(QWidget* AWidget)
{
    TTextRecordingDevice device(AWidget->size().expandedTo(QSize(1, 1)));
    AWidget->render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
    QString text;
    for (const auto& [y, line] : device.Engine().Lines) text += line + ' ';
    return text.simplified();
}

} // namespace qm::test
