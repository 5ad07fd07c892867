// The view commands of the window: onion skin, check views, isolated pixels, rulers and guides,
// the test light, the two normals-layer commands, the overlays of the canvas and wrapped drawing.

#include "mainwindow/UFormMain.h"
#include "mainwindow/parts/UAnimationPart.h"

#include "algorithms/UCompositor.h"
#include "model/UGridSettings.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "operations/ULayerOps.h"
#include "operations/ui/UFormOnionSettings.h"
#include "shell/ui/UFormGuidePosition.h"
#include "tools/UToolContext.h"
#include "views/UPaletteGroupsView.h"
#include "views/UPaletteView.h"
#include "views/UPixelCanvasView.h"
#include "views/core/UViewCommands.h"

#include <QAction>
#include <QLabel>

#include <algorithm>
#include <memory>

namespace qm {

namespace {

// The tag of the action that runs the current handler.
int32_t SenderTag(QObject* ASender, int32_t ADefault)
{
    // Returns ADefault when the handler was not reached through a QAction, for instance when
    // sender() is null because the method was called directly. Otherwise it returns the action's
    // data as an integer, which is 0 when that data is not a number.
    const auto* action = qobject_cast<QAction*>(ASender);
    return action ? action->data().toInt() : ADefault;
}

// Makes the group behave like a radio set: each action is checked exactly when its data equals
// ATag. A tag that no action carries leaves the whole group unchecked.
void CheckGroupMember(const std::vector<QAction*>& AGroup, int32_t ATag)
{
    for (QAction* action : AGroup) action->setChecked(action->data().toInt() == ATag);
}

// Tolerates a null action, so menu checks can be updated whether or not that action was created.
void SetChecked(QAction* AAction, bool AChecked)
{
    if (AAction) AAction->setChecked(AChecked);
}

} // namespace

// Maps each command name to a handler on this window. Some names differ from the method they run,
// e.g. ActToggleFrameData runs ActShowFrameData and ActGridsDialog runs ActGrids. Every lambda
// captures this, so the map must not be used once the window is gone.
std::unordered_map<std::string, std::function<void()>> TFormMain::ViewMenuCommands()
{
    return {
        {"ActToggleOnion", [this] { ActToggleOnion(); }},
        {"ActOnionSettings", [this] { ActOnionSettings(); }},
        {"ActCheckView", [this] { ActCheckView(); }},
        {"ActToggleIsolated", [this] { ActToggleIsolated(); }},
        {"ActToggleRulers", [this] { ActToggleRulers(); }},
        {"ActToggleGuides", [this] { ActToggleGuides(); }},
        {"ActToggleLockGuides", [this] { ActToggleLockGuides(); }},
        {"ActToggleSnapGuides", [this] { ActToggleSnapGuides(); }},
        {"ActClearGuides", [this] { ActClearGuides(); }},
        {"ActTestLight", [this] { ActTestLight(); }},
        {"ActNewNormalLayer", [this] { ActNewNormalLayer(); }},
        {"ActFillFlat", [this] { ActFillFlat(); }},
        {"ActToggleFrameData", [this] { ActShowFrameData(); }},
        {"ActToggleNineSlice", [this] { ActShowNineSlice(); }},
        {"ActToggleOccluders", [this] { ActShowOccluders(); }},
        {"ActWrapMode", [this] { ActWrapMode(); }},
        {"ActToggleCollisions", [this] { ActShowCollisions(); }},
        {"ActGridsDialog", [this] { ActGrids(); }},
        {"ActToggleGrids", [this] { ActShowGrids(); }},
        {"ActToggleSnap", [this] { ActSnap(); }},
        {"ActIsoSettings", [this] { ActIsoSettings(); }},
        {"ActToggleAxisGuides", [this] { ActAxisGuides(); }},
        {"ActToggleIsoSymmetry", [this] { ActIsoSymmetry(); }},
        {"ActTilingPreview", [this] { ActTilingPreview(); }},
        {"ActSymmetry", [this] { ActSymmetry(); }},
        {"ActAxisPosition", [this] { ActAxisPosition(); }},
    };
}

void TFormMain::InitViewCommands()
{
    // The canvas callbacks are wired only when the canvas exists. Guide drags and guide edits on
    // the canvas come back here and go through SetGuides, and changes to the isolated-pixel count
    // refresh the status label.
    if (FCanvasView) {
        FCanvasView->OnGuidesChanged = [this](TPixelCanvasView&, const std::vector<TGuide>& AGuides) {
            CanvasGuidesChanged(AGuides);
        };
        FCanvasView->OnGuideEdit = [this](TPixelCanvasView&, int32_t AIndex) { CanvasGuideEdit(AIndex); };
        FCanvasView->OnIsolatedChange = [this](TPixelCanvasView&) { UpdateIsolatedStatus(); };
    }
    // Starts with no symmetry and wrap mode 0. SetWrapMode also checks the matching wrap action
    // and, when a tool context exists, pushes both wrap axes to it.
    SetSymmetryMode(TSymmetryMode::None);
    SetWrapMode(0);
}

// ---- Onion skin ----------------------------------------------------------------------------

void TFormMain::ActToggleOnion()
{
    if (!FCanvasView) return;
    // The whole settings struct is read and written back, so only Enabled changes and the other
    // onion options are kept.
    TOnionSettings onion = FCanvasView->GetOnion();
    onion.Enabled = !onion.Enabled;
    FCanvasView->SetOnion(onion);
    SetOnionChecked(onion.Enabled);
    // The skin stays enabled on a document with fewer than two frames; the user only gets a status
    // hint.
    if (onion.Enabled && FDocument && FDocument->FrameCount() < 2)
        SetStatusMessage(Translate("La traccia si vede quando ci sono almeno due frame"));
}

void TFormMain::ActOnionSettings()
{
    if (!FCanvasView) return;
    // The dialog starts from the canvas's current onion settings.
    auto* dialog = new TFormOnionSettings(this, FTheme, FCanvasView->GetOnion());
    if (dialog->exec() == QDialog::Accepted) {
        TOnionSettings onion = dialog->Settings();
        // Accepting the dialog also switches the onion skin on, even if it was off; cancelling
        // changes nothing.
        onion.Enabled = true;
        FCanvasView->SetOnion(onion);
        SetOnionChecked(true);
    }
    // Deleted in both branches; the accepted settings were already copied out.
    delete dialog;
}

// ---- Check views and isolated pixels -------------------------------------------------------

void TFormMain::ApplyCheckView(TCheckView AView, bool AShowIsolated)
{
    // Every view that draws colours gets the same check view: the main canvas, the preview, the
    // animation part and both palette views. The null checks let any optional view be absent.
    for (TPixelCanvasView* canvas : {FCanvasView, FPreview})
        if (canvas) canvas->SetCheckView(AView);
    FAnimation->SetCheckView(AView);
    if (FPaletteView) FPaletteView->SetCheckView(AView);
    if (FGroupsView) FGroupsView->SetCheckView(AView);
    // The menu group is synced by tag, so each check-view action's data must equal the numeric
    // value of its TCheckView.
    CheckGroupMember(FActCheckViews, static_cast<int32_t>(AView));
    // Isolated pixels are shown only on the main canvas. The status label is refreshed last so
    // that it reads the flag just set.
    if (FCanvasView) FCanvasView->SetShowIsolated(AShowIsolated);
    SetChecked(FActIsolated, AShowIsolated);
    UpdateIsolatedStatus();
}

void TFormMain::ActCheckView()
{
    if (!FCanvasView) return;
    // A missing sender gives tag 0, and the tag is clamped to 0..6 (e.g. 9 becomes 6), so the cast
    // always yields a value in that range. ChosenCheckView then decides from the current and
    // chosen views, and the isolated flag is kept.
    const auto chosen = static_cast<TCheckView>(std::clamp(SenderTag(sender(), 0), 0, 6));
    ApplyCheckView(ChosenCheckView(FCanvasView->GetCheckView(), chosen), FCanvasView->GetShowIsolated());
}

void TFormMain::ActToggleIsolated()
{
    if (!FCanvasView) return;
    // Keeps the current check view and flips only the isolated flag. It uses the same path as a
    // check-view change, so menu checks and the status label follow.
    ApplyCheckView(FCanvasView->GetCheckView(), !FCanvasView->GetShowIsolated());
}

void TFormMain::UpdateIsolatedStatus()
{
    if (!FStatusIsolated) return;
    // With isolated pixels hidden, the count is not queried and 0 is passed to IsolatedStatusText.
    const bool shown = FCanvasView && FCanvasView->GetShowIsolated();
    FStatusIsolated->setText(
        QString::fromStdString(IsolatedStatusText(shown, shown ? FCanvasView->GetIsolatedCount() : 0)));
}

// ---- Rulers and guides ---------------------------------------------------------------------

void TFormMain::ApplyGuideState(bool AShowRulers, bool AShowGuides, bool AGuidesLocked, bool ASnapGuides)
{
    if (FCanvasView) {
        FCanvasView->SetShowRulers(AShowRulers);
        FCanvasView->SetShowGuides(AShowGuides);
        FCanvasView->SetGuidesLocked(AGuidesLocked);
    }
    // Menu checks mirror the arguments, not the canvas, so they are set even when there is no
    // canvas.
    SetChecked(FActRulers, AShowRulers);
    SetChecked(FActShowGuides, AShowGuides);
    SetChecked(FActLockGuides, AGuidesLocked);
    // Snapping to guides has no setting on the canvas; its state lives only in FActSnapGuides,
    // which is why the toggles read it from that action.
    SetChecked(FActSnapGuides, ASnapGuides);
    // The tool context gets GuideSnapActive of both the snap flag and the show flag, not the snap
    // flag alone.
    if (FContext) FContext->SetGuideSnap(GuideSnapActive(ASnapGuides, AShowGuides));
}

void TFormMain::ActToggleRulers()
{
    if (!FCanvasView) return;
    // Flips the rulers and passes the other three flags as they are, so one toggle never disturbs
    // another. The three toggles below follow the same pattern, each inverting its own argument.
    ApplyGuideState(!FCanvasView->GetShowRulers(), FCanvasView->GetShowGuides(), FCanvasView->GetGuidesLocked(),
                    FActSnapGuides && FActSnapGuides->isChecked());
}

void TFormMain::ActToggleGuides()
{
    if (!FCanvasView) return;
    ApplyGuideState(FCanvasView->GetShowRulers(), !FCanvasView->GetShowGuides(), FCanvasView->GetGuidesLocked(),
                    FActSnapGuides && FActSnapGuides->isChecked());
}

void TFormMain::ActToggleLockGuides()
{
    if (!FCanvasView) return;
    ApplyGuideState(FCanvasView->GetShowRulers(), FCanvasView->GetShowGuides(), !FCanvasView->GetGuidesLocked(),
                    FActSnapGuides && FActSnapGuides->isChecked());
}

void TFormMain::ActToggleSnapGuides()
{
    if (!FCanvasView) return;
    // Snap is inverted from the action's check. With no snap action it reads as false, so the
    // request is to turn snapping on.
    ApplyGuideState(FCanvasView->GetShowRulers(), FCanvasView->GetShowGuides(), FCanvasView->GetGuidesLocked(),
                    !(FActSnapGuides && FActSnapGuides->isChecked()));
}

void TFormMain::SetGuides(const std::vector<TGuide>& AGuides, const std::string& ADescription)
{
    if (!FDocument) return;
    // Guides are stored inside the document's grid settings. The settings are cloned, only Guides
    // is replaced, and the whole clone goes to ApplyGrids with ADescription, so every other grid
    // setting carries over unchanged.
    std::unique_ptr<TGridSettings> settings = FDocument->Grids().Clone();
    settings->Guides = AGuides;
    ApplyGrids(std::move(settings), ADescription);
}

void TFormMain::ActClearGuides()
{
    // Nothing is applied when there are no guides, so clearing an empty list makes no change.
    if (!FDocument || FDocument->Grids().Guides.empty()) return;
    SetGuides({}, Translate("Cancella tutte le guide"));
}

void TFormMain::CanvasGuidesChanged(const std::vector<TGuide>& AGuides)
{
    SetGuides(AGuides, Translate("Linee guida"));
}

void TFormMain::CanvasGuideEdit(int32_t AIndex)
{
    // Guide editing is ignored in capture mode.
    if (!FDocument || FOptions.CaptureMode) return;
    std::vector<TGuide> guides = FDocument->Grids().Guides;
    // An index outside the current guide list is ignored.
    if (AIndex < 0 || AIndex >= static_cast<int32_t>(guides.size())) return;
    const TGuide guide = guides[static_cast<size_t>(AIndex)];
    int position = guide.Position;
    // The dialog's upper bound follows the guide's axis: a vertical guide is limited by the
    // document width, a horizontal one by its height. For example, on a 64 x 32 document a
    // vertical guide gets 64.
    const int maximum = guide.Vertical ? FDocument->Width() : FDocument->Height();
    // Cancelling the dialog leaves the guides untouched. Otherwise the edited position replaces
    // only this guide and keeps its orientation.
    if (!EditGuidePosition(this, FTheme, guide.Vertical, maximum, position)) return;
    guides[static_cast<size_t>(AIndex)] = TGuide::Create(guide.Vertical, position);
    SetGuides(guides, Translate("Linee guida"));
}

// ---- Test light and normals ----------------------------------------------------------------

void TFormMain::ApplyTestLight(int32_t ALight)
{
    // The light is clamped by ClampTestLight before use, and the menu check follows the clamped
    // value, not the requested one.
    const int32_t light = ClampTestLight(ALight);
    if (FCanvasView) FCanvasView->SetTestLight(light);
    CheckGroupMember(FActLights, light);
}

void TFormMain::ActTestLight()
{
    // Without a QAction sender the tag defaults to -1.
    ApplyTestLight(SenderTag(sender(), -1));
    // The result is read back from the canvas. When a light is active (non-negative) but the
    // document has no normals layer, the light still applies and only a status hint is shown.
    if (FCanvasView && FCanvasView->GetTestLight() >= 0 && FDocument && !HasNormalsLayer(*FDocument))
        SetStatusMessage(Translate("Senza livelli di normali la luce vede solo superfici piatte"));
}

void TFormMain::ActNewNormalLayer()
{
    if (!FDocument || !FHistory || !FContext) return;
    // added stays -1 until the command body runs; the new layer is selected only when
    // RunDocumentCommand reports success.
    int32_t added = -1;
    // The current layer index is taken before the command runs, so the new layer is placed
    // relative to the layer selected at that moment.
    const int32_t above = FContext->LayerIndex();
    if (RunDocumentCommand([&] { added = TLayerOps(*FDocument, *FHistory).AddNormalLayer(above, Translate("Normali")); }))
        FContext->SetLayerIndex(added);
}

void TFormMain::ActFillFlat()
{
    if (!FDocument || !FHistory || !FContext) return;
    int32_t count = 0;
    // The fill acts on the layer selected when the command starts. The pixel count from TLayerOps
    // is reported only if the command succeeded.
    const int32_t layer = FContext->LayerIndex();
    if (RunDocumentCommand([&] { count = TLayerOps(*FDocument, *FHistory).FillFlatNormals(layer); }))
        SetStatusMessage(TranslateFmt("Normale piatta in %d pixel", count));
}

// ---- Overlays and wrapped drawing ----------------------------------------------------------

void TFormMain::ActShowFrameData()
{
    if (!FCanvasView) return;
    // The canvas holds this flag, and the action is then set from the canvas, so the check matches
    // what the canvas ended up with. ActShowCollisions works the same way.
    FCanvasView->SetShowFrameData(!FCanvasView->GetShowFrameData());
    SetChecked(FActShowFrameData, FCanvasView->GetShowFrameData());
}

void TFormMain::ActShowCollisions()
{
    if (!FCanvasView) return;
    FCanvasView->SetShowCollisions(!FCanvasView->GetShowCollisions());
    SetChecked(FActShowCollisions, FCanvasView->GetShowCollisions());
}

void TFormMain::ActShowNineSlice()
{
    // Here the action's check is the stored state: it is flipped first, and the canvas overlay is
    // derived from it.
    if (FActShowNineSlice) FActShowNineSlice->setChecked(!FActShowNineSlice->isChecked());
    UpdateNineSliceOverlay();
}

void TFormMain::UpdateNineSliceOverlay()
{
    if (!FCanvasView) return;
    const std::shared_ptr<ITool> tool = FCanvasView->GetTool();
    // NineSliceOverlayShown decides from the action's check and the current tool's id, using an
    // empty id when no tool is set. The result changes whenever either input does, so this has to
    // run again after such a change.
    FCanvasView->SetShowNineSlice(
        NineSliceOverlayShown(FActShowNineSlice && FActShowNineSlice->isChecked(), tool ? tool->GetId() : std::string()));
}

void TFormMain::ActShowOccluders()
{
    if (FActShowOccluders) FActShowOccluders->setChecked(!FActShowOccluders->isChecked());
    // The occluder source and tolerance are refreshed before visibility is set, so switching the
    // overlay on draws from the current document.
    UpdateOccluderView();
    if (FCanvasView) FCanvasView->SetShowOccluders(FActShowOccluders && FActShowOccluders->isChecked());
}

void TFormMain::UpdateOccluderView()
{
    if (!FCanvasView) return;
    // The view is built from the current document, which may be null, and the last tolerance used.
    const TOccluderView view = OccluderViewFor(FDocument, FLastOccluderTolerance);
    FCanvasView->SetOccluderSource(view.Source);
    FCanvasView->SetOccluderTolerance(view.Tolerance);
}

void TFormMain::ActWrapMode() { SetWrapMode(SenderTag(sender(), 0)); }

void TFormMain::SetWrapMode(int32_t AMode)
{
    // Modes are clamped to 0..3, e.g. tag 5 becomes 3. The action group is synced even when there
    // is no tool context.
    const int32_t mode = std::clamp(AMode, 0, 3);
    CheckGroupMember(FWrapActions, mode);
    if (!FContext) return;
    // WrapModeX and WrapModeY split one mode into separate flags for the two canvas axes.
    FContext->SetWrapCanvasX(WrapModeX(mode));
    FContext->SetWrapCanvasY(WrapModeY(mode));
}

// ---- Preferences and enabling --------------------------------------------------------------

void TFormMain::ApplyViewPreferences()
{
    // FPreferences is dereferenced without a check, so it must be set before this runs.
    const TPreferences& p = *FPreferences;
    if (FCanvasView) {
        FCanvasView->SetShowPixelGrid(p.ShowPixelGrid);
        FCanvasView->SetShowGrids(p.ShowGrids);
    }
    SetChecked(FActGrid, p.ShowPixelGrid);
    SetChecked(FActShowGrids, p.ShowGrids);
    // A stored check view outside 0..6 is clamped before the cast, as in ActCheckView. Check view
    // and guides go through the same apply methods as the menu commands, so the menus, the canvas
    // and the tool context all follow.
    ApplyCheckView(static_cast<TCheckView>(std::clamp(p.CheckView, 0, 6)), p.ShowIsolated);
    ApplyGuideState(p.ShowRulers, p.ShowGuides, p.LockGuides, p.SnapToGuides);
}

void TFormMain::SaveViewPreferences()
{
    // Needs both the canvas and the preferences. The canvas is the source for every flag except
    // snapping to guides, which comes from its action.
    if (!FCanvasView || !FPreferences) return;
    TPreferences& p = *FPreferences;
    p.ShowPixelGrid = FCanvasView->GetShowPixelGrid();
    p.ShowGrids = FCanvasView->GetShowGrids();
    p.CheckView = static_cast<int>(FCanvasView->GetCheckView());
    p.ShowIsolated = FCanvasView->GetShowIsolated();
    p.ShowRulers = FCanvasView->GetShowRulers();
    p.ShowGuides = FCanvasView->GetShowGuides();
    p.LockGuides = FCanvasView->GetGuidesLocked();
    p.SnapToGuides = FActSnapGuides && FActSnapGuides->isChecked();
    p.TerrainOverlay = static_cast<int>(FCanvasView->GetTerrainOverlay());
}

void TFormMain::UpdateViewActions()
{
    const TSpriteDocument* document = FDocument;
    // With no document every action below is disabled. The two iso actions depend only on the
    // IsoEnabled flag in the document's grid settings.
    const bool iso = document && document->Grids().IsoEnabled;
    if (FActShowFrameData) FActShowFrameData->setEnabled(document && document->AllowsFrameData());
    if (FActShowNineSlice) FActShowNineSlice->setEnabled(document && document->AllowsNineSlice());
    if (FActShowCollisions) FActShowCollisions->setEnabled(document && document->IsTileset());
    // Wrapped drawing is disabled when the document's sheet reports IsSheet.
    for (QAction* action : FWrapActions) action->setEnabled(document && !document->Sheet().IsSheet());
    if (FActAxisGuides) FActAxisGuides->setEnabled(iso);
    if (FActIsoSymmetry) FActIsoSymmetry->setEnabled(iso);
}

} // namespace qm
