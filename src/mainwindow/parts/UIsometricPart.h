#pragma once
// The document's grid settings from the window: the grids and snap commands, the isometric
// commands and the isometric bar under the menu bar, shown while the isometric grid is on (plane,
// level, light, face colours and the solids' preview).

#include "mainwindow/UWindowPart.h"

#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QSpinBox;
class QToolButton;

namespace qm {

class TFillRect;
class TGridSettings;

class TIsometricPart final : public TWindowPart {
public:
    explicit TIsometricPart(IWindowHost& AHost) : TWindowPart(AHost) {}
    ~TIsometricPart() override;

    void AddMenuCommands(TMenuCommands& ACommands) override;
    void BuildWidgets() override;
    void MenusBuilt() override;
    void SessionBound() override { UpdateIsoPanel(); }
    void DocumentChanged() override { UpdateIsoPanel(); }
    void Retranslated() override { RetranslateIsoPanel(); }

    void ActGrids();
    void ActSnap();
    void ActIsoSettings();
    void ActAxisGuides();
    void ActTilingPreview();
    // Replaces the document's grid settings as one undoable step (none when they are the same).
    void ApplyGrids(std::unique_ptr<TGridSettings> ASettings, const std::string& ADescription);
    // The bar follows the document's grid and the context's plane, level and face colours; the
    // grid's commands are enabled and checked as the grid says.
    void UpdateIsoPanel();
    // The bar's captions, lists and hints in the current language and theme.
    void RetranslateIsoPanel();

    // The bar's controls, built when first asked for.
    QComboBox* IsoPlaneCombo() { return Built(FIsoPlaneCombo); }
    QSpinBox* IsoLevelSpin() { return Built(FIsoLevelSpin); }
    QComboBox* IsoLightCombo() { return Built(FIsoLightCombo); }
    QComboBox* IsoPreviewCombo() { return Built(FIsoPreviewCombo); }
    const std::vector<QWidget*>& FaceSwatches() { return Built(FFaceSwatches); }
    QToolButton* FacesFromGroupButton() { return Built(FFacesButton); }

private:
    // The bar's controls, built once: the first time the bar is about to show or a control is
    // asked for. The bar itself is the window's.
    void EnsureWidgets() override;
    void IsoPlaneChange();
    void IsoLevelChange();
    void IsoLightChange();
    void IsoPreviewChange();
    void FaceSwatchClick(int32_t ATag);
    void FacesFromGroupClick();
    void SetFaceSwatchHints();

    TFillRect* FIsoPanel = nullptr;
    bool FWidgetsBuilt = false;
    bool FUpdatingIso = false;
    std::vector<QLabel*> FIsoLabels;
    QComboBox *FIsoPlaneCombo = nullptr, *FIsoLightCombo = nullptr, *FIsoPreviewCombo = nullptr;
    QSpinBox* FIsoLevelSpin = nullptr;
    std::vector<QWidget*> FFaceSwatches;
    QToolButton* FFacesButton = nullptr;
};

} // namespace qm
