// The Godot exports of the File menu (animations with hitboxes, StyleBox from nine-slices,
// palette with shader, parallax background), each run once and optionally kept as an export
// target, and the nine-slice preview of the Edit menu.

#include "mainwindow/parts/UGodotExportPart.h"

#include "export/UExportProposal.h"
#include "export/UGodotExportCommands.h"
#include "export/ui/UFormGodotExport.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "operations/UNineSliceEdit.h"
#include "operations/ui/UFormNineSlice.h"
#include "shell/UTheme.h"
#include "shell/ui/UFileDialogs.h"
#include "tools/UNineSliceOps.h"
#include "tools/UToolContext.h"

#include <filesystem>

namespace qm {

// Each command name is bound to a lambda that calls back into this part, so the menus reach the
// exports and the nine-slice preview only through these names.
void TGodotExportPart::AddMenuCommands(TMenuCommands& ACommands)
{
    ACommands.emplace("ActExportGodotAnimations", [this] { ActExportGodotAnimations(); });
    ACommands.emplace("ActExportStyleBox", [this] { ActExportStyleBox(); });
    ACommands.emplace("ActExportGodotPalette", [this] { ActExportGodotPalette(); });
    ACommands.emplace("ActExportParallax", [this] { ActExportParallax(); });
    ACommands.emplace("ActNineSlicePreview", [this] { ActNineSlicePreview(); });
}

// Only presses inside the canvas of a sheet document count. A negative result from
// NineSliceCellAt, a press on no nine-slice cell, leaves the remembered cell as it was, so
// clicking elsewhere does not reset the preview's target.
void TGodotExportPart::CanvasPress(int32_t X, int32_t Y, bool AInside)
{
    const TSpriteDocument* document = FHost.Document();
    if (!AInside || !document || !document->Sheet().IsSheet()) return;
    const int32_t cell = document->NineSliceCellAt(X, Y);
    if (cell >= 0) FNineSliceCell = cell;
}

// A missing document, a skipped check and a document without nine-slices all give 0, which every
// caller treats as the end of the command. PrepareCommand runs only after the check passes, so a
// refused export leaves the editing state untouched. The identity is read after it.
uint64_t TGodotExportPart::BeginGodotExport(TExportKind AKind)
{
    if (!FHost.Document()) return 0;
    switch (GodotExportCheck(*FHost.Document(), AKind)) {
    case TGodotCommandCheck::Skip: return 0;
    case TGodotCommandCheck::NoNineSlices:
        FHost.ShowError(Translate("Il documento non ha nine-slice: segna i margini con lo strumento Nine-slice o con Modifica → Anteprima nine-slice"));
        return 0;
    case TGodotCommandCheck::Run: break;
    }
    FHost.PrepareCommand();
    return ActiveIdentity();
}

// StillActive is checked on entry and again after the file dialog, because the dialog can let
// another document become active. The proposed name comes from GodotProposedFile and goes through
// DistinctExportPath with the held document and the target.
void TGodotExportPart::FinishGodotExport(TExportTarget ATarget, bool ARemember, uint64_t AIdentity)
{
    if (!StillActive(AIdentity)) return;
    // The file dialog and the run's wait let the window's events in: the command exports the
    // document it began with.
    const TDocumentHold hold = HoldActive();
    const TGodotExportCommand& command = GodotExportCommand(ATarget.Kind);
    const std::string path = ChooseExportFile(FHost.DialogOwner(), Translate(command.Filter), command.Extension,
                                              FHost.DefaultDialogFolder(),
                                              DistinctExportPath(HeldSession(hold)->Document(), ATarget,
                                                                 GodotProposedFile(FHost.FileName(), command)));
    if (path.empty() || !StillActive(AIdentity)) return;
    try {
        // The chosen path is written into this copy of the target before the run, so a remembered
        // target carries it. A false ExportNow ends quietly, with no status, warning or
        // remembering. The status text ends with the written file's folder: a path of a/b/x.tres
        // shows a/b. A warning does not stop the target from being kept. An exception from the
        // run, the warning or the remembering shows with the command's error prefix, and a throw
        // before RememberExportTarget means nothing is kept.
        ATarget.Path = path;
        if (!FHost.Exports().ExportNow(hold, ATarget, ARemember)) return;
        FHost.SetStatusMessage(Translate(command.StatusText) + std::filesystem::path(path).parent_path().string());
        const std::string warning = AnimationSceneWarning(HeldSession(hold)->Document(), ATarget);
        if (!warning.empty()) FHost.ShowError(warning);
        if (ARemember) FHost.Exports().RememberExportTarget(TargetToRemember(ATarget), HeldSession(hold));
    } catch (const std::exception& e) {
        FHost.ShowError(Translate(command.ErrorPrefix) + e.what());
    }
}

// The dialog reads the active document, so StillActive is checked again when it closes. When
// occluders are asked for, the tolerance goes to the host before the file is chosen, so it is
// reported even if the file dialog is then cancelled.
void TGodotExportPart::ActExportGodotAnimations()
{
    const uint64_t identity = BeginGodotExport(TExportKind::GodotAnimations);
    if (identity == 0) return;
    TFormGodotAnimationsExport dialog(FHost.DialogOwner(), FHost.Theme(), *FHost.Document());
    if (dialog.exec() != QDialog::Accepted || !StillActive(identity)) return;
    const TExportTarget target = dialog.GetTarget();
    if (target.Occluders != TOccluderSource::None) FHost.OccludersChanged(target.OccluderTolerance);
    FinishGodotExport(target, dialog.GetUpdateOnSave(), identity);
}

// StyleBox, palette and parallax follow one pattern. Cancelling the form ends the command after
// PrepareCommand has already run.
void TGodotExportPart::ActExportStyleBox()
{
    const uint64_t identity = BeginGodotExport(TExportKind::GodotStyleBox);
    if (identity == 0) return;
    TFormGodotStyleBoxExport dialog(FHost.DialogOwner(), FHost.Theme());
    if (dialog.exec() != QDialog::Accepted) return;
    FinishGodotExport(dialog.GetTarget(), dialog.GetUpdateOnSave(), identity);
}

void TGodotExportPart::ActExportGodotPalette()
{
    const uint64_t identity = BeginGodotExport(TExportKind::GodotPalette);
    if (identity == 0) return;
    TFormGodotPaletteExport dialog(FHost.DialogOwner(), FHost.Theme(), *FHost.Document());
    if (dialog.exec() != QDialog::Accepted) return;
    FinishGodotExport(dialog.GetTarget(), dialog.GetUpdateOnSave(), identity);
}

void TGodotExportPart::ActExportParallax()
{
    const uint64_t identity = BeginGodotExport(TExportKind::GodotParallax);
    if (identity == 0) return;
    TFormGodotParallaxExport dialog(FHost.DialogOwner(), FHost.Theme());
    if (dialog.exec() != QDialog::Accepted) return;
    FinishGodotExport(dialog.GetTarget(), dialog.GetUpdateOnSave(), identity);
}

int32_t TGodotExportPart::CurrentNineSliceCell() const
{
    // With no document the result is -1, without looking at FNineSliceCell.
    return FHost.Document() ? NineSliceEditCell(*FHost.Document(), FNineSliceCell) : -1;
}

void TGodotExportPart::ActNineSlicePreview()
{
    // Unlike the exports, the preview has no check of its own beyond AllowsNineSlice. The frame
    // falls back to 0 when there is no tool context. The picture is taken from that frame and the
    // chosen cell, and the start values come from the cell.
    TSpriteDocument* document = FHost.Document();
    if (!document || !document->AllowsNineSlice()) return;
    FHost.PrepareCommand();
    const uint64_t identity = ActiveIdentity();
    const int32_t cell = CurrentNineSliceCell();
    const int32_t frame = FHost.Context() ? FHost.Context()->FrameIndex() : 0;
    TFormNineSlice dialog(FHost.DialogOwner(), FHost.Theme(), NineSliceEditPicture(*document, frame, cell),
                          NineSliceEditStart(*document, cell));
    if (dialog.exec() != QDialog::Accepted || !StillActive(identity)) return;
    const TNineSlice slice = dialog.GetSlice();
    // An unchanged cut of a cell that had one adds no step: the list compares equal.
    FHost.RunDocumentCommand([&] {
        TSpriteDocument& edited = *FHost.Document();
        ApplyNineSlices(edited, *FHost.History(), WithNineSlice(edited.NineSlices(), slice), Translate("Modifica il nine-slice"));
    });
}

} // namespace qm
