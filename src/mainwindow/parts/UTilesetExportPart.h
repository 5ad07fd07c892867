#pragma once
// The tileset exports of the File menu: the tileset for Godot, Tiled and LDtk and the test map
// as a PNG picture, each optionally kept as an export target that runs again on every save.

#include "mainwindow/UWindowPart.h"

#include <functional>
#include <memory>

namespace qm {

// Where the worker behind an export's progress dialog calls the test probe.
enum class TProgressStage {
    Report,   // at a report of the work, once the report found no "Annulla": the work reads on after it
    Writing,  // once the work is built and "Annulla" no longer stops it, before its files are written
};
// For tests only: called on the worker behind an export's progress dialog, so a test can hold the
// work there. Set or cleared only while no such worker runs (a cancelled one ends by
// JoinRetiredPreviewWorkers); empty unless set here.
void SetProgressProbeForTesting(std::function<void(TProgressStage AStage)> AProbe);

class TFormGodotExport;
enum class TTilesetExportFormat;

class TTilesetExportPart final : public TWindowPart {
public:
    explicit TTilesetExportPart(IWindowHost& AHost) : TWindowPart(AHost) {}

    void AddMenuCommands(TMenuCommands& ACommands) override;

    // The export dialog of a tileset document in AFormat with its stored settings (the document's
    // folder and name where none are stored), after the floating selection is put down; null for
    // a document that is no tileset.
    std::unique_ptr<TFormGodotExport> TilesetExportDialog(TTilesetExportFormat AFormat);

private:
    void ActExportGodotTileset();
    void ActExportTiled();
    void ActExportLdtk();
    void ActExportMapPng();
};

} // namespace qm
