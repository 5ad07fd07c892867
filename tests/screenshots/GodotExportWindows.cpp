// The Godot export option dialogs: the tileset export in its three formats, the palette-shader,
// animations, StyleBox and parallax exports.

#include "tests/screenshots/ScreenshotWindows.h"

#include "export/ui/UFormGodotExport.h"
#include "files/UProjectFile.h"
#include "mainwindow/UFormMain.h"
#include "model/UFrameData.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/USpriteDocument.h"

#include <QCheckBox>

namespace qm {

namespace {

// Fills folder, name and scale with set values, so the shots show filled fields rather than empty
// defaults.
TGodotExportSettings TilesetSettings()
{
    TGodotExportSettings settings = TGodotExportSettings::Default();
    settings.Folder = "/home/artista/giochi/foresta/tiles";
    settings.Name = "foresta";
    settings.Scale = 2;
    return settings;
}

// The window's document with a tag, a palette group and frame-data types of two kinds.
TSpriteDocument& HeroDocument(TFormMain& AMain)
{
    // The clone lives in a static so the dialogs built on it keep a live document, and the
    // window's own document is never touched. Each call replaces the previous clone.
    static std::unique_ptr<TSpriteDocument> document;
    document = CloneDocument(*AMain.Document());
    // The tag and group are added only when the clone has none, and the tag spans every frame,
    // from 0 to FrameCount() - 1.
    if (document->TagCount() == 0) document->AddTag("salto", 0, document->FrameCount() - 1, TAnimDirection::Forward);
    if (document->Palette().GroupCount() == 0) document->Palette().AddGroup("Acqua", {1, 2, 3});
    TFrameDataTypes types;
    types.Add(TFrameDataType::Create("colpo", TFrameDataKind::Box, 0));
    types.Add(TFrameDataType::Create("passo", TFrameDataKind::Event, 1));
    // Replaces whatever frame-data types the clone had, so every shot lists the same box and event
    // types.
    document->SetFrameDataTypes(types);
    return *document;
}

// Compares against the translated label, so it finds the box in the current language. It checks
// every box whose label matches, and none when no label matches.
void TickCheck(QWidget& AForm, const char* AText)
{
    for (QCheckBox* check : AForm.findChildren<QCheckBox*>())
        if (check->text() == QString::fromStdString(Translate(AText))) check->setChecked(true);
}

} // namespace

static const TScreenshotRegistrar registrar({
    {"godot-tileset-export",
     [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
         // Only the Godot format is given the hero document's palette; the Tiled and LDtk variants
         // are built with nullptr instead.
         auto dialog = std::make_unique<TFormGodotExport>(nullptr, AMain.Theme(), TilesetSettings(), TTilesetExportFormat::Godot,
                                                          &HeroDocument(AMain).Palette());
         // Ticked after construction so the shot shows the option that uses the palette.
         TickCheck(*dialog, "Colori: palette con shader (indici e materiali)");
         return dialog;
     }},
    {"godot-tileset-export-tiled",
     [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
         return std::make_unique<TFormGodotExport>(nullptr, AMain.Theme(), TilesetSettings(), TTilesetExportFormat::Tiled, nullptr);
     }},
    {"godot-tileset-export-ldtk",
     [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
         return std::make_unique<TFormGodotExport>(nullptr, AMain.Theme(), TilesetSettings(), TTilesetExportFormat::Ldtk, nullptr);
     }},
    {"godot-palette-export",
     [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
         return std::make_unique<TFormGodotPaletteExport>(nullptr, AMain.Theme(), HeroDocument(AMain));
     }},
    {"godot-animations-export",
     [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
         auto dialog = std::make_unique<TFormGodotAnimationsExport>(nullptr, AMain.Theme(), HeroDocument(AMain));
         // Both area and occluder options are ticked, so the animations dialog shows its box and
         // transparency settings on.
         TickCheck(*dialog, "Box come aree (Area2D)");
         TickCheck(*dialog, "Occluder per le luci (dalla trasparenza)");
         return dialog;
     }},
    {"godot-stylebox-export",
     [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
         return std::make_unique<TFormGodotStyleBoxExport>(nullptr, AMain.Theme());
     }},
    {"godot-parallax-export",
     [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
         return std::make_unique<TFormGodotParallaxExport>(nullptr, AMain.Theme());
     }},
});

} // namespace qm
