#pragma once
// "Modalità isometrica": the document's isometric grid, its visibility, opacity and the light
// direction, edited on a copy of its grid settings.

#include "model/UGridSettings.h"
#include "shell/UTheme.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace qm {

class TFormIsoSettings : public QDialog {
public:
    // A grid never placed is first fitted to the document (PrepareFirstIsoPlacement).
    TFormIsoSettings(QWidget* AOwner, const IThemePtr& ATheme, const TGridSettings& ASettings, int ADocumentWidth,
                     int ADocumentHeight);

    // Writes the fields into the working copy and returns it; the dialog keeps owning it.
    const TGridSettings& Settings();

    QCheckBox* Enabled() const { return FEnabled; }
    QCheckBox* Visible() const { return FVisible; }
    QComboBox* Preset() const { return FPreset; }
    QComboBox* Projection() const { return FProjection; }
    QComboBox* Light() const { return FLight; }
    QSpinBox* TileWidth() const { return FTileW; }
    QSpinBox* LevelHeight() const { return FLevelH; }
    QSpinBox* OriginX() const { return FOriginX; }
    QSpinBox* OriginY() const { return FOriginY; }
    QSpinBox* Opacity() const { return FOpacity; }

private:
    void PresetChosen();
    // Switches the rows that the mode's tick box and the grid's tick box make unused.
    void EnabledChange();

    std::unique_ptr<TGridSettings> FWork;
    QCheckBox *FEnabled, *FVisible;
    QComboBox *FPreset, *FProjection, *FLight;
    QSpinBox *FTileW, *FLevelH, *FOriginX, *FOriginY, *FOpacity;
};

} // namespace qm
