#pragma once
// The view commands of the window: onion skin, check views, isolated pixels, rulers and guides,
// the test light, the two normals-layer commands, the overlays of the canvas (grids, game data,
// nine-slice, occluders, collisions), wrapped drawing, and the view flags kept in the
// preferences.

#include "mainwindow/UWindowPart.h"

#include <cstdint>
#include <string>
#include <vector>

class QAction;
class QMenu;

namespace qm {

enum class TCheckView;
class TPixelCanvasView;
struct TGuide;

class TViewPart final : public TWindowPart {
public:
    explicit TViewPart(IWindowHost& AHost) : TWindowPart(AHost) {}

    void AddMenuCommands(TMenuCommands& ACommands) override;
    void MenusBuilt() override;
    void SessionBound() override;
    void DocumentChanged() override { UpdateViewActions(); }
    void Retranslated() override { UpdateIsolatedStatus(); }

    void ActToggleOnion();
    // The colour check in every view of the colours and the isolated pixels on the canvas; the
    // menu follows.
    void ApplyCheckView(TCheckView AView, bool AShowIsolated);
    void ApplyTestLight(int32_t ALight);
    // The nine-slice overlay shows while its entry is checked or a nine-slice tool is in hand.
    void UpdateNineSliceOverlay();
    // The occluder overlay follows the document's export settings, or the tolerance last chosen
    // for a picture that is no tileset.
    void UpdateOccluderView();
    void SetLastOccluderTolerance(int32_t ATolerance) { FLastOccluderTolerance = ATolerance; }
    // The view flags of the preferences: read into the canvas at start, written back from it.
    void ApplyViewPreferences();
    void SaveViewPreferences();
    // The terrain overlay of a tileset's canvas: 0 hidden, 1 filled zones, 2 outlines only.
    void SetTerrainOverlay(int32_t AValue);
    // Replaces the document's guides as one undoable step.
    void SetGuides(const std::vector<TGuide>& AGuides, const std::string& ADescription);

private:
    void ActOnionSettings();
    void ActCheckView();
    void ActToggleIsolated();
    void ActToggleRulers();
    void ActToggleGuides();
    void ActToggleLockGuides();
    void ActToggleSnapGuides();
    void ActClearGuides();
    void ActTestLight();
    void ActNewNormalLayer();
    void ActFillFlat();
    void ActShowFrameData();
    void ActShowNineSlice();
    void ActShowOccluders();
    void ActShowCollisions();
    void ActShowGrids();
    void ActWrapMode();
    // Switches a display flag of the canvas; the command's entry shows the new state.
    void ToggleCanvasFlag(bool (TPixelCanvasView::*AGet)() const, void (TPixelCanvasView::*ASet)(bool),
                          const char* ACommand);
    void SetWrapMode(int32_t AMode);
    void ActWrapTiles();
    // Drawing wraps round the tile only in a tileset, while its entry is checked.
    void FollowWrapTiles();
    void ActTerrainOverlay();
    void ApplyGuideState(bool AShowRulers, bool AShowGuides, bool AGuidesLocked, bool ASnapGuides);
    bool SnapGuidesChecked() const;
    void UpdateIsolatedStatus();
    void CanvasGuideEdit(int32_t AIndex);
    // Enables the view commands that depend on the document's kind.
    void UpdateViewActions();
    // The tag of the radio entry that runs the current handler.
    int32_t TriggeredTag(int32_t ADefault) const;

    int32_t FLastOccluderTolerance = 0;
    QMenu* FTerrainOverlayMenu = nullptr;  // "Tileset/Mostra i terreni"
};

} // namespace qm
