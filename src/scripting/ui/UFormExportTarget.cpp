/*
 * Edits one export target of a sprite document in a dialog. It covers the kind, output path,
 * scale, frame, sheet layout, scene options, normal map, palette variants, shader, animation data
 * and occluders. The constructor fills every control from the given target, then wires the kind,
 * shader box, layout and occluder combos to KindChange. KindChange enables or disables each row
 * for the chosen kind and rewrites the path's extension. Script parameters and palette cycles are
 * held in fields, not controls, and each is edited through its own button. accept refuses a bad
 * path before closing, and GetTarget turns the controls' values back into a TExportTarget.
 */
#include "scripting/ui/UFormExportTarget.h"

#include "algorithms/UCompositor.h"
#include "export/UExportDialogRules.h"
#include "export/UExportRunner.h"
#include "export/UGodotExportDialogRules.h"
#include "export/ui/UExportRowSwitches.h"
#include "export/ui/UFormPaletteCycles.h"
#include "model/UCoreTypes.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "model/UTextUtils.h"
#include "scripting/ui/UScriptParamsEditor.h"
#include "shell/ui/UDialogBuilder.h"
#include "shell/ui/UFileDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <filesystem>

namespace qm {

namespace {

// The dialog's client width in pixels; the height cap below is also limited by what
// DialogClientHeightLimit gives for the owner, and past it the rows scroll.
constexpr int kClientWidth = 520;
constexpr int kMaxClientHeight = 600;

} // namespace

// The builder lays rows top to bottom in call order, so the order of the Add calls is the
// on-screen order. FScriptParams and FCycles start as copies of the target's values and change
// only through their buttons.
TFormExportTarget::TFormExportTarget(QWidget* AOwner, const IThemePtr& ATheme, TSpriteDocument& ADocument,
                                     const std::string& ATitle, const TExportTarget& ATarget, const std::string& AProjectFolder)
    : QDialog(AOwner), FDocument(ADocument), FTheme(ATheme), FScriptParams(ATarget.ScriptParams), FCycles(ATarget.Cycles),
      FProjectFolder(AProjectFolder)
{
    TDialogBuilder builder(this, ATheme, ATitle, kClientWidth, 150);
    int32_t selected = 0;
    // selected is an out value set by ExportKindEntries. Captions are pushed in FEntries order, so
    // a combo index is also an index into FEntries, which SelectedEntry relies on.
    FEntries = ExportKindEntries(ADocument, ATarget, ScriptLibrary().OfKind(TScriptKind::Exporter), selected);
    std::vector<std::string> captions;
    for (const TExportKindEntry& entry : FEntries) captions.push_back(entry.Caption);
    FKind = builder.AddCombo(Translate("Tipo"), captions, selected);
    QPushButton* browse = nullptr;
    // browse is filled in by AddEditWithButton and used right away to set the tooltip and click
    // handler.
    FPath = builder.AddEditWithButton(Translate("File"), TypedTargetPath(ATarget), "…", browse);
    browse->setToolTip(QString::fromStdString(Translate("Scegli il file d'uscita")));
    connect(browse, &QPushButton::clicked, this, [this] { BrowseClick(); });
    FEnabled = builder.AddCheck(Translate("Aggiorna a ogni salvataggio"), ATarget.Enabled);
    FParams = new QPushButton(QString::fromStdString(Translate("Parametri dello script…")), this);
    FParams->setAutoDefault(false);
    // The parameters button is placed by hand at the builder's current Y, in the check box column.
    // Gap(34 + 4) then reserves its 26-pixel height plus spacing so the next row does not overlap
    // it.
    FParams->setGeometry(FEnabled->x(), RoundHalfEven(builder.Y()), 220, 26);
    connect(FParams, &QPushButton::clicked, this, [this] { ParamsClick(); });
    builder.Gap(34 + 4);
    FScale = builder.AddSpin(Translate("Scala"), 1, 16, ATarget.Scale > 0 ? ATarget.Scale : 1);
    // The spin is 1-based while the target's Frame is 0-based. With 4 frames, a stored Frame of 7
    // shows as 4 after the clamp. A document with no frames still gets a range of 1 to 1.
    const int frames = std::max(1, ADocument.FrameCount());
    FFrame = builder.AddSpin(Translate("Frame (PNG)"), 1, frames, std::clamp(ATarget.Frame + 1, 1, frames));
    FIndexed = builder.AddCheck(Translate("PNG indicizzato"), ATarget.Indexed);
    int32_t tagIndex = 0;
    const std::vector<std::string> tags = TargetTagItems(ADocument, ATarget.TagName, tagIndex);
    FTag = builder.AddCombo(Translate("Frame"), tags, tagIndex);
    FLayout = builder.AddCombo(Translate("Disposizione"), SheetLayoutItems(), static_cast<int>(ATarget.Layout));
    FColumns = builder.AddSpin(Translate("Colonne (griglia)"), 1, 256, ATarget.Columns > 0 ? ATarget.Columns : 1);
    FSpacing = builder.AddSpin(Translate("Spaziatura (px)"), 0, 64, ATarget.Spacing);
    FBorder = builder.AddSpin(Translate("Bordo esterno (px)"), 0, 64, ATarget.Border);
    FExtrude = builder.AddSpin(Translate("Estrusione (px)"), 0, 16, ATarget.Extrude);
    FTrim = builder.AddCheck(Translate("Ritaglia le aree trasparenti"), ATarget.Trim);
    FScene = builder.AddCheck(Translate("Scena con la mappa di prova (.tscn)"), ATarget.Scene);
    // Combo index 0 means no normal map, 1 means a normal map, and 2 means a normal map with
    // NormalYDown.
    FNormalMap = builder.AddCombo(Translate("Normal map"), NormalMapItems(),
                                  ATarget.NormalMap ? (ATarget.NormalYDown ? 2 : 1) : 0);
    int32_t variant = 0;
    // variant and FShownItem are both out values; FShownItem stays in the dialog and is handed to
    // GetTarget unchanged.
    FVariantItems = TargetVariantItems(ADocument, ATarget, variant, FShownItem);
    FShownVariant = ATarget.ShownVariant;
    FVariants = builder.AddCombo(Translate("Varianti di palette"), FVariantItems, variant);
    // The combo stays usable when the palette has variants, or when the target already asks for
    // something beyond Base, or when FShownItem is 0 or more.
    FVariants->setEnabled(ADocument.Palette().VariantCount() > 0 || ATarget.Variants != TExportVariants::Base ||
                          FShownItem >= 0);
    FPaletteShader = builder.AddCheck(Translate("Colori: palette con shader (indici e materiali)"), ATarget.PaletteShader);
    FCyclesButton = new QPushButton(QString::fromStdString(CyclesButtonCaption(FCycles)), this);
    FCyclesButton->setAutoDefault(false);
    // Placed by hand like the parameters button, at x 166 in the controls column; Gap(34) reserves
    // its row.
    FCyclesButton->setGeometry(166, RoundHalfEven(builder.Y()), 220, 26);
    connect(FCyclesButton, &QPushButton::clicked, this, [this] { CyclesClick(); });
    builder.Gap(34);
    FAnimBoxes = builder.AddCheck(Translate("Box come aree (Area2D)"), ATarget.AnimBoxes);
    FAnimPoints = builder.AddCheck(Translate("Punti come marker (Marker2D)"), ATarget.AnimPoints);
    FAnimEvents = builder.AddCheck(Translate("Eventi come segnale frame_event"), ATarget.AnimEvents);
    // The stored occluder source is clamped to 0..2 before it is used as a combo index.
    FOccluders = builder.AddCombo(Translate("Occlusione per le luci"), OccluderSourceItems(),
                                  std::clamp(static_cast<int>(ATarget.Occluders), 0, 2));
    FTolerance = builder.AddSpin(Translate("Semplifica (px)"), 0, 16, ATarget.OccluderTolerance);
    builder.Finish("OK");
    // The two buttons stand at fixed places; after a widened caption column they follow it.
    FParams->move(FEnabled->x(), FParams->y());
    // The rows of every kind are many: past a height that fits any screen they scroll, the
    // buttons staying at the bottom.
    ScrollDialogColumn(this, width(), width() - 20, std::min(kMaxClientHeight, DialogClientHeightLimit(AOwner)),
                       "TargetRows");
    // No signal fires for the starting values, so the final KindChange call sets the first enabled
    // states and the path's extension.
    connect(FKind, &QComboBox::currentIndexChanged, this, [this] { KindChange(); });
    connect(FPaletteShader, &QCheckBox::toggled, this, [this] { KindChange(); });
    connect(FLayout, &QComboBox::currentIndexChanged, this, [this] { KindChange(); });
    connect(FOccluders, &QComboBox::currentIndexChanged, this, [this] { KindChange(); });
    KindChange();
}

TExportKindEntry TFormExportTarget::SelectedEntry() const
{
    // An empty entry list yields a default entry. Otherwise the combo index is clamped, so index
    // -1 (no selection) maps to the first entry.
    if (FEntries.empty()) return {};
    return FEntries[static_cast<size_t>(std::clamp(FKind->currentIndex(), 0, static_cast<int>(FEntries.size()) - 1))];
}

TScriptInfoPtr TFormExportTarget::SelectedScript() const
{
    const TExportKindEntry entry = SelectedEntry();
    // Returns null for non-script kinds, for an empty script name, and for a name the library
    // cannot find.
    if (entry.Kind != TExportKind::Script || entry.Script.empty()) return nullptr;
    return ScriptLibrary().Find(entry.Script);
}

std::string TFormExportTarget::SelectedExtension() const
{
    const TScriptInfoPtr script = SelectedScript();
    return ExportEntryExtension(SelectedEntry(), script.get());
}

void TFormExportTarget::KindChange()
{
    const TExportKindEntry entry = SelectedEntry();
    const bool normals = HasNormalsLayer(FDocument);
    // rows says, for the selected kind, which controls apply, given the shader box, whether a
    // normals layer exists and whether the script was found.
    const TExportTargetRows rows =
        ExportTargetRowStates(entry.Kind, FPaletteShader->isChecked(), normals, SelectedScript() != nullptr);
    // A row the kind ignores names the kinds that use it (the shader's box ticked, for rows that
    // follow it as well).
    const auto kindsWith = [&](bool TExportTargetRows::*ARow) {
        std::vector<std::string> kinds;
        for (const TExportKindEntry& other : FEntries) {
            const bool found = other.Kind == TExportKind::Script && ScriptLibrary().Find(other.Script) != nullptr;
            if (ExportTargetRowStates(other.Kind, true, normals, found).*ARow &&
                std::find(kinds.begin(), kinds.end(), other.Caption) == kinds.end())
                kinds.push_back(other.Caption);
        }
        return EnabledWithAny(Translate("Tipo"), kinds);
    };
    const auto follow = [&](QWidget* AControl, bool TExportTargetRows::*ARow) {
        SetEnabledBy(AControl, rows.*ARow, kindsWith(ARow));
    };
    follow(FFrame, &TExportTargetRows::Frame);
    follow(FIndexed, &TExportTargetRows::Indexed);
    follow(FTag, &TExportTargetRows::Tag);
    for (QWidget* control : std::initializer_list<QWidget*>{FLayout, FSpacing, FBorder, FExtrude, FTrim})
        follow(control, &TExportTargetRows::Layout);
    // When layout rows apply, the columns spin follows the chosen layout instead of the kind;
    // otherwise it is disabled with the same hint as the layout rows.
    if (rows.Layout) FollowSheetLayout(FColumns, FLayout->currentIndex());
    else follow(FColumns, &TExportTargetRows::Layout);
    follow(FScene, &TExportTargetRows::Scene);
    FScene->setText(QString::fromStdString(rows.SceneCaption));
    follow(FPaletteShader, &TExportTargetRows::Shader);
    for (QWidget* control : std::initializer_list<QWidget*>{FAnimBoxes, FAnimPoints, FAnimEvents})
        follow(control, &TExportTargetRows::AnimData);
    follow(FOccluders, &TExportTargetRows::Occluders);
    // Same pattern: tolerance follows the occluder source when occluders apply, and the cycles
    // button follows rows.Cycles when the shader row applies.
    if (rows.Occluders) FollowOccluderSource(FTolerance, FOccluders->currentIndex());
    else follow(FTolerance, &TExportTargetRows::Occluders);
    if (rows.Shader) FollowPaletteShader(FCyclesButton, rows.Cycles);
    else follow(FCyclesButton, &TExportTargetRows::Cycles);
    // Without a normals layer no kind writes a normal map: nothing of the dialog turns it on.
    SetEnabledBy(FNormalMap, rows.NormalMap, normals ? kindsWith(&TExportTargetRows::NormalMap) : std::string());
    follow(FScale, &TExportTargetRows::Scale);
    follow(FParams, &TExportTargetRows::Params);
    const std::string path = PathWithExtension(FPath->text().toStdString(), SelectedExtension());
    // The text is replaced only when PathWithExtension gives a non-empty result that differs, so
    // an empty path stays empty and an unchanged path is not rewritten.
    if (!path.empty() && path != FPath->text().toStdString()) FPath->setText(QString::fromStdString(path));
}

void TFormExportTarget::BrowseClick()
{
    const std::string extension = SelectedExtension();
    const std::string path = TrimBlanks(FPath->text().toStdString());
    // The filter repeats the extension as "*ext|*ext"; substr(1) drops the leading dot for the
    // default extension, so ".png" gives "png". An empty extension gives an empty default.
    const std::string chosen = ChooseSaveFile(this, fmt::sprintf("*%s|*%s", extension, extension),
                                              extension.empty() ? std::string() : extension.substr(1), "", path);
    // An empty result (dialog cancelled) leaves the typed path as it was.
    if (!chosen.empty()) FPath->setText(QString::fromStdString(chosen));
}

void TFormExportTarget::ParamsClick()
{
    const TScriptInfoPtr script = SelectedScript();
    if (!script) return;
    // The editor works on a copy, so a cancelled edit leaves FScriptParams untouched.
    std::string json = FScriptParams;
    if (EditScriptParams(this, FTheme, *script, &FDocument, json)) FScriptParams = json;
}

void TFormExportTarget::CyclesClick()
{
    // FCycles is edited in place against the document's palette, and GetTarget reads it from
    // there.
    PaletteCyclesButtonClick(FCyclesButton, FTheme, FDocument.Palette(), FCycles);
}

void TFormExportTarget::accept()
{
    // A path that names no file, or a home folder this computer does not know, is refused here:
    // no run makes a file of a folder's name or a folder named "~name".
    const std::string refusal = TypedTargetPathRefusal(FPath->text().toStdString());
    // An empty refusal text means the path is acceptable and the dialog closes normally.
    if (refusal.empty()) {
        QDialog::accept();
        return;
    }
    // On refusal the dialog stays open and focus returns to the path field so it can be corrected.
    QMessageBox box(QMessageBox::Warning, windowTitle(), QString::fromStdString(refusal), QMessageBox::Ok, this);
    box.exec();
    FPath->setFocus();
}

TExportTarget TFormExportTarget::GetTarget() const
{
    // The enabled states of the normal map, shader, animation and occluder rows are passed along
    // with their values, so ExportTargetFromValues can tell a row the kind ignores from one that
    // is simply off. Frame is passed as shown, 1-based.
    TExportTargetValues values;
    values.Entry = SelectedEntry();
    values.Extension = SelectedExtension();
    values.Path = FPath->text().toStdString();
    values.ProjectFolder = FProjectFolder;
    values.Enabled = FEnabled->isChecked();
    values.Scale = FScale->value();
    values.Frame = FFrame->value();
    values.Indexed = FIndexed->isChecked();
    values.TagIndex = FTag->currentIndex();
    values.TagText = FTag->currentText().toStdString();
    values.Layout = FLayout->currentIndex();
    values.Columns = FColumns->value();
    values.Spacing = FSpacing->value();
    values.Border = FBorder->value();
    values.Extrude = FExtrude->value();
    values.Trim = FTrim->isChecked();
    values.Scene = FScene->isChecked();
    values.NormalEnabled = FNormalMap->isEnabled();
    values.Normal = FNormalMap->currentIndex();
    values.VariantItems = FVariantItems;
    values.Variant = FVariants->currentIndex();
    values.ShownItem = FShownItem;
    values.ShownVariant = FShownVariant;
    values.ShaderEnabled = FPaletteShader->isEnabled();
    values.Shader = FPaletteShader->isChecked();
    values.AnimDataEnabled = FAnimBoxes->isEnabled();
    values.AnimBoxes = FAnimBoxes->isChecked();
    values.AnimPoints = FAnimPoints->isChecked();
    values.AnimEvents = FAnimEvents->isChecked();
    values.OccludersEnabled = FOccluders->isEnabled();
    values.Occluders = FOccluders->currentIndex();
    values.Tolerance = FTolerance->value();
    values.Cycles = FCycles;
    values.ScriptParams = FScriptParams;
    return ExportTargetFromValues(FDocument, values);
}

} // namespace qm
