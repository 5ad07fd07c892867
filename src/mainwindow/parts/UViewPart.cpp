// The view commands of the window: onion skin, check views, isolated pixels, rulers and guides,
// the test light, the two normals-layer commands, the overlays of the canvas and wrapped drawing.

#include "mainwindow/parts/UViewPart.h"
#include "mainwindow/UWindowStatusBar.h"

#include "mainwindow/parts/UGridsEdit.h"

#include "algorithms/UCompositor.h"
#include "model/UGridSettings.h"
#include "model/ULocalization.h"
#include "model/UPlural.h"
#include "model/USpriteDocument.h"
#include "operations/ULayerOps.h"
#include "operations/ui/UFormOnionSettings.h"
#include "shell/UPreferences.h"
#include "shell/UTheme.h"
#include "shell/ui/UFormGuidePosition.h"
#include "tools/UToolContext.h"
#include "views/UPixelCanvasView.h"
#include "views/core/UDocumentCommandState.h"
#include "views/core/UViewCommands.h"
#include "views/core/UViewFilters.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <memory>

namespace qm {

namespace {

void CheckGroupMember(const std::vector<QAction*>& AGroup, int32_t ATag)
{
    for (QAction* action : AGroup) action->setChecked(action->data().toInt() == ATag);
}

void SetChecked(QAction* AAction, bool AChecked)
{
    if (AAction) AAction->setChecked(AChecked);
}

bool IsChecked(const QAction* AAction) { return AAction && AAction->isChecked(); }

} // namespace

void TViewPart::AddMenuCommands(TMenuCommands& ACommands)
{
    const std::pair<const char*, void (TViewPart::*)()> commands[] = {
        {"ActToggleOnion", &TViewPart::ActToggleOnion},
        {"ActOnionSettings", &TViewPart::ActOnionSettings},
        {"ActCheckView", &TViewPart::ActCheckView},
        {"ActToggleIsolated", &TViewPart::ActToggleIsolated},
        {"ActToggleRulers", &TViewPart::ActToggleRulers},
        {"ActToggleGuides", &TViewPart::ActToggleGuides},
        {"ActToggleLockGuides", &TViewPart::ActToggleLockGuides},
        {"ActToggleSnapGuides", &TViewPart::ActToggleSnapGuides},
        {"ActClearGuides", &TViewPart::ActClearGuides},
        {"ActTestLight", &TViewPart::ActTestLight},
        {"ActNewNormalLayer", &TViewPart::ActNewNormalLayer},
        {"ActFillFlat", &TViewPart::ActFillFlat},
        {"ActToggleFrameData", &TViewPart::ActShowFrameData},
        {"ActToggleNineSlice", &TViewPart::ActShowNineSlice},
        {"ActToggleOccluders", &TViewPart::ActShowOccluders},
        {"ActWrapMode", &TViewPart::ActWrapMode},
        {"ActToggleWrapTiles", &TViewPart::ActWrapTiles},
        {"ActTerrainOverlay", &TViewPart::ActTerrainOverlay},
        {"ActToggleCollisions", &TViewPart::ActShowCollisions},
        {"ActToggleGrids", &TViewPart::ActShowGrids},
    };
    for (const auto& [command, handler] : commands) ACommands.emplace(command, [this, handler] { (this->*handler)(); });
}

void TViewPart::MenusBuilt()
{
    if (TPixelCanvasView* canvas = FHost.CanvasView()) {
        canvas->OnGuidesChanged = [this](TPixelCanvasView&, const std::vector<TGuide>& AGuides) {
            SetGuides(AGuides, Translate("Linee guida"));
        };
        canvas->OnGuideEdit = [this](TPixelCanvasView&, int32_t AIndex) { CanvasGuideEdit(AIndex); };
        canvas->OnIsolatedChange = [this](TPixelCanvasView&) { UpdateIsolatedStatus(); };
    }
    SetWrapMode(0);
}

void TViewPart::SessionBound()
{
    UpdateOccluderView();
    UpdateViewActions();
}

int32_t TViewPart::TriggeredTag(int32_t ADefault) const
{
    const QAction* action = FHost.TriggeredAction();
    return action ? action->data().toInt() : ADefault;
}

// ---- Onion skin ----------------------------------------------------------------------------

void TViewPart::ActToggleOnion()
{
    if (!FHost.CanvasView()) return;
    const bool enabled = !FHost.OnionEnabled();
    FHost.SetOnionEnabled(enabled);
    const TSpriteDocument* document = FHost.Document();
    if (enabled && document && document->FrameCount() < 2)
        FHost.Context()->ShowRefusal(Translate("La traccia si vede quando ci sono almeno due frame"),
                                     [this](const TToolContext& AContext) {
                                         return FHost.OnionEnabled() && AContext.Document() &&
                                                AContext.Document()->FrameCount() < 2;
                                     });
    FHost.Context()->CheckRefusal();
}

void TViewPart::ActOnionSettings()
{
    TPixelCanvasView* canvas = FHost.CanvasView();
    if (!canvas) return;
    auto* dialog = new TFormOnionSettings(FHost.DialogOwner(), FHost.Theme(), canvas->GetOnion());
    if (dialog->exec() == QDialog::Accepted) {
        TOnionSettings onion = dialog->Settings();
        onion.Enabled = true;
        canvas->SetOnion(onion);
        FHost.SetOnionEnabled(true);
    }
    delete dialog;
}

// ---- Check views and isolated pixels -------------------------------------------------------

void TViewPart::ApplyCheckView(TCheckView AView, bool AShowIsolated)
{
    FHost.ShowCheckView(AView);
    CheckGroupMember(FHost.CommandActions("ActCheckView"), static_cast<int32_t>(AView));
    if (TPixelCanvasView* canvas = FHost.CanvasView()) canvas->SetShowIsolated(AShowIsolated);
    SetChecked(FHost.CommandAction("ActToggleIsolated"), AShowIsolated);
    UpdateIsolatedStatus();
}

void TViewPart::ActCheckView()
{
    const TPixelCanvasView* canvas = FHost.CanvasView();
    if (!canvas) return;
    const auto chosen = static_cast<TCheckView>(std::clamp(TriggeredTag(0), 0, 6));
    ApplyCheckView(ChosenCheckView(canvas->GetCheckView(), chosen), canvas->GetShowIsolated());
}

void TViewPart::ActToggleIsolated()
{
    const TPixelCanvasView* canvas = FHost.CanvasView();
    if (!canvas) return;
    ApplyCheckView(canvas->GetCheckView(), !canvas->GetShowIsolated());
}

void TViewPart::UpdateIsolatedStatus()
{
    const TPixelCanvasView* canvas = FHost.CanvasView();
    const bool shown = canvas && canvas->GetShowIsolated();
    FHost.StatusBar().SetIsolated(IsolatedStatusText(shown, shown ? canvas->GetIsolatedCount() : 0));
}

// ---- Rulers and guides ---------------------------------------------------------------------

void TViewPart::ApplyGuideState(bool AShowRulers, bool AShowGuides, bool AGuidesLocked, bool ASnapGuides)
{
    if (TPixelCanvasView* canvas = FHost.CanvasView()) {
        canvas->SetShowRulers(AShowRulers);
        canvas->SetShowGuides(AShowGuides);
        canvas->SetGuidesLocked(AGuidesLocked);
    }
    SetChecked(FHost.CommandAction("ActToggleRulers"), AShowRulers);
    SetChecked(FHost.CommandAction("ActToggleGuides"), AShowGuides);
    SetChecked(FHost.CommandAction("ActToggleLockGuides"), AGuidesLocked);
    SetChecked(FHost.CommandAction("ActToggleSnapGuides"), ASnapGuides);
    if (TToolContext* context = FHost.Context()) context->SetGuideSnap(GuideSnapActive(ASnapGuides, AShowGuides));
}

bool TViewPart::SnapGuidesChecked() const { return IsChecked(FHost.CommandAction("ActToggleSnapGuides")); }

void TViewPart::ActToggleRulers()
{
    const TPixelCanvasView* canvas = FHost.CanvasView();
    if (!canvas) return;
    ApplyGuideState(!canvas->GetShowRulers(), canvas->GetShowGuides(), canvas->GetGuidesLocked(), SnapGuidesChecked());
}

void TViewPart::ActToggleGuides()
{
    const TPixelCanvasView* canvas = FHost.CanvasView();
    if (!canvas) return;
    ApplyGuideState(canvas->GetShowRulers(), !canvas->GetShowGuides(), canvas->GetGuidesLocked(), SnapGuidesChecked());
}

void TViewPart::ActToggleLockGuides()
{
    const TPixelCanvasView* canvas = FHost.CanvasView();
    if (!canvas) return;
    ApplyGuideState(canvas->GetShowRulers(), canvas->GetShowGuides(), !canvas->GetGuidesLocked(), SnapGuidesChecked());
}

void TViewPart::ActToggleSnapGuides()
{
    const TPixelCanvasView* canvas = FHost.CanvasView();
    if (!canvas) return;
    ApplyGuideState(canvas->GetShowRulers(), canvas->GetShowGuides(), canvas->GetGuidesLocked(), !SnapGuidesChecked());
}

void TViewPart::SetGuides(const std::vector<TGuide>& AGuides, const std::string& ADescription)
{
    const TSpriteDocument* document = FHost.Document();
    if (!document) return;
    std::unique_ptr<TGridSettings> settings = document->Grids().Clone();
    settings->Guides = AGuides;
    ReplaceGrids(FHost, std::move(settings), ADescription);
}

void TViewPart::ActClearGuides()
{
    const TSpriteDocument* document = FHost.Document();
    if (!document || document->Grids().Guides.empty()) return;
    SetGuides({}, Translate("Cancella tutte le guide"));
}

void TViewPart::CanvasGuideEdit(int32_t AIndex)
{
    const TSpriteDocument* document = FHost.Document();
    if (!document || FHost.StartOptions().CaptureMode) return;
    std::vector<TGuide> guides = document->Grids().Guides;
    if (AIndex < 0 || AIndex >= static_cast<int32_t>(guides.size())) return;
    const TGuide guide = guides[static_cast<size_t>(AIndex)];
    int position = guide.Position;
    const int maximum = guide.Vertical ? document->Width() : document->Height();
    const uint64_t identity = ActiveIdentity();
    if (!EditGuidePosition(FHost.DialogOwner(), FHost.Theme(), guide.Vertical, maximum, position) || !StillActive(identity))
        return;
    guides[static_cast<size_t>(AIndex)] = TGuide::Create(guide.Vertical, position);
    SetGuides(guides, Translate("Linee guida"));
}

// ---- Test light and normals ----------------------------------------------------------------

void TViewPart::ApplyTestLight(int32_t ALight)
{
    const int32_t light = ClampTestLight(ALight);
    if (TPixelCanvasView* canvas = FHost.CanvasView()) canvas->SetTestLight(light);
    CheckGroupMember(FHost.CommandActions("ActTestLight"), light);
}

void TViewPart::ActTestLight()
{
    ApplyTestLight(TriggeredTag(-1));
    const TPixelCanvasView* canvas = FHost.CanvasView();
    const TSpriteDocument* document = FHost.Document();
    if (canvas && canvas->GetTestLight() >= 0 && document && !HasNormalsLayer(*document))
        FHost.Context()->ShowRefusal(Translate("Senza livelli di normali la luce vede solo superfici piatte"),
                                     [this](const TToolContext& AContext) {
                                         const TPixelCanvasView* view = FHost.CanvasView();
                                         return view && view->GetTestLight() >= 0 && AContext.Document() &&
                                                !HasNormalsLayer(*AContext.Document());
                                     });
    FHost.Context()->CheckRefusal();
}

void TViewPart::ActNewNormalLayer()
{
    TSpriteDocument* document = FHost.Document();
    THistory* history = FHost.History();
    TToolContext* context = FHost.Context();
    if (!document || !history || !context) return;
    int32_t added = -1;
    const int32_t above = context->LayerIndex();
    if (FHost.RunDocumentCommand(
            [&] { added = TLayerOps(*document, *history).AddNormalLayer(above, Translate("Normali")); }))
        context->SetLayerIndex(added);
}

void TViewPart::ActFillFlat()
{
    TSpriteDocument* document = FHost.Document();
    THistory* history = FHost.History();
    TToolContext* context = FHost.Context();
    if (!document || !history || !context) return;
    int32_t count = 0;
    const int32_t layer = context->LayerIndex();
    if (FHost.RunDocumentCommand([&] { count = TLayerOps(*document, *history).FillFlatNormals(layer); }))
        FHost.SetStatusMessage(TranslatePlural("Normale piatta in %d pixel", "Normale piatta in %d pixel", count));
}

// ---- Overlays and wrapped drawing ----------------------------------------------------------

void TViewPart::ToggleCanvasFlag(bool (TPixelCanvasView::*AGet)() const, void (TPixelCanvasView::*ASet)(bool),
                                 const char* ACommand)
{
    TPixelCanvasView* canvas = FHost.CanvasView();
    if (!canvas) return;
    (canvas->*ASet)(!(canvas->*AGet)());
    SetChecked(FHost.CommandAction(ACommand), (canvas->*AGet)());
}

void TViewPart::ActShowFrameData()
{
    ToggleCanvasFlag(&TPixelCanvasView::GetShowFrameData, &TPixelCanvasView::SetShowFrameData, "ActToggleFrameData");
}

void TViewPart::ActShowGrids()
{
    ToggleCanvasFlag(&TPixelCanvasView::GetShowGrids, &TPixelCanvasView::SetShowGrids, "ActToggleGrids");
}

void TViewPart::ActShowCollisions()
{
    ToggleCanvasFlag(&TPixelCanvasView::GetShowCollisions, &TPixelCanvasView::SetShowCollisions, "ActToggleCollisions");
}

void TViewPart::ActShowNineSlice()
{
    if (QAction* action = FHost.CommandAction("ActToggleNineSlice")) action->setChecked(!action->isChecked());
    UpdateNineSliceOverlay();
}

void TViewPart::UpdateNineSliceOverlay()
{
    TPixelCanvasView* canvas = FHost.CanvasView();
    if (!canvas) return;
    const std::shared_ptr<ITool> tool = canvas->GetTool();
    canvas->SetShowNineSlice(
        NineSliceOverlayShown(IsChecked(FHost.CommandAction("ActToggleNineSlice")), tool ? tool->GetId() : std::string()));
}

void TViewPart::ActShowOccluders()
{
    QAction* action = FHost.CommandAction("ActToggleOccluders");
    if (action) action->setChecked(!action->isChecked());
    UpdateOccluderView();
    if (TPixelCanvasView* canvas = FHost.CanvasView()) canvas->SetShowOccluders(IsChecked(action));
}

void TViewPart::UpdateOccluderView()
{
    TPixelCanvasView* canvas = FHost.CanvasView();
    if (!canvas) return;
    const TOccluderView view = OccluderViewFor(FHost.Document(), FLastOccluderTolerance);
    canvas->SetOccluderSource(view.Source);
    canvas->SetOccluderTolerance(view.Tolerance);
}

void TViewPart::ActWrapMode() { SetWrapMode(TriggeredTag(0)); }

void TViewPart::SetWrapMode(int32_t AMode)
{
    const int32_t mode = std::clamp(AMode, 0, 3);
    CheckGroupMember(FHost.CommandActions("ActWrapMode"), mode);
    TToolContext* context = FHost.Context();
    if (!context) return;
    context->SetWrapCanvasX(WrapModeX(mode));
    context->SetWrapCanvasY(WrapModeY(mode));
}

void TViewPart::ActWrapTiles()
{
    QAction* action = FHost.CommandAction("ActToggleWrapTiles");
    if (!action) return;
    action->setChecked(!action->isChecked());
    FollowWrapTiles();
}

void TViewPart::FollowWrapTiles()
{
    const QAction* action = FHost.CommandAction("ActToggleWrapTiles");
    const TSpriteDocument* document = FHost.Document();
    if (TToolContext* context = FHost.Context())
        context->SetWrapTiles(document && document->IsTileset() && action && action->isChecked());
}

// ---- Terrain overlay -----------------------------------------------------------------------

void TViewPart::ActTerrainOverlay()
{
    if (const QAction* action = FHost.TriggeredAction()) SetTerrainOverlay(action->data().toInt());
}

void TViewPart::SetTerrainOverlay(int32_t AValue)
{
    const int32_t value = std::clamp(AValue, 0, 2);
    if (TPixelCanvasView* canvas = FHost.CanvasView()) canvas->SetTerrainOverlay(static_cast<TTerrainOverlay>(value));
    CheckGroupMember(FHost.CommandActions("ActTerrainOverlay"), value);
}

// ---- Preferences and enabling --------------------------------------------------------------

void TViewPart::ApplyViewPreferences()
{
    const TPreferences& p = FHost.Preferences();
    if (TPixelCanvasView* canvas = FHost.CanvasView()) {
        canvas->SetShowPixelGrid(p.ShowPixelGrid);
        canvas->SetShowGrids(p.ShowGrids);
    }
    SetChecked(FHost.CommandAction("ActPixelGrid"), p.ShowPixelGrid);
    SetChecked(FHost.CommandAction("ActToggleGrids"), p.ShowGrids);
    ApplyCheckView(static_cast<TCheckView>(std::clamp(p.CheckView, 0, 6)), p.ShowIsolated);
    ApplyGuideState(p.ShowRulers, p.ShowGuides, p.LockGuides, p.SnapToGuides);
    SetTerrainOverlay(p.TerrainOverlay);
}

void TViewPart::SaveViewPreferences()
{
    const TPixelCanvasView* canvas = FHost.CanvasView();
    if (!canvas) return;
    TPreferences& p = FHost.Preferences();
    p.ShowPixelGrid = canvas->GetShowPixelGrid();
    p.ShowGrids = canvas->GetShowGrids();
    p.CheckView = static_cast<int>(canvas->GetCheckView());
    p.ShowIsolated = canvas->GetShowIsolated();
    p.ShowRulers = canvas->GetShowRulers();
    p.ShowGuides = canvas->GetShowGuides();
    p.LockGuides = canvas->GetGuidesLocked();
    p.SnapToGuides = SnapGuidesChecked();
    p.TerrainOverlay = static_cast<int>(canvas->GetTerrainOverlay());
}

void TViewPart::UpdateViewActions()
{
    const TSpriteDocument* document = FHost.Document();
    if (QAction* action = FHost.CommandAction("ActToggleFrameData"))
        action->setEnabled(document && document->AllowsFrameData());
    if (QAction* action = FHost.CommandAction("ActToggleNineSlice"))
        action->setEnabled(document && document->AllowsNineSlice());
    if (QAction* action = FHost.CommandAction("ActToggleCollisions")) action->setEnabled(document && document->IsTileset());
    for (QAction* action : FHost.CommandActions("ActWrapMode")) action->setEnabled(document && !document->Sheet().IsSheet());
    // Found once: the menus stay for the window's life.
    if (!FTerrainOverlayMenu) FTerrainOverlayMenu = FHost.SubMenu(FHost.TopMenu("Tileset"), "Mostra i terreni");
    if (QMenu* overlay = FTerrainOverlayMenu)
        overlay->menuAction()->setEnabled(KindRuleHolds(MenuKindRule("Tileset/Mostra i terreni", 0), DocumentKindStateOf(document)));
    FollowWrapTiles();
}

} // namespace qm
