#pragma once
// The "Genera terreno" dialog: every setting of a procedural terrain on the left, a live
// preview on a test map or on the atlas on the right. It changes nothing in the document; the
// caller reads the parameters, the template and the terrain name after OK. The preview is
// rendered on a worker thread from copies of the document's palette and tileset; a newer
// setting cancels the render in progress, and a result that no longer matches the controls is
// never shown.

#include <QDialog>
#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/UTheme.h"
#include "tilegen/UTerrainGenDialog.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;
class QWidget;

namespace qm {

class TDialogBuilder;
class TPalette;
class TPreviewWorker;
class TSpriteDocument;
class TTileset;

class TFormTerrainGen : public QDialog {
public:
    // Asks the user for a colour: the dialog's title, the colour shown first and the palette's
    // bits per channel; true with the chosen colour, false when cancelled.
    using TPickColorProc =
        std::function<bool(QWidget* AOwner, const std::string& ATitle, TAlphaColor& AColor, int32_t AChannelBits)>;

    // Builds the dialog, loads the parameters and renders the first preview before returning.
    // Without APickColor the colour buttons stay disabled.
    TFormTerrainGen(QWidget* AOwner, const IThemePtr& ATheme, const TSpriteDocument& ADocument,
                    TTileTemplate ATemplate, const std::string& ATerrainName, const TTerrainGenParams& AParams,
                    TPickColorProc APickColor);
    ~TFormTerrainGen() override;

    TTerrainGenParams GetParams() const;
    TTileTemplate GetTemplate() const;
    std::string GetTerrainName() const;
    TTerrainStyle SelectedStyle() const;

    // The state of the preview, read by tests and the screenshots.
    bool PreviewPending() const { return FPending; }
    int32_t PictureCount() const { return static_cast<int32_t>(FBitmaps.size()); }
    const QImage* ShownPicture() const;
    int32_t ShownFrame() const { return FAnimFrame; }
    uint64_t Deliveries() const { return FDeliveries; }
    // Renders handed to the worker, and those it has ended (finished or cancelled).
    uint64_t PreviewJobsPosted() const { return FPosted; }
    uint64_t PreviewJobsEnded() const;
    bool Animating() const;
    int AnimationInterval() const;
    std::string InfoText() const;
    // The settings the pictures shown were rendered for.
    const TTerrainGenParams& ShownParams() const { return FShownParams; }

    void PaintPreview(QWidget& ABox);

private:
    struct TColorRow {
        QLabel* Caption = nullptr;
        QFrame* Swatch = nullptr;
        QPushButton* Button = nullptr;
        TAlphaColor Color = 0;
        std::string Title;
    };

    TColorRow AddColorRow(TDialogBuilder& ABuilder, const std::string& ACaption, const std::string& ATitle);
    void PlaceColorRow(TColorRow& ARow, int AValueLeft);
    void FillSwatch(TColorRow& ARow, bool AOn);
    void FillStyles(int32_t ACategory, TTerrainStyle ASelected);
    void LoadParams(const TTerrainGenParams& AParams);
    TTerrainGenControls ReadControls() const;
    void UpdateControls();
    void SchedulePreview();
    void StyleChanged();
    void CategoryChanged();
    void OutsideMaterialChanged();
    void AtmosphereToggled(int32_t AIndex, bool AChecked);
    void NewSeedClick();
    void ColorClick(TColorRow& ARow);
    TTerrainPreviewInput PreviewInput() const;
    void RebuildPreview();
    void ShowPreview(TTerrainPreview APreview, const TTerrainGenParams& AParams);
    void LayoutInfo();
    void AnimationTick();

    IThemePtr FTheme;
    TPickColorProc FPickColor;
    std::shared_ptr<const TPalette> FPalette;
    std::shared_ptr<const TTileset> FTileset;
    int32_t FCellWidth = 16;
    int32_t FCellHeight = 16;
    int32_t FChannelBits = 8;
    bool FLoading = true;

    QComboBox* FTemplate = nullptr;
    QLineEdit* FTerrainName = nullptr;
    QComboBox* FCategory = nullptr;
    QComboBox* FStyle = nullptr;
    std::vector<TTerrainStyle> FStyles;
    TColorRow FBase;
    QSpinBox* FRoughness = nullptr;
    QSpinBox* FRoundness = nullptr;
    QSpinBox* FExtent = nullptr;
    QSpinBox* FSeed = nullptr;
    QPushButton* FNewSeed = nullptr;

    QWidget* FTextureGroup = nullptr;
    QSpinBox* FContrast = nullptr;
    QSpinBox* FDensity = nullptr;
    QSpinBox* FDecorations = nullptr;
    QSpinBox* FWear = nullptr;
    QSpinBox* FCurb = nullptr;
    QCheckBox* FPavingCurb = nullptr;
    QComboBox* FLight = nullptr;
    QSpinBox* FVariants = nullptr;
    QSpinBox* FFrames = nullptr;
    QSpinBox* FFrameDuration = nullptr;

    QWidget* FSimpleGroup = nullptr;
    QCheckBox* FBorder = nullptr;
    TColorRow FBorderRow;
    QSpinBox* FBorderWidth = nullptr;
    QCheckBox* FNoiseIn = nullptr;
    TColorRow FNoiseInRow;
    QSpinBox* FNoiseInFreq = nullptr;
    QSpinBox* FNoiseInAmount = nullptr;
    QCheckBox* FNoiseOut = nullptr;
    TColorRow FNoiseOutRow;
    QSpinBox* FNoiseOutFreq = nullptr;
    QSpinBox* FNoiseOutAmount = nullptr;

    std::vector<QCheckBox*> FAtmospheres;
    QComboBox* FOutside = nullptr;
    QComboBox* FOutsideMaterial = nullptr;
    TColorRow FOutsideRow;
    QCheckBox* FExisting = nullptr;

    QComboBox* FView = nullptr;
    QWidget* FBox = nullptr;
    QLabel* FInfo = nullptr;
    std::vector<QImage> FBitmaps;
    int32_t FAnimFrame = 0;
    QTimer* FTimer = nullptr;
    QTimer* FAnimTimer = nullptr;
    std::unique_ptr<TPreviewWorker> FWorker;
    bool FPending = false;
    uint64_t FDeliveries = 0;
    uint64_t FPosted = 0;
    TTerrainGenParams FShownParams;
};

} // namespace qm
