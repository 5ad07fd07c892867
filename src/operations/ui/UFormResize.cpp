/*
 * Resizes a sprite document through a dialog with a live preview. Width and height spins start
 * from the defaults. Linked proportions follow FUnit, the base size of the sheet cell or of the
 * document, and factor buttons set both sides at once. Every edit restarts a debounce timer that
 * calls UpdatePreview. UpdatePreview validates the options, resizes a clone made by FClone and
 * shows the chosen frame before and after at one common scale. FLoading silences the change
 * handlers during setup and programmatic setValue calls. The file also builds and reads the small
 * "Scala" factor dialog and draws the checkered bitmap the previews share.
 */
#include "operations/ui/UFormResize.h"

#include "algorithms/UCompositor.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "operations/UPreviewFit.h"
#include "operations/ui/UOpsWidgets.h"
#include "shell/ui/UDialogBuilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace qm {

namespace {

// A factor is applied as base * Numerator / Denominator in integer arithmetic.
struct TFactor {
    int Numerator;
    int Denominator;
    const char* Caption;
};

// The constructor creates exactly five buttons, one for each entry here, in this order.
constexpr TFactor kResizeFactors[] = {{2, 1, "×2"}, {3, 1, "×3"}, {4, 1, "×4"}, {1, 2, "½"}, {1, 3, "⅓"}};
// Combo index i of the "Scala" form stands for entry i of this table, which ReadScaleForm relies
// on.
constexpr TFactor kScaleFactors[] = {{2, 1, "×2"}, {3, 1, "×3"}, {4, 1, "×4"}, {3, 2, "×1,5"},
                                     {1, 2, "½"},  {1, 3, "⅓"},  {1, 4, "¼"}};

constexpr int kClientWidth = 900;
constexpr int kClientHeight = 440;

} // namespace

QImage CheckeredPreviewBitmap(const TRgbaImage& AImage, const ITheme* ATheme)
{
    const TThemeTokens tokens = DialogTokens(ATheme);
    // An empty image still yields a 1 x 1 bitmap, and pixels outside the image get only the
    // checker.
    const int w = std::max(1, AImage.Width), h = std::max(1, AImage.Height);
    QImage bitmap(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        // Format_ARGB32 stores one 32-bit word per pixel, so a scanline can be written as
        // TAlphaColor values.
        auto* row = reinterpret_cast<TAlphaColor*>(bitmap.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // 4 x 4 checker cells: at x = 5, y = 2 the sum 1 + 0 is odd, so the pixel takes
            // CheckerB.
            const TAlphaColor checker = ((x / 4 + y / 4) % 2 == 0) ? tokens.Colors.CheckerA : tokens.Colors.CheckerB;
            if (x >= AImage.Width || y >= AImage.Height) {
                row[x] = checker;
                continue;
            }
            const TAlphaColor pixel = AImage.GetPixel(x, y);
            // Pixels whose top byte (alpha) is 255 are copied as they are; all others are blended
            // over the checker in Normal mode.
            row[x] = (pixel >> 24) == 255 ? pixel : BlendColor(checker, pixel, 255, TBlendMode::Normal);
        }
    }
    return bitmap;
}

TFormResize::TFormResize(QWidget* AOwner, const IThemePtr& ATheme, const TSpriteDocument& ADocument,
                         TCloneDocumentProc AClone, int32_t AFrame)
    : QDialog(AOwner), FTheme(ATheme), FDocument(ADocument), FClone(AClone), FFrame(AFrame), FUnit(ResizeBaseSize(ADocument))
{
    // Setup changes the spin and combo values, and FLoading keeps the handlers from reacting until
    // the end of the constructor.
    FLoading = true;
    const TThemeTokens tokens = DialogTokens(ATheme.get());
    ApplyFixedDialogLook(this, tokens, Translate("Ridimensiona il documento"), kClientWidth, kClientHeight);
    const TResizeOptions defaults = TResizeOptions::Default(ADocument);
    const bool sheet = HasSheetLayout(ADocument);

    std::string baseText;
    if (ADocument.IsTileset() && sheet)
        baseText = TranslateFmt("Tessera: %d × %d", FUnit.X, FUnit.Y);
    else if (sheet)
        baseText = TranslateFmt("Cella: %d × %d", FUnit.X, FUnit.Y);
    else
        baseText = TranslateFmt("Documento: %d × %d", FUnit.X, FUnit.Y);
    MakeLabel(this, baseText, QRect(16, 16, 348, 24), tokens, false)->setObjectName("Base");

    MakeLabel(this, Translate("Larghezza (px)"), QRect(16, 48, 176, 24), tokens, true);
    FWidth = MakeSpin(this, QRect(196, 48, 150, 24), 1, 4096, defaults.Width);
    FWidth->setObjectName("Width");
    MakeLabel(this, Translate("Altezza (px)"), QRect(16, 80, 176, 24), tokens, true);
    FHeight = MakeSpin(this, QRect(196, 80, 150, 24), 1, 4096, defaults.Height);
    FHeight->setObjectName("Height");

    FLinked = new QCheckBox(QString::fromStdString(Translate("Proporzioni legate")), this);
    FLinked->setObjectName("Linked");
    FLinked->setGeometry(16, 112, 348, 24);
    FLinked->setChecked(true);
    // With an iso grid the check is disabled, and SizeChanged treats a disabled check as linked,
    // so proportions are always kept.
    FLinked->setEnabled(!ADocument.Grids().IsoEnabled);

    for (int i = 0; i < 5; ++i) {
        const TFactor factor = kResizeFactors[i];
        auto* button = new QPushButton(QString::fromStdString(factor.Caption), this);
        // Without this, a factor button that takes focus could become the default and catch Enter
        // in place of Ridimensiona.
        button->setAutoDefault(false);
        button->setGeometry(16 + 68 * i, 144, 60, 26);
        button->setObjectName(QString("Factor%1").arg(i));
        connect(button, &QPushButton::clicked, this, [this, factor] { FactorClick(factor.Numerator, factor.Denominator); });
    }

    MakeLabel(this, Translate("Metodo"), QRect(16, 184, 116, 24), tokens, true);
    FMethod = new QComboBox(this);
    FMethod->setObjectName("Method");
    FMethod->setGeometry(136, 184, 228, 24);
    // Items run from method 0 up to Grid, so a combo index equals the TScaleMethod value that
    // GetOptions casts it to.
    for (int m = 0; m <= static_cast<int>(TScaleMethod::Grid); ++m)
        FMethod->addItem(QString::fromStdString(Translate(ScaleMethodName(static_cast<TScaleMethod>(m)))));
    FMethod->setCurrentIndex(0);

    FSpacing = new QCheckBox(QString::fromStdString(Translate("Scala anche spaziatura e margine")), this);
    FSpacing->setObjectName("Spacing");
    FSpacing->setGeometry(16, 220, 348, 24);
    FSpacing->setChecked(true);
    // Spacing and margin apply only to sheet layouts, so the check is hidden otherwise but still
    // read by GetOptions.
    FSpacing->setVisible(sheet);

    FInfo = MakeLabel(this, "", QRect(16, 252, 348, kClientHeight - 52 - 252), tokens, true);
    FInfo->setObjectName("Info");
    FInfo->setWordWrap(true);
    FInfo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    MakeLabel(this, Translate("Prima e dopo"), QRect(380, 16, 504, 24), tokens, false);
    FBox = new TPaintBox(this);
    FBox->setObjectName("Preview");
    FBox->setGeometry(380, 48, 504, kClientHeight - 52 - 48);
    FBox->OnPaint = [this](QPainter& APainter) { BoxPaint(APainter); };

    FOk = AddDialogButton(this, Translate("Ridimensiona"), QRect(kClientWidth - 264, kClientHeight - 44, 130, 28), true);
    FOk->setObjectName("Ok");
    AddDialogButton(this, Translate("Annulla"), QRect(kClientWidth - 126, kClientHeight - 44, 110, 28), false);

    // The timer fires 150 ms after the last edit, so dragging a spin doesn't resize the clone at
    // every step.
    FTimer = MakeDebounceTimer(this, 150, [this] { UpdatePreview(); });
    connect(FWidth, &QSpinBox::valueChanged, this, [this] { SizeChanged(true); });
    connect(FHeight, &QSpinBox::valueChanged, this, [this] { SizeChanged(false); });
    connect(FMethod, &QComboBox::currentIndexChanged, this, [this] { RestartTimer(); });
    connect(FLinked, &QCheckBox::toggled, this, [this] { RestartTimer(); });
    connect(FSpacing, &QCheckBox::toggled, this, [this] { RestartTimer(); });

    // The frame index is clamped into range, and a document with no frames clamps to 0.
    const int32_t frame = std::clamp(AFrame, 0, std::max(0, ADocument.FrameCount() - 1));
    // The before image is rendered once here; only the after image changes with the options.
    FBefore = CheckeredPreviewBitmap(RenderFrame(ADocument, frame), FTheme.get());
    FLoading = false;
    UpdatePreview();
}

TResizeOptions TFormResize::GetOptions() const
{
    TResizeOptions options = TResizeOptions::Default(FDocument);
    // Index -1 falls back to the first method. The rest of the options start from the document
    // defaults, and the linked check never reaches them.
    options.Method = static_cast<TScaleMethod>(std::max(0, FMethod->currentIndex()));
    options.Width = FWidth->value();
    options.Height = FHeight->value();
    options.ScaleSpacing = FSpacing->isChecked();
    return options;
}

void TFormResize::RestartTimer()
{
    if (FLoading) return;
    RestartDebounce(FTimer);
}

void TFormResize::SizeChanged(bool AWidthChanged)
{
    if (FLoading) return;
    // The other side follows the unit's aspect ratio with half-even rounding: for a 16 x 24 unit,
    // width 20 gives height 30 and width 21 gives 31.5, which rounds to 32.
    if (FLinked->isChecked() || !FLinked->isEnabled()) {
        // Raised so the setValue below doesn't re-enter SizeChanged for the other spin and bounce
        // the value back.
        FLoading = true;
        if (AWidthChanged)
            FHeight->setValue(std::max(1, RoundHalfEven(double(FWidth->value()) * FUnit.Y / std::max(1, FUnit.X))));
        else
            FWidth->setValue(std::max(1, RoundHalfEven(double(FHeight->value()) * FUnit.X / std::max(1, FUnit.Y))));
        FLoading = false;
    }
    RestartTimer();
}

void TFormResize::FactorClick(int ANumerator, int ADenominator)
{
    FLoading = true;
    // Both sides are set from the unit exactly, whatever the link, with truncating division: ½ of
    // a 15 x 9 unit gives 7 x 4. FLoading keeps SizeChanged from re-deriving one side, and a
    // single timer restart follows.
    FWidth->setValue(std::max(1, FUnit.X * ANumerator / ADenominator));
    FHeight->setValue(std::max(1, FUnit.Y * ANumerator / ADenominator));
    FLoading = false;
    RestartTimer();
}

void TFormResize::UpdatePreview()
{
    const TResizeOptions options = GetOptions();
    FAfter = QImage();
    std::string error = ValidateResize(FDocument, options);
    const TPoint size = ResizedDocumentSize(FDocument, options);
    std::string text = TranslateFmt("Il documento diventa %d × %d pixel.", size.X, size.Y);
    if (options.Method == TScaleMethod::Auto) {
        // When the resolver returns Auto itself, the two-step description is shown in place of a
        // single method name.
        const TScaleMethod chosen = ResolveAutoScaleMethod(FUnit.X, FUnit.Y, options.Width, options.Height);
        if (chosen == TScaleMethod::Auto)
            text += " " + Translate("Automatico: ingrandisci poi riduci, o il vicino più prossimo.");
        else
            text += " " + TranslateFmt("Automatico: %s.", Translate(ScaleMethodName(chosen)));
    }
    if (error.empty()) {
        for (const std::string& warning : ResizeWarnings(FDocument, options)) text += " " + warning;
        try {
            // The preview resizes a clone, so the edited document stays untouched.
            std::unique_ptr<TSpriteDocument> copy = FClone(FDocument);
            ResizeDocument(*copy, options);
            const int32_t frame = std::clamp(FFrame, 0, copy->FrameCount() - 1);
            FAfter = CheckeredPreviewBitmap(RenderFrame(*copy, frame), FTheme.get());
        } catch (const ESpriteError& e) {
            error = e.what();
            FAfter = QImage();
        }
    }
    FInfo->setText(QString::fromStdString(error.empty() ? text : error));
    FOk->setEnabled(error.empty());
    FBox->update();
}

void TFormResize::BoxPaint(QPainter& APainter)
{
    const double s = FBox->devicePixelRatioF();
    const double half = (FBox->width() - 8) / 2.0;
    // Both images share one scale taken from the larger of their sizes, so the before and after
    // sizes compare directly; a 504 px box gives two 248 px halves with an 8 px gap.
    const int w = std::max(FBefore.width(), FAfter.width());
    const int h = std::max(FBefore.height(), FAfter.height());
    const TPreviewFit fit = FitPreview(half, FBox->height(), w, h, s);
    DrawPictureAtScale(APainter, QRectF(0, 0, half, FBox->height()), FBefore, fit.Scale, s);
    DrawPictureAtScale(APainter, QRectF(half + 8, 0, half, FBox->height()), FAfter, fit.Scale, s);
}

// The form is parented to AOwner. Its method list stops at Blocks, so it offers fewer methods than
// the resize dialog, and its combos are found again by their object names.
QDialog* CreateScaleForm(QWidget* AOwner, const IThemePtr& ATheme)
{
    auto* form = new QDialog(AOwner);
    TDialogBuilder builder(form, ATheme, Translate("Scala"), 380, 140);
    std::vector<std::string> factors;
    for (const TFactor& factor : kScaleFactors) factors.push_back(factor.Caption);
    builder.AddCombo(Translate("Fattore"), factors, 0)->setObjectName("Factor");
    std::vector<std::string> methods;
    for (int m = 0; m <= static_cast<int>(TScaleMethod::Blocks); ++m)
        methods.push_back(Translate(ScaleMethodName(static_cast<TScaleMethod>(m))));
    builder.AddCombo(Translate("Metodo"), methods, 0)->setObjectName("Method");
    builder.Finish("Scala");
    return form;
}

void ReadScaleForm(QDialog& AForm, int& ANumerator, int& ADenominator, int& AMethod)
{
    const int factor = AForm.findChild<QComboBox*>("Factor")->currentIndex();
    // A factor combo with no selection (-1) reads as the first factor.
    const TFactor chosen = kScaleFactors[factor < 0 ? 0 : factor];
    ANumerator = chosen.Numerator;
    ADenominator = chosen.Denominator;
    AMethod = std::max(0, AForm.findChild<QComboBox*>("Method")->currentIndex());
}

bool ShowScaleDialog(QWidget* AOwner, const IThemePtr& ATheme, int& ANumerator, int& ADenominator, int& AMethod)
{
    std::unique_ptr<QDialog> form(CreateScaleForm(AOwner, ATheme));
    const bool ok = form->exec() == QDialog::Accepted;
    // The values are read even after Cancel, and the form is deleted when the unique_ptr goes out
    // of scope.
    ReadScaleForm(*form, ANumerator, ADenominator, AMethod);
    return ok;
}

} // namespace qm
