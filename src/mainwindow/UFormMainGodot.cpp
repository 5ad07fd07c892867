// The Godot exports of the File menu (animations with hitboxes, StyleBox from nine-slices,
// palette with shader, parallax background), each run once and optionally kept as an export
// target, and the nine-slice preview of the Edit menu.

#include "mainwindow/UFormMain.h"

#include "export/UGodotExportCommands.h"
#include "export/ui/UFormGodotExport.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "operations/UNineSliceEdit.h"
#include "operations/ui/UFormNineSlice.h"
#include "shell/ui/UFileDialogs.h"
#include "tools/UNineSliceOps.h"
#include "tools/UToolContext.h"

#include <filesystem>

namespace qm {

std::unordered_map<std::string, std::function<void()>> TFormMain::GodotMenuCommands()
{
    return {
        {"ActExportGodotAnimations", [this] { ActExportGodotAnimations(); }},
        {"ActExportStyleBox", [this] { ActExportStyleBox(); }},
        {"ActExportGodotPalette", [this] { ActExportGodotPalette(); }},
        {"ActExportParallax", [this] { ActExportParallax(); }},
        {"ActNineSlicePreview", [this] { ActNineSlicePreview(); }},
    };
}

bool TFormMain::BeginGodotExport(TExportKind AKind)
{
    if (!FDocument) return false;
    switch (GodotExportCheck(*FDocument, AKind)) {
    case TGodotCommandCheck::Skip: return false;
    case TGodotCommandCheck::NoNineSlices:
        ShowError(Translate("Il documento non ha nine-slice: segna i margini con lo strumento Nine-slice o con Modifica → Anteprima nine-slice"));
        return false;
    case TGodotCommandCheck::Run: break;
    }
    CommitFloating();
    if (FContext) FContext->CancelEdit();
    return true;
}

void TFormMain::FinishGodotExport(TExportTarget ATarget, bool ARemember)
{
    const TGodotExportCommand& command = GodotExportCommand(ATarget.Kind);
    const std::string path = ChooseSaveFile(this, Translate(command.Filter), command.Extension, DefaultDialogFolder(),
                                            GodotProposedFile(FFileName, command));
    if (path.empty()) return;
    try {
        ATarget.Path = path;
        ExportNow(ATarget);
        SetStatusMessage(Translate(command.StatusText) + std::filesystem::path(path).parent_path().string());
        const std::string warning = AnimationSceneWarning(*FDocument, ATarget);
        if (!warning.empty()) ShowError(warning);
        if (ARemember) RememberExportTarget(TargetToRemember(ATarget));
    } catch (const std::exception& e) {
        ShowError(Translate(command.ErrorPrefix) + e.what());
    }
}

void TFormMain::ActExportGodotAnimations()
{
    if (!BeginGodotExport(TExportKind::GodotAnimations)) return;
    TFormGodotAnimationsExport dialog(this, FTheme, *FDocument);
    if (dialog.exec() != QDialog::Accepted) return;
    const TExportTarget target = dialog.GetTarget();
    if (target.Occluders != TOccluderSource::None) OccludersChanged(target.OccluderTolerance);
    FinishGodotExport(target, dialog.GetUpdateOnSave());
}

void TFormMain::ActExportStyleBox()
{
    if (!BeginGodotExport(TExportKind::GodotStyleBox)) return;
    TFormGodotStyleBoxExport dialog(this, FTheme);
    if (dialog.exec() != QDialog::Accepted) return;
    FinishGodotExport(dialog.GetTarget(), dialog.GetUpdateOnSave());
}

void TFormMain::ActExportGodotPalette()
{
    if (!BeginGodotExport(TExportKind::GodotPalette)) return;
    TFormGodotPaletteExport dialog(this, FTheme, *FDocument);
    if (dialog.exec() != QDialog::Accepted) return;
    FinishGodotExport(dialog.GetTarget(), dialog.GetUpdateOnSave());
}

void TFormMain::ActExportParallax()
{
    if (!BeginGodotExport(TExportKind::GodotParallax)) return;
    TFormGodotParallaxExport dialog(this, FTheme);
    if (dialog.exec() != QDialog::Accepted) return;
    FinishGodotExport(dialog.GetTarget(), dialog.GetUpdateOnSave());
}

int32_t TFormMain::CurrentNineSliceCell() const
{
    return FDocument ? NineSliceEditCell(*FDocument, FNineSliceCell) : -1;
}

void TFormMain::ActNineSlicePreview()
{
    if (!FDocument || !FDocument->AllowsNineSlice()) return;
    CommitFloating();
    if (FContext) FContext->CancelEdit();
    const int32_t cell = CurrentNineSliceCell();
    const int32_t frame = FContext ? FContext->FrameIndex() : 0;
    TFormNineSlice dialog(this, FTheme, NineSliceEditPicture(*FDocument, frame, cell), NineSliceEditStart(*FDocument, cell));
    if (dialog.exec() != QDialog::Accepted) return;
    const TNineSlice slice = dialog.GetSlice();
    // An unchanged cut of a cell that had one adds no step: the list compares equal.
    RunDocumentCommand([&] {
        ApplyNineSlices(*FDocument, *FHistory, WithNineSlice(FDocument->NineSlices(), slice),
                        Translate("Modifica il nine-slice"));
    });
}

} // namespace qm
