#pragma once
// Where and how a document is exported: an ordered list of export targets, each the complete
// settings of one export, with the stored texts of its enumerations that the project file and
// the command line use. Targets marked enabled run again on every save; running them belongs
// to the exporters.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/UCoreTypes.h"

namespace qm {

enum class TExportKind {
    Png, Sheet, Gif, Sequence, SheetDocument, GodotFrames, GodotTileset, MapPng, Aseprite, Tiled, Ldtk,
    GodotStyleBox, BmFont, Script, GodotPalette, GodotAnimations, GodotParallax
};

enum class TExportSheetLayout { Horizontal, Vertical, Grid, AutoPack };

// Which palette variants are written: the base colours, every variant, a palette-swap table,
// or only the variant named by VariantName.
enum class TExportVariants { Base, All, SwapTable, Single };

struct TPaletteCycle {
    std::string Group;  // name of a palette group
    int32_t Ms = 0;     // milliseconds per step of the colour cycle
};

struct TExportTarget {
    TExportKind Kind = TExportKind::Png;
    bool Enabled = true;  // run again on every save
    std::string Path;     // output file: absolute, or relative to the project's folder while the document has none
    // The "~" or "~name" the user wrote Path from, which the project file keeps as written, so
    // that it means the home folder of whoever opens it on any computer; "" for a path written
    // otherwise. Path is then the full path in that home folder, or, where that home folder is
    // not known, the text as written, which no run writes. Not a setting: SameAs does not
    // compare it; a list's SameAs does.
    std::string Home;
    int32_t Scale = 1;
    int32_t Frame = 0;  // the frame of a single-image PNG
    bool Indexed = false;
    std::string TagName;  // empty = all frames
    TExportSheetLayout Layout = TExportSheetLayout::Horizontal;
    int32_t Columns = 0;  // of a Grid layout
    int32_t Spacing = 0;
    int32_t Border = 0;
    int32_t Extrude = 0;
    bool Trim = false;
    bool Scene = true;  // also write a test or demo scene or map
    TExportVariants Variants = TExportVariants::Base;
    std::string VariantName;  // for Single
    // For Base: the palette variant whose colours the base run writes, by name, under the
    // target's own file names; empty for the base colours. A one-off export without a variant
    // choice leaves it, made with that variant shown, so that its target writes the same colours.
    std::string ShownVariant;
    bool NormalMap = false;
    bool NormalYDown = false;
    std::string Script;        // script id of a Script target
    std::string ScriptParams;  // the script's parameter values as JSON text
    bool PaletteShader = false;
    std::vector<TPaletteCycle> Cycles;
    bool AnimBoxes = false;
    bool AnimPoints = false;
    bool AnimEvents = false;
    bool RewriteScene = false;
    TOccluderSource Occluders = TOccluderSource::None;
    int32_t OccluderTolerance = 0;  // pixels
    // Tells apart the targets of one list that have one kind and write files of one name (a
    // second sheet of another tag into the same file, say): 1 for the first, then 2, 3 ... It
    // stays with the target whatever its settings become, so the files it wrote remain its own
    // (TExportTargets::DistinguishOutputs). Not a setting: SameAs does not compare it.
    int32_t Output = 1;

    static TExportTarget Default(TExportKind AKind);
    // Godot colours go through a palette shader.
    bool UsesPaletteShader() const;
    // Tells whether a list changed: paths and tag names compare exactly, variant names (only
    // for Single; the shown variant only for Base), script ids and cycle groups ignore letter case; RewriteScene is not compared.
    bool SameAs(const TExportTarget& AOther) const;
};

// What written pictures could not keep of the rendered ones, in pixels at the written size.
struct TPictureLoss {
    // Colours the format could not hold (a GIF whose frames show more than 255 colours).
    int64_t ChangedPixels = 0;
    // Half-transparent pixels the format shows fully opaque or fully transparent (a GIF).
    int64_t FlattenedPixels = 0;

    bool Any() const { return ChangedPixels > 0 || FlattenedPixels > 0; }
    TPictureLoss& operator+=(const TPictureLoss& AOther)
    {
        ChangedPixels += AOther.ChangedPixels;
        FlattenedPixels += AOther.FlattenedPixels;
        return *this;
    }
};

struct TExportOutcome {
    bool Ran = false;
    std::chrono::system_clock::time_point Time;
    std::vector<std::string> Files;  // the paths written
    std::string Error;               // empty on success
    // What the written pictures lost; nothing for most formats.
    TPictureLoss Loss;
    // A run held before it moved anything into place: in Clashing the files it writes that
    // another output of the same document writes otherwise, whether they exist yet or not; in
    // Kept the other existing files it would have replaced that are not its own.
    std::vector<std::string> Kept;
    std::vector<std::string> Clashing;

    bool Ok() const { return Ran && Error.empty(); }
};

std::string ExportKindName(TExportKind AKind);
std::string ExportSheetLayoutName(TExportSheetLayout ALayout);
std::string ExportVariantsName(TExportVariants AVariants);
// Exact, case-sensitive matches of the stored texts; the out value is left alone on false.
bool TryParseExportKind(std::string_view AText, TExportKind& AKind);
bool TryParseExportSheetLayout(std::string_view AText, TExportSheetLayout& ALayout);
bool TryParseExportVariants(std::string_view AText, TExportVariants& AVariants);

// The identity under which the editor remembers a target's last outcome: kind text, "|" and
// the path exactly as written (file names are case-sensitive).
std::string ExportTargetKey(const TExportTarget& ATarget);
// The identity of the output itself: ExportTargetKey, a script target's script, and "#" with its
// Output number when above 1, so two targets of one kind and path that differ stay apart.
std::string ExportOutputKey(const TExportTarget& ATarget);

// The files an output's runs wrote without a mark (full path -> the SHA-256 of the bytes the run
// put there, 64 lower-case hexadecimal digits): a later run of the same output may replace such
// a file without asking while it still holds those bytes, never by its path alone.
using TWrittenFiles = std::map<std::string, std::string>;
// The written files of each output, by its key (ExportOutputKey).
using TExportWrites = std::map<std::string, TWrittenFiles>;
// Whether the text is a SHA-256 as TWrittenFiles keeps it.
bool IsFileDigestText(std::string_view AText);

class TExportTargets {
public:
    static std::unique_ptr<TExportTargets> Create() { return std::make_unique<TExportTargets>(); }

    // Null leaves the list empty.
    void Assign(const TExportTargets* ASource);
    void Assign(const TExportTargets& ASource) { Assign(&ASource); }
    std::unique_ptr<TExportTargets> Clone() const;
    // False for null; targets compare pairwise in order.
    bool SameAs(const TExportTargets* AOther) const;

    int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
    // GetItem, SetItem and Delete throw std::out_of_range for an index outside the list.
    TExportTarget GetItem(int32_t AIndex) const;
    void SetItem(int32_t AIndex, const TExportTarget& AValue);
    int32_t Add(const TExportTarget& ATarget);
    void Delete(int32_t AIndex);
    void Clear() { FItems.clear(); }
    // The first target of that kind writing exactly APath, -1 when none; the export dialogs
    // update it rather than adding a second target for the same file.
    int32_t IndexOfSame(TExportKind AKind, std::string_view APath) const;
    // Gives every target whose kind and file name (the last part of its Path) an earlier
    // target shares with the same Output number the smallest number from 2 on that no target
    // of that kind and file name has; the others keep theirs. A list read or set again comes
    // out the same.
    void DistinguishOutputs();
    // Every relative Path becomes the path of that name in AProjectFolder (the project file's
    // folder, a full path), but one that starts with a home folder this computer does not know
    // ("~name/…"); nothing changes while AProjectFolder is "".
    void PlaceRelativePaths(const std::string& AProjectFolder);
    // The Output number ATarget takes in this list: that of the target of its kind and path
    // (which RememberExportTarget replaces), else the one it gets when it is added last.
    int32_t OutputFor(const TExportTarget& ATarget) const;

private:
    std::vector<TExportTarget> FItems;
};

} // namespace qm
