/*
 * Generates rotated frames through a dialog built row by row with TDialogBuilder and then widened
 * for a preview column. FSources holds the frame range of each source-combo item at the same
 * index. Every edit goes through Changed to a 200 ms debounce and then to UpdatePreview.
 * UpdatePreview forces one tag per angle when the range spans several frames, validates the
 * options, and runs GenerateRotations on a clone for the first frame only. Each new frame is
 * rendered into FImages, which BoxPaint lays out in a near-square grid.
 */
#include "operations/ui/UFormRotations.h"

#include "algorithms/UCompositor.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "model/UTextUtils.h"
#include "operations/URotationChoices.h"
#include "operations/UPreviewFit.h"
#include "operations/ui/UFormResize.h"
#include "operations/ui/UOpsWidgets.h"
#include "shell/ui/UDialogBuilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>

namespace qm {

// Moves each direct-child button whose top is 44 px above the bottom edge and whose centre lies in
// the right half of the old width. Each such button moves by the widening, so going from 460 to
// 820 moves it 360 px right. The dialog must already have its new width.
void MoveBuilderButtons(QDialog* AForm, int AOldWidth)
{
    // The buttons of the bottom row's right half, however wide a translation made them.
    for (QPushButton* button : AForm->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        if (button->y() == AForm->height() - 44 && button->geometry().center().x() >= AOldWidth / 2)
            button->move(button->x() + AForm->width() - AOldWidth, button->y());
}

TFormRotations::TFormRotations(QWidget* AOwner, const IThemePtr& ATheme, const TSpriteDocument& ADocument,
                               TCloneDocumentProc AClone, int32_t AActiveFrame, int32_t ASelectionFirst,
                               int32_t ASelectionLast, const TRotationOptions& AOptions)
    : QDialog(AOwner), FTheme(ATheme), FDocument(ADocument), FClone(AClone)
{
    FLoading = true;
    const TThemeTokens tokens = DialogTokens(ATheme.get());
    TDialogBuilder builder(this, ATheme, Translate("Genera le rotazioni"), 460, 170);
    int32_t chosen = 0;
    std::vector<std::string> captions;
    // RotationSources also sets chosen to the index of the item to preselect.
    for (const TRotationSource& source : RotationSources(ADocument, AActiveFrame, ASelectionFirst, ASelectionLast, chosen)) {
        captions.push_back(source.Caption);
        // FSources grows in step with captions, so a combo index is an index into FSources.
        FSources.emplace_back(source.FromFrame, source.ToFrame);
    }
    FSource = builder.AddCombo(Translate("Frame di partenza"), captions, chosen);
    FSource->setObjectName("Source");
    FCount = builder.AddSpin(Translate("Angoli"), 2, 64, std::clamp(AOptions.Count, 2, 64));
    FCount->setObjectName("Count");
    FDirection = builder.AddCombo(Translate("Senso"), {Translate("Orario"), Translate("Antiorario")},
                                  AOptions.Clockwise ? 0 : 1);
    FDirection->setObjectName("Direction");
    FStart = builder.AddSpin(Translate("Primo angolo (°)"), 0, 359, std::clamp(AOptions.StartAngle, 0, 359));
    FStart->setObjectName("Start");
    FMethod = builder.AddCombo(Translate("Metodo"), {"RotSprite", Translate("Vicino più prossimo")},
                               AOptions.Method == TRotateMethod::Nearest ? 1 : 0);
    FMethod->setObjectName("Method");
    FCleanup = builder.AddCheck(Translate("Togli i pixel isolati nuovi"), AOptions.Cleanup);
    FCleanup->setObjectName("Cleanup");
    FOutput = builder.AddCombo(Translate("Risultato"),
                               {Translate("Un tag per angolo"), Translate("Un solo tag, un frame per angolo")},
                               static_cast<int>(AOptions.Output));
    FOutput->setObjectName("Output");
    FName = builder.AddEdit(Translate("Nome dell'animazione"), AOptions.Name);
    FName->setObjectName("Name");
    FEnlarge = builder.AddCheck(Translate("Allarga il canvas se serve"), AOptions.Enlarge);
    FEnlarge->setObjectName("Enlarge");
    // The facing row exists only when directions are enabled; otherwise FFacing stays null and
    // GetOptions reports no facing.
    if (ADocument.Directions().Enabled()) {
        FFacing = builder.AddCombo(Translate("Il disegno guarda verso"),
                                   {Translate("Nessuno"), Translate("Sud"), Translate("Sud-est"), Translate("Est"),
                                    Translate("Nord-est"), Translate("Nord"), Translate("Nord-ovest"),
                                    Translate("Ovest"), Translate("Sud-ovest")},
                                   static_cast<int>(AOptions.SourceFacing));
        FFacing->setObjectName("Facing");
    }
    // The info label goes just below the last builder row, and Gap reserves its 84 px before
    // Finish sizes the dialog.
    FInfo = MakeLabel(this, "", QRect(16, RoundHalfEven(builder.Y()), 428, 84), tokens, true);
    FInfo->setObjectName("Info");
    FInfo->setWordWrap(true);
    FInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    builder.Gap(84);
    builder.Finish("Genera");
    // The preview column stands right of the rows, which a translation may have widened.
    const int oldWidth = width();
    SetDialogClientSize(this, oldWidth + 360, height());
    MoveBuilderButtons(this, oldWidth);
    // FOk is the default button that Finish created; it may be missing, so later uses check it for
    // null.
    for (QPushButton* button : findChildren<QPushButton*>())
        if (button->isDefault()) FOk = button;
    if (FOk) FOk->setObjectName("Ok");
    MakeLabel(this, Translate("Anteprima del primo frame"), QRect(oldWidth, 16, 344, 24), tokens, false);
    FBox = new TPaintBox(this);
    FBox->setObjectName("Preview");
    FBox->setGeometry(oldWidth, 48, 344, height() - 108);
    FBox->OnPaint = [this](QPainter& APainter) { BoxPaint(APainter); };

    FTimer = MakeDebounceTimer(this, 200, [this] { UpdatePreview(); });
    // The null facing combo is skipped when directions are disabled.
    for (QComboBox* combo : {FSource, FMethod, FDirection, FOutput, FFacing})
        if (combo) connect(combo, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
    for (QSpinBox* spin : {FCount, FStart}) connect(spin, &QSpinBox::valueChanged, this, [this] { Changed(); });
    for (QCheckBox* check : {FCleanup, FEnlarge}) connect(check, &QCheckBox::toggled, this, [this] { Changed(); });
    connect(FName, &QLineEdit::textChanged, this, [this] { Changed(); });
    FLoading = false;
    UpdatePreview();
}

void TFormRotations::Changed()
{
    if (FLoading) return;
    RestartDebounce(FTimer);
}

TRotationOptions TFormRotations::GetOptions() const
{
    TRotationOptions options = TRotationOptions::Default();
    const int source = FSource->currentIndex();
    // A source combo with no selection (-1) falls back to the first range.
    const auto& pair = FSources[static_cast<size_t>(source < 0 ? 0 : source)];
    options.FromFrame = pair.first;
    options.ToFrame = pair.second;
    options.Count = FCount->value();
    options.StartAngle = FStart->value();
    options.Clockwise = FDirection->currentIndex() == 0;
    options.Method = FMethod->currentIndex() == 1 ? TRotateMethod::Nearest : TRotateMethod::RotSprite;
    options.Cleanup = FCleanup->isChecked();
    options.Output = static_cast<TRotationOutput>(std::max(0, FOutput->currentIndex()));
    options.Name = TrimBlanks(FName->text().toStdString());
    options.Enlarge = FEnlarge->isChecked();
    options.SourceFacing =
        FFacing && FFacing->currentIndex() >= 0 ? static_cast<TFacing>(FFacing->currentIndex()) : TFacing::None;
    return options;
}

void TFormRotations::UpdatePreview()
{
    TRotationOptions options = GetOptions();
    FImages.clear();
    const bool single = options.FromFrame == options.ToFrame;
    // Many source frames give a tag per angle only.
    SetEnabledBy(FOutput, single, TranslateFmt("Si attiva con un solo frame in %s", Translate("Frame di partenza")));
    // A single tag is refused for several source frames. The combo is moved back to the first item
    // with FLoading raised and then restored, so no second preview run is scheduled, and the local
    // options follow.
    if (!single && options.Output == TRotationOutput::SingleTag) {
        const bool loading = FLoading;
        FLoading = true;
        FOutput->setCurrentIndex(0);
        FLoading = loading;
        options.Output = TRotationOutput::TagPerAngle;
    }
    std::string error = ValidateRotations(FDocument, options);
    std::string text;
    if (error.empty()) {
        text = RotationInfoText(FDocument, options);
        try {
            std::unique_ptr<TSpriteDocument> copy = FClone(FDocument);
            TRotationOptions preview = options;
            // The preview rotates only the first source frame into per-angle tags, without facing
            // and under a fixed internal name, so it stays cheap and independent of the output
            // settings.
            preview.ToFrame = preview.FromFrame;
            preview.Output = TRotationOutput::TagPerAngle;
            preview.SourceFacing = TFacing::None;
            preview.Name = "__anteprima";
            // Generated frames are appended after the existing ones, so every frame from the old
            // count onward is a new angle.
            const int32_t first = copy->FrameCount();
            GenerateRotations(*copy, preview);
            for (int32_t f = first; f < copy->FrameCount(); ++f)
                FImages.push_back(CheckeredPreviewBitmap(RenderFrame(*copy, f), FTheme.get()));
        } catch (const ESpriteError& e) {
            error = e.what();
            FImages.clear();
        }
    }
    FInfo->setText(QString::fromStdString(error.empty() ? text : error));
    if (FOk) FOk->setEnabled(error.empty());
    FBox->update();
}

void TFormRotations::BoxPaint(QPainter& APainter)
{
    const int n = static_cast<int>(FImages.size());
    if (n == 0) return;
    // The grid is near square: 8 images give ceil(sqrt 8) = 3 columns and 3 rows, each cell a
    // third of the box in both directions.
    const int columns = static_cast<int>(std::ceil(std::sqrt(double(n))));
    const int rows = (n + columns - 1) / columns;
    const double cw = double(FBox->width()) / columns, ch = double(FBox->height()) / rows;
    const double s = FBox->devicePixelRatioF();
    for (int i = 0; i < n; ++i) {
        const QImage& image = FImages[static_cast<size_t>(i)];
        const QRectF cell((i % columns) * cw, (i / columns) * ch, cw, ch);
        // Each picture fits its cell less a 4 px margin, and each gets its own scale.
        const TPreviewFit fit = FitPreview(cw - 4, ch - 4, image.width(), image.height(), s);
        DrawPictureAtScale(APainter, cell, image, fit.Scale, s);
    }
}

} // namespace qm
