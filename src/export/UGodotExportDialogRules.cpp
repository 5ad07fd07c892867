/*
 * Supplies the texts and values behind the tileset, palette and animations export dialogs. It
 * gives the title, caption and hint for each tileset format, the occluder source items and the
 * file names a tileset export writes. It also turns the dialog's raw values into the settings or
 * target the exporters take. Every format switch ends with a fallback after it, so a value outside
 * the enum gets the Godot text or an empty caption.
 */
#include "export/UGodotExportDialogRules.h"

#include "export/UExportDialogRules.h"
#include "export/UExportFiles.h"
#include "export/UExportRunner.h"
#include "export/UGodotPalette.h"
#include "export/UGodotTileset.h"
#include "export/ULdtkExport.h"
#include "export/UTiledExport.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "model/UTextUtils.h"

#include <algorithm>

namespace qm {

namespace {

// Skips empty paths so the list never gets a blank entry or a doubled separator, and puts three
// spaces between names.
void AppendName(std::string& AList, const std::string& APath)
{
    if (APath.empty()) return;
    if (!AList.empty()) AList += "   ";
    AList += PathFileName(APath);
}

} // namespace

std::string TilesetExportTitle(TTilesetExportFormat AFormat)
{
    switch (AFormat) {
    case TTilesetExportFormat::Tiled: return Translate("Esporta il tileset per Tiled");
    case TTilesetExportFormat::Ldtk: return Translate("Esporta il tileset per LDtk");
    // Godot breaks out of the switch so that the return after it covers Godot and any out-of-range
    // value alike.
    case TTilesetExportFormat::Godot: break;
    }
    return Translate("Esporta il tileset per Godot");
}

std::string TilesetSceneCaption(TTilesetExportFormat AFormat)
{
    switch (AFormat) {
    case TTilesetExportFormat::Tiled: return Translate("Mappa di prova (.tmx)");
    case TTilesetExportFormat::Godot: return Translate("Scena con la mappa di prova (.tscn)");
    // LDtk has no separate test-map file, so its caption is empty.
    case TTilesetExportFormat::Ldtk: break;
    }
    return {};
}

std::string TilesetExportHint(TTilesetExportFormat AFormat)
{
    switch (AFormat) {
    case TTilesetExportFormat::Tiled: return Translate("Il tileset .tsx trova il PNG accanto a sé, e la mappa .tmx il tileset.");
    case TTilesetExportFormat::Ldtk:
        return Translate("Il progetto ha il tileset, un livello IntGrid con le regole per ogni insieme di terreni e la mappa di prova.");
    // Godot falls to the hint after the switch, like the title.
    case TTilesetExportFormat::Godot: break;
    }
    return Translate("Scegli una cartella del progetto Godot: la risorsa trova il PNG accanto a sé.");
}

// There are three items, indices 0 to 2, which is the range TilesetDialogSettings clamps the
// chosen index to before casting it to TOccluderSource.
std::vector<std::string> OccluderSourceItems()
{
    return {Translate("Nessuna"), Translate("Dalle collisioni"), Translate("Dalla trasparenza")};
}

std::string TilesetExportFileList(TTilesetExportFormat AFormat, const TGodotExportSettings& ASettings,
                                  bool APaletteShader)
{
    std::string list;
    switch (AFormat) {
    case TTilesetExportFormat::Ldtk: {
        const TLdtkExportFiles files = LdtkExportFiles(ASettings);
        AppendName(list, files.Png);
        AppendName(list, files.Ldtk);
        break;
    }
    case TTilesetExportFormat::Tiled: {
        const TTiledExportFiles files = TiledExportFiles(ASettings);
        AppendName(list, files.Png);
        AppendName(list, files.Tsx);
        AppendName(list, files.Tmx);
        break;
    }
    case TTilesetExportFormat::Godot: {
        const TGodotExportFiles files = GodotExportFiles(ASettings);
        AppendName(list, files.Png);
        AppendName(list, files.Tres);
        AppendName(list, files.Scene);
        // The palette-shader files are not in GodotExportFiles, so their names come from the
        // settings' Name, e.g. Name "rocks" appends "rocks_palette.png   rocks_material.tres"
        // without a folder.
        if (APaletteShader) list += "   " + ASettings.Name + "_palette.png   " + ASettings.Name + "_material.tres";
        break;
    }
    }
    return list;
}

TGodotExportSettings TilesetDialogSettings(const TTilesetDialogValues& AValues)
{
    TGodotExportSettings settings = TGodotExportSettings::Default();
    if (AValues.HasOccluders) {
        // An index outside 0..2 is clamped, e.g. 5 becomes 2 and -1 becomes 0. Without occluder
        // rows, the default source and tolerance stay untouched.
        settings.Occluders = static_cast<TOccluderSource>(std::clamp(AValues.Occluders, 0, 2));
        settings.OccluderTolerance = AValues.Tolerance;
    }
    // Folder and name lose surrounding blanks; scale and the scene flag are taken as given.
    settings.Folder = TrimBlanks(AValues.Folder);
    settings.Name = TrimBlanks(AValues.Name);
    settings.Scale = AValues.Scale;
    settings.Scene = AValues.Scene;
    return settings;
}

std::string GodotPaletteDialogNote(const TSpriteDocument& ADocument)
{
    std::string note = Translate("Si scrivono l'immagine degli indici, la texture della palette (una riga per variante), lo shader e un materiale per variante.");
    note += " " + Translate("In Godot si cambia variante con il parametro palette_row; flash_amount fa il lampo del colpo.");
    // Each layer warning from IndicesWarnings is appended after a space, so the note stays one
    // paragraph.
    for (const std::string& warning : IndicesWarnings(ADocument)) note += " " + warning;
    return note;
}

TExportTarget GodotPaletteDialogTarget(const TSpriteDocument& ADocument, const TGodotPaletteDialogValues& AValues)
{
    TExportTarget target = TExportTarget::Default(TExportKind::GodotPalette);
    target.Scale = AValues.Scale;
    // The frame range picks the tag name, and VariantFromChoice sets both the variants mode and
    // the single variant's name from the chosen item.
    target.TagName = SheetDialogTagName(ADocument, AValues.Range);
    VariantFromChoice(ADocument, AValues.VariantItems, AValues.VariantIndex, target.Variants, target.VariantName);
    target.Cycles = AValues.Cycles;
    target.Scene = AValues.Scene;
    return target;
}

bool HasFrameDataKind(const TSpriteDocument& ADocument, TFrameDataKind AKind)
{
    // The answer is false whenever the document allows no frame data, even if matching types are
    // stored.
    if (!ADocument.AllowsFrameData()) return false;
    const TFrameDataTypes& types = ADocument.FrameDataTypes();
    for (int32_t i = 0; i < types.Count(); ++i)
        if (types.GetItem(i).Kind == AKind) return true;
    return false;
}

TExportTarget GodotAnimationsDialogTarget(const TGodotAnimationsDialogValues& AValues)
{
    TExportTarget target = TExportTarget::Default(TExportKind::GodotAnimations);
    target.Scale = AValues.Scale;
    target.Trim = AValues.Trim;
    target.AnimBoxes = AValues.Boxes;
    target.AnimPoints = AValues.Points;
    target.AnimEvents = AValues.Events;
    // The animations export offers occluders from transparency only, and the tolerance is kept
    // only when they are on.
    if (AValues.Occluders) {
        target.Occluders = TOccluderSource::Alpha;
        target.OccluderTolerance = AValues.Tolerance;
    }
    target.PaletteShader = AValues.PaletteShader;
    // Cycles are stored only with the palette shader; otherwise the default target's cycles stay.
    if (AValues.PaletteShader) target.Cycles = AValues.Cycles;
    target.RewriteScene = AValues.RewriteScene;
    return target;
}

} // namespace qm
