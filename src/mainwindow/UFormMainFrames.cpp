// The window's commands on frames, cels, tags and directions: each takes its frames from the
// film strip, runs one undoable frame operation through the document guard, then selects the
// frames it made or moved and goes to the first of them.

#include "mainwindow/UFormMain.h"

#include "export/UExportDialogRules.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QSignalBlocker>

#include <algorithm>

#include "model/UAnimTags.h"
#include "model/UDirectionTags.h"
#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/USheetLayout.h"
#include "model/USpriteDocument.h"
#include "model/USpriteFrame.h"
#include "operations/UFrameOps.h"
#include "operations/ui/UFormCanvasSize.h"
#include "shell/ui/UFormChoice.h"
#include "shell/ui/UFormTagEdit.h"
#include "tools/UToolContext.h"
#include "views/UDirectionRose.h"
#include "views/USidePanel.h"
#include "views/UFilmStrip.h"
#include "views/UPixelCanvasView.h"
#include "views/UTimelineView.h"
#include "views/core/UAnimationPanelRules.h"
#include "views/core/UAnimationPlayer.h"

namespace qm {

namespace {

// Converts a std::string to a QString through QString::fromStdString, which reads the bytes as
// UTF-8.
QString Q(const std::string& AText) { return QString::fromStdString(AText); }

// Strips leading and trailing whitespace before converting, so "  120 " comes back as "120".
std::string Trimmed(const QString& AText) { return AText.trimmed().toStdString(); }

// Runs a frame operation that returns the first of ACount frames it made or moved; when it ran,
// those frames are selected and the first becomes current.
void RunAndSelect(TFormMain& AForm, int32_t ACount, const std::function<int32_t(TFrameOps&)>& AEdit)
{
    // first is written inside the guarded command and read only after RunDocumentCommand returns
    // true, so its starting -1 never reaches the film strip.
    int32_t first = -1;
    if (!AForm.RunDocumentCommand([&] {
            TFrameOps operations(*AForm.Document(), *AForm.History());
            first = AEdit(operations);
        }))
        return;
    // The selection covers ACount frames starting at first; for example, first 3 and ACount 2
    // select frames 3 to 4.
    AForm.FilmStrip()->SetRange(first, first + ACount - 1);
    AForm.GoToFrame(first);
}

} // namespace

// Shows a modal input dialog prefilled with AValue. AValue is overwritten, trimmed, only when the
// user accepts. On cancel it returns false and leaves AValue as it was.
bool TFormMain::AskText(const std::string& ATitle, const std::string& APrompt, std::string& AValue)
{
    QInputDialog dialog(this);
    dialog.setObjectName("InputQuery");
    dialog.setWindowTitle(Q(ATitle));
    dialog.setLabelText(Q(APrompt));
    dialog.setTextValue(Q(AValue));
    dialog.setOkButtonText(Q(Translate("OK")));
    dialog.setCancelButtonText(Q(Translate("Annulla")));
    if (dialog.exec() != QDialog::Accepted) return false;
    AValue = Trimmed(dialog.textValue());
    return true;
}

// ---- Frames --------------------------------------------------------------------------------

void TFormMain::ActNewFrame()
{
    if (!FDocument) return;
    // The new frame copies the previous one only when the checkbox exists and is checked.
    const bool copy = FCopyPrevious && FCopyPrevious->isChecked();
    // The current frame is read before the command runs, so the new frame is placed relative to
    // the frame shown when the command started.
    const int32_t current = FContext->FrameIndex();
    RunAndSelect(*this, 1, [&](TFrameOps& AOps) { return AOps.AddFrame(current, copy); });
}

void TFormMain::ActDuplicateFrame()
{
    if (!FDocument) return;
    // SelectedFrames fills an inclusive range. The count passed on is last - first + 1, so
    // duplicating frames 2 to 4 selects 3 new frames.
    int32_t first = 0, last = 0;
    SelectedFrames(first, last);
    RunAndSelect(*this, last - first + 1, [&](TFrameOps& AOps) { return AOps.DuplicateFrames(first, last); });
}

void TFormMain::ActDuplicateFrameLinked()
{
    if (!FDocument) return;
    int32_t first = 0, last = 0;
    SelectedFrames(first, last);
    RunAndSelect(*this, last - first + 1, [&](TFrameOps& AOps) { return AOps.DuplicateFramesLinked(first, last); });
}

void TFormMain::ActDeleteFrame()
{
    if (!FDocument) return;
    int32_t first = 0, last = 0;
    SelectedFrames(first, last);
    // Deleting has no new frames to select, so the selection is rebuilt by hand only when the
    // command ran.
    if (!RunDocumentCommand([&] { TFrameOps(*FDocument, *FHistory).DeleteFrames(first, last); })) return;
    // Clamps to the last remaining frame. Deleting frames 5 to 7 of 8 leaves frames 0 to 4, so
    // chosen = min(5, 4) = 4.
    const int32_t chosen = std::min(first, FDocument->FrameCount() - 1);
    FFilmStrip->SetRange(chosen, chosen);
    GoToFrame(first);
}

void TFormMain::ActMoveFramesEarlier()
{
    if (!FDocument) return;
    int32_t first = 0, last = 0;
    SelectedFrames(first, last);
    // Moves the block one place earlier only when it does not start at frame 0. A block at 3 to 5
    // gets destination 2.
    if (first > 0) FilmStripMove(first, last, first - 1);
}

void TFormMain::ActMoveFramesLater()
{
    if (!FDocument) return;
    int32_t first = 0, last = 0;
    SelectedFrames(first, last);
    // Moves the block one place later only when it does not end on the last frame. A block at 3 to
    // 5 gets destination 4.
    if (last < FDocument->FrameCount() - 1) FilmStripMove(first, last, first + 1);
}

void TFormMain::FilmStripMove(int32_t AFrom, int32_t ATo, int32_t ADest)
{
    if (!FDocument) return;
    // AFrom and ATo are inclusive, so moving frames 3 to 5 selects 3 frames starting at the index
    // MoveFrames returns.
    RunAndSelect(*this, ATo - AFrom + 1, [&](TFrameOps& AOps) { return AOps.MoveFrames(AFrom, ATo, ADest); });
}

void TFormMain::ActFrameDuration()
{
    if (!FDocument) return;
    int32_t first = 0, last = 0;
    SelectedFrames(first, last);
    // The prompt is prefilled with the duration of the first selected frame only, even when the
    // selected frames differ.
    std::string text = std::to_string(FDocument->GetFrame(first).Duration());
    if (!AskText(FrameDurationTitle(first, last), Translate("Millisecondi"), text)) return;
    int32_t duration = 0;
    // On a parse failure the document is left untouched and only the status bar reports it.
    if (!ParseFrameDuration(text, duration)) {
        SetStatusMessage(Translate("La durata è un numero intero di millisecondi, almeno 1"));
        return;
    }
    // The frame controls are refreshed only when the command actually ran.
    if (RunDocumentCommand([&] { TFrameOps(*FDocument, *FHistory).SetDurations(first, last, duration); }))
        UpdateFrameControls();
}

void TFormMain::ActCopyFrames()
{
    if (!FDocument) return;
    int32_t first = 0, last = 0;
    SelectedFrames(first, last);
    // Copying replaces the previous clipboard contents rather than adding to them. Each selected
    // frame is stored through its Clone().
    FFrameClipboard.clear();
    for (int32_t frame = first; frame <= last; ++frame) FFrameClipboard.push_back(FDocument->GetFrame(frame).Clone());
    SetStatusMessage(TranslateFmt("Copiati %d frame", last - first + 1));
}

void TFormMain::ActPasteFrames()
{
    if (!FDocument) return;
    if (FFrameClipboard.empty()) {
        SetStatusMessage(Translate("Non ci sono frame copiati"));
        return;
    }
    // The pointers refer to frames owned by FFrameClipboard, which outlives the paste call.
    std::vector<const TSpriteFrame*> frames;
    for (const auto& frame : FFrameClipboard) frames.push_back(frame.get());
    const int32_t current = FContext->FrameIndex();
    // As many frames are selected as the clipboard holds, starting at the index PasteFrames
    // returns.
    RunAndSelect(*this, static_cast<int32_t>(frames.size()),
                 [&](TFrameOps& AOps) { return AOps.PasteFrames(frames, current); });
}

void TFormMain::ActCopyPreviousFrame()
{
    if (!FDocument) return;
    const int32_t current = FContext->FrameIndex();
    // The selection and current frame are left unchanged.
    RunDocumentCommand([&] { TFrameOps(*FDocument, *FHistory).CopyPreviousFrame(current); });
}

void TFormMain::ActFlipFramesHorizontal() { FlipSelectedFrames(true); }

void TFormMain::ActFlipFramesVertical() { FlipSelectedFrames(false); }

void TFormMain::FlipSelectedFrames(bool AHorizontal)
{
    if (!FDocument) return;
    int32_t first = 0, last = 0;
    SelectedFrames(first, last);
    if (!RunDocumentCommand([&] { TFrameOps(*FDocument, *FHistory).FlipFrames(first, last, AHorizontal); })) return;
    std::vector<int32_t> frames;
    // Lists every index from first to last, so the linked-frame report covers the whole flipped
    // range.
    for (int32_t frame = first; frame <= last; ++frame) frames.push_back(frame);
    // Only the document's editable layers are counted when looking for linked frames outside the
    // range.
    ReportLinkedFrames(frames, EditableLayers(*FDocument));
}

int32_t TFormMain::CountLinkedOutside(const std::vector<int32_t>& AFrames, const std::vector<int32_t>& ALayers) const
{
    // Returns 0 with no document. The qm:: qualifier is needed because the member has the same
    // name and would otherwise call itself.
    return FDocument ? qm::CountLinkedOutside(*FDocument, AFrames, ALayers) : 0;
}

void TFormMain::ReportLinkedFrames(const std::vector<int32_t>& AFrames, const std::vector<int32_t>& ALayers)
{
    // The status bar changes only when LinkedFramesText produced some text.
    const std::string text = LinkedFramesText(CountLinkedOutside(AFrames, ALayers));
    if (!text.empty()) SetStatusMessage(text);
}

void TFormMain::ActConvertToAnimation()
{
    if (!FDocument) return;
    // A sheet is handed to the ActSheetToAnimation command, and only when that action exists and
    // is enabled. ConvertToAnimation never runs on a sheet here.
    if (FDocument->Sheet().IsSheet()) {
        QAction* convert = CommandAction("ActSheetToAnimation");
        if (convert && convert->isEnabled()) convert->trigger();
        return;
    }
    if (FDocument->Kind() == TDocumentKind::Animation) {
        SetStatusMessage(Translate("Il documento è già un'animazione"));
        return;
    }
    RunDocumentCommand([&] { TFrameOps(*FDocument, *FHistory).ConvertToAnimation(); });
}

// ---- Cels of the timeline ------------------------------------------------------------------

void TFormMain::TimelineCelAction(TCelAction AAction, int32_t ALayer, int32_t AFrame,
                                  const std::vector<int32_t>& AFrames)
{
    // Nothing is done for an empty frame list. Floating content is committed before any cel
    // changes.
    if (!FDocument || AFrames.empty()) return;
    CommitFloating();
    switch (AAction) {
    case TCelAction::Link: {
        // The frame whose drawing all the cels will share is chosen from AFrames, the clicked
        // frame and the current frame.
        const int32_t source = LinkSourceFrame(AFrames, AFrame, FContext->FrameIndex());
        // Confirmation is asked only when linking would lose drawings. A negative ShowChoice
        // result means the user cancelled, and nothing is linked.
        if (LinkLosesDrawings(*FDocument, ALayer, AFrames, source)) {
            const std::string text =
                TranslateFmt("I cel scelti prendono tutti il disegno del frame %d: gli altri disegni si perdono.", source + 1);
            if (ShowChoice(this, FTheme, Translate("Collega i cel"), text, {Translate("Collega")}, 0,
                           Translate("Collega")) < 0)
                return;
        }
        RunDocumentCommand([&] { TFrameOps(*FDocument, *FHistory).LinkCels(ALayer, AFrames, source); });
        break;
    }
    case TCelAction::Unlink:
        RunDocumentCommand([&] { TFrameOps(*FDocument, *FHistory).UnlinkCels(ALayer, AFrames); });
        break;
    case TCelAction::DuplicateLinked: {
        // The cels need not be contiguous or sorted. For {6, 2, 4} the span is 2 to 6, so frames 3
        // and 5 are duplicated too.
        const auto [low, high] = std::minmax_element(AFrames.begin(), AFrames.end());
        const int32_t first = *low, last = *high;
        // The film strip is set to the span first. RunAndSelect then moves the selection onto the
        // duplicates if the command runs.
        FFilmStrip->SetRange(first, last);
        RunAndSelect(*this, last - first + 1, [&](TFrameOps& AOps) { return AOps.DuplicateFramesLinked(first, last); });
        break;
    }
    }
}

// ---- Tags ----------------------------------------------------------------------------------

void TFormMain::ActNewTag()
{
    // Tags can only be added to animation documents.
    if (!FDocument || FDocument->Kind() != TDocumentKind::Animation) return;
    int32_t first = 0, last = 0;
    SelectedFrames(first, last);
    // The dialog starts with the selected range and a default name numbered TagCount() + 1; with 2
    // tags it proposes "tag 3".
    TFormTagEdit dialog(this, FTheme, Translate("Nuovo tag"), TranslateFmt("tag %d", FDocument->TagCount() + 1), first,
                        last, FDocument->FrameCount(), TAnimDirection::Forward, TFacing::None);
    // A cancelled dialog or an empty name adds no tag.
    if (dialog.exec() != QDialog::Accepted || dialog.TagName().empty()) return;
    RunDocumentCommand([&] {
        TFrameOps(*FDocument, *FHistory)
            .AddTag(dialog.TagName(), dialog.FromFrame(), dialog.ToFrame(), dialog.Direction(), dialog.Facing());
    });
}

void TFormMain::ActEditTag()
{
    if (!FDocument) return;
    // The tag to edit is the one containing the current frame; a negative index means the frame is
    // in no tag.
    const int32_t index = TagIndexAt(*FDocument, FContext->FrameIndex());
    if (index < 0) {
        SetStatusMessage(Translate("Il frame corrente non è in un tag"));
        return;
    }
    const TAnimTag& tag = FDocument->GetTag(index);
    TFormTagEdit dialog(this, FTheme, Translate("Modifica il tag"), tag.Name(), tag.FromFrame(), tag.ToFrame(),
                        FDocument->FrameCount(), tag.Direction(), tag.Facing());
    // An empty name is refused here as well, so a tag cannot be renamed to nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.TagName().empty()) return;
    RunDocumentCommand([&] {
        TFrameOps(*FDocument, *FHistory)
            .EditTag(index, dialog.TagName(), dialog.FromFrame(), dialog.ToFrame(), dialog.Direction(), dialog.Facing());
    });
}

void TFormMain::ActDeleteTag()
{
    if (!FDocument) return;
    const int32_t index = TagIndexAt(*FDocument, FContext->FrameIndex());
    if (index < 0) {
        SetStatusMessage(Translate("Il frame corrente non è in un tag"));
        return;
    }
    // Only the tag containing the current frame is deleted.
    RunDocumentCommand([&] { TFrameOps(*FDocument, *FHistory).DeleteTag(index); });
}

// ---- Directions ----------------------------------------------------------------------------

void TFormMain::ActDirections()
{
    if (!FDocument) return;
    if (FDocument->Kind() != TDocumentKind::Animation) {
        SetStatusMessage(Translate("Le direzioni valgono per le animazioni"));
        return;
    }
    TFormDirections dialog(this, FTheme, FDocument->Directions());
    if (dialog.exec() != QDialog::Accepted) return;
    // The settings are copied out of the dialog before the command runs.
    const TDirectionSettings settings = dialog.Settings();
    RunDocumentCommand([&] { TFrameOps(*FDocument, *FHistory).SetDirections(settings); });
}

void TFormMain::ActRecognizeDirections()
{
    if (!FDocument) return;
    int32_t count = 0;
    // count is the number of tags RecognizeDirections matched. The status bar is updated only when
    // the command ran.
    if (!RunDocumentCommand([&] { count = TFrameOps(*FDocument, *FHistory).RecognizeDirections(); })) return;
    SetStatusMessage(count > 0 ? TranslateFmt("Direzioni riconosciute in %d tag", count)
                               : Translate("Nessun tag con un nome di direzione (per esempio cammina_se o walk_down)"));
}

bool TFormMain::HasDirectionalAnimations() const
{
    // Returns false when there is no document.
    return FDocument && qm::HasDirectionalAnimations(*FDocument);
}

void TFormMain::UpdateDirectionSection()
{
    // All three direction widgets are needed; without any of them nothing is updated.
    if (!FDirectionSection || !FDirectionRose || !FDirectionCombo) return;
    // The rose is always given the document, including a null one.
    FDirectionRose->SetDocument(FDocument);
    const bool visible =
        FDocument && FDocument->Kind() == TDocumentKind::Animation && FDocument->Directions().Enabled();
    // Visibility is changed only when it differs from the current state, so the panels are
    // reordered only when the section appears or disappears.
    if (visible == FDirectionSection->isHidden()) {
        FDirectionSection->setVisible(visible);
        ApplyPanelOrder();
    }
    if (!visible) return;
    const std::vector<std::string> names = DirectionalAnimationNames(*FDocument);
    std::string chosen;
    {
        // The combo's signals are blocked while it is cleared and refilled, so the intermediate
        // index changes are not emitted.
        const QSignalBlocker block(FDirectionCombo);
        FDirectionCombo->clear();
        // The rose's current animation is kept when it is still listed, otherwise the first name
        // is used, and -1 when there is none. With {walk, run}, a rose on "run" gives 1 and a rose
        // on "jump" gives 0.
        int32_t index = names.empty() ? -1 : 0;
        for (size_t i = 0; i < names.size(); ++i) {
            FDirectionCombo->addItem(Q(names[i]));
            if (names[i] == FDirectionRose->GetAnimation()) index = static_cast<int32_t>(i);
        }
        FDirectionCombo->setCurrentIndex(index);
        if (index >= 0) chosen = names[static_cast<size_t>(index)];
    }
    // chosen stays empty when there are no directional animations, which clears the rose's
    // animation.
    FDirectionRose->SetAnimation(chosen);
    FDirectionRose->setToolTip(Q(Translate(
        "Clic su una direzione: disegnata = va ai suoi frame; ricavata = anteprima ribaltata; mancante = la crea")));
}

void TFormMain::DirectionComboChange()
{
    // An empty combo has index -1 and leaves the rose unchanged.
    if (FDirectionCombo->currentIndex() >= 0)
        FDirectionRose->SetAnimation(FDirectionCombo->currentText().toStdString());
}

void TFormMain::DirectionPick(TFacing AFacing)
{
    if (!FDocument) return;
    const std::string name = FDirectionRose->GetAnimation();
    if (name.empty()) return;
    CommitFloating();
    int32_t tagIndex = -1;
    // A found value of 1 jumps to the tag's frames and 2 plays a mirrored preview of tagIndex. Any
    // other value offers to create the direction.
    const int32_t found = FindDirectionTag(*FDocument, name, AFacing, tagIndex);
    if (found == 1) {
        // Playback is stopped before jumping, so the player does not move the current frame away
        // from the tag.
        if (FPlayer->GetPlaying()) FPlayer->Stop();
        const TAnimTag& tag = FDocument->GetTag(tagIndex);
        FFilmStrip->SetRange(tag.FromFrame(), tag.ToFrame());
        GoToFrame(tag.FromFrame());
        return;
    }
    const std::string directional = DirectionalName(name, AFacing, FDocument->Directions().Naming);
    if (found == 2) {
        if (FPlayer->GetPlaying()) FPlayer->Stop();
        {
            // The combo's index is the tag index plus one. FUpdatingAnimation is raised around the
            // change and dropped right after.
            FUpdatingAnimation = true;
            FRangeCombo->setCurrentIndex(tagIndex + 1);
            FUpdatingAnimation = false;
        }
        FPlayer->SetTagIndex(tagIndex);
        // The mirror flags are set before Play, so the first frame shown is already mirrored.
        FMirrorPlaying = true;
        if (FPreview) FPreview->SetMirrorPreview(true);
        FPlayer->Play(FDocument->GetTag(tagIndex).FromFrame());
        SetStatusMessage(TranslateFmt("Anteprima di «%s»: i frame di «%s» ribaltati", directional,
                                      FDocument->TagDisplayName(tagIndex)));
        return;
    }
    const std::string text =
        TranslateFmt("La direzione «%s» non c'è ancora. Aggiungo i suoi frame vuoti in fondo?", directional);
    if (ShowChoice(this, FTheme, Translate("Nuova direzione"), text, {Translate("Crea la direzione")}, 0,
                   Translate("Crea")) < 0)
        return;
    int32_t first = -1;
    // Goes to the first created frame only when the command ran; the film strip range is not
    // changed.
    if (RunDocumentCommand([&] { first = TFrameOps(*FDocument, *FHistory).CreateDirection(name, AFacing); }))
        GoToFrame(first);
}

void TFormMain::ActRenameAnimation()
{
    if (!FDocument || !FDirectionRose) return;
    const std::string old = FDirectionRose->GetAnimation();
    // With no animation chosen in the rose there is nothing to rename.
    if (old.empty()) return;
    std::string name = old;
    if (!AskText(Translate("Rinomina l'animazione"), Translate("Nome"), name)) return;
    // The rose follows the new name only when the command ran. The section is rebuilt either way,
    // so the combo lists the current names.
    if (RunDocumentCommand([&] { TFrameOps(*FDocument, *FHistory).RenameAnimation(old, name); }))
        FDirectionRose->SetAnimation(name);
    UpdateDirectionSection();
}

} // namespace qm
