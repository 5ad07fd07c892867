#pragma once
// The window's small editors of data that games read: the "Dati del frame" side panel with the
// frame-data types, the frame's events, the coordinate editor of the chosen box or point and the
// copies between frames; a layer's parallax settings and their preview; the physics and data
// layers of a tileset and the collisions traced from the tiles' opaque pixels.

#include "mainwindow/UWindowPart.h"

#include <string>

class QAction;
class QLabel;
class QSpinBox;
class QWidget;

namespace qm {

class TFrameDataPanel;
class TSidePanel;

class TGameDataPart final : public TWindowPart {
public:
    explicit TGameDataPart(IWindowHost& AHost) : TWindowPart(AHost) {}

    void AddMenuCommands(TMenuCommands& ACommands) override;
    void BuildWidgets() override;
    void MenusBuilt() override;
    void SessionBound() override;
    void DocumentChanged() override { RefreshDataEditor(); }
    void Retranslated() override { RefreshDataEditor(); }
    void Release() override;

    void RefreshDataEditor();
    void DataEditorChange();
    void ActLayerParallax();
    void ActParallaxPreview();
    void ActNewPhysicsLayer();
    void ActDeletePhysicsLayer();
    void ActNewDataLayer();
    void ActDeleteDataLayer();
    void ActCollisionsFromAlpha();
    void ActNewFrameDataType();
    void FrameDataTypeEditRequest(int32_t AType);
    void ActEditFrameDataType();
    void ActDeleteFrameDataType();
    void FrameDataToggleEvent(int32_t AType);
    void ActCopyDataFromPrevious();
    void ActCopyDataToSelected();

    TFrameDataPanel* FrameDataPanel() const { return FFrameDataPanel; }
    QWidget* DataEditor() const { return FDataEditor; }
    QLabel* DataCaption() const { return FDataCaption; }
    // The coordinate editor's fields, built when first asked for.
    QSpinBox* DataX() { return Built(FDataX); }
    QSpinBox* DataY() { return Built(FDataY); }
    QSpinBox* DataW() { return Built(FDataW); }
    QSpinBox* DataH() { return Built(FDataH); }

private:
    // The coordinate editor's fields, built once: the first time the editor shows a position or
    // a size, or a field is asked for. They are hidden while no box or point is chosen.
    void EnsureWidgets() override;
    QSpinBox* AddDataSpin(QWidget* ARow, const std::string& AHint, int AMinimum);

    TSidePanel* FFrameDataSection = nullptr;
    TFrameDataPanel* FFrameDataPanel = nullptr;
    QWidget* FDataEditor = nullptr;
    QLabel* FDataCaption = nullptr;
    QWidget* FDataRow = nullptr;
    QWidget* FDataSizeRow = nullptr;
    QWidget* FDataTools = nullptr;
    QSpinBox *FDataX = nullptr, *FDataY = nullptr, *FDataW = nullptr, *FDataH = nullptr;
    QAction* FActParallaxPreview = nullptr;
    bool FUpdatingDataEditor = false;
};

} // namespace qm
