// The animation part's commands on frames, cels, tags and directions, and the "Direzioni" side
// panel: each command takes its frames from the film strip, runs one undoable frame operation
// through the document guard, then selects the frames it made or moved and goes to the first of
// them.

#include "mainwindow/parts/UAnimationPart.h"

#include "mainwindow/parts/UPartWidgets.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QSignalBlocker>
#include <QToolButton>

#include <algorithm>

#include "model/UAnimTags.h"
#include "model/UDirectionTags.h"
#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/UPlural.h"
#include "model/USheetLayout.h"
#include "model/USpriteDocument.h"
#include "model/USpriteFrame.h"
#include "operations/UFrameOps.h"
#include "operations/ui/UFormCanvasSize.h"
#include "shell/UTheme.h"
#include "shell/ui/UFormChoice.h"
#include "shell/ui/UFormTagEdit.h"
#include "tools/UToolContext.h"
#include "views/UPixelCanvasView.h"
#include "views/UDirectionRose.h"
#include "views/USidePanel.h"
#include "views/UFilmStrip.h"
#include "views/UTimelineView.h"
#include "views/core/UAnimationPanelRules.h"
#include "views/core/UAnimationPlayer.h"

namespace qm {

namespace {

// Converts a std::string to a QString, reading its bytes as UTF-8.
QString Q(const std::string& AText) { return QString::fromStdString(AText); }

// Strips leading and trailing whitespace before converting, so " 120 " comes back as "120".
std::string Trimmed(const QString& AText) { return AText.trimmed().toStdString(); }

} // namespace

// The panel is built hidden. UpdateDirectionSection shows it only for an animation whose
// directions are enabled, and fills the combo and the rose then.
void TAnimationPart::BuildWidgets()
{
    const std::shared_ptr<TTheme> theme = FHost.Theme();
    FDirectionSection = FHost.AddSidePanel("directions", TIconId::Symmetry, Translate("Direzioni"));
    HeaderTool(FDirectionSection,
               NewIconButton(nullptr, theme, TIconId::Pencil, "Rinomina l'animazione", [this] { ActRenameAnimation(); }))
        ->setObjectName("RenameAnimationButton");
    // 200×24 is only a starting size; the side panel's layout may resize it.
    FDirectionCombo = new QComboBox;
    FDirectionCombo->resize(200, 24);
    FDirectionSection->AddContent(FDirectionCombo, QMargins(0, 8, 0, 0));
    FDirectionRose = new TDirectionRose;
    FDirectionSection->AddContent(FDirectionRose, QMargins(0, 6, 0, 0));
    FDirectionRose->SetTheme(theme);
    FDirectionRose->SetContext(FHost.Context());
    // The rose reports the facing that was clicked; DirectionPick decides whether to go to frames,
    // preview mirrored or create the direction.
    FDirectionRose->OnPick = [this](TDirectionRose&, TFacing AFacing) { DirectionPick(AFacing); };
    // The combo is the connection's context object, so the connection ends when the combo is
    // destroyed.
    QObject::connect(FDirectionCombo, &QComboBox::currentIndexChanged, FDirectionCombo, [this] { DirectionComboChange(); });
    FDirectionSection->hide();
}

// If RunDocumentCommand reports that the command did not run, the film strip and the current frame
// stay as they were.
void TAnimationPart::RunAndSelect(int32_t ACount, const std::function<int32_t(TFrameOps&)>& AEdit)
{
    // Stays -1 unless AEdit runs inside the command and returns the first frame it made or moved.
    int32_t first = -1;
    if (!FHost.RunDocumentCommand([&] {
            TFrameOps operations = Ops();
            first = AEdit(operations);
        }))
        return;
    // The selection spans ACount frames from the returned one; for example, first 5 and ACount 3
    // select frames 5 to 7.
    FFilmStrip->SetRange(first, first + ACount - 1);
    GoToFrame(first);
}

bool TAnimationPart::AskText(const std::string& ATitle, const std::string& APrompt, std::string& AValue)
{
    // Modal and owned by the host's dialog owner; exec blocks until the user answers.
    QInputDialog dialog(FHost.DialogOwner());
    dialog.setObjectName("InputQuery");
    dialog.setWindowTitle(Q(ATitle));
    dialog.setLabelText(Q(APrompt));
    // AValue is both input and output: it seeds the text box with the current value.
    dialog.setTextValue(Q(AValue));
    dialog.setOkButtonText(Q(Translate("OK")));
    dialog.setCancelButtonText(Q(Translate("Annulla")));
    if (dialog.exec() != QDialog::Accepted) return false;
    // Only an accepted answer is written back; on cancel, AValue keeps what the caller passed.
    AValue = Trimmed(dialog.textValue());
    return true;
}

// ---- Frames --------------------------------------------------------------------------------

void TAnimationPart::ActNewFrame()
{
    if (!FHost.Document()) return;
    // FCopyPrevious may still be null before the animation panel is built; then the new frame is
    // not a copy.
    const bool copy = FCopyPrevious && FCopyPrevious->isChecked();
    // The current frame is read before the command runs, so the new frame is placed relative to
    // the frame the user is on now.
    const int32_t current = FHost.Context()->FrameIndex();
    RunAndSelect(1, [&](TFrameOps& AOps) { return AOps.AddFrame(current, copy); });
}

void TAnimationPart::ActDuplicateFrame()
{
    if (!FHost.Document()) return;
    int32_t first = 0, last = 0;
    // SelectedFrames gives an inclusive range. For frames 2 to 4 the count is 4 - 2 + 1 = 3, so
    // three duplicates are selected.
    SelectedFrames(first, last);
    RunAndSelect(last - first + 1, [&](TFrameOps& AOps) { return AOps.DuplicateFrames(first, last); });
}

void TAnimationPart::ActDuplicateFrameLinked()
{
    if (!FHost.Document()) return;
    int32_t first = 0, last = 0;
    SelectedFrames(first, last);
    RunAndSelect(last - first + 1, [&](TFrameOps& AOps) { return AOps.DuplicateFramesLinked(first, last); });
}

void TAnimationPart::ActDeleteFrame()
{
    const TSpriteDocument* document = FHost.Document();
    if (!document) return;
    int32_t first = 0, last = 0;
    SelectedFrames(first, last);
    // Deleting makes no frames, so RunAndSelect is not used and the selection is set by hand
    // below.
    if (!FHost.RunDocumentCommand([&] { Ops().DeleteFrames(first, last); })) return;
    // Clamps to the last frame that remains. With 10 frames, deleting 8–9 leaves 8 frames, and
    // min(8, 7) selects frame 7.
    const int32_t chosen = std::min(first, document->FrameCount() - 1);
    FFilmStrip->SetRange(chosen, chosen);
    GoToFrame(first);
}

void TAnimationPart::ActMoveFramesEarlier()
{
    if (!FHost.Document()) return;
    int32_t first = 0, last = 0;
    SelectedFrames(first, last);
    // The block moves one step back to first - 1; when the selection already starts at frame 0,
    // nothing happens.
    if (first > 0) FilmStripMove(first, last, first - 1);
}

void TAnimationPart::ActMoveFramesLater()
{
    const TSpriteDocument* document = FHost.Document();
    if (!document) return;
    int32_t first = 0, last = 0;
    SelectedFrames(first, last);
    // Only when the selection does not already end on the final frame. With 10 frames, selection
    // 3–5 goes to destination 4.
    if (last < document->FrameCount() - 1) FilmStripMove(first, last, first + 1);
}

// Moves the inclusive block AFrom..ATo to ADest. The moved frames stay selected, counted as ATo -
// AFrom + 1 from the frame MoveFrames returns.
void TAnimationPart::FilmStripMove(int32_t AFrom, int32_t ATo, int32_t ADest)
{
    if (!FHost.Document()) return;
    RunAndSelect(ATo - AFrom + 1, [&](TFrameOps& AOps) { return AOps.MoveFrames(AFrom, ATo, ADest); });
}

void TAnimationPart::ActFrameDuration()
{
    const TSpriteDocument* document = FHost.Document();
    if (!document) return;
    int32_t first = 0, last = 0;
    SelectedFrames(first, last);
    // The box starts from the first selected frame's duration, even when the selection holds
    // frames with other durations.
    std::string text = std::to_string(document->GetFrame(first).Duration());
    // The identity is captured before the modal dialog. The change is applied only if StillActive
    // still confirms it once the dialog closes.
    const uint64_t identity = ActiveIdentity();
    if (!AskText(FrameDurationTitle(first, last), Translate("Millisecondi"), text) || !StillActive(identity)) return;
    int32_t duration = 0;
    // Input that ParseFrameDuration refuses is reported on the status line; no command runs.
    if (!ParseFrameDuration(text, duration)) {
        FHost.SetStatusMessage(Translate("La durata è un numero intero di millisecondi, almeno 1"));
        return;
    }
    // The duration box shows the old value until UpdateFrameControls refreshes it after a
    // successful command.
    if (FHost.RunDocumentCommand([&] { Ops().SetDurations(first, last, duration); })) UpdateFrameControls();
}

void TAnimationPart::ActCopyFrames()
{
    const TSpriteDocument* document = FHost.Document();
    if (!document) return;
    int32_t first = 0, last = 0;
    SelectedFrames(first, last);
    // The clipboard is replaced, not appended to; each copy starts from an empty clipboard.
    FFrameClipboard.clear();
    for (int32_t frame = first; frame <= last; ++frame) FFrameClipboard.push_back(document->GetFrame(frame).Clone());
    FHost.SetStatusMessage(TranslatePlural("Copiato %d frame", "Copiati %d frame", last - first + 1));
}

void TAnimationPart::ActPasteFrames()
{
    if (!FHost.Document()) return;
    if (FFrameClipboard.empty()) {
        FHost.SetStatusMessage(Translate("Non ci sono frame copiati"));
        return;
    }
    // Non-owning pointers into FFrameClipboard, which keeps owning the frames for the whole paste.
    std::vector<const TSpriteFrame*> frames;
    for (const auto& frame : FFrameClipboard) frames.push_back(frame.get());
    const int32_t current = FHost.Context()->FrameIndex();
    // The paste goes at the current frame, and as many frames are selected as the clipboard holds.
    RunAndSelect(static_cast<int32_t>(frames.size()), [&](TFrameOps& AOps) { return AOps.PasteFrames(frames, current); });
}

void TAnimationPart::ActCopyPreviousFrame()
{
    if (!FHost.Document()) return;
    const int32_t current = FHost.Context()->FrameIndex();
    // Acts only on the current frame and leaves the film strip selection untouched.
    FHost.RunDocumentCommand([&] { Ops().CopyPreviousFrame(current); });
}

void TAnimationPart::ActFlipFramesHorizontal() { FlipSelectedFrames(true); }

void TAnimationPart::ActFlipFramesVertical() { FlipSelectedFrames(false); }

void TAnimationPart::FlipSelectedFrames(bool AHorizontal)
{
    const TSpriteDocument* document = FHost.Document();
    if (!document) return;
    int32_t first = 0, last = 0;
    SelectedFrames(first, last);
    // When the command does not run, no linked-frame report is shown.
    if (!FHost.RunDocumentCommand([&] { Ops().FlipFrames(first, last, AHorizontal); })) return;
    std::vector<int32_t> frames;
    for (int32_t frame = first; frame <= last; ++frame) frames.push_back(frame);
    // After flipping, the status line can tell how many cels of the flipped frames are linked to
    // frames outside the selection, over the editable layers.
    ReportLinkedFrames(frames, EditableLayers(*document));
}

void TAnimationPart::ReportLinkedFrames(const std::vector<int32_t>& AFrames, const std::vector<int32_t>& ALayers)
{
    const TSpriteDocument* document = FHost.Document();
    // Without a document the count is zero. The status line changes only when LinkedFramesText
    // returns a non-empty text.
    const std::string text = LinkedFramesText(document ? CountLinkedOutside(*document, AFrames, ALayers) : 0);
    if (!text.empty()) FHost.SetStatusMessage(text);
}

void TAnimationPart::ActConvertToAnimation()
{
    const TSpriteDocument* document = FHost.Document();
    if (!document) return;
    // A sheet is handed to the sheet-to-animation command, and only while that action is enabled,
    // so its own conditions apply.
    if (document->Sheet().IsSheet()) {
        QAction* convert = FHost.CommandAction("ActSheetToAnimation");
        if (convert && convert->isEnabled()) convert->trigger();
        return;
    }
    // An animation is refused with a message rather than converted again.
    if (document->Kind() == TDocumentKind::Animation) {
        FHost.Context()->ShowRefusal(Translate("Il documento è già un'animazione"),
                                     TToolContext::DocumentKindIs(TDocumentKind::Animation));
        return;
    }
    FHost.RunDocumentCommand([&] { Ops().ConvertToAnimation(); });
}

// ---- Cels of the timeline ------------------------------------------------------------------

void TAnimationPart::TimelineCelAction(TCelAction AAction, int32_t ALayer, int32_t AFrame,
                                       const std::vector<int32_t>& AFrames)
{
    const TSpriteDocument* document = FHost.Document();
    // No chosen cels means no action at all, not even a commit.
    if (!document || AFrames.empty()) return;
    // Any floating content is committed before the cels change.
    FHost.CommitFloating();
    switch (AAction) {
    case TCelAction::Link: {
        // LinkSourceFrame picks which frame's drawing the linked cels will share, from the chosen
        // frames, the clicked frame and the current frame.
        const int32_t source = LinkSourceFrame(AFrames, AFrame, FHost.Context()->FrameIndex());
        // Confirmation is asked only when linking would discard drawings.
        if (LinkLosesDrawings(*document, ALayer, AFrames, source)) {
            // source + 1 shows the frame one-based; source 4 reads as "frame 5".
            const std::string text =
                TranslateFmt("I cel scelti prendono tutti il disegno del frame %d: gli altri disegni si perdono.", source + 1);
            const uint64_t identity = ActiveIdentity();
            // A negative choice means the dialog was cancelled; a document switched during the
            // dialog also stops the link.
            if (ShowChoice(FHost.DialogOwner(), FHost.Theme(), Translate("Collega i cel"), text, {Translate("Collega")}, 0,
                           Translate("Collega")) < 0 ||
                !StillActive(identity))
                return;
        }
        FHost.RunDocumentCommand([&] { Ops().LinkCels(ALayer, AFrames, source); });
        break;
    }
    case TCelAction::Unlink:
        FHost.RunDocumentCommand([&] { Ops().UnlinkCels(ALayer, AFrames); });
        break;
    case TCelAction::DuplicateLinked: {
        // Uses the smallest and largest chosen frame, so gaps are filled. For {7, 3, 5}, frames 3
        // to 7, five frames, are duplicated.
        const auto [low, high] = std::minmax_element(AFrames.begin(), AFrames.end());
        const int32_t first = *low, last = *high;
        FFilmStrip->SetRange(first, last);
        RunAndSelect(last - first + 1, [&](TFrameOps& AOps) { return AOps.DuplicateFramesLinked(first, last); });
        break;
    }
    }
}

// ---- Tags ----------------------------------------------------------------------------------

void TAnimationPart::ActNewTag()
{
    const TSpriteDocument* document = FHost.Document();
    // New tags only for animations; other documents return without a message.
    if (!document || document->Kind() != TDocumentKind::Animation) return;
    int32_t first = 0, last = 0;
    SelectedFrames(first, last);
    // The default name numbers the tag after the existing ones: with 2 tags it offers "tag 3". The
    // range starts from the film strip selection.
    TFormTagEdit dialog(FHost.DialogOwner(), FHost.Theme(), Translate("Nuovo tag"),
                        TranslateFmt("tag %d", document->TagCount() + 1), first, last, document->FrameCount(),
                        TAnimDirection::Forward, TFacing::None);
    const uint64_t identity = ActiveIdentity();
    // An empty name counts as a cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.TagName().empty() || !StillActive(identity)) return;
    FHost.RunDocumentCommand([&] {
        Ops().AddTag(dialog.TagName(), dialog.FromFrame(), dialog.ToFrame(), dialog.Direction(), dialog.Facing());
    });
}

void TAnimationPart::ActEditTag()
{
    const TSpriteDocument* document = FHost.Document();
    if (!document) return;
    const int32_t index = CurrentTagIndex();
    // CurrentTagIndex has already shown the refusal, so returning quietly is enough here.
    if (index < 0) return;
    // The dialog is seeded from the tag under the current frame; the same index is edited once the
    // dialog is accepted.
    const TAnimTag& tag = document->GetTag(index);
    TFormTagEdit dialog(FHost.DialogOwner(), FHost.Theme(), Translate("Modifica il tag"), tag.Name(), tag.FromFrame(),
                        tag.ToFrame(), document->FrameCount(), tag.Direction(), tag.Facing());
    const uint64_t identity = ActiveIdentity();
    if (dialog.exec() != QDialog::Accepted || dialog.TagName().empty() || !StillActive(identity)) return;
    FHost.RunDocumentCommand([&] {
        Ops().EditTag(index, dialog.TagName(), dialog.FromFrame(), dialog.ToFrame(), dialog.Direction(), dialog.Facing());
    });
}

void TAnimationPart::ActDeleteTag()
{
    if (!FHost.Document()) return;
    const int32_t index = CurrentTagIndex();
    if (index < 0) return;
    FHost.RunDocumentCommand([&] { Ops().DeleteTag(index); });
}

int32_t TAnimationPart::CurrentTagIndex()
{
    // Dereferences the document without a check; every caller tests FHost.Document() first.
    const int32_t index = TagIndexAt(*FHost.Document(), FHost.Context()->FrameIndex());
    if (index < 0)
        FHost.Context()->ShowRefusal(Translate("Il frame corrente non è in un tag"), [](const TToolContext& AContext) {
            return AContext.Document() && TagIndexAt(*AContext.Document(), AContext.FrameIndex()) < 0;
        });
    return index;
}

// ---- Directions ----------------------------------------------------------------------------

void TAnimationPart::ActDirections()
{
    const TSpriteDocument* document = FHost.Document();
    if (!document) return;
    if (document->Kind() != TDocumentKind::Animation) {
        FHost.Context()->ShowRefusal(Translate("Le direzioni valgono per le animazioni"),
                                     TToolContext::DocumentKindIsNot(TDocumentKind::Animation));
        return;
    }
    // The dialog starts from the document's current direction settings.
    TFormDirections dialog(FHost.DialogOwner(), FHost.Theme(), document->Directions());
    const uint64_t identity = ActiveIdentity();
    if (dialog.exec() != QDialog::Accepted || !StillActive(identity)) return;
    // The settings are taken out of the dialog before the command, which then applies this copy.
    const TDirectionSettings settings = dialog.Settings();
    FHost.RunDocumentCommand([&] { Ops().SetDirections(settings); });
}

void TAnimationPart::ActRecognizeDirections()
{
    if (!FHost.Document()) return;
    int32_t count = 0;
    // The count is the number of tags whose directions were recognised; when the command does not
    // run, no message is shown.
    if (!FHost.RunDocumentCommand([&] { count = Ops().RecognizeDirections(); })) return;
    FHost.SetStatusMessage(count > 0 ? TranslatePlural("Direzioni riconosciute in %d tag", "Direzioni riconosciute in %d tag", count)
                                     : Translate("Nessun tag con un nome di direzione (per esempio cammina_se o walk_down)"));
}

void TAnimationPart::UpdateDirectionSection()
{
    // Returns until BuildWidgets has made the section, the combo and the rose.
    if (!FDirectionSection || !FDirectionRose || !FDirectionCombo) return;
    const TSpriteDocument* document = FHost.Document();
    // The rose follows the active document even when the section stays hidden, including when
    // there is none.
    FDirectionRose->SetDocument(FHost.Document());
    const bool visible = document && document->Kind() == TDocumentKind::Animation && document->Directions().Enabled();
    // Visibility changes only when it differs from the wanted state; ApplyPanelOrder then
    // rearranges the side panels.
    if (visible == FDirectionSection->isHidden()) {
        FDirectionSection->setVisible(visible);
        FHost.ApplyPanelOrder();
    }
    if (!visible) return;
    const std::vector<std::string> names = DirectionalAnimationNames(*document);
    std::string chosen;
    {
        // Blocks currentIndexChanged while refilling, so DirectionComboChange does not fire for
        // each intermediate item.
        const QSignalBlocker block(FDirectionCombo);
        FDirectionCombo->clear();
        // Keeps the rose's animation if it is still listed, or else falls back to the first name.
        // Names {walk, run} with the rose on "run" give index 1; with it gone, index 0 gives
        // "walk".
        int32_t index = names.empty() ? -1 : 0;
        for (size_t i = 0; i < names.size(); ++i) {
            FDirectionCombo->addItem(Q(names[i]));
            if (names[i] == FDirectionRose->GetAnimation()) index = static_cast<int32_t>(i);
        }
        FDirectionCombo->setCurrentIndex(index);
        if (index >= 0) chosen = names[static_cast<size_t>(index)];
    }
    // With no names, the rose gets an empty animation, so DirectionPick and rename do nothing.
    FDirectionRose->SetAnimation(chosen);
    FDirectionRose->setToolTip(Q(Translate(
        "Clic su una direzione: disegnata = va ai suoi frame; ricavata = anteprima ribaltata; mancante = la crea")));
}

void TAnimationPart::DirectionComboChange()
{
    // A cleared combo reports index -1; that case is ignored.
    if (FDirectionCombo->currentIndex() >= 0)
        FDirectionRose->SetAnimation(FDirectionCombo->currentText().toStdString());
}

void TAnimationPart::DirectionPick(TFacing AFacing)
{
    const TSpriteDocument* document = FHost.Document();
    if (!document) return;
    const std::string name = FDirectionRose->GetAnimation();
    // Without a chosen animation, picks do nothing.
    if (name.empty()) return;
    // Any floating content is committed before jumping frames or creating a direction.
    FHost.CommitFloating();
    int32_t tagIndex = -1;
    const int32_t found = FindDirectionTag(*document, name, AFacing, tagIndex);
    // When the direction has its own tag, playback stops so the player does not move the frame,
    // and the tag's frames are selected and the first is shown.
    if (found == 1) {
        if (FPlayer->GetPlaying()) FPlayer->Stop();
        const TAnimTag& tag = document->GetTag(tagIndex);
        FFilmStrip->SetRange(tag.FromFrame(), tag.ToFrame());
        GoToFrame(tag.FromFrame());
        return;
    }
    const std::string directional = DirectionalName(name, AFacing, document->Directions().Naming);
    if (found == 2) {
        if (FPlayer->GetPlaying()) FPlayer->Stop();
        {
            // The flag is raised around the change, so the range combo's handler can tell a
            // programmatic change. Tag 0 sits at entry 1 because the entry offset is tagIndex + 1.
            FUpdatingAnimation = true;
            FRangeCombo->setCurrentIndex(tagIndex + 1);
            FUpdatingAnimation = false;
        }
        FPlayer->SetTagIndex(tagIndex);
        // The preview plays the found tag's frames mirrored from its first frame. FMirrorPlaying
        // records that the preview is mirrored.
        FMirrorPlaying = true;
        if (TPixelCanvasView* preview = FHost.PreviewView()) preview->SetMirrorPreview(true);
        FPlayer->Play(document->GetTag(tagIndex).FromFrame());
        FHost.SetStatusMessage(TranslateFmt("Anteprima di «%s»: i frame di «%s» ribaltati", directional,
                                            document->TagDisplayName(tagIndex)));
        return;
    }
    // Otherwise the user is asked before empty frames for the direction are added at the end.
    const std::string text =
        TranslateFmt("La direzione «%s» non c'è ancora. Aggiungo i suoi frame vuoti in fondo?", directional);
    const uint64_t identity = ActiveIdentity();
    if (ShowChoice(FHost.DialogOwner(), FHost.Theme(), Translate("Nuova direzione"), text, {Translate("Crea la direzione")},
                   0, Translate("Crea")) < 0 ||
        !StillActive(identity))
        return;
    // first stays -1 unless CreateDirection ran, and GoToFrame is called only on success.
    int32_t first = -1;
    if (FHost.RunDocumentCommand([&] { first = Ops().CreateDirection(name, AFacing); })) GoToFrame(first);
}

void TAnimationPart::ActRenameAnimation()
{
    if (!FHost.Document() || !FDirectionRose) return;
    const std::string old = FDirectionRose->GetAnimation();
    if (old.empty()) return;
    std::string name = old;
    const uint64_t identity = ActiveIdentity();
    if (!AskText(Translate("Rinomina l'animazione"), Translate("Nome"), name) || !StillActive(identity)) return;
    // The rose switches to the new name only when the rename ran. The section is refilled either
    // way, so the combo lists the document's current names.
    if (FHost.RunDocumentCommand([&] { Ops().RenameAnimation(old, name); })) FDirectionRose->SetAnimation(name);
    UpdateDirectionSection();
}

} // namespace qm
