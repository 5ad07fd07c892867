/*
 * Builds, reads and shows the parallax dialog for one layer. CreateParallaxDialog lays out six
 * spin boxes and two checkboxes through TDialogBuilder, naming each after the TLayerParallax field
 * it edits. ReadParallaxDialog finds them again by those names. ShowParallaxDialog ties the two
 * together: it owns the form during the modal loop and copies values back only on OK. Renaming a
 * control on one side needs the same change on the other.
 */
#include "export/ui/UFormParallax.h"

#include "model/ULayerRecords.h"
#include "model/ULocalization.h"
#include "shell/ui/UDialogBuilder.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QSpinBox>

#include <memory>

namespace qm {

namespace {

// This width is shared by the builder and the note label; the label is 32 narrower, leaving 16 on
// each side.
constexpr int kClientWidth = 460;

} // namespace

QDialog* CreateParallaxDialog(QWidget* AOwner, const IThemePtr& ATheme, const std::string& ALayerName,
                              const TLayerParallax& AParallax)
{
    // The form is returned raw; ShowParallaxDialog wraps it in a unique_ptr, and any other caller
    // takes ownership.
    auto* form = new QDialog(AOwner);
    TDialogBuilder builder(form, ATheme, TranslateFmt("Parallasse di «%s»", ALayerName), kClientWidth, 220);
    // The lambdas only attach the object name to what the builder returns, so each field takes one
    // line.
    const auto spin = [&](const std::string& ACaption, int AMin, int AMax, int AValue, const char* AName) {
        builder.AddSpin(ACaption, AMin, AMax, AValue)->setObjectName(AName);
    };
    const auto check = [&](const std::string& ACaption, bool AValue, const char* AName) {
        builder.AddCheck(ACaption, AValue)->setObjectName(AName);
    };
    // Factors run from 0 to 200 percent; the note below explains that 100 follows the camera and 0
    // stays put.
    spin(Translate("Scorrimento orizzontale (%)"), 0, 200, AParallax.FactorX, "FactorX");
    spin(Translate("Scorrimento verticale (%)"), 0, 200, AParallax.FactorY, "FactorY");
    check(Translate("Si ripete in orizzontale"), AParallax.RepeatX, "RepeatX");
    check(Translate("Si ripete in verticale"), AParallax.RepeatY, "RepeatY");
    spin(Translate("Scorre da solo in orizzontale (px/s)"), -1000, 1000, AParallax.AutoX, "AutoX");
    spin(Translate("Scorre da solo in verticale (px/s)"), -1000, 1000, AParallax.AutoY, "AutoY");
    spin(Translate("Spostamento orizzontale (px)"), -4096, 4096, AParallax.OffsetX, "OffsetX");
    spin(Translate("Spostamento verticale (px)"), -4096, 4096, AParallax.OffsetY, "OffsetY");
    builder.Gap(4);
    QLabel* note = builder.AddLabel(
        Translate("100 % si muove con la camera, 0 % resta fermo sullo schermo: gli sfondi lontani stanno sotto il 100 %. Il disegno non cambia: valgono per File → Esporta per Godot → Sfondo con parallasse e per Vista → Anteprima della parallasse."),
        true);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The long note is placed by hand at the builder's current y and is 76 high to fit several
    // wrapped lines. Gap(80) then clears it plus a 4-unit margin.
    note->setGeometry(16, static_cast<int>(builder.Y()), kClientWidth - 32, 76);
    builder.Gap(80);
    builder.Finish("OK");
    return form;
}

// AForm must come from CreateParallaxDialog, because every lookup relies on the names set there.
void ReadParallaxDialog(const QDialog& AForm, TLayerParallax& AParallax)
{
    const auto spin = [&AForm](const char* AName) { return AForm.findChild<QSpinBox*>(AName)->value(); };
    const auto check = [&AForm](const char* AName) { return AForm.findChild<QCheckBox*>(AName)->isChecked(); };
    AParallax.FactorX = spin("FactorX");
    AParallax.FactorY = spin("FactorY");
    AParallax.RepeatX = check("RepeatX");
    AParallax.RepeatY = check("RepeatY");
    AParallax.AutoX = spin("AutoX");
    AParallax.AutoY = spin("AutoY");
    AParallax.OffsetX = spin("OffsetX");
    AParallax.OffsetY = spin("OffsetY");
}

bool ShowParallaxDialog(QWidget* AOwner, const IThemePtr& ATheme, const std::string& ALayerName,
                        TLayerParallax& AParallax)
{
    const std::unique_ptr<QDialog> form(CreateParallaxDialog(AOwner, ATheme, ALayerName, AParallax));
    // On cancel AParallax is left exactly as passed in.
    if (form->exec() != QDialog::Accepted) return false;
    ReadParallaxDialog(*form, AParallax);
    return true;
}

} // namespace qm
