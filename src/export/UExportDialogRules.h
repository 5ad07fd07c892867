#pragma once
// What the export option dialogs show and hand back, without their widgets: the colour-cycle
// rows of a palette and the list they make, the rows of the spritesheet dialog, and the export
// target that a one-off export leaves behind.

#include <cstdint>
#include <string>
#include <vector>

#include "model/UExportTargets.h"

namespace qm {

class TPalette;
class TSpriteDocument;
struct TSheetExportOptions;

// "Cicli di colore…", with the number of cycles in brackets when there are any.
std::string CyclesButtonCaption(const std::vector<TPaletteCycle>& ACycles);

// One palette group's row of the colour-cycles dialog.
struct TCycleRow {
    std::string Caption;  // "%s (%d)": name and number of indices
    bool Enabled = false; // a single colour cannot cycle
    bool Ticked = false;
    int32_t Ms = 120;
};
constexpr int32_t MaxPaletteCycles = 8;
// The incoming entry of a group matches its name ignoring letter case; the last match counts.
std::vector<TCycleRow> PaletteCycleRows(const TPalette& APalette, const std::vector<TPaletteCycle>& ACycles);
// The ticked groups in group order with their speeds, at most eight; disabled rows never count.
std::vector<TPaletteCycle> PaletteCyclesFromRows(const TPalette& APalette, const std::vector<bool>& ATicked,
                                                 const std::vector<int32_t>& AMs);

// The spritesheet dialog: the starting column count (the frame count, at most 8) and the
// frame-range items ("Tutti i frame", then one per tag with its frames numbered from 1).
int32_t SheetDialogColumns(const TSpriteDocument& ADocument);
std::vector<std::string> SheetDialogRangeItems(const TSpriteDocument& ADocument);
// The four layout words of the dialogs, in layout order, translated.
std::vector<std::string> SheetLayoutItems();
// "No", "Sì, y verso l'alto (Godot)", "Sì, y verso il basso", translated.
std::vector<std::string> NormalMapItems();
// What the spritesheet dialog's controls give.
struct TSheetDialogValues {
    int32_t Layout = 0, Columns = 1, Spacing = 0, Border = 0, Extrude = 0, Scale = 1;
    bool Trim = false;
    bool NormalEnabled = false;
    int32_t Normal = 0;  // the normal-map combo's index
    int32_t Range = 0;   // the frame-range combo's index; 0 in Godot mode
};
TSheetExportOptions SheetDialogOptions(const TSpriteDocument& ADocument, const TSheetDialogValues& AValues);
// The display name of the tag chosen as frame range; empty for all frames.
std::string SheetDialogTagName(const TSpriteDocument& ADocument, int32_t ARange);

// The target of a one-off export: the kind's defaults, then the path, the tag name and the
// sheet options (not their frame range).
TExportTarget ExportTargetFromSheetOptions(TExportKind AKind, const std::string& APath, const std::string& ATagName,
                                           const TSheetExportOptions& AOptions);
// The GIF command's scale answer: trimmed, read as a whole number (1 when it is none), clamped to 1..16.
int32_t GifScaleFromText(const std::string& AText);
// An animation with directions on and at least one tag that carries a facing.
bool HasDirectionalAnimations(const TSpriteDocument& ADocument);

// The files among AWrites (what an export is about to write) that exist already, are not among
// ANamed (the file the user named, which the save dialog asked about, or the files a saved
// target's runs are named for) and are not among AOwnPrevious (what the same target wrote
// before), in AWrites' order: the files to ask about before an export replaces them.
std::vector<std::string> ForeignFilesToReplace(const std::vector<std::string>& AWrites,
                                               const std::vector<std::string>& ANamed,
                                               const std::vector<std::string>& AOwnPrevious);

} // namespace qm
