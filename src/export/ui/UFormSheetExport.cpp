/*
 * Builds the spritesheet export dialog in one of two modes. Generic mode has a frame-range combo;
 * Godot mode has a palette-shader checkbox and a colour-cycles button. The getters read the
 * controls only when called and turn them into options through helpers that also take the
 * document, which is held by reference. FRange exists only in generic mode, and FPaletteShader and
 * FCyclesButton only in Godot mode, so the getters test for null. FCycles starts empty and changes
 * only through the cycles dialog.
 */
#include "export/ui/UFormSheetExport.h"

#include "algorithms/UCompositor.h"
#include "export/UExportDialogRules.h"
#include "export/UExportRunner.h"
#include "export/ui/UExportRowSwitches.h"
#include "export/ui/UFormPaletteCycles.h"
#include "model/UCoreTypes.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "shell/ui/UDialogBuilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace qm {

TFormSheetExport::TFormSheetExport(QWidget* AOwner, const IThemePtr& ATheme, const TSpriteDocument& ADocument,
                                   bool AForGodot)
    : QDialog(AOwner), FDocument(ADocument), FTheme(ATheme)
{
    TDialogBuilder builder(this, ATheme,
                           AForGodot ? Translate("Esporta per Godot (SpriteFrames)") : Translate("Esporta spritesheet"), 420, 150);
    FLayout = builder.AddCombo(Translate("Disposizione"), SheetLayoutItems(), 0);
    // The starting column count comes from the document; the spin box keeps it within 1–256.
    FColumns = builder.AddSpin(Translate("Colonne (griglia)"), 1, 256, SheetDialogColumns(ADocument));
    FSpacing = builder.AddSpin(Translate("Spaziatura (px)"), 0, 64, 0);
    FBorder = builder.AddSpin(Translate("Bordo esterno (px)"), 0, 64, 0);
    FExtrude = builder.AddSpin(Translate("Estrusione (px)"), 0, 16, 0);
    FTrim = builder.AddCheck(Translate("Ritaglia le aree trasparenti"), false);
    FScale = builder.AddSpin(Translate("Scala"), 1, 16, 1);
    FNormalMap = builder.AddCombo(Translate("Normal map"), NormalMapItems(), 0);
    // Options reports this enabled state alongside the chosen index, so a disabled combo is
    // distinguishable from choice 0.
    FNormalMap->setEnabled(HasNormalsLayer(ADocument));
    int32_t variant = 0;
    // variant is passed by reference and then used as the combo's starting index. FVariantItems is
    // kept so the getters can map the chosen index back through VariantFromChoice.
    FVariantItems = VariantChoices(ADocument, TExportVariants::Base, "", variant);
    FVariants = builder.AddCombo(Translate("Varianti di palette"), FVariantItems, variant);
    FVariants->setEnabled(ADocument.Palette().VariantCount() > 0);

    std::string note;
    if (AForGodot) {
        FPaletteShader = builder.AddCheck(Translate("Colori: palette con shader (indici e materiali)"), false);
        FCyclesButton = new QPushButton(QString::fromStdString(CyclesButtonCaption(FCycles)), this);
        FCyclesButton->setAutoDefault(false);
        // The button is placed by hand at the builder's current y; Gap(34) then clears its 26
        // height.
        FCyclesButton->setGeometry(166, RoundHalfEven(builder.Y()), 220, 26);
        // The button first follows an unticked checkbox; after that, each toggle passes the new
        // state.
        FollowPaletteShader(FCyclesButton, false);
        connect(FPaletteShader, &QCheckBox::toggled, this, [this](bool ATicked) { FollowPaletteShader(FCyclesButton, ATicked); });
        connect(FCyclesButton, &QPushButton::clicked, this, [this] { CyclesClick(); });
        builder.Gap(34);
        note = Translate("Accanto alla risorsa .tres si scrive il PNG; ogni tag diventa un'animazione.");
    } else {
        FRange = builder.AddCombo(Translate("Frame"), SheetDialogRangeItems(ADocument), 0);
        builder.Gap(4);
        note = Translate("Accanto al PNG si scrive un JSON con frame, durate e tag.");
    }
    auto* label = new QLabel(QString::fromStdString(note), this);
    // The width 388 is the 420 client width less two 16 margins; Gap(40) below clears the 36
    // height.
    label->setGeometry(16, RoundHalfEven(builder.Y()), 388, 36);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetTextColor(label, DialogTokens(ATheme.get()).Colors.TextMuted);
    builder.Gap(40);
    FUpdateOnSave = builder.AddCheck(Translate("Aggiorna a ogni salvataggio"), false);
    builder.Gap(12);
    builder.Finish("Esporta…");
    // The connection is made after Finish. The direct call brings the columns spin box in line
    // with the starting layout before any change arrives.
    connect(FLayout, &QComboBox::currentIndexChanged, this, [this](int AIndex) { FollowSheetLayout(FColumns, AIndex); });
    FollowSheetLayout(FColumns, FLayout->currentIndex());
}

void TFormSheetExport::CyclesClick()
{
    PaletteCyclesButtonClick(FCyclesButton, FTheme, FDocument.Palette(), FCycles);
}

TSheetExportOptions TFormSheetExport::Options() const
{
    TSheetDialogValues values;
    values.Layout = FLayout->currentIndex();
    values.Columns = FColumns->value();
    values.Spacing = FSpacing->value();
    values.Border = FBorder->value();
    values.Extrude = FExtrude->value();
    values.Trim = FTrim->isChecked();
    values.Scale = FScale->value();
    values.NormalEnabled = FNormalMap->isEnabled();
    values.Normal = FNormalMap->currentIndex();
    // Without the range combo, as in Godot mode, the range is 0.
    values.Range = FRange ? FRange->currentIndex() : 0;
    return SheetDialogOptions(FDocument, values);
}

TExportVariants TFormSheetExport::GetVariants() const
{
    TExportVariants variants = TExportVariants::Base;
    std::string name;
    // Both variant getters repeat this same call and keep one of its two outputs; they start from
    // Base and an empty name.
    VariantFromChoice(FDocument, FVariantItems, FVariants->currentIndex(), variants, name);
    return variants;
}

std::string TFormSheetExport::GetVariantName() const
{
    TExportVariants variants = TExportVariants::Base;
    std::string name;
    VariantFromChoice(FDocument, FVariantItems, FVariants->currentIndex(), variants, name);
    return name;
}

// Returns false in generic mode, where the checkbox is never created.
bool TFormSheetExport::GetPaletteShader() const { return FPaletteShader && FPaletteShader->isChecked(); }

bool TFormSheetExport::GetUpdateOnSave() const { return FUpdateOnSave->isChecked(); }

std::string TFormSheetExport::GetTagName() const
{
    // Returns empty in Godot mode, where FRange is never created.
    return FRange ? SheetDialogTagName(FDocument, FRange->currentIndex()) : std::string();
}

} // namespace qm
