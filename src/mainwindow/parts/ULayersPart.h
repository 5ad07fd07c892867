#pragma once
// The "Livelli" side panel and the Layer menu: the layer list with its rows and buttons, the
// opacity and blend controls, reference layers, merging and flattening.

#include "mainwindow/UWindowPart.h"

#include <cstdint>
#include <memory>
#include <string>

class QComboBox;
class QSpinBox;

namespace qm {

class TLayerOps;
class TLayerPanel;
class TSidePanel;
struct TRgbaImage;

class TLayersPart final : public TWindowPart {
public:
    explicit TLayersPart(IWindowHost& AHost) : TWindowPart(AHost) {}

    void AddMenuCommands(TMenuCommands& ACommands) override;
    void BuildWidgets() override;
    void SessionBound() override;
    void DocumentChanged() override { UpdateLayerControls(); }
    void Retranslated() override { UpdateLayerControls(); }
    void Release() override;

    // The panel's active row and the opacity and blend controls follow the current layer.
    void UpdateLayerControls();

    void ActNewLayer();
    void ActDuplicateLayer();
    void ActDeleteLayer();
    void ActRenameLayer();
    void ActLayerUp();
    void ActLayerDown();
    void ActReferenceFromFile();
    void ActReferenceFromClipboard();
    void ActReferenceProps();
    void ActMergeDown();
    void ActMergeVisible();
    void ActFlatten();

    TSidePanel* LayersSection() const { return FLayersSection; }
    TLayerPanel* LayerPanel() const { return FLayerPanel; }
    QSpinBox* LayerOpacityControl() const { return FLayerOpacity; }
    QComboBox* LayerBlendControl() const { return FLayerBlend; }

private:
    // Gives the layer panel the keys (F2, Space, L, the arrows act on its current row next).
    void FocusLayerPanel();
    void LayerRename(int32_t ALayerIndex);
    void LayerToggleVisible(int32_t ALayerIndex);
    void LayerToggleLock(int32_t ALayerIndex);
    void LayerMove(int32_t AFrom, int32_t ATo);
    void LayerSelect(int32_t ALayerIndex);
    void LayerOpacityChange();
    void LayerBlendChange();
    void AddReferenceLayer(const TRgbaImage& AImage, const std::string& AName);
    // The layer operations over the active document; null without one.
    std::unique_ptr<TLayerOps> Ops() const;

    TSidePanel* FLayersSection = nullptr;
    TLayerPanel* FLayerPanel = nullptr;
    QSpinBox* FLayerOpacity = nullptr;
    QComboBox* FLayerBlend = nullptr;
    bool FUpdatingLayerControls = false;
};

} // namespace qm
