#pragma once
// What the Godot-family export dialogs show and hand back, without their widgets: the tileset
// dialog's titles, rows, file list and settings, the palette-shader dialog's note and target,
// and the animations dialog's enabled rows and target.

#include <cstdint>
#include <string>
#include <vector>

#include "model/UExportTargets.h"
#include "model/UFrameData.h"
#include "model/UTileset.h"

namespace qm {

class TSpriteDocument;

enum class TTilesetExportFormat { Godot, Tiled, Ldtk };

// All translated.
std::string TilesetExportTitle(TTilesetExportFormat AFormat);
// The test-map check box; empty for LDtk, whose projects always carry the map.
std::string TilesetSceneCaption(TTilesetExportFormat AFormat);
std::string TilesetExportHint(TTilesetExportFormat AFormat);
// "Nessuna", "Dalle collisioni", "Dalla trasparenza": the occluder sources in order.
std::vector<std::string> OccluderSourceItems();

// The files the tileset export will write, names only, separated by three spaces. With
// APaletteShader (Godot only) the palette texture and the material follow.
std::string TilesetExportFileList(TTilesetExportFormat AFormat, const TGodotExportSettings& ASettings,
                                  bool APaletteShader);

struct TTilesetDialogValues {
    std::string Folder;
    std::string Name;
    int32_t Scale = 1;
    bool Scene = true;
    bool HasOccluders = false;  // the occluder rows exist (Godot with a palette)
    int32_t Occluders = 0;      // the occluder combo's index
    int32_t Tolerance = 0;
};
// The defaults, then the values: folder and name trimmed; occluders only when their rows exist.
TGodotExportSettings TilesetDialogSettings(const TTilesetDialogValues& AValues);

// The palette-shader dialog's note: what is written, how variants switch in Godot, then the
// warnings of the indices image, joined by single spaces.
std::string GodotPaletteDialogNote(const TSpriteDocument& ADocument);

struct TGodotPaletteDialogValues {
    int32_t Scale = 1;
    int32_t Range = 0;  // 0 all frames, else the tag's index + 1
    std::vector<std::string> VariantItems;
    int32_t VariantIndex = 0;
    std::vector<TPaletteCycle> Cycles;
    bool Scene = true;
};
TExportTarget GodotPaletteDialogTarget(const TSpriteDocument& ADocument, const TGodotPaletteDialogValues& AValues);

// The document allows frame data and one of its types has that kind.
bool HasFrameDataKind(const TSpriteDocument& ADocument, TFrameDataKind AKind);

struct TGodotAnimationsDialogValues {
    int32_t Scale = 1;
    bool Trim = false;
    bool Boxes = false;  // each only when its box is enabled and ticked
    bool Points = false;
    bool Events = false;
    bool Occluders = false;
    int32_t Tolerance = 0;
    bool PaletteShader = false;
    std::vector<TPaletteCycle> Cycles;
    bool RewriteScene = false;
};
// Occluders come from the transparency; the cycles count only with the palette shader.
TExportTarget GodotAnimationsDialogTarget(const TGodotAnimationsDialogValues& AValues);

} // namespace qm
