#pragma once
// Sheet commands and spritesheet import: the layout of a sheet or tileset atlas, the cell under
// the pointer as the selection, sheet to animation and back, the sheet export with its JSON,
// and the imports that make new documents from PNG pictures (a sheet, an animation cut from a
// sheet, a level as a tileset).

#include "mainwindow/UWindowPart.h"

namespace qm {

class TSheetPart final : public TWindowPart {
public:
    explicit TSheetPart(IWindowHost& AHost) : TWindowPart(AHost) {}

    void AddMenuCommands(TMenuCommands& ACommands) override;

    void ActSheetLayout();
    void ActSelectCell();
    void ActSheetToAnimation();
    void ActFramesToSheet();
    void ActExportSheetDocument();
    void ActImportSheetPng();
    void ActImportSpritesheet();
    void ActImportLevel();
};

} // namespace qm
