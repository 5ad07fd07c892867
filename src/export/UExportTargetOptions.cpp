#include "export/UExportTargetOptions.h"

#include "algorithms/UCompositor.h"
#include "export/UExportFiles.h"
#include "export/UExportKinds.h"
#include "export/UExportStaging.h"
#include "export/UFrameImages.h"
#include "export/USpriteSheet.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "model/UTextUtils.h"

namespace qm {

bool VariantRuns(const TSpriteDocument& ADocument, const TExportTarget& ATarget, std::vector<TVariantRun>& ARuns,
                 std::string& AMessage)
{
    ARuns = {TVariantRun{}};
    const TPalette& palette = ADocument.Palette();
    // A palette shader's pictures hold indices: one run, whose base material shows the variant
    // kept (TargetBaseRow), which must still be there.
    if (ATarget.UsesPaletteShader()) {
        if (ATarget.Variants == TExportVariants::Base && !ATarget.ShownVariant.empty() &&
            palette.IndexOfVariant(ATarget.ShownVariant) < 0) {
            AMessage = TranslateFmt("La variante «%s» non esiste più", ATarget.ShownVariant);
            return false;
        }
        return true;
    }
    switch (ATarget.Variants) {
    case TExportVariants::All: {
        // Variants whose names clean to one suffix ("Fire!" and "Fire?") must not share outputs.
        std::vector<std::string> suffixes;
        for (int32_t v = 0; v < palette.VariantCount(); ++v) suffixes.push_back(SafeFileName(palette.GetVariantName(v)));
        suffixes = UniqueFileNames(suffixes);
        for (int32_t v = 0; v < palette.VariantCount(); ++v) ARuns.push_back({v, suffixes[static_cast<size_t>(v)]});
        return true;
    }
    case TExportVariants::SwapTable: ARuns.push_back({TPalette::kIndexView, "indices"}); return true;
    case TExportVariants::Single: {
        const int32_t v = palette.IndexOfVariant(ATarget.VariantName);
        if (v < 0) {
            AMessage = TranslateFmt("La variante «%s» non esiste più", ATarget.VariantName);
            return false;
        }
        ARuns = {TVariantRun{v, SafeFileName(palette.GetVariantName(v))}};
        return true;
    }
    case TExportVariants::Base: {
        if (ATarget.ShownVariant.empty()) return true;
        // The colours of a variant that was shown, under the target's own file names.
        const int32_t v = palette.IndexOfVariant(ATarget.ShownVariant);
        if (v < 0) {
            AMessage = TranslateFmt("La variante «%s» non esiste più", ATarget.ShownVariant);
            return false;
        }
        ARuns = {TVariantRun{v, ""}};
        return true;
    }
    }
    return true;
}

TExportTarget WrittenSettings(const TExportTarget& ATarget)
{
    TExportTarget written = TExportTarget::Default(ATarget.Kind);
    written.Enabled = ATarget.Enabled;
    written.Path = ATarget.Path;
    written.Output = ATarget.Output;
    // The colours of the runs, and the file names of the variants.
    written.Variants = ATarget.Variants;
    written.VariantName = ATarget.VariantName;
    written.ShownVariant = ATarget.ShownVariant;
    // The columns shape only a grid (at least one); another layout's are never read.
    const int32_t columns = ATarget.Layout != TExportSheetLayout::Grid ? written.Columns
                            : ATarget.Columns > 0                      ? ATarget.Columns
                                                                       : 1;
    const auto sheet = [&] {
        written.Scale = ATarget.Scale;
        written.Layout = ATarget.Layout;
        written.Columns = columns;
        written.Spacing = ATarget.Spacing;
        written.Border = ATarget.Border;
        written.Extrude = ATarget.Extrude;
        written.Trim = ATarget.Trim;
        written.NormalMap = ATarget.NormalMap;
        written.NormalYDown = ATarget.NormalYDown;
    };
    switch (ATarget.Kind) {
    case TExportKind::Png:
        written.Scale = ATarget.Scale;
        written.Frame = ATarget.Frame;
        written.Indexed = ATarget.Indexed;
        written.NormalMap = ATarget.NormalMap;
        written.NormalYDown = ATarget.NormalYDown;
        break;
    case TExportKind::Sheet:
        sheet();
        written.TagName = ATarget.TagName;
        break;
    case TExportKind::Gif:
        written.Scale = ATarget.Scale;
        written.TagName = ATarget.TagName;
        break;
    case TExportKind::Sequence:
        written.Scale = ATarget.Scale;
        written.TagName = ATarget.TagName;
        written.NormalMap = ATarget.NormalMap;
        written.NormalYDown = ATarget.NormalYDown;
        break;
    case TExportKind::Aseprite: break;
    case TExportKind::SheetDocument:
    case TExportKind::MapPng:
    case TExportKind::BmFont:
    case TExportKind::GodotParallax: written.Scale = ATarget.Scale; break;
    case TExportKind::GodotStyleBox:
        written.Scale = ATarget.Scale;
        written.Scene = ATarget.Scene;
        break;
    case TExportKind::Tiled:
    case TExportKind::Ldtk:
        written.Scale = ATarget.Scale;
        written.Scene = ATarget.Scene;
        written.NormalMap = ATarget.NormalMap;
        written.NormalYDown = ATarget.NormalYDown;
        written.Occluders = ATarget.Occluders;
        written.OccluderTolerance = ATarget.OccluderTolerance;
        break;
    case TExportKind::Script:
        // What a script's run is given besides the document in the colours of its run: the scale
        // and the values of its parameters, its defaults filled in.
        written.Scale = ATarget.Scale;
        written.Script = ATarget.Script;
        written.ScriptParams = EffectiveScriptParams(ATarget);
        break;
    case TExportKind::GodotFrames:
    case TExportKind::GodotTileset:
    case TExportKind::GodotPalette:
    case TExportKind::GodotAnimations:
        written = ATarget;
        written.Columns = columns;
        // Read by no writer of these kinds: a single picture's frame and indexed colours, a
        // script, and, but for the palette export, a tag (their sprite frames hold every tag).
        written.Frame = 0;
        written.Indexed = false;
        if (ATarget.Kind == TExportKind::GodotFrames || ATarget.Kind == TExportKind::GodotAnimations) written.TagName.clear();
        written.Script.clear();
        written.ScriptParams.clear();
        break;
    }
    return written;
}

std::string VariantFileName(const std::string& APath, const std::string& ASuffix)
{
    if (ASuffix.empty()) return APath;
    return PathWithoutExtension(APath) + "_" + ASuffix + PathExtension(APath);
}

bool TargetSheetOptions(const TSpriteDocument& ADocument, const TExportTarget& ATarget,
                        TSheetExportOptions& AOptions, std::string& AMessage)
{
    AOptions = TSheetExportOptions::Default(ADocument);
    AOptions.Layout = ATarget.Layout;
    AOptions.Spacing = ATarget.Spacing;
    AOptions.Border = ATarget.Border;
    AOptions.Extrude = ATarget.Extrude;
    AOptions.Trim = ATarget.Trim;
    AOptions.Columns = ATarget.Columns > 0 ? ATarget.Columns : 1;
    AOptions.Scale = ATarget.Scale > 0 ? ATarget.Scale : 1;
    AOptions.NormalMap = TargetWantsNormalMap(ADocument, ATarget);
    AOptions.NormalYDown = ATarget.NormalYDown;
    if (ATarget.TagName.empty() || ATarget.Kind == TExportKind::GodotFrames ||
        ATarget.Kind == TExportKind::GodotAnimations)
        return true;
    // The exact tag name first; then the display name the dialogs store (the name with its
    // facing suffix), which is what a document with directions shows for its tags.
    int32_t found = -1;
    for (int32_t t = 0; t < ADocument.TagCount() && found < 0; ++t)
        if (ADocument.GetTag(t).Name() == ATarget.TagName) found = t;
    for (int32_t t = 0; t < ADocument.TagCount() && found < 0; ++t)
        if (ADocument.TagDisplayName(t) == ATarget.TagName) found = t;
    if (found < 0) {
        AMessage = TranslateFmt("Il tag «%s» non esiste più", ATarget.TagName);
        return false;
    }
    AOptions.FromFrame = ADocument.GetTag(found).FromFrame();
    AOptions.ToFrame = ADocument.GetTag(found).ToFrame();
    return true;
}

TGodotExportSettings TargetGodotSettings(const TExportTarget& ATarget, const std::string& APath)
{
    TGodotExportSettings settings = TGodotExportSettings::Default();
    settings.Folder = PathFolder(APath);
    settings.Name = PathBaseName(APath);
    settings.Scale = EffectiveScale(ATarget.Scale);
    settings.Scene = ATarget.Scene;
    settings.NormalMap = ATarget.NormalMap;
    settings.NormalYDown = ATarget.NormalYDown;
    settings.Occluders = ATarget.Occluders;
    settings.OccluderTolerance = ATarget.OccluderTolerance;
    return settings;
}

std::string UnstagedFolder(const std::string& APath)
{
    const std::string folder = PathFolder(APath);
    if (PathFileName(folder).starts_with(kStagingPrefix)) return PathFolder(folder);
    return folder;
}

bool TargetWantsNormalMap(const TSpriteDocument& ADocument, const TExportTarget& ATarget)
{
    return ATarget.NormalMap && HasNormalsLayer(ADocument);
}

} // namespace qm
