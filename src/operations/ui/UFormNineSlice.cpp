/*
 * Lets the user set the four borders and the two fill modes of a nine-slice cell and previews the
 * cell rendered at a chosen test size. Every spin or combo change calls UpdatePreview, which
 * renders with RenderNineSlice into the premultiplied FBitmap and repaints the paint box. BoxPaint
 * scales that bitmap by NineSliceZoom, centres it over a checkerboard and draws dashed lines at
 * the borders. GetSlice reads the controls back and clamps the result to the source picture, and
 * FUpdating keeps the constructor from rendering before all controls exist.
 */
#include "operations/ui/UFormNineSlice.h"

#include "model/ULocalization.h"
#include "operations/UNineSliceRender.h"
#include "operations/UPreviewFit.h"
#include "operations/ui/UOpsWidgets.h"
#include "shell/ui/UBoxWidth.h"
#include "shell/ui/UDialogBuilder.h"

#include <QComboBox>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

namespace qm {

namespace {

// Factors for zoom rows 1..6; row 0 is "fit to window".
constexpr int kZoomFactors[] = {1, 2, 3, 4, 6, 8};

} // namespace

int NineSliceZoom(int AZoomIndex, double ABoxWidth, double ABoxHeight, int ABitmapWidth, int ABitmapHeight,
                  double ADeviceScale)
{
    if (AZoomIndex >= 1 && AZoomIndex <= 6)
        return std::max(1, RoundHalfEven(ADeviceScale)) * kZoomFactors[AZoomIndex - 1];
    // An empty bitmap gives 1 and avoids dividing by zero below.
    if (ABitmapWidth < 1 || ABitmapHeight < 1) return 1;
    // The largest whole factor that fits both axes in device pixels. For example, a 400×300 box at
    // scale 2 with a 96×32 bitmap gives min(8, 18) = 8.
    const double fit = std::min(std::trunc(ABoxWidth * ADeviceScale / ABitmapWidth),
                                std::trunc(ABoxHeight * ADeviceScale / ABitmapHeight));
    // At least 1, even when the bitmap is larger than the box.
    return std::max(1, static_cast<int>(fit));
}

TFormNineSlice::TFormNineSlice(QWidget* AOwner, const IThemePtr& ATheme, const TRgbaImage& APicture,
                               const TNineSlice& ASlice)
    : QDialog(AOwner), FTheme(ATheme), FImage(APicture),
      FSlice(ASlice.Clamped(std::max(1, APicture.Width), std::max(1, APicture.Height)))
{
    // UpdatePreview returns early while this is set; it is cleared just before the one explicit
    // render at the end.
    FUpdating = true;
    const TThemeTokens tokens = DialogTokens(ATheme.get());
    setWindowTitle(QString::fromStdString(Translate("Anteprima nine-slice")));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setStyleSheet("QDialog { background-color: " + QColor::fromRgba(tokens.Colors.BgPanel).name() + "; }");
    resize(760, 480);

    // Each border spin runs up to the picture size minus one; zero-sized pictures count as 1.
    const int pw = std::max(1, APicture.Width), ph = std::max(1, APicture.Height);
    const auto spin = [&](const char* ACaption, int AY, int AMax, int AValue, const char* AName) {
        MakeLabel(this, Translate(ACaption), QRect(16, AY, 130, 24), tokens, true);
        QSpinBox* box = MakeSpin(this, QRect(146, AY, 110, 24), 0, AMax, AValue);
        box->setObjectName(AName);
        return box;
    };
    const auto combo = [&](const char* ACaption, int AY, const std::vector<std::string>& AItems, int AIndex,
                           const char* AName) {
        MakeLabel(this, Translate(ACaption), QRect(16, AY, 130, 24), tokens, true);
        auto* box = new QComboBox(this);
        box->setObjectName(AName);
        for (const std::string& item : AItems) box->addItem(QString::fromStdString(item));
        // Wider where a translation's item needs it, up to 4 pixels before the preview.
        box->setGeometry(146, AY, std::clamp(WidthForItems(box), 150, 312 - 4 - 146), 24);
        box->setCurrentIndex(AIndex);
        return box;
    };
    FLeft = spin("Margine sinistro", 16, pw - 1, FSlice.Left, "Left");
    FRight = spin("Margine destro", 48, pw - 1, FSlice.Right, "Right");
    FTop = spin("Margine superiore", 80, ph - 1, FSlice.Top, "Top");
    FBottom = spin("Margine inferiore", 112, ph - 1, FSlice.Bottom, "Bottom");
    FHorizontal = combo("In orizzontale", 152, NineSliceModeNames(), static_cast<int>(FSlice.Horizontal), "Horizontal");
    FVertical = combo("In verticale", 184, NineSliceModeNames(), static_cast<int>(FSlice.Vertical), "Vertical");
    // The default test size is three times the width (at least 24) by twice the height (at least
    // 16). The minimum goes back to 1 because the spin helper was given 0.
    FWidth = spin("Larghezza di prova", 224, 4096, std::max(24, 3 * APicture.Width), "TestWidth");
    FWidth->setMinimum(1);
    FHeight = spin("Altezza di prova", 256, 4096, std::max(16, 2 * APicture.Height), "TestHeight");
    FHeight->setMinimum(1);
    // Row 0 is fit and then one row per factor, so the combo row is exactly the AZoomIndex that
    // NineSliceZoom expects.
    std::vector<std::string> zooms{Translate("Adatta alla finestra")};
    for (int factor : kZoomFactors) zooms.push_back(std::to_string(factor) + "×");
    FZoom = combo("Zoom", 288, zooms, 0, "Zoom");

    // Both buttons start at the origin; PlaceControls moves them to the bottom-right.
    FCancel = AddDialogButton(this, Translate("Annulla"), QRect(0, 0, 96, 28), false);
    FApply = AddDialogButton(this, Translate("Applica"), QRect(0, 0, 96, 28), true);
    FBox = new TPaintBox(this);
    FBox->setObjectName("Preview");
    FBox->OnPaint = [this](QPainter& APainter) { BoxPaint(APainter); };

    for (QSpinBox* box : {FLeft, FRight, FTop, FBottom, FWidth, FHeight})
        connect(box, &QSpinBox::valueChanged, this, [this] { UpdatePreview(); });
    for (QComboBox* box : {FHorizontal, FVertical, FZoom})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { UpdatePreview(); });
    // Lays out the buttons and the preview before the first render.
    PlaceControls();
    FUpdating = false;
    UpdatePreview();
}

void TFormNineSlice::resizeEvent(QResizeEvent* AEvent)
{
    QDialog::resizeEvent(AEvent);
    PlaceControls();
}

void TFormNineSlice::PlaceControls()
{
    FCancel->move(width() - 216, height() - 44);
    FApply->move(width() - 112, height() - 44);
    // The preview fills from x 312 to 16 px from the right edge and leaves 56 px at the bottom for
    // the buttons; sizes are clamped at 0 for tiny windows.
    FBox->setGeometry(312, 16, std::max(0, width() - 312 - 16), std::max(0, height() - 16 - 56));
}

TNineSlice TFormNineSlice::GetSlice() const
{
    // Starts from FSlice so that any field without a control passes through. Each spin only limits
    // its own border, so Clamped then fits the set to the picture.
    TNineSlice slice = FSlice;
    slice.Left = FLeft->value();
    slice.Right = FRight->value();
    slice.Top = FTop->value();
    slice.Bottom = FBottom->value();
    // Only the three mode rows 0..2 are valid.
    slice.Horizontal = static_cast<TNineSliceMode>(std::clamp(FHorizontal->currentIndex(), 0, 2));
    slice.Vertical = static_cast<TNineSliceMode>(std::clamp(FVertical->currentIndex(), 0, 2));
    return slice.Clamped(std::max(1, FImage.Width), std::max(1, FImage.Height));
}

void TFormNineSlice::UpdatePreview()
{
    if (FUpdating) return;
    const TRgbaImage rendered = RenderNineSlice(FImage, GetSlice(), FWidth->value(), FHeight->value());
    FBitmap = QImage(rendered.Width, rendered.Height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < rendered.Height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(FBitmap.scanLine(y));
        // The bitmap's format is premultiplied, so each pixel is converted before it is stored.
        for (int x = 0; x < rendered.Width; ++x) row[x] = qPremultiply(rendered.GetPixel(x, y));
    }
    FBox->update();
}

void TFormNineSlice::BoxPaint(QPainter& APainter)
{
    // Nothing is drawn before the first render.
    if (FBitmap.isNull()) return;
    const TThemeTokens tokens = DialogTokens(FTheme.get());
    const double s = FBox->devicePixelRatioF();
    const int z = NineSliceZoom(FZoom->currentIndex(), FBox->width(), FBox->height(), FBitmap.width(),
                                FBitmap.height(), s);
    // Picture size in logical pixels. For example, a 48-px-wide render at z 6 and scale 2 is 144
    // logical pixels.
    const double w = FBitmap.width() * double(z) / s, h = FBitmap.height() * double(z) / s;
    const QRectF picture(CentredOffset(FBox->width(), w, s), CentredOffset(FBox->height(), h, s), w, h);
    APainter.setClipRect(FBox->rect());
    APainter.fillRect(picture, QColor::fromRgba(tokens.Colors.CheckerA));
    // Checker squares are 8 device pixels rounded half-even, at least 4, then converted to logical
    // units.
    const double cell = std::max(4, RoundHalfEven(8 * s)) / s;
    const QColor checkerB = QColor::fromRgba(tokens.Colors.CheckerB);
    for (int row = 0; row * cell < h; ++row)
        for (int column = 0; column * cell < w; ++column)
            if ((row + column) % 2 == 1)
                APainter.fillRect(QRectF(picture.left() + column * cell, picture.top() + row * cell, cell, cell)
                                      .intersected(picture),
                                  checkerB);
    // Nearest-neighbour scaling keeps each pixel a crisp square.
    APainter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    APainter.drawImage(picture, FBitmap);
    const TNineSlice slice = GetSlice();
    const double unit = double(z) / s;
    QPen pen(QColor::fromRgba(tokens.Overlay.NineSlice), 1, Qt::DashLine);
    APainter.setPen(pen);
    // Lines go at the left border and at the width minus the right border of the rendered test
    // size. For example, a 72-px render with Right 8 marks x 64.
    for (int x : {slice.Left, FBitmap.width() - slice.Right}) {
        const double px = picture.left() + x * unit;
        APainter.drawLine(QPointF(px, picture.top()), QPointF(px, picture.bottom()));
    }
    for (int y : {slice.Top, FBitmap.height() - slice.Bottom}) {
        const double py = picture.top() + y * unit;
        APainter.drawLine(QPointF(picture.left(), py), QPointF(picture.right(), py));
    }
}

} // namespace qm
