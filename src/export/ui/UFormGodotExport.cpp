/*
 * Option dialogs for the Godot-family exports: one tileset dialog for every TTilesetExportFormat,
 * plus palette-shader, animations, StyleBox and parallax dialogs. Each lays out its rows top to
 * bottom with TDialogBuilder, placing extra notes and buttons at the builder's current row and
 * then skipping past them with Gap. Its getters turn the widget values into TGodotExportSettings
 * or a TExportTarget, either through the dialog-rule functions or by filling a default target. The
 * tileset dialog refreshes its file list and reapplies the row switches on every change; the
 * animations dialog reapplies its switches through OptionsChange.
 */
#include "export/ui/UFormGodotExport.h"

#include "export/UExportDialogRules.h"
#include "export/UExportRunner.h"
#include "export/ui/UExportRowSwitches.h"
#include "export/ui/UFormPaletteCycles.h"
#include "model/UCoreTypes.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/USpriteDocument.h"
#include "shell/UThemeStyle.h"
#include "shell/ui/UDialogBuilder.h"
#include "shell/ui/UFileDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace qm {

namespace {

// The builder's Y may be fractional; round-half-even gives the pixel row, e.g. 140.5 becomes 140
// and 141.5 becomes 142.
int RowY(const TDialogBuilder& ABuilder) { return static_cast<int>(RoundHalfEven(ABuilder.Y())); }

// A muted, word-wrapped text at the builder's row across the given width.
QLabel* AddNote(QDialog* AForm, const IThemePtr& ATheme, const TDialogBuilder& ABuilder, const std::string& AText,
                int AWidth, int AHeight)
{
    auto* label = new QLabel(QString::fromStdString(AText), AForm);
    // X 16 is the left margin; callers pass the client width minus 32 so both margins match.
    label->setGeometry(16, RowY(ABuilder), AWidth, AHeight);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The theme's muted text colour, so the note reads as secondary to the rows.
    SetTextColor(label, DialogTokens(ATheme.get()).Colors.TextMuted);
    return label;
}

// The "Cicli di colore…" button on the builder's current row, 220 x 26 at AX.
QPushButton* AddCyclesButton(QDialog* AForm, const TDialogBuilder& ABuilder, int AX, const std::vector<TPaletteCycle>& ACycles)
{
    auto* button = new QPushButton(QString::fromStdString(CyclesButtonCaption(ACycles)), AForm);
    // Not auto-default, so focusing it does not make it the button Enter presses.
    button->setAutoDefault(false);
    // Placed without advancing the builder; each caller follows with Gap(34) to clear the 26-pixel
    // button.
    button->setGeometry(AX, RowY(ABuilder), 220, 26);
    return button;
}

} // namespace

// ---- Tileset export --------------------------------------------------------------------------

TFormGodotExport::TFormGodotExport(QWidget* AOwner, const IThemePtr& ATheme, const TGodotExportSettings& ASettings,
                                   TTilesetExportFormat AFormat, const TPalette* APalette)
    : QDialog(AOwner), FFormat(AFormat), FTheme(ATheme), FPalette(APalette)
{
    // Also sizes the notes below: 520 - 32 gives 488 pixels of text.
    constexpr int clientWidth = 520;
    TDialogBuilder builder(this, ATheme, TilesetExportTitle(AFormat), clientWidth, 140);
    // AddEditWithButton hands back the "…" button through FFolderButton, which is wired right
    // after.
    FFolder = builder.AddEditWithButton(Translate("Cartella"), ASettings.Folder, "…", FFolderButton);
    FFolderButton->setToolTip(QString::fromStdString(Translate("Cartella dell'export")));
    connect(FFolderButton, &QPushButton::clicked, this, [this] { FolderClick(); });
    FName = builder.AddEdit(Translate("Nome dei file"), ASettings.Name);
    FScale = builder.AddSpin(Translate("Scala"), 1, 16, ASettings.Scale);
    if (AFormat == TTilesetExportFormat::Ldtk) {
        // LDtk projects always carry their test map: the box stays ticked and out of sight.
        FScene = new QCheckBox(this);
        // Kept ticked so GetSettings always reports a test map for LDtk, and its toggled signal
        // still refreshes the list.
        FScene->setChecked(true);
        FScene->hide();
    } else {
        FScene = builder.AddCheck(TilesetSceneCaption(AFormat), ASettings.Scene);
    }
    // Only the Godot format with a palette gets the shader, cycles and occluder rows; otherwise
    // these widgets are not created, and UpdateFiles, GetSettings and GetPaletteShader test for
    // them before use.
    if (AFormat == TTilesetExportFormat::Godot && APalette) {
        // Starts unticked whatever the settings say.
        FPaletteShader = builder.AddCheck(Translate("Colori: palette con shader (indici e materiali)"), false);
        FCyclesButton = AddCyclesButton(this, builder, 156, FCycles);
        connect(FCyclesButton, &QPushButton::clicked, this,
                [this] { PaletteCyclesButtonClick(FCyclesButton, FTheme, *FPalette, FCycles); });
        builder.Gap(34);
        FOccluders = builder.AddCombo(Translate("Occlusione per le luci"), OccluderSourceItems(),
                                      static_cast<int>(ASettings.Occluders));
        FTolerance = builder.AddSpin(Translate("Semplifica (px)"), 0, 16, ASettings.OccluderTolerance);
    }
    FUpdateOnSave = builder.AddCheck(Translate("Aggiorna a ogni salvataggio"), false);
    builder.Gap(4);
    // Room for three lines of names, so a list that wraps never runs into the hint below.
    FFiles = AddNote(this, ATheme, builder, "", clientWidth - 32, 48);
    const TThemeTokens tokens = DialogTokens(ATheme.get());
    // The label's own style sets the font, so the theme's label font does not override it.
    FFiles->setStyleSheet(QString::fromStdString("color: " + StyleColorText(tokens.Colors.TextMuted) +
                                                 "; font-family: \"" + tokens.Fonts.MonoFamily + "\"; font-size: 12px;"));
    FFiles->setObjectName("files");
    // Skips the file list's 48 pixels so the hint starts below it.
    builder.Gap(48);
    AddNote(this, ATheme, builder, TilesetExportHint(AFormat), clientWidth - 32, 40);
    builder.Gap(48);
    builder.Finish("Esporta");

    // Every input that changes the files written refreshes the list; the call after the
    // connections fills it and sets the switches once.
    connect(FFolder, &QLineEdit::textChanged, this, [this] { UpdateFiles(); });
    connect(FName, &QLineEdit::textChanged, this, [this] { UpdateFiles(); });
    connect(FScale, &QSpinBox::valueChanged, this, [this] { UpdateFiles(); });
    connect(FScene, &QCheckBox::toggled, this, [this] { UpdateFiles(); });
    if (FPaletteShader) connect(FPaletteShader, &QCheckBox::toggled, this, [this] { UpdateFiles(); });
    if (FOccluders) connect(FOccluders, &QComboBox::currentIndexChanged, this, [this] { UpdateFiles(); });
    UpdateFiles();
}

void TFormGodotExport::FolderClick()
{
    const std::string folder = ChooseFolder(this, Translate("Cartella dell'export"), FFolder->text().toStdString());
    // An empty choice (the picker cancelled) leaves the folder as it was.
    if (!folder.empty()) FFolder->setText(QString::fromStdString(folder));
}

void TFormGodotExport::UpdateFiles()
{
    // Does nothing while the file label has not been created.
    if (!FFiles) return;
    // Lists the files from the same settings the export would get, plus the shader choice.
    FFiles->setText(QString::fromStdString(TilesetExportFileList(FFormat, GetSettings(), GetPaletteShader())));
    // The switches follow the current values on each refresh, so the cycles button and tolerance
    // start in the right state.
    if (FCyclesButton) FollowPaletteShader(FCyclesButton, GetPaletteShader());
    if (FTolerance && FOccluders) FollowOccluderSource(FTolerance, FOccluders->currentIndex());
}

TGodotExportSettings TFormGodotExport::GetSettings() const
{
    TTilesetDialogValues values;
    values.Folder = FFolder->text().toStdString();
    values.Name = FName->text().toStdString();
    values.Scale = FScale->value();
    values.Scene = FScene->isChecked();
    // Tells TilesetDialogSettings whether the occluder values below were read; without the combo
    // they keep the TTilesetDialogValues defaults.
    values.HasOccluders = FOccluders != nullptr;
    if (FOccluders) {
        values.Occluders = FOccluders->currentIndex();
        values.Tolerance = FTolerance->value();
    }
    return TilesetDialogSettings(values);
}

// False when the dialog has no shader box.
bool TFormGodotExport::GetPaletteShader() const { return FPaletteShader && FPaletteShader->isChecked(); }

bool TFormGodotExport::GetUpdateOnSave() const { return FUpdateOnSave->isChecked(); }

// ---- Palette-shader export -------------------------------------------------------------------

TFormGodotPaletteExport::TFormGodotPaletteExport(QWidget* AOwner, const IThemePtr& ATheme, const TSpriteDocument& ADocument)
    : QDialog(AOwner), FTheme(ATheme), FDocument(ADocument)
{
    TDialogBuilder builder(this, ATheme, Translate("Esporta per Godot (palette con shader)"), 500, 150);
    FScale = builder.AddSpin(Translate("Scala"), 1, 16, 1);
    // Starts at the first frame-range choice.
    FRange = builder.AddCombo(Translate("Frame"), SheetDialogRangeItems(ADocument), 0);
    int32_t variant = 0;
    // VariantChoices also sets variant, the index the combo starts at; the items are kept so
    // GetTarget hands GodotPaletteDialogTarget the same list the combo shows.
    FVariantItems = VariantChoices(ADocument, TExportVariants::All, "", variant);
    FVariants = builder.AddCombo(Translate("Materiali delle varianti"), FVariantItems, variant);
    // With no palette variants the combo stays disabled.
    FVariants->setEnabled(ADocument.Palette().VariantCount() > 0);
    FCyclesButton = AddCyclesButton(this, builder, 166, FCycles);
    connect(FCyclesButton, &QPushButton::clicked, this,
            [this] { PaletteCyclesButtonClick(FCyclesButton, FTheme, FDocument.Palette(), FCycles); });
    builder.Gap(34);
    FScene = builder.AddCheck(Translate("Scena dimostrativa (.tscn)"), true);
    FUpdate = builder.AddCheck(Translate("Aggiorna a ogni salvataggio"), false);
    builder.Gap(4);
    // 468 = 500 - 32; the gap of 100 clears the note's 96 pixels.
    AddNote(this, ATheme, builder, GodotPaletteDialogNote(ADocument), 468, 96);
    builder.Gap(100);
    builder.Finish("Esporta");
}

TExportTarget TFormGodotPaletteExport::GetTarget() const
{
    TGodotPaletteDialogValues values;
    values.Scale = FScale->value();
    values.Range = FRange->currentIndex();
    values.VariantItems = FVariantItems;
    values.VariantIndex = FVariants->currentIndex();
    values.Cycles = FCycles;
    values.Scene = FScene->isChecked();
    return GodotPaletteDialogTarget(FDocument, values);
}

bool TFormGodotPaletteExport::GetUpdateOnSave() const { return FUpdate->isChecked(); }

// ---- Animations export -----------------------------------------------------------------------

TFormGodotAnimationsExport::TFormGodotAnimationsExport(QWidget* AOwner, const IThemePtr& ATheme,
                                                       const TSpriteDocument& ADocument)
    : QDialog(AOwner), FTheme(ATheme), FDocument(ADocument)
{
    TDialogBuilder builder(this, ATheme, Translate("Esporta per Godot (animazioni con hitbox)"), 500, 150);
    FScale = builder.AddSpin(Translate("Scala"), 1, 16, 1);
    FTrim = builder.AddCheck(Translate("Ritaglia le aree trasparenti"), false);
    FBoxes = builder.AddCheck(Translate("Box come aree (Area2D)"), false);
    // Each frame-data box is enabled only when the document has that kind of data.
    FBoxes->setEnabled(HasFrameDataKind(ADocument, TFrameDataKind::Box));
    FPoints = builder.AddCheck(Translate("Punti come marker (Marker2D)"), false);
    FPoints->setEnabled(HasFrameDataKind(ADocument, TFrameDataKind::Point));
    FEvents = builder.AddCheck(Translate("Eventi come segnale frame_event"), false);
    FEvents->setEnabled(HasFrameDataKind(ADocument, TFrameDataKind::Event));
    FOccluders = builder.AddCheck(Translate("Occluder per le luci (dalla trasparenza)"), false);
    FTolerance = builder.AddSpin(Translate("Semplifica (px)"), 0, 16, 0);
    FShader = builder.AddCheck(Translate("Colori: palette con shader (indici e materiali)"), false);
    FCyclesButton = AddCyclesButton(this, builder, 166, FCycles);
    connect(FCyclesButton, &QPushButton::clicked, this,
            [this] { PaletteCyclesButtonClick(FCyclesButton, FTheme, FDocument.Palette(), FCycles); });
    builder.Gap(34);
    FRewrite = builder.AddCheck(Translate("Riscrivi anche la scena se c'è già"), false);
    FUpdate = builder.AddCheck(Translate("Aggiorna a ogni salvataggio"), false);
    builder.Gap(4);
    AddNote(this, ATheme, builder,
            Translate("Si scrivono le SpriteFrames, una AnimationLibrary (<nome>-anims.tres) e, la prima volta, la scena <nome>.tscn con lo script <nome>.gd: dopo sono tuoi e a ogni export si aggiornano solo SpriteFrames e animazioni."),
            468, 76);
    builder.Gap(80);
    builder.Finish("Esporta");
    // Only these two boxes drive other rows; the call after them sets the tolerance and cycles
    // button once.
    connect(FOccluders, &QCheckBox::toggled, this, [this] { OptionsChange(); });
    connect(FShader, &QCheckBox::toggled, this, [this] { OptionsChange(); });
    OptionsChange();
}

void TFormGodotAnimationsExport::OptionsChange()
{
    // The box's caption as shown, so the switch text names the box the user sees.
    FollowOccluderBox(FTolerance, FOccluders->isChecked(), FOccluders->text().toStdString());
    FollowPaletteShader(FCyclesButton, FShader->isChecked());
}

TExportTarget TFormGodotAnimationsExport::GetTarget() const
{
    TGodotAnimationsDialogValues values;
    values.Scale = FScale->value();
    values.Trim = FTrim->isChecked();
    // A disabled box counts as off.
    values.Boxes = FBoxes->isEnabled() && FBoxes->isChecked();
    values.Points = FPoints->isEnabled() && FPoints->isChecked();
    values.Events = FEvents->isEnabled() && FEvents->isChecked();
    // Occluders and tolerance are passed as they stand; the tolerance is read even while its row
    // is switched off.
    values.Occluders = FOccluders->isChecked();
    values.Tolerance = FTolerance->value();
    values.PaletteShader = FShader->isChecked();
    values.Cycles = FCycles;
    values.RewriteScene = FRewrite->isChecked();
    return GodotAnimationsDialogTarget(values);
}

bool TFormGodotAnimationsExport::GetUpdateOnSave() const { return FUpdate->isChecked(); }

// ---- StyleBox and parallax options -----------------------------------------------------------

TFormGodotStyleBoxExport::TFormGodotStyleBoxExport(QWidget* AOwner, const IThemePtr& ATheme) : QDialog(AOwner)
{
    TDialogBuilder builder(this, ATheme, Translate("Esporta per Godot (StyleBox)"), 440, 150);
    FScale = builder.AddSpin(Translate("Scala"), 1, 16, 1);
    FScene = builder.AddCheck(Translate("Scena di prova con tre pannelli (.tscn)"), true);
    FUpdate = builder.AddCheck(Translate("Aggiorna a ogni salvataggio"), false);
    builder.Gap(4);
    builder.Finish("Esporta");
}

TExportTarget TFormGodotStyleBoxExport::GetTarget() const
{
    // Starts from the kind's default target; only scale and scene come from the dialog.
    TExportTarget target = TExportTarget::Default(TExportKind::GodotStyleBox);
    target.Scale = FScale->value();
    target.Scene = FScene->isChecked();
    return target;
}

bool TFormGodotStyleBoxExport::GetUpdateOnSave() const { return FUpdate->isChecked(); }

TFormGodotParallaxExport::TFormGodotParallaxExport(QWidget* AOwner, const IThemePtr& ATheme) : QDialog(AOwner)
{
    TDialogBuilder builder(this, ATheme, Translate("Esporta per Godot (sfondo con parallasse)"), 460, 150);
    FScale = builder.AddSpin(Translate("Scala"), 1, 16, 1);
    FUpdate = builder.AddCheck(Translate("Aggiorna a ogni salvataggio"), false);
    builder.Gap(4);
    AddNote(this, ATheme, builder,
            Translate("Un PNG per livello visibile e una scena con un Parallax2D per livello: fattori, ripetizioni e scorrimento vengono da Livello → Parallasse…."),
            428, 56);
    builder.Gap(60);
    builder.Finish("Esporta");
}

TExportTarget TFormGodotParallaxExport::GetTarget() const
{
    // Scale is the only option; the layers' parallax values come from the document.
    TExportTarget target = TExportTarget::Default(TExportKind::GodotParallax);
    target.Scale = FScale->value();
    return target;
}

bool TFormGodotParallaxExport::GetUpdateOnSave() const { return FUpdate->isChecked(); }

} // namespace qm
