#pragma once
// The Godot exports of the File menu (animations with hitboxes, StyleBox from nine-slices,
// palette with shader, parallax background), each run once and optionally kept as an export
// target, and the nine-slice preview of the Edit menu with the cell it edits.

#include "mainwindow/UWindowPart.h"

#include "model/UExportTargets.h"

namespace qm {

class TGodotExportPart final : public TWindowPart {
public:
    explicit TGodotExportPart(IWindowHost& AHost) : TWindowPart(AHost) {}

    void AddMenuCommands(TMenuCommands& ACommands) override;
    void SessionBound() override { FNineSliceCell = -1; }
    // A press on a sheet's cell with a nine-slice makes it the cell the preview edits.
    void CanvasPress(int32_t X, int32_t Y, bool AInside) override;

private:
    // The command's own check (0: nothing to do, or the reason shown), then the floating
    // selection committed and the tool edit cancelled; the identity of the document exported.
    uint64_t BeginGodotExport(TExportKind AKind);
    // Asks for the file, runs the target at once, reports it and keeps it when asked; nothing
    // once the document AIdentity names is no longer the active one.
    void FinishGodotExport(TExportTarget ATarget, bool ARemember, uint64_t AIdentity);
    void ActExportGodotAnimations();
    void ActExportStyleBox();
    void ActExportGodotPalette();
    void ActExportParallax();
    // The cell the nine-slice preview edits: -1 for a document that is no sheet, else the cell
    // last clicked when it still exists, else cell 0.
    int32_t CurrentNineSliceCell() const;
    void ActNineSlicePreview();

    int32_t FNineSliceCell = -1;
};

} // namespace qm
