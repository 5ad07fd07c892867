/*
 * Shows one frame of the document tiled. Compose renders the frame and passes it, with the
 * document's isometric grid and the repeat count, to ComposeTiling. It then hands the result to
 * TTilingBox, which paints it centred on the surround colour at a whole-number zoom in device
 * pixels. The constructor places the controls by hand at fixed coordinates, and resizeEvent keeps
 * the close button at the right and the box filling the rest. The document is held by reference,
 * so it must outlive the window.
 */
#include "shell/ui/UFormTilingPreview.h"

#include "algorithms/UCompositor.h"
#include "model/UCoreTypes.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "shell/UThemeStyle.h"
#include "shell/UTilingPicture.h"
#include "shell/ui/UDialogBuilder.h"
#include "shell/ui/UThemeRemap.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

namespace qm {

namespace {

constexpr int ClientWidth = 640;
constexpr int ClientHeight = 520;

} // namespace

void TTilingBox::SetPicture(const TRgbaImage& APicture)
{
    // Rows are copied as TAlphaColor values into a straight-alpha image, then converted once to
    // premultiplied, the format QPainter draws without converting.
    QImage picture(APicture.Width, APicture.Height, QImage::Format_ARGB32);
    for (int32_t y = 0; y < APicture.Height; ++y)
        std::copy_n(APicture.Row(y), APicture.Width, reinterpret_cast<TAlphaColor*>(picture.scanLine(y)));
    FPicture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    update();
}

int TTilingBox::Zoom() const
{
    if (FPicture.isNull()) return 1;
    const double scale = devicePixelRatioF();
    // Example: a 200×100 picture in a 600×520 box at ratio 1 gives trunc(3.0) and trunc(5.2), so
    // zoom 3. A picture larger than the box gives 0, which is raised to 1, and it is then drawn at
    // 1:1 and clipped.
    return std::max(1, static_cast<int>(std::min(std::trunc(width() * scale / FPicture.width()),
                                                 std::trunc(height() * scale / FPicture.height()))));
}

void TTilingBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), FBackground);
    if (FPicture.isNull()) return;
    // Nearest-neighbour scaling, so each picture pixel stays a sharp square.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const double scale = devicePixelRatioF();
    const int zoom = Zoom();
    // In device pixels, so the picture's corner sits on a whole device pixel.
    const double w = static_cast<double>(FPicture.width()) * zoom, h = static_cast<double>(FPicture.height()) * zoom;
    // Example: a box 600 device pixels wide with a picture of 297 gives (600−297)/2 = 151.5, which
    // rounds half-even to 152.
    const double left = RoundHalfEven((width() * scale - w) / 2), top = RoundHalfEven((height() * scale - h) / 2);
    // Divided by the ratio back into logical coordinates, the unit QPainter takes.
    painter.drawImage(QRectF(left / scale, top / scale, w / scale, h / scale), FPicture);
}

TFormTilingPreview::TFormTilingPreview(QWidget* AOwner, const IThemePtr& ATheme, const TSpriteDocument& ADocument,
                                       int AFrame)
    : QDialog(AOwner), FDocument(ADocument), FFrame(AFrame)
{
    const TThemeTokens tokens = DialogTokens(ATheme.get());
    setWindowTitle(QString::fromStdString(Translate("Anteprima di tassellatura")));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setStyleSheet(QString::fromStdString("QDialog { background-color: " + StyleColorText(tokens.Colors.CanvasSurround) +
                                         "; }"));
    resize(ClientWidth, ClientHeight);

    auto* caption = new QLabel(QString::fromStdString(Translate("Ripetizioni")), this);
    SetTextColor(caption, tokens.Colors.TextMuted);
    // The field stands after its caption, further right where a translation needs it.
    const int fieldLeft = std::max(120, 16 + caption->sizeHint().width() + 6);
    caption->setGeometry(16, 12, fieldLeft - 4 - 16, 24);
    FRepeat = new QSpinBox(this);
    FRepeat->setGeometry(fieldLeft, 12, 100, 24);
    // The repeat count runs from 1 to 8 and opens at 3.
    FRepeat->setRange(1, 8);
    FRepeat->setValue(3);
    FClose = AddDialogButton(this, Translate("Chiudi"), QRect(ClientWidth - 112, 10, 96, 28), true);
    FBox = new TTilingBox(this);
    FBox->SetBackground(ToQColor(tokens.Colors.CanvasSurround));
    // A 16-pixel margin on the left, right and bottom, and 48 at the top for the row of controls.
    FBox->setGeometry(16, 48, ClientWidth - 32, ClientHeight - 64);
    connect(FRepeat, &QSpinBox::valueChanged, this, [this] { Compose(); });
    // The first picture, before any change of the spin box.
    Compose();
}

void TFormTilingPreview::Compose()
{
    // Rendered afresh from the document on each change, so the picture follows the document as it
    // is at that moment.
    FBox->SetPicture(ComposeTiling(RenderFrame(FDocument, FFrame), FDocument.Grids().Iso, FRepeat->value()));
}

void TFormTilingPreview::reject()
{
    accept();
}

void TFormTilingPreview::resizeEvent(QResizeEvent* AEvent)
{
    QDialog::resizeEvent(AEvent);
    // The same 112-pixel offset from the right edge as in the constructor, so the button stays
    // anchored there.
    FClose->move(width() - 112, 10);
    // Clamped at zero so a window shrunk below the margins gives no negative size.
    FBox->setGeometry(16, 48, std::max(0, width() - 32), std::max(0, height() - 64));
}

} // namespace qm
