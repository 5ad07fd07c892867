/*
 * Turns the export dialogs' control values into export data and back, with no widgets involved.
 * The colour-cycle pair maps palette groups to dialog rows and ticked rows back to cycles, both by
 * group index. The spritesheet helpers build combo items whose indices SheetDialogOptions and
 * SheetDialogTagName later read, so item order and those readers must change together.
 * ForeignFilesToReplace compares resolved paths to pick the existing files an export would
 * overwrite without having asked.
 */
#include "export/UExportDialogRules.h"

#include "export/USpriteSheet.h"
#include "files/UFileCommands.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/UResolvedPath.h"
#include "model/USpriteDocument.h"
#include "model/UTextUtils.h"

#include <algorithm>
#include <filesystem>
#include <charconv>
#include <unordered_set>

namespace qm {

std::string CyclesButtonCaption(const std::vector<TPaletteCycle>& ACycles)
{
    if (ACycles.empty()) return Translate("Cicli di colore…");
    return TranslateFmt("Cicli di colore… (%d)", static_cast<int32_t>(ACycles.size()));
}

std::vector<TCycleRow> PaletteCycleRows(const TPalette& APalette, const std::vector<TPaletteCycle>& ACycles)
{
    std::vector<TCycleRow> rows;
    // One row per group in palette order, so row i is group i; PaletteCyclesFromRows reads ticks
    // and speeds by that same index.
    for (int32_t i = 0; i < APalette.GroupCount(); ++i) {
        const TPaletteGroup group = APalette.GetGroup(i);
        TCycleRow row;
        const int32_t count = static_cast<int32_t>(group.Indices.size());
        row.Caption = fmt::sprintf("%s (%d)", group.Name, count);
        row.Enabled = count >= 2;
        bool matched = false;
        // No break, so the last matching cycle's speed wins. An unmatched row keeps TCycleRow's
        // default of 120 ms. Example: group "Fire" with 3 indices and cycles {"fire", 80} give
        // "Fire (3)", enabled, ticked, 80 ms.
        for (const TPaletteCycle& cycle : ACycles)
            if (SameTextAscii(cycle.Group, group.Name)) {
                matched = true;
                row.Ms = cycle.Ms;
            }
        // A stored cycle for a group with fewer than two indices still shows unticked.
        row.Ticked = matched && row.Enabled;
        rows.push_back(row);
    }
    return rows;
}

std::vector<TPaletteCycle> PaletteCyclesFromRows(const TPalette& APalette, const std::vector<bool>& ATicked,
                                                 const std::vector<int32_t>& AMs)
{
    std::vector<TPaletteCycle> cycles;
    // The shortest of the three lists bounds the loop, so short tick or speed lists are never read
    // past.
    const size_t count = std::min({static_cast<size_t>(APalette.GroupCount()), ATicked.size(), AMs.size()});
    // Stops once MaxPaletteCycles cycles are collected, so ticked groups after the eighth are
    // dropped.
    for (size_t i = 0; i < count && cycles.size() < MaxPaletteCycles; ++i) {
        const TPaletteGroup group = APalette.GetGroup(static_cast<int32_t>(i));
        if (ATicked[i] && group.Indices.size() >= 2) cycles.push_back({group.Name, AMs[i]});
    }
    return cycles;
}

int32_t SheetDialogColumns(const TSpriteDocument& ADocument)
{
    // A document with 0 frames gives 1 column, and one with 12 frames gives 8.
    return std::clamp(ADocument.FrameCount(), 1, 8);
}

std::vector<std::string> SheetDialogRangeItems(const TSpriteDocument& ADocument)
{
    std::vector<std::string> items{Translate("Tutti i frame")};
    // Item 0 is all frames and item i+1 is tag i; SheetDialogOptions and SheetDialogTagName undo
    // that offset with Range - 1.
    for (int32_t i = 0; i < ADocument.TagCount(); ++i) {
        const TAnimTag& tag = ADocument.GetTag(i);
        // Frames are shown counting from 1: a tag over frames 0 to 3 reads "1–4".
        items.push_back(TranslateFmt("Tag «%s» (%d–%d)", ADocument.TagDisplayName(i), tag.FromFrame() + 1, tag.ToFrame() + 1));
    }
    return items;
}

std::vector<std::string> SheetLayoutItems()
{
    return {Translate("Riga orizzontale"), Translate("Colonna verticale"), Translate("Griglia"),
            Translate("Impacchettamento automatico")};
}

std::vector<std::string> NormalMapItems()
{
    return {Translate("No"), Translate("Sì, y verso l'alto (Godot)"), Translate("Sì, y verso il basso")};
}

TSheetExportOptions SheetDialogOptions(const TSpriteDocument& ADocument, const TSheetDialogValues& AValues)
{
    TSheetExportOptions options = TSheetExportOptions::Default(ADocument);
    // The clamp keeps the index within the four entries of SheetLayoutItems.
    options.Layout = static_cast<TExportSheetLayout>(std::clamp(AValues.Layout, 0, 3));
    options.Columns = AValues.Columns;
    options.Spacing = AValues.Spacing;
    options.Border = AValues.Border;
    options.Extrude = AValues.Extrude;
    options.Trim = AValues.Trim;
    options.Scale = AValues.Scale;
    // Index 0 is no normal map, 1 is y up and 2 is y down. NormalYDown is read from the index
    // alone, whatever NormalEnabled says.
    options.NormalMap = AValues.NormalEnabled && AValues.Normal > 0;
    options.NormalYDown = AValues.Normal == 2;
    // Range 0, or one past the last tag, keeps the frame range from Default. Example: Range 2
    // takes tag 1's frames.
    if (AValues.Range > 0 && AValues.Range - 1 < ADocument.TagCount()) {
        const TAnimTag& tag = ADocument.GetTag(AValues.Range - 1);
        options.FromFrame = tag.FromFrame();
        options.ToFrame = tag.ToFrame();
    }
    return options;
}

std::string SheetDialogTagName(const TSpriteDocument& ADocument, int32_t ARange)
{
    // The same offset as SheetDialogOptions; 0 and out-of-range indices give an empty name.
    if (ARange <= 0 || ARange - 1 >= ADocument.TagCount()) return {};
    return ADocument.TagDisplayName(ARange - 1);
}

TExportTarget ExportTargetFromSheetOptions(TExportKind AKind, const std::string& APath, const std::string& ATagName,
                                           const TSheetExportOptions& AOptions)
{
    TExportTarget target = TExportTarget::Default(AKind);
    target.Path = APath;
    target.TagName = ATagName;
    // The frame range is not copied; the tag name carries the choice instead.
    target.Layout = AOptions.Layout;
    target.Columns = AOptions.Columns;
    target.Spacing = AOptions.Spacing;
    target.Border = AOptions.Border;
    target.Extrude = AOptions.Extrude;
    target.Trim = AOptions.Trim;
    target.Scale = AOptions.Scale;
    target.NormalMap = AOptions.NormalMap;
    target.NormalYDown = AOptions.NormalYDown;
    return target;
}

int32_t GifScaleFromText(const std::string& AText)
{
    const std::string text = TrimBlanks(AText);
    int64_t value = 1;
    // from_chars takes no leading '+'. A number beyond int64 sets an error, which falls back to 1
    // below.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Examples: "  20 " gives 20, clamped to 16; "3x" stops early and gives 1; "-5" parses but is
    // clamped to 1.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) value = 1;
    return static_cast<int32_t>(std::clamp<int64_t>(value, 1, 16));
}

bool HasDirectionalAnimations(const TSpriteDocument& ADocument)
{
    if (ADocument.Kind() != TDocumentKind::Animation || !ADocument.Directions().Enabled()) return false;
    for (int32_t i = 0; i < ADocument.TagCount(); ++i)
        if (ADocument.GetTag(i).Facing() != TFacing::None) return true;
    return false;
}

std::vector<std::string> ForeignFilesToReplace(const std::vector<std::string>& AWrites,
                                               const std::vector<std::string>& ANamed,
                                               const std::vector<std::string>& AOwnPrevious)
{
    // Compared where the writes land: a record spelt otherwise still names the same file.
    std::unordered_set<std::string> known;
    for (const std::string& file : ANamed) known.insert(ResolvedPath(file));
    for (const std::string& file : AOwnPrevious) known.insert(ResolvedPath(file));
    std::vector<std::string> foreign;
    for (const std::string& file : AWrites) {
        // The insert also records the write, so a second write to the same resolved path is listed
        // once, and a named or previously owned file is skipped.
        if (!known.insert(ResolvedPath(file)).second) continue;
        std::error_code error;
        // symlink_status makes a link count as existing even when its target is missing. A status
        // error leaves the type unknown, so exists is false and the path is not listed.
        if (std::filesystem::exists(std::filesystem::symlink_status(file, error))) foreign.push_back(file);
    }
    return foreign;
}

} // namespace qm
