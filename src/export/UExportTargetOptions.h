#pragma once
// What an export target asks of the writers that carry it out: its palette-variant runs and
// their file names, its sheet and Godot settings, whether it wants a normal map, and where the
// files the artist keeps beside its output lie.

#include <cstdint>
#include <string>
#include <vector>

#include "model/UExportTargets.h"
#include "model/UTileset.h"

namespace qm {

class TSpriteDocument;
struct TSheetExportOptions;

// One palette colouring of a run: Variant -1 the base colours, -2 the index view, 0 or more a
// named variant; Suffix is appended to the output name with "_" (empty keeps the name). The
// suffixes of the variants of one target are distinct (UniqueFileNames).
struct TVariantRun {
    int32_t Variant = -1;
    std::string Suffix;
};

// The runs of the target, one per palette colouring it writes; false with AMessage when its
// variant is gone.
bool VariantRuns(const TSpriteDocument& ADocument, const TExportTarget& ATarget, std::vector<TVariantRun>& ARuns,
                 std::string& AMessage);
std::string VariantFileName(const std::string& APath, const std::string& ASuffix);
// Sheet options of a target; false with AMessage when its tag is gone.
bool TargetSheetOptions(const TSpriteDocument& ADocument, const TExportTarget& ATarget,
                        TSheetExportOptions& AOptions, std::string& AMessage);
TGodotExportSettings TargetGodotSettings(const TExportTarget& ATarget, const std::string& APath);
// The path's folder, or its parent when that folder is a staging folder: where writers look
// for files the artist keeps beside the final output.
std::string UnstagedFolder(const std::string& APath);
// The target with only the settings that its kind's writers read (and the colours of its runs,
// which every kind writes), every other setting at the kind's default: two targets of one kind
// and path that give the same write the same files. A script keeps its scale and the values its
// parameters take in its run (EffectiveScriptParams: its defaults filled in); a Godot export,
// which a palette shader gives palette files, keeps every setting but those its writers never
// read.
TExportTarget WrittenSettings(const TExportTarget& ATarget);
// The target's NormalMap flag and a normals layer in the document.
bool TargetWantsNormalMap(const TSpriteDocument& ADocument, const TExportTarget& ATarget);

} // namespace qm
