#pragma once
// The dialog of effect combinations: the built-in and personal combinations in a list, the
// selected one previewed on a copy of the document (rendered on a worker thread), new personal
// combinations from the last effect or from the document's effect layers, renaming, deleting,
// and the choice of one to apply. The dialog never changes the document.

#include <QDialog>
#include <QImage>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effects/UEffectDialogRules.h"
#include "effects/UEffectTypes.h"
#include "shell/UTheme.h"

class QLabel;
class QPainter;
class QListWidget;
class QPushButton;
class QTimer;

namespace qm {

class TPreviewWorker;
class TSpriteDocument;

class TFormEffectCombinations : public QDialog {
public:
    TFormEffectCombinations(QWidget* AOwner, const IThemePtr& ATheme, const TSpriteDocument& ADocument,
                            int32_t ALayer, int32_t AFrame, const std::vector<TEffectCombination>& APersonal,
                            const std::string& ALastEffect, const std::string& ALastValues);
    ~TFormEffectCombinations() override;

    bool HasChoice() const;
    const TEffectCombination& Chosen() const { return FCombos.at(static_cast<size_t>(FChosen)); }
    const std::vector<TEffectCombination>& Personal() const { return FPersonal; }
    bool Changed() const { return FChanged; }

    // For tests and the screenshots.
    QListWidget* List() const { return FList; }
    QLabel* Info() const { return FInfo; }
    QWidget* Box() const { return FBox; }
    bool PreviewPending() const { return FPending; }
    int32_t PictureCount() const { return static_cast<int32_t>(FBitmaps.size()); }
    const QImage& Picture(int32_t AIndex) const { return FBitmaps.at(static_cast<size_t>(AIndex)); }
    int32_t Shown() const { return FShown; }
    const std::vector<TEffectCombination>& Rows() const { return FCombos; }

private:
    friend class TCombinationPreviewBox;
    void FillList(const std::string& ASelect);
    void ListChange();
    void UpdatePreview();
    void PreviewDelivered(uint64_t AGeneration, TCombinationPreview APreview);
    void TimerTick();
    void BoxPaint(QPainter& APainter);
    void NewClick();
    void RenameClick();
    void DeleteClick();
    void ApplyClick();
    bool SelectedIsPersonal() const;

    IThemePtr FTheme;
    const TSpriteDocument& FDocument;
    std::shared_ptr<const TSpriteDocument> FCopy;
    int32_t FLayer;
    int32_t FFrame;
    QListWidget* FList = nullptr;
    QWidget* FBox = nullptr;
    QLabel* FInfo = nullptr;
    QPushButton* FApply = nullptr;
    QPushButton* FRename = nullptr;
    QPushButton* FDelete = nullptr;
    std::vector<TEffectCombination> FCombos;
    std::vector<TEffectCombination> FPersonal;
    std::string FLastEffect;
    std::string FLastValues;
    std::vector<QImage> FBitmaps;
    std::vector<int32_t> FDurations;
    int32_t FShown = 0;
    QTimer* FTimer = nullptr;
    int32_t FChosen = -1;
    bool FChanged = false;
    bool FFilling = false;
    bool FPending = false;
    std::unique_ptr<TPreviewWorker> FWorker;
};

} // namespace qm
