// The writers of the export kinds, as the runner calls them for one variant run, with the
// files each predicts. RegisterExportWriters lists them: a kind without a line here has no
// writer yet and its targets fail with a message saying so.

#include "export/UExportWriters.h"

#include <fmt/printf.h>

#include "algorithms/UCompositor.h"
#include "export/UBmFontExport.h"
#include "export/UDirectionExport.h"
#include "export/UExportFiles.h"
#include "export/UExportKinds.h"
#include "export/UExportTargetOptions.h"
#include "export/UFrameImages.h"
#include "export/UGifWriter.h"
#include "export/UGodotAnimationScene.h"
#include "export/UGodotPalette.h"
#include "export/UGodotParallax.h"
#include "export/UGodotSpriteFrames.h"
#include "export/UGodotStyleBox.h"
#include "export/UGodotTileset.h"
#include "export/ULdtkExport.h"
#include "export/USheetDocumentExport.h"
#include "export/USpriteSheet.h"
#include "export/UTiledExport.h"
#include "files/UAsepriteWriter.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"

namespace qm {

// Indexes the fixed array by the kind's numeric value. It yields null both for a value past the
// array's end and for a slot that RegisterExportWriters never filled, which it detects by an empty
// Write function.
const TExportWriter* TExportWriters::Find(TExportKind AKind) const
{
    const size_t index = static_cast<size_t>(AKind);
    if (index >= FWriters.size() || !FWriters[index].Write) return nullptr;
    return &FWriters[index];
}

// The function-local static is built once, on the first call, and C++ guarantees that
// initialisation runs exactly once even if several threads call this together. Every later call
// returns the same filled table.
const TExportWriters& ExportWriters()
{
    static const TExportWriters writers = [] {
        TExportWriters table;
        RegisterExportWriters(table);
        return table;
    }();
    return writers;
}

namespace {

using TFiles = std::vector<std::string>;

int32_t TargetScale(const TExportTarget& ATarget) { return EffectiveScale(ATarget.Scale); }

// The document animation writers see: the direction-export copy when the document needs one.
class TWorkingDocument {
public:
    // FCopy is declared before FDocument, so it is initialised first, and FDocument can bind to
    // the copy. When DirectionExportDocument gives no copy, FDocument refers to the caller's
    // document. Any reference from Get lives only as long as this object, because the object owns
    // the copy.
    explicit TWorkingDocument(TSpriteDocument& ADocument)
        : FCopy(DirectionExportDocument(ADocument)), FDocument(FCopy ? *FCopy : ADocument)
    {
    }
    TSpriteDocument& Get() { return FDocument; }

private:
    std::unique_ptr<TSpriteDocument> FCopy;
    TSpriteDocument& FDocument;
};

// Turns the false-plus-message result of TargetSheetOptions into an ESpriteError throw. A vanished
// tag therefore aborts the write before any file is produced.
TSheetExportOptions SheetOptionsOrRaise(const TSpriteDocument& ADocument, const TExportTarget& ATarget)
{
    TSheetExportOptions options;
    std::string message;
    if (!TargetSheetOptions(ADocument, ATarget, options, message)) throw ESpriteError(message);
    return options;
}

// The frame index is checked before any file is written. The message shows the frame one-based:
// Frame 5 in a five-frame document is out of range and reports "Il frame 6 non esiste".
void WritePng(TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AOutput)
{
    if (ATarget.Frame < 0 || ATarget.Frame >= ADocument.FrameCount())
        throw ESpriteError(TranslateFmt("Il frame %d non esiste", ATarget.Frame + 1));
    if (ATarget.Indexed)
        SaveFrameIndexedPng(ADocument, ATarget.Frame, AOutput, TargetScale(ATarget));
    else
        SaveFramePng(ADocument, ATarget.Frame, AOutput, TargetScale(ATarget));
    // The normal map is rendered at native size and then upscaled by the same scale as the
    // picture. It is written after the picture, beside it, under NormalMapFileName.
    if (TargetWantsNormalMap(ADocument, ATarget))
        SaveRgbaPng(UpscaleImage(RenderNormalMap(ADocument, ATarget.Frame, ATarget.NormalYDown), TargetScale(ATarget)),
                    NormalMapFileName(AOutput));
}

// This repeats WritePng's condition and order, picture first and then the normal map, so the
// predicted list matches what is written.
TFiles PngFiles(const TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AOutput)
{
    TFiles files = {AOutput};
    if (TargetWantsNormalMap(ADocument, ATarget)) files.push_back(NormalMapFileName(AOutput));
    return files;
}

void WriteSheet(TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AOutput)
{
    // Tag lookup and export both use the working document, so a tag found in the direction-export
    // copy gets frame numbers from that copy.
    TWorkingDocument working(ADocument);
    ExportSheet(working.Get(), SheetOptionsOrRaise(working.Get(), ATarget), AOutput);
}

TFiles SheetFiles(const TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AOutput)
{
    // The JSON is the output path with its extension swapped, for example sheet.png giving
    // sheet.json.
    TFiles files = {AOutput, ChangePathExtension(AOutput, ".json")};
    if (TargetWantsNormalMap(ADocument, ATarget)) files.push_back(NormalMapFileName(AOutput));
    return files;
}

TPictureLoss WriteGifTarget(TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AOutput)
{
    TWorkingDocument working(ADocument);
    const TSheetExportOptions options = SheetOptionsOrRaise(working.Get(), ATarget);
    // This uses options.Scale, which TargetSheetOptions already forces to at least 1, rather than
    // TargetScale.
    return ExportGif(working.Get(), options.FromFrame, options.ToFrame, options.Scale, AOutput);
}

void WriteSequence(TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AOutput)
{
    TWorkingDocument working(ADocument);
    const TSheetExportOptions options = SheetOptionsOrRaise(working.Get(), ATarget);
    ExportPngSequence(working.Get(), options.FromFrame, options.ToFrame, TargetScale(ATarget), AOutput,
                      options.NormalMap, options.NormalYDown);
}

TFiles SequenceFiles(const TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AOutput)
{
    // A missing tag yields an empty list instead of a throw, so predicting files never fails.
    TFiles files;
    TSheetExportOptions options;
    std::string message;
    if (!TargetSheetOptions(ADocument, ATarget, options, message)) return files;
    const std::string base = PathWithoutExtension(AOutput);
    // There is one picture per frame of the range, numbered from zero and padded to three digits.
    // FromFrame 4 to ToFrame 6 gives base_000.png, base_001.png and base_002.png. When a normal
    // map is wanted, each frame's _n file follows its picture.
    for (int32_t i = 0; i <= options.ToFrame - options.FromFrame; ++i) {
        files.push_back(fmt::sprintf("%s_%.3d.png", base, i));
        if (options.NormalMap) files.push_back(fmt::sprintf("%s_%.3d_n.png", base, i));
    }
    return files;
}

TFiles PathAndJson(const TSpriteDocument&, const TExportTarget&, const std::string& AOutput)
{
    return {AOutput, ChangePathExtension(AOutput, ".json")};
}

// This is shared by kinds whose writer produces just the output path.
TFiles PathOnly(const TSpriteDocument&, const TExportTarget&, const std::string& AOutput) { return {AOutput}; }

void WriteGodotFrames(TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AOutput)
{
    TWorkingDocument working(ADocument);
    const TSheetExportOptions options = SheetOptionsOrRaise(working.Get(), ATarget);
    // Without the palette shader, the sprite frames are written from the working document as it
    // is.
    if (!ATarget.UsesPaletteShader()) {
        ExportGodotSpriteFrames(working.Get(), options, AOutput);
        return;
    }
    // With the palette shader, the frames are built from the index form of the document. The
    // palette files are then written from the coloured working document, in the order
    // AddPaletteFiles predicts.
    ExportGodotSpriteFrames(*IndicesDocument(working.Get()), options, AOutput);
    WriteTargetPaletteFiles(working.Get(), ATarget, AOutput);
}

// The palette files a target with the palette shader writes after its own.
void AddPaletteFiles(TFiles& AFiles, const TSpriteDocument& ADocument, const TExportTarget& ATarget,
                     const std::string& AOutput)
{
    if (!ATarget.UsesPaletteShader()) return;
    // The strings are moved out of the temporary list that TargetPaletteFiles returns.
    for (std::string& file : TargetPaletteFiles(ADocument, ATarget, AOutput)) AFiles.push_back(std::move(file));
}

TFiles GodotFramesFiles(const TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AOutput)
{
    // The sheet picture takes the output's name with a .png extension and is listed before the
    // output itself.
    const std::string sheet = ChangePathExtension(AOutput, ".png");
    TFiles files = {sheet, AOutput};
    if (TargetWantsNormalMap(ADocument, ATarget)) files.push_back(NormalMapFileName(sheet));
    AddPaletteFiles(files, ADocument, ATarget, AOutput);
    return files;
}

TGodotAnimOptions TargetAnimOptions(const TExportTarget& ATarget, const std::string& AOutput)
{
    TGodotAnimOptions options = TGodotAnimOptions::Default();
    options.Boxes = ATarget.AnimBoxes;
    options.Points = ATarget.AnimPoints;
    options.Events = ATarget.AnimEvents;
    // Occluders reach the animation scene only when their source is Alpha. The material name is
    // set only when the palette shader is in use.
    options.Occluders = ATarget.Occluders == TOccluderSource::Alpha;
    options.OccluderTolerance = ATarget.OccluderTolerance;
    if (ATarget.UsesPaletteShader()) options.Material = TargetMaterialName(AOutput);
    return options;
}

void WriteGodotAnimations(TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AOutput)
{
    TWorkingDocument working(ADocument);
    const TSheetExportOptions sheet = SheetOptionsOrRaise(working.Get(), ATarget);
    if (!ATarget.UsesPaletteShader()) {
        // The kept-files folder is passed as UnstagedFolder, so the writer looks for the artist's
        // scene and script beside the final output and not in the staging folder.
        ExportGodotAnimations(working.Get(), sheet, AOutput, TargetAnimOptions(ATarget, AOutput), UnstagedFolder(AOutput),
                              ATarget.RewriteScene);
        return;
    }
    ExportGodotAnimations(*IndicesDocument(working.Get()), sheet, AOutput, TargetAnimOptions(ATarget, AOutput),
                          UnstagedFolder(AOutput), ATarget.RewriteScene);
    WriteTargetPaletteFiles(working.Get(), ATarget, AOutput);
}

TFiles GodotAnimationsFiles(const TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AOutput)
{
    const TGodotAnimationFiles names = GodotAnimationFiles(AOutput);
    TFiles files = {names.Png, names.Frames, names.Anims};
    if (TargetWantsNormalMap(ADocument, ATarget)) files.push_back(NormalMapFileName(names.Png));
    // Because AOutput may lie in a staging folder, existence is checked in the unstaged folder.
    // The scene is predicted when RewriteScene is set or no scene exists there yet; the script is
    // predicted only when none exists yet.
    const std::string folder = UnstagedFolder(AOutput);
    if (ATarget.RewriteScene || !GodotFileExists(folder, PathFileName(names.Scene))) files.push_back(names.Scene);
    if (!GodotFileExists(folder, PathFileName(names.Script))) files.push_back(names.Script);
    AddPaletteFiles(files, ADocument, ATarget, AOutput);
    return files;
}

TGodotExportSettings TilesetSettings(const TSpriteDocument& ADocument, const TExportTarget& ATarget,
                                     const std::string& AOutput)
{
    TGodotExportSettings settings = TargetGodotSettings(ATarget, AOutput);
    // The raw NormalMap flag is replaced by TargetWantsNormalMap, so a document without a normals
    // layer predicts and writes no normal file. Both the writer and its file list use this
    // function, so the two stay in step.
    settings.NormalMap = TargetWantsNormalMap(ADocument, ATarget);
    if (ATarget.UsesPaletteShader()) settings.Material = TargetMaterialName(AOutput);
    return settings;
}

void WriteGodotTileset(TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AOutput)
{
    // Unlike the animation writers, this one works on the caller's document directly, with no
    // working copy.
    const TGodotExportSettings settings = TilesetSettings(ADocument, ATarget, AOutput);
    if (!ATarget.UsesPaletteShader()) {
        ExportGodotTileset(ADocument, settings);
        return;
    }
    ExportGodotTileset(*IndicesDocument(ADocument), settings);
    WriteTargetPaletteFiles(ADocument, ATarget, AOutput);
}

TFiles GodotTilesetFiles(const TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AOutput)
{
    const TGodotExportFiles names = GodotExportFiles(TilesetSettings(ADocument, ATarget, AOutput));
    TFiles files = {names.Png, names.Tres};
    // The scene and the normal map are listed only when GodotExportFiles names them, that is, when
    // their names are non-empty.
    if (!names.Scene.empty()) files.push_back(names.Scene);
    if (!names.Normal.empty()) files.push_back(names.Normal);
    AddPaletteFiles(files, ADocument, ATarget, AOutput);
    return files;
}

void WriteGodotPalette(TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AOutput)
{
    // The sheet options are computed only so that a vanished tag throws. Apart from that, only the
    // variant settings, cycles and scene of the target are passed through.
    ExportGodotPalette(ADocument, SheetOptionsOrRaise(ADocument, ATarget), AOutput, ATarget.Variants,
                       ATarget.VariantName, ATarget.Cycles, ATarget.Scene);
}

void WriteScript(TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AOutput)
{
    // An empty hook means no script support is available, so the target fails with a message
    // instead of calling an empty std::function, which would throw std::bad_function_call.
    if (!ScriptExportHook) throw ESpriteError(Translate("Gli script non sono disponibili"));
    TWorkingDocument working(ADocument);
    ScriptExportHook(working.Get(), ATarget, AOutput);
}

} // namespace

// Each Set writes the slot given by the kind's numeric value through at(), which throws
// std::out_of_range for any value past the seventeenth slot.
void RegisterExportWriters(TExportWriters& AWriters)
{
    AWriters.Set(TExportKind::Png, {WritePng, PngFiles});
    AWriters.Set(TExportKind::Sheet, {WriteSheet, SheetFiles});
    // The Gif entry is the only one here that sets WriteCounted: the plain Write lambda calls
    // WriteGifTarget and drops the TPictureLoss it returns, while WriteCounted passes it back to
    // the caller.
    AWriters.Set(TExportKind::Gif, {[](TSpriteDocument& ADocument, const TExportTarget& ATarget,
                                       const std::string& AOutput) { WriteGifTarget(ADocument, ATarget, AOutput); },
                                    PathOnly, WriteGifTarget});
    // An Aseprite export ignores every target setting and saves the whole document to the output
    // path.
    AWriters.Set(TExportKind::Aseprite, {[](TSpriteDocument& ADocument, const TExportTarget&,
                                            const std::string& AOutput) { SaveAsepriteFile(ADocument, AOutput); },
                                         PathOnly});
    AWriters.Set(TExportKind::Sequence, {WriteSequence, SequenceFiles});
    AWriters.Set(TExportKind::SheetDocument,
                 {[](TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AOutput) {
                      ExportSheetDocument(ADocument, AOutput, TargetScale(ATarget));
                  },
                  PathAndJson});
    AWriters.Set(TExportKind::MapPng,
                 {[](TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AOutput) {
                      ExportMapPng(ADocument, TargetScale(ATarget), AOutput);
                  },
                  PathOnly});
    AWriters.Set(TExportKind::BmFont,
                 {[](TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AOutput) {
                      ExportBmFont(ADocument, AOutput, TargetScale(ATarget));
                  },
                  [](const TSpriteDocument&, const TExportTarget&, const std::string& AOutput) {
                      // The font's picture is listed first, then the output path itself.
                      return TFiles{BmFontFiles(AOutput).Png, AOutput};
                  }});
    AWriters.Set(TExportKind::Script, {WriteScript, PathOnly});
    AWriters.Set(TExportKind::GodotFrames, {WriteGodotFrames, GodotFramesFiles});
    AWriters.Set(TExportKind::GodotAnimations, {WriteGodotAnimations, GodotAnimationsFiles});
    AWriters.Set(TExportKind::GodotStyleBox,
                 {[](TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AOutput) {
                      ExportGodotStyleBox(ADocument, AOutput, TargetScale(ATarget), ATarget.Scene);
                  },
                  [](const TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AOutput) {
                      // The file list receives the same scale and scene as the writer, so its
                      // prediction follows the same settings.
                      return GodotStyleBoxFiles(ADocument, AOutput, TargetScale(ATarget), ATarget.Scene);
                  }});
    AWriters.Set(TExportKind::GodotTileset, {WriteGodotTileset, GodotTilesetFiles});
    AWriters.Set(TExportKind::GodotPalette,
                 {WriteGodotPalette,
                  [](const TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AOutput) {
                      return GodotPaletteExportFiles(ADocument, AOutput, ATarget.Variants, ATarget.VariantName,
                                                     ATarget.Cycles, ATarget.Scene);
                  }});
    AWriters.Set(TExportKind::GodotParallax,
                 {[](TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AOutput) {
                      ExportGodotParallax(ADocument, AOutput, TargetScale(ATarget));
                  },
                  [](const TSpriteDocument& ADocument, const TExportTarget&, const std::string& AOutput) {
                      // The parallax files depend only on the document and the output path, not on
                      // the target.
                      return GodotParallaxFiles(ADocument, AOutput);
                  }});
    AWriters.Set(TExportKind::Tiled,
                 {[](TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AOutput) {
                      ExportTiledTileset(ADocument, TargetGodotSettings(ATarget, AOutput));
                  },
                  [](const TSpriteDocument&, const TExportTarget& ATarget, const std::string& AOutput) {
                      // Both the writer and the list build the same TargetGodotSettings from the
                      // output path. The TMX file is listed only when TiledExportFiles names one.
                      const TTiledExportFiles names = TiledExportFiles(TargetGodotSettings(ATarget, AOutput));
                      TFiles files = {names.Png, names.Tsx};
                      if (!names.Tmx.empty()) files.push_back(names.Tmx);
                      return files;
                  }});
    // The LDtk writer names both files after the output's base name, whatever its extension.
    AWriters.Set(TExportKind::Ldtk,
                 {[](TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AOutput) {
                      ExportLdtkTileset(ADocument, TargetGodotSettings(ATarget, AOutput));
                  },
                  [](const TSpriteDocument&, const TExportTarget& ATarget, const std::string& AOutput) {
                      const TLdtkExportFiles names = LdtkExportFiles(TargetGodotSettings(ATarget, AOutput));
                      return TFiles{names.Png, names.Ldtk};
                  }});
}

} // namespace qm
