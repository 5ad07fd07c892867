#pragma once
// The dialog that turns one or two sample pictures into a new tileset document, with a live
// preview (test map, atlas or the cleaned sample) that zooms and pans. The samples are analysed
// and the previews generated on a background thread; a newer setting cancels the older preview.

#include <QDialog>
#include <QImage>
#include <QPointF>
#include <QSize>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "shell/UTheme.h"
#include "tilegen/USampleDialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;

namespace qm {

class TPreviewWorker;
class TSpriteDocument;

// What the dialog needs of the floors above it, handed in by its owner.
struct TFromSampleServices {
    TSampleMapRenderer RenderMap;
    // The colour dialog under the title, starting at AColor; false when cancelled.
    std::function<bool(QWidget* AOwner, const std::string& ATitle, TAlphaColor& AColor)> PickColor;
};

class TFormFromSample : public QDialog {
public:
    // Reads the sample (its errors leave the constructor), builds the controls from AOptions and
    // starts the first preview, which also fits the options to what the sample shows. The
    // controls are laid out for a client area of at most ALimit (empty: what the owner's screen
    // holds for a window).
    TFormFromSample(QWidget* AOwner, IThemePtr ATheme, const std::string& AFileName, const TSampleTilesetOptions& AOptions,
                    TFromSampleServices AServices, QSize ALimit = QSize());
    ~TFormFromSample() override;

    TSampleTilesetOptions Options() const;
    // Reads the second sample; its errors pass to the caller.
    void SetSecondSample(const std::string& AFileName);
    // The document for the current options, or null with the error text. The caller owns it.
    std::unique_ptr<TSpriteDocument> BuildDocument(std::string& AError);

    int32_t PreviewZoom() const { return FZoom; }
    void SetPreviewZoom(int32_t AZoom);

    // For tests and screenshots: the previews shown so far, whether one is still on its way,
    // the shown picture's size and pan, and the info text.
    int32_t PreviewsShown() const { return FPreviewsShown; }
    bool PreviewPending() const;
    bool PreviewScheduled() const;
    uint64_t PreviewJobsFinished() const;
    QSize PictureSize() const { return FBitmap.size(); }
    QPointF PreviewPan() const { return FPan; }
    QWidget* PreviewBox() const { return FBox; }
    std::string InfoText() const;
    const TSampleWorkbench& Workbench() const { return *FWorkbench; }

protected:
    bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
    void BuildControls();
    void LayoutControls();
    void LoadOptions(const TSampleTilesetOptions& AOptions);
    void LoadValues(const TSampleDialogValues& AValues);
    TSampleDialogValues Values() const;
    void ShowShape();
    void UpdateControls();
    void SchedulePreview();
    void RebuildPreview();
    void PreviewDelivered(uint64_t AGeneration, int32_t AMode, TSamplePreviewResult AResult);
    void KindChanged();
    void ShapeChanged();
    void ChooseSecond();
    void ClearSecond();
    void ChooseColor(bool AOutline);
    void FillSwatch(QLabel* ASwatch, TAlphaColor AColor);
    void ZoomAt(int32_t AZoom, QPointF APoint);
    void ClampPan();
    void UpdateZoomLabel();
    void PaintPreview();

    IThemePtr FTheme;
    TFromSampleServices FServices;
    bool FLoading = true;
    std::string FFileName;
    std::unique_ptr<TSampleWorkbench> FWorkbench;
    TAlphaColor FOutsideColor = 0xFF3A3A3A;
    TAlphaColor FOutlineColor = 0xFF141414;

    QLabel* FSampleLabel = nullptr;
    QLabel* FSecondLabel = nullptr;
    QPushButton* FSecondButton = nullptr;
    QPushButton* FSecondClear = nullptr;
    QSpinBox *FPitch = nullptr, *FArtSide = nullptr, *FColors = nullptr, *FTileSize = nullptr, *FVariants = nullptr,
             *FSeed = nullptr;
    QCheckBox* FTrim = nullptr;
    QComboBox *FKind = nullptr, *FTemplate = nullptr, *FEdges = nullptr, *FOutside = nullptr;
    QLineEdit* FTerrainName = nullptr;
    QLabel* FOutsideSwatch = nullptr;
    QPushButton* FOutsideButton = nullptr;
    QPushButton* FNewSeed = nullptr;
    QSpinBox *FOutline = nullptr, *FBevel = nullptr, *FShadow = nullptr, *FRoughness = nullptr, *FRoundness = nullptr,
             *FExtent = nullptr, *FFringe = nullptr, *FWear = nullptr, *FCap = nullptr, *FPlinth = nullptr;
    QComboBox *FLight = nullptr, *FShape = nullptr, *FRelief = nullptr;
    QCheckBox* FOutlineAuto = nullptr;
    QLabel* FOutlineSwatch = nullptr;
    QPushButton* FOutlineButton = nullptr;
    QLabel* FEdgeTitle = nullptr;
    QLabel* FPreviewTitle = nullptr;
    QComboBox* FView = nullptr;
    QWidget* FBox = nullptr;
    QLabel* FInfo = nullptr;
    QImage FBitmap;
    QTimer* FTimer = nullptr;
    int32_t FZoom = 1;
    QPointF FPan;
    QPointF FDragStart, FPanStart;
    bool FDragging = false;
    QPushButton *FZoomOut = nullptr, *FZoomIn = nullptr;
    QLabel* FZoomLabel = nullptr;
    int32_t FShownView = -1;
    int32_t FPreviewsShown = 0;
    uint64_t FPostedGeneration = 0, FShownGeneration = 0;
    // Every preview fits the options to the sample until one fit has reached the controls: a
    // change made before it arrives does not lose it. The values the dialog opened with tell
    // which controls the user changed.
    bool FSuggestionApplied = false;
    TSampleDialogValues FStartValues;
    QPushButton* FOk = nullptr;

    // The rows of the two option columns, laid out together once the captions are measured.
    struct TRow {
        QWidget* Caption;
        QWidget* Control;
        QWidget* Extra;  // a button beside the control, or null
        int Y;
    };
    std::vector<TRow> FLeftRows, FEdgeRows;
    QSize FLimit;
    std::vector<QWidget*> FLeftFree;  // left-column widgets that start at the left margin

    // Declared last: destroyed first, so no preview job outlives the workbench it uses.
    std::unique_ptr<TPreviewWorker> FWorker;
};

} // namespace qm
