/*
 * Builds the array dialog from the options InitialArrayOptions derives from the document, then
 * widens it with a preview column on the right. Each edit of a field goes through Changed, which
 * re-enables the rows for the chosen layout and restarts a 150 ms debounce timer. When the timer
 * fires, UpdatePreview runs the array operation on a clone of the document with a throwaway
 * history and renders one frame into FAfter, which the paint box draws. GetOptions reads the
 * fields back into TArrayOptions for the caller.
 */
#include "operations/ui/UFormArray.h"

#include "algorithms/UCompositor.h"
#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "operations/ui/UFormResize.h"
#include "operations/ui/UFormRotations.h"
#include "operations/ui/UOpsWidgets.h"
#include "shell/ui/UDialogBuilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace qm {

namespace {

// 64 MiB (67,108,864 bytes), passed to the THistory that each preview run builds; that history is
// dropped when UpdatePreview returns.
constexpr int64_t kPreviewHistoryBytes = 64ll * 1024 * 1024;

} // namespace

TFormArray::TFormArray(QWidget* AOwner, const IThemePtr& ATheme, const TSpriteDocument& ADocument,
                       TCloneDocumentProc AClone, int32_t ALayer, int32_t AFrame)
    : QDialog(AOwner), FTheme(ATheme), FDocument(ADocument), FClone(AClone), FLayer(ALayer), FFrame(AFrame)
{
    // Changed returns at once while this is set; it is cleared only after the rows, connections
    // and initial enabling are in place, just before the first preview.
    FLoading = true;
    const TThemeTokens tokens = DialogTokens(ATheme.get());
    const TArrayOptions options = InitialArrayOptions(ADocument);
    TDialogBuilder builder(this, ATheme, Translate("Array"), 430, 190);
    FMode = builder.AddCombo(Translate("Disposizione"),
                             {Translate("In fila"), Translate("A griglia"), Translate("In cerchio")},
                             static_cast<int>(options.Mode));
    FMode->setObjectName("Mode");
    builder.Gap(4);
    const auto spin = [&](const char* ACaption, int AMin, int AMax, int AValue, const char* AName) {
        QSpinBox* box = builder.AddSpin(Translate(ACaption), AMin, AMax, AValue);
        box->setObjectName(AName);
        return box;
    };
    const auto check = [&](const char* ACaption, bool AValue, const char* AName) {
        QCheckBox* box = builder.AddCheck(Translate(ACaption), AValue);
        box->setObjectName(AName);
        return box;
    };
    FCopies = spin("Copie (in fila)", 1, 256, options.Copies, "Copies");
    FStepX = spin("Passo X (pixel)", -4096, 4096, options.StepX, "StepX");
    FStepY = spin("Passo Y (pixel)", -4096, 4096, options.StepY, "StepY");
    FColumns = spin("Colonne", 1, 64, options.Columns, "Columns");
    FRows = spin("Righe", 1, 64, options.Rows, "Rows");
    FShift = spin("Sfalsamento delle righe dispari", -4096, 4096, options.RowShift, "Shift");
    builder.Gap(4);
    // Items shares options.Copies with the row's Copies field, but a circle needs at least two, so
    // a stored Copies of 1 shows here as 2.
    FItems = spin("Elementi nel cerchio", 2, 256, std::max(2, options.Copies), "Items");
    // The spins show half of CenterX2 and CenterY2, and GetOptions doubles them back, so a stored
    // 7 shows as 3 and returns as 6.
    FCenterX = spin("Centro X (bordo)", -4096, 8192, options.CenterX2 / 2, "CenterX");
    FCenterY = spin("Centro Y (bordo)", -4096, 8192, options.CenterY2 / 2, "CenterY");
    FArc = spin("Arco (gradi)", 1, 360, options.TotalAngle, "Arc");
    FRotate = check("Ruota le copie", options.RotateCopies, "Rotate");
    FRotSprite = check("Rotazione RotSprite", options.RotSprite, "RotSprite");
    builder.Gap(4);
    FKeep = check("Mantieni l'originale", options.KeepOriginal, "Keep");
    FNewLayer = check("Copie su un livello nuovo", options.NewLayer, "NewLayer");
    builder.Gap(4);
    const TRect bounds = ADocument.Selection().Bounds();
    FInfoText = TranslateFmt("Selezione %d × %d px", bounds.Width(), bounds.Height());
    FInfo = MakeLabel(this, FInfoText, QRect(16, RoundHalfEven(builder.Y()), 398, 36), tokens, true);
    FInfo->setObjectName("Info");
    FInfo->setWordWrap(true);
    builder.Gap(8);
    builder.Gap(8);
    // "Ripeti" alone is the nine-slice mode "Tile"; here it repeats the selection.
    builder.Finish(TranslateWithContext("array", "Ripeti"));
    // The preview column stands right of the rows, which a translation may have widened.
    const int oldWidth = width();
    // oldWidth is read after Finish, so the preview column starts where the finished rows end and
    // the client area grows by 420 to hold it.
    SetDialogClientSize(this, oldWidth + 420, height());
    MoveBuilderButtons(this, oldWidth);
    MakeLabel(this, Translate("Anteprima"), QRect(oldWidth, 16, 240, 24), tokens, false);
    FBox = new TPaintBox(this);
    FBox->setObjectName("Preview");
    // The box starts 48 px down, below the caption, and stops 56 px above the bottom edge.
    FBox->setGeometry(oldWidth, 48, 404, height() - 104);
    FBox->OnPaint = [this](QPainter& APainter) { BoxPaint(APainter); };

    // Edits arriving within 150 ms of each other collapse into one UpdatePreview.
    FTimer = MakeDebounceTimer(this, 150, [this] { UpdatePreview(); });
    connect(FMode, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
    // Every spin and check box funnels into Changed, so any edit refreshes the enabling and
    // restarts the timer.
    for (QSpinBox* box : {FCopies, FStepX, FStepY, FColumns, FRows, FShift, FItems, FCenterX, FCenterY, FArc})
        connect(box, &QSpinBox::valueChanged, this, [this] { Changed(); });
    for (QCheckBox* box : {FRotate, FRotSprite, FKeep, FNewLayer})
        connect(box, &QCheckBox::toggled, this, [this] { Changed(); });
    // Runs while FLoading is still set, so the rows start enabled for the initial mode.
    UpdateEnabling();
    FLoading = false;
    UpdatePreview();
}

void TFormArray::UpdateEnabling()
{
    // A current index of -1, meaning no item is selected, is read as the first mode, Linear.
    const auto mode = static_cast<TArrayMode>(std::max(0, FMode->currentIndex()));
    const bool linear = mode == TArrayMode::Linear, grid = mode == TArrayMode::Grid;
    const bool circular = mode == TArrayMode::Circular;
    // What turns each row on, as the dialog reads it.
    const std::string layout = Translate("Disposizione");
    const std::string inRow = Translate("In fila"), inGrid = Translate("A griglia"), inCircle = Translate("In cerchio");
    SetEnabledBy(FCopies, linear, EnabledWith(layout, inRow));
    for (QWidget* box : {FStepX, FStepY})
        SetEnabledBy(box, !circular, TranslateFmt("Si attiva con %s: %s o %s", layout, inRow, inGrid));
    for (QWidget* box : {FColumns, FRows, FShift}) SetEnabledBy(box, grid, EnabledWith(layout, inGrid));
    for (QWidget* box : std::initializer_list<QWidget*>{FItems, FCenterX, FCenterY, FArc, FRotate})
        SetEnabledBy(box, circular, EnabledWith(layout, inCircle));
    // RotSprite needs the circle and a checked Rotate box; its hint points to Rotate in circle
    // mode and to the layout otherwise. Toggling Rotate goes through Changed, so this follows it.
    SetEnabledBy(FRotSprite, circular && FRotate->isChecked(),
                 circular ? TranslateFmt("Si attiva spuntando %s", Translate("Ruota le copie")) : EnabledWith(layout, inCircle));
}

void TFormArray::Changed()
{
    if (FLoading) return;
    UpdateEnabling();
    RestartDebounce(FTimer);
}

TArrayOptions TFormArray::GetOptions() const
{
    TArrayOptions options;
    options.Mode = static_cast<TArrayMode>(std::max(0, FMode->currentIndex()));
    // Copies comes from Items in circle mode and from the row's Copies field otherwise; the other
    // mode's field is ignored.
    options.Copies = options.Mode == TArrayMode::Circular ? FItems->value() : FCopies->value();
    options.StepX = FStepX->value();
    options.StepY = FStepY->value();
    options.Columns = FColumns->value();
    options.Rows = FRows->value();
    options.RowShift = FShift->value();
    options.CenterX2 = 2 * FCenterX->value();
    options.CenterY2 = 2 * FCenterY->value();
    options.TotalAngle = FArc->value();
    options.RotateCopies = FRotate->isChecked();
    options.RotSprite = FRotSprite->isChecked();
    options.KeepOriginal = FKeep->isChecked();
    options.NewLayer = FNewLayer->isChecked();
    return options;
}

void TFormArray::UpdatePreview()
{
    // The preview is cleared and the selection text restored first, so a failed run leaves an
    // empty preview and its error message in the label.
    FAfter = QImage();
    FInfo->setText(QString::fromStdString(FInfoText));
    try {
        // The array runs on a clone, so the dialog's document is left untouched; the copy is given
        // the original's selection before the run.
        std::unique_ptr<TSpriteDocument> copy = FClone(FDocument);
        copy->SetSelection(FDocument.Selection());
        THistory history(kPreviewHistoryBytes);
        RunArray(*copy, history, FLayer, FFrame, GetOptions(), "preview", "preview");
        // Keeps the requested frame inside the copy's frames; for example, FFrame 5 with three
        // frames renders frame 2.
        const int32_t frame = std::clamp(FFrame, 0, copy->FrameCount() - 1);
        FAfter = CheckeredPreviewBitmap(RenderFrame(*copy, frame), FTheme.get());
    } catch (const ESpriteError& e) {
        FInfo->setText(QString::fromStdString(e.what()));
    }
    // Repaints whether the run succeeded or not.
    FBox->update();
}

void TFormArray::BoxPaint(QPainter& APainter)
{
    DrawPreviewPicture(APainter, QRectF(FBox->rect()), FAfter, FBox->devicePixelRatioF());
}

} // namespace qm
