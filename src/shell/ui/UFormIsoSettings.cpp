/*
 * Edits a clone of the grid settings, so nothing reaches the caller's settings until it reads
 * Settings(). A grid never placed is first fitted to the document. The builder then fills each row
 * from that copy. Choosing a preset rewrites the projection, tile width and level height fields.
 * The two tick boxes switch the other rows on and off through EnabledChange. Settings() copies
 * every field back into the working copy and returns a reference to it, so that reference is valid
 * only while the dialog lives.
 */
#include "shell/ui/UFormIsoSettings.h"

#include "model/ULocalization.h"
#include "shell/UGridChoices.h"
#include "shell/ui/UDialogBuilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>

#include <algorithm>

namespace qm {

TFormIsoSettings::TFormIsoSettings(QWidget* AOwner, const IThemePtr& ATheme, const TGridSettings& ASettings,
                                   int ADocumentWidth, int ADocumentHeight)
    : QDialog(AOwner), FWork(ASettings.Clone())
{
    // This runs before any field is built so the spin boxes show the fitted origin and sizes
    // rather than the unplaced ones.
    PrepareFirstIsoPlacement(*FWork, ADocumentWidth, ADocumentHeight);
    const TIsoGrid& iso = FWork->Iso;
    TDialogBuilder builder(this, ATheme, Translate("Modalità isometrica"), 470, 210);
    FEnabled = builder.AddCheck(Translate("Modalità isometrica attiva"), FWork->IsoEnabled);
    // The leading "—" entry means no preset, so combo index = preset index + 1. Starting at 0
    // applies no preset when the dialog opens.
    std::vector<std::string> presets = {"—"};
    for (const TIsoPreset& preset : IsoPresets()) presets.push_back(Translate(preset.Name));
    FPreset = builder.AddCombo(Translate("Preset"), presets, 0);
    // The item order must follow TIsoProjection's values, because the index is cast to the enum
    // here and back in Settings().
    FProjection = builder.AddCombo(
        Translate("Proiezione"), {Translate("2:1 (tile larga il doppio dell'altezza)"), Translate("1:1")},
        static_cast<int>(iso.Projection));
    FTileW = builder.AddSpin(Translate("Larghezza della tile"), 2, 512, iso.TileWidth);
    FTileW->setSingleStep(2);
    FLevelH = builder.AddSpin(Translate("Altezza di un livello"), 1, 512, iso.LevelHeight);
    FOriginX = builder.AddSpin(Translate("Origine X"), -4096, 4096, iso.OriginX);
    FOriginY = builder.AddSpin(Translate("Origine Y"), -4096, 4096, iso.OriginY);
    FVisible = builder.AddCheck(Translate("Griglia a rombi visibile"), FWork->IsoVisible);
    // The grid's opacity lives in the top byte (bits 24–31) of IsoColor. It is shown as a percent
    // from 5 to 100, and Settings() writes it back into that byte.
    FOpacity = builder.AddSpin(Translate("Opacità griglia (%)"), 5, 100,
                               AlphaToPercent(static_cast<uint8_t>(FWork->IsoColor >> 24)));
    std::vector<std::string> lights;
    // TrNoop only marks the names for translation; Translate turns them into text now. Their order
    // must match TLightDirection, since the combo index is cast to it.
    for (const char* light : {TrNoop("Nord"), TrNoop("Nord-est"), TrNoop("Est"), TrNoop("Sud-est"), TrNoop("Sud"),
                              TrNoop("Sud-ovest"), TrNoop("Ovest"), TrNoop("Nord-ovest")})
        lights.push_back(Translate(light));
    FLight = builder.AddCombo(Translate("Luce da"), lights, static_cast<int>(FWork->Light));
    builder.Finish("OK");
    connect(FPreset, &QComboBox::currentIndexChanged, this, [this] { PresetChosen(); });
    for (QCheckBox* box : {FEnabled, FVisible}) connect(box, &QCheckBox::toggled, this, [this] { EnabledChange(); });
    // Run once so the enabled state matches the ticks loaded from the settings.
    EnabledChange();
}

void TFormIsoSettings::EnabledChange()
{
    // The grid's settings are the mode's: none applies while the mode is off. The light stays:
    // the effects start from it in any mode.
    const bool on = FEnabled->isChecked();
    const std::string mode = TranslateFmt("Si attiva spuntando %s", Translate("Modalità isometrica attiva"));
    for (QWidget* control : std::initializer_list<QWidget*>{FPreset, FProjection, FTileW, FLevelH, FOriginX, FOriginY,
                                                            FVisible})
        SetEnabledBy(control, on, mode);
    // Opacity needs both boxes ticked. With the mode off the reason names the mode's box; with the
    // mode on and the grid hidden, it names the visibility box.
    SetEnabledBy(FOpacity, on && FVisible->isChecked(),
                 on ? TranslateFmt("Si attiva spuntando %s", Translate("Griglia a rombi visibile")) : mode);
}

void TFormIsoSettings::PresetChosen()
{
    // Undo the "—" offset: the second combo item gives preset 0, while "—" gives -1 and is turned
    // away below.
    const int index = FPreset->currentIndex() - 1;
    const auto& presets = IsoPresets();
    if (index < 0 || index >= static_cast<int>(presets.size())) return;
    // Only these three fields come from a preset; the origin and the other fields keep what the
    // user set.
    FProjection->setCurrentIndex(static_cast<int>(presets[index].Projection));
    FTileW->setValue(presets[index].TileWidth);
    FLevelH->setValue(presets[index].LevelHeight);
}

const TGridSettings& TFormIsoSettings::Settings()
{
    TIsoGrid& iso = FWork->Iso;
    FWork->IsoEnabled = FEnabled->isChecked();
    // A combo with no current item reports -1; clamping maps that to the first enum value instead
    // of an invalid cast.
    iso.Projection = static_cast<TIsoProjection>(std::max(0, FProjection->currentIndex()));
    iso.TileWidth = IsoTileWidthFromField(FTileW->value());
    // A level height below 1 is raised to 1 even though the spin box's own minimum already is 1.
    iso.LevelHeight = std::max(1, FLevelH->value());
    iso.OriginX = FOriginX->value();
    iso.OriginY = FOriginY->value();
    FWork->IsoVisible = FVisible->isChecked();
    // Keeps the grid colour and replaces only its opacity with the spin box's percent.
    FWork->IsoColor = WithOpacityPercent(FWork->IsoColor, FOpacity->value());
    FWork->Light = static_cast<TLightDirection>(std::max(0, FLight->currentIndex()));
    return *FWork;
}

} // namespace qm
