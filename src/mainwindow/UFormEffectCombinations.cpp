/*
 * Dialog that lists built-in and personal effect combinations, lets the user create, rename and
 * delete the personal ones, and shows an animated preview of the selected row. FillList rebuilds
 * the rows from FPersonal and then calls ListChange, which runs UpdatePreview. UpdatePreview posts
 * a render job to a worker thread that reads a copy of the document taken when the dialog opened.
 * PreviewDelivered keeps only the newest job's result, and TimerTick cycles through its frames.
 * Apply stores the chosen row and accepts, while FChanged is set whenever the personal list is
 * edited.
 */
#include "mainwindow/UFormEffectCombinations.h"

#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <exception>

#include "effects/ui/UPreviewWorker.h"
#include "files/UProjectFile.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "shell/ui/UBoxWidth.h"
#include "shell/ui/UDialogBuilder.h"
#include "shell/ui/UFormChoice.h"

namespace qm {

// Preview area that hands all of its painting to the form's BoxPaint, so the bitmaps and the shown
// frame index stay on the form.
class TCombinationPreviewBox : public QWidget {
public:
    TCombinationPreviewBox(TFormEffectCombinations* AForm, QWidget* AParent) : QWidget(AParent), FForm(AForm)
    {
        setObjectName("CombinationPreview");
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        FForm->BoxPaint(painter);
    }

private:
    TFormEffectCombinations* FForm;
};

namespace {

// Client size of the dialog; the list, the preview and the button row are placed at fixed
// coordinates derived from these two values.
constexpr int kWidth = 760;
constexpr int kHeight = 440;

// Asks for a name; false when cancelled.
bool AskName(QWidget* AOwner, const std::string& ATitle, const std::string& AInitial, std::string& AName)
{
    QInputDialog dialog(AOwner);
    dialog.setObjectName("CombinationName");
    dialog.setWindowTitle(QString::fromStdString(ATitle));
    dialog.setLabelText(QString::fromStdString(Translate("Nome")));
    dialog.setTextValue(QString::fromStdString(AInitial));
    dialog.setOkButtonText(QString::fromStdString(Translate("OK")));
    dialog.setCancelButtonText(QString::fromStdString(Translate("Annulla")));
    if (dialog.exec() != QDialog::Accepted) return false;
    // The typed text is returned as is; the callers decide whether the name is unique or usable.
    AName = dialog.textValue().toStdString();
    return true;
}

} // namespace

TFormEffectCombinations::TFormEffectCombinations(QWidget* AOwner, const IThemePtr& ATheme,
                                                 const TSpriteDocument& ADocument, int32_t ALayer, int32_t AFrame,
                                                 const std::vector<TEffectCombination>& APersonal,
                                                 const std::string& ALastEffect, const std::string& ALastValues)
    : QDialog(AOwner), FTheme(ATheme), FDocument(ADocument), FLayer(ALayer), FFrame(AFrame), FPersonal(APersonal),
      FLastEffect(ALastEffect), FLastValues(ALastValues)
{
    setObjectName("FormEffectCombinations");
    const TThemeTokens tokens = DialogTokens(FTheme.get());
    ApplyDialogLook(this, tokens, Translate("Combinazioni di effetti"), kWidth);
    SetDialogClientSize(this, kWidth, kHeight);
    // Every preview job starts from this snapshot rather than from FDocument.
    FCopy = CloneDocumentAsShown(ADocument);
    // Closing never waits for a render: every job owns what it reads.
    FWorker = std::make_unique<TPreviewWorker>(TPreviewWorkerEnd::Retire);

    FList = new QListWidget(this);
    FList->setGeometry(16, 16, 300, kHeight - 76);
    auto* caption = new QLabel(QString::fromStdString(Translate("Anteprima")), this);
    caption->setGeometry(332, 16, 200, 24);
    FBox = new TCombinationPreviewBox(this, this);
    FBox->setGeometry(332, 44, kWidth - 348, 260);
    FInfo = new QLabel(this);
    FInfo->setObjectName("CombinationInfo");
    FInfo->setGeometry(332, 312, kWidth - 348, 64);
    FInfo->setWordWrap(true);
    FInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetTextColor(FInfo, tokens.Colors.TextMuted);

    // The button row sits 44 pixels above the bottom edge, which is y 396 with kHeight 440.
    const int y = kHeight - 44;
    auto* newButton = new QPushButton(QString::fromStdString(Translate("Nuova…")), this);
    newButton->setGeometry(16, y, 100, 28);
    FRename = new QPushButton(QString::fromStdString(Translate("Rinomina…")), this);
    // Each button starts 8 pixels after the one before it. QRect::right() is inclusive, so the +1
    // gives the first free column.
    FRename->setGeometry(newButton->geometry().right() + 1 + 8, y, 110, 28);
    FDelete = new QPushButton(QString::fromStdString(Translate("Elimina")), this);
    FDelete->setGeometry(FRename->geometry().right() + 1 + 8, y, 90, 28);
    FitRowToTexts({newButton, FRename, FDelete});
    for (QPushButton* button : {newButton, FRename, FDelete}) button->setAutoDefault(false);
    AddDialogButton(this, Translate("Chiudi"), QRect(kWidth - 126, y, 110, 28), false);
    FApply = new QPushButton(QString::fromStdString(Translate("Applica")), this);
    // Apply spans x 516 to 626, leaving an 8 pixel gap before Close at kWidth - 126 = 634.
    FApply->setGeometry(kWidth - 244, y, 110, 28);
    FApply->setDefault(true);

    connect(newButton, &QPushButton::clicked, this, [this] { NewClick(); });
    connect(FRename, &QPushButton::clicked, this, [this] { RenameClick(); });
    connect(FDelete, &QPushButton::clicked, this, [this] { DeleteClick(); });
    connect(FApply, &QPushButton::clicked, this, [this] { ApplyClick(); });
    // FFilling suppresses the row-change signals that clear() and setCurrentRow raise while
    // FillList rebuilds the list. The preview is then started once, by FillList's own call to
    // ListChange.
    connect(FList, &QListWidget::currentRowChanged, this, [this] {
        if (!FFilling) ListChange();
    });

    // The timer is only started in PreviewDelivered after its interval has been set from a
    // delivered duration, so the 100 set here is replaced before it is ever used.
    FTimer = new QTimer(this);
    FTimer->setInterval(100);
    connect(FTimer, &QTimer::timeout, this, [this] { TimerTick(); });
    FillList({});
}

TFormEffectCombinations::~TFormEffectCombinations()
{
    // Releases the worker explicitly, before the remaining members and child widgets are torn
    // down.
    FWorker.reset();
}

bool TFormEffectCombinations::HasChoice() const
{
    // A choice exists only when the dialog was accepted and the stored row still indexes FCombos.
    return result() == QDialog::Accepted && FChosen >= 0 && FChosen < static_cast<int32_t>(FCombos.size());
}

bool TFormEffectCombinations::SelectedIsPersonal() const
{
    const int row = FList->currentRow();
    // Built-in rows can be previewed and applied, but only personal rows can be renamed or
    // deleted.
    return row >= 0 && row < static_cast<int>(FCombos.size()) && !FCombos[static_cast<size_t>(row)].Builtin;
}

void TFormEffectCombinations::FillList(const std::string& ASelect)
{
    FFilling = true;
    // FCombos is rebuilt from FPersonal on every call, so row indexes are valid only until the
    // next FillList.
    FCombos = CombinationRows(FPersonal);
    FList->clear();
    for (const TEffectCombination& combination : FCombos)
        FList->addItem(QString::fromStdString(CombinationRowText(combination)));
    FList->setCurrentRow(CombinationRowToSelect(FCombos, ASelect));
    FFilling = false;
    ListChange();
}

void TFormEffectCombinations::ListChange()
{
    FRename->setEnabled(SelectedIsPersonal());
    FDelete->setEnabled(SelectedIsPersonal());
    FApply->setEnabled(FList->currentRow() >= 0);
    UpdatePreview();
}

void TFormEffectCombinations::UpdatePreview()
{
    // Clearing the bitmaps first makes BoxPaint draw nothing until the new render is delivered, so
    // the previous row's frames never linger.
    FBitmaps.clear();
    FDurations.clear();
    FShown = 0;
    FTimer->stop();
    const int row = FList->currentRow();
    if (row < 0 || row >= static_cast<int>(FCombos.size())) {
        // With no valid row, the job in progress is cancelled and no new job is posted.
        FWorker->Cancel();
        FPending = false;
        FInfo->setText(QString::fromStdString(Translate("Nessuna combinazione.")));
        FBox->update();
        return;
    }
    const TEffectCombination combination = FCombos[static_cast<size_t>(row)];
    std::string names;
    // Effects that FindEffect does not know are left out of the caption. Two known effects give "A
    // + B".
    for (const TEffectCombinationItem& item : combination.Items)
        if (const TEffect* effect = FindEffect(item.EffectId)) names += (names.empty() ? "" : " + ") + Translate(effect->Name());
    FInfo->setText(QString::fromStdString(names));
    FBox->update();
    FPending = true;
    const TThemeTokens tokens = DialogTokens(FTheme.get());
    // The theme colours, layer and frame are copied into locals, so the job captures plain values
    // and never reads the dialog from the worker thread.
    const TAlphaColor checkerA = tokens.Colors.CheckerA, checkerB = tokens.Colors.CheckerB;
    std::shared_ptr<const TSpriteDocument> base = FCopy;
    const int32_t layer = FLayer, frame = FFrame;
    // The QPointer lets a late delivery find out that the dialog has been destroyed and drop the
    // result.
    QPointer<TFormEffectCombinations> self(this);
    FWorker->Post([=](uint64_t AGeneration, const std::function<bool()>& ACancelled) {
        TCombinationPreview preview;
        try {
            // Each job renders into its own clone of the shared, const snapshot, which later jobs
            // also read.
            std::unique_ptr<TSpriteDocument> copy = CloneDocumentAsShown(*base);
            if (ACancelled()) return;
            preview = RenderCombinationPreview(*copy, combination, layer, frame, checkerA, checkerB, ACancelled);
        } catch (const std::exception& error) {
            // A failed render is still delivered, with the exception text as the info line and no
            // pictures.
            preview.Info = error.what();
        }
        // A cancelled render delivers nothing.
        if (preview.Cancelled) return;
        DeliverPreview(ACancelled, [self, AGeneration, preview = std::move(preview)]() mutable {
            if (self) self->PreviewDelivered(AGeneration, std::move(preview));
        });
    });
}

void TFormEffectCombinations::PreviewDelivered(uint64_t AGeneration, TCombinationPreview APreview)
{
    // A result whose generation differs from the worker's current one comes from an older job and
    // is ignored.
    if (AGeneration != FWorker->Generation()) return;
    FPending = false;
    FBitmaps.clear();
    for (const TRgbaImage& picture : APreview.Pictures) FBitmaps.push_back(PreviewImage(picture));
    FDurations = APreview.Durations;
    FShown = 0;
    FInfo->setText(QString::fromStdString(APreview.Info));
    // A single picture stays still. With two or more, the animation starts with the first frame's
    // duration, floored at 10 ms so that a zero duration cannot make the timer spin.
    if (FBitmaps.size() > 1) {
        FTimer->setInterval(std::max(10, FDurations.front()));
        FTimer->start();
    }
    FBox->update();
}

void TFormEffectCombinations::TimerTick()
{
    if (FBitmaps.size() < 2) return;
    // Wraps from the last frame back to the first: with 3 frames, index 2 goes to 0. The duration
    // of the frame now shown sets the wait before the next tick.
    FShown = (FShown + 1) % static_cast<int32_t>(FBitmaps.size());
    FTimer->setInterval(std::max(10, FDurations[static_cast<size_t>(FShown)]));
    FBox->update();
}

void TFormEffectCombinations::BoxPaint(QPainter& APainter)
{
    // Covers the empty list before the first delivery and after a row change.
    if (FShown < 0 || FShown >= static_cast<int32_t>(FBitmaps.size())) return;
    const QImage& picture = FBitmaps[static_cast<size_t>(FShown)];
    const TPreviewRect rect =
        PreviewDrawRect(FBox->width(), FBox->height(), picture.width(), picture.height(), FBox->devicePixelRatioF());
    // Smoothing is turned off so that scaled pixels stay sharp.
    APainter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    APainter.drawImage(QRectF(rect.Left, rect.Top, rect.Width, rect.Height), picture);
}

void TFormEffectCombinations::NewClick()
{
    const TCombinationSources sources = NewCombinationSources(FLastEffect, FLastValues, FDocument);
    // When there is no starting point, the dialog explains why and stops before asking for a
    // choice or a name.
    if (sources.Options.empty()) {
        QMessageBox box(QMessageBox::Information, QString::fromStdString(Translate("Nuova combinazione")),
                        QString::fromStdString(NoCombinationSourceMessage()), QMessageBox::Ok, this);
        box.exec();
        return;
    }
    const int choice = ShowChoice(this, FTheme, Translate("Nuova combinazione"),
                                  Translate("Da dove parte la combinazione?"), sources.Options, 0, "OK");
    // A negative or out-of-range choice ends the command without any change.
    if (choice < 0 || choice >= static_cast<int>(sources.Starts.size())) return;
    std::string typed;
    if (!AskName(this, Translate("Nuova combinazione"), "", typed)) return;
    // The typed name is made unique among the personal combinations; an empty result aborts the
    // command.
    const std::string name = UniqueCombinationName(FPersonal, typed);
    if (name.empty()) return;
    // The new combination copies the chosen start and is marked as personal, so it can later be
    // renamed or deleted. The list then reselects it by name.
    TEffectCombination combination = sources.Starts[static_cast<size_t>(choice)];
    combination.Name = name;
    combination.Builtin = false;
    FPersonal.push_back(std::move(combination));
    FChanged = true;
    FillList(name);
}

void TFormEffectCombinations::RenameClick()
{
    if (!SelectedIsPersonal()) return;
    const std::string old = FCombos[static_cast<size_t>(FList->currentRow())].Name;
    std::string typed;
    if (!AskName(this, Translate("Rinomina la combinazione"), old, typed)) return;
    std::string name;
    // The final name can differ from the typed one, so the list reselects by the name returned
    // here.
    if (!RenamePersonalCombination(FPersonal, old, typed, name)) return;
    FChanged = true;
    FillList(name);
}

void TFormEffectCombinations::DeleteClick()
{
    if (!SelectedIsPersonal()) return;
    // Deletion is by name, and the list is then rebuilt without requesting a particular row.
    DeletePersonalCombination(FPersonal, FCombos[static_cast<size_t>(FList->currentRow())].Name);
    FChanged = true;
    FillList({});
}

void TFormEffectCombinations::ApplyClick()
{
    const int row = FList->currentRow();
    if (row < 0 || row >= static_cast<int>(FCombos.size())) return;
    // The row index is stored rather than the combination itself; HasChoice checks it against
    // FCombos again.
    FChosen = row;
    accept();
}

} // namespace qm
