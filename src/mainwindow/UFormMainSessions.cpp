// The open documents of the window: adding, activating, binding, closing and listing sessions,
// the window title, the undo captions and the refreshes that follow every history change.

#include "mainwindow/UFormMain.h"
#include "mainwindow/UWindowAutosave.h"
#include "mainwindow/parts/UAnimationPart.h"
#include "mainwindow/parts/UViewPart.h"

#include "mainwindow/parts/ULayersPart.h"
#include "mainwindow/parts/UPalettePart.h"

#include "mainwindow/parts/UEffectsPart.h"
#include "mainwindow/parts/UFilesPart.h"
#include "mainwindow/parts/UProjectPart.h"

#include "files/UProjectFile.h"
#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/USpriteDocument.h"
#include "operations/UDefaultPalette.h"
#include "shell/UOpenPaths.h"
#include "tilemaps/UMapToolContext.h"
#include "tilemaps/ui/UTileMapView.h"
#include "tools/UToolContext.h"
#include "model/USpriteLayer.h"
#include "views/UColorPairView.h"
#include "views/UDirectionRose.h"
#include "views/UDocumentTabs.h"
#include "views/UNormalPicker.h"
#include "views/UPixelCanvasView.h"
#include "views/UPixelIcon.h"
#include "views/USidePanel.h"
#include "views/core/USessionTexts.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <functional>

namespace qm {

namespace {

// Manages the window's open documents. FSessions owns one TDocumentSession per tab, and FDocument,
// FHistory and FFileName mirror the active one (FActive) once BindActiveSession has run. A switch
// runs SwitchToSession, then ActivateSession, then DeactivateSession; that last step finishes
// edits and stores the outgoing view in its session. BindActiveSession then points contexts, views
// and parts at the new document, and RestoreViewState reapplies the incoming session's stored
// view. Each history's change callback, set in AddSession, leads to HistoryChanged, which marks
// that session for autosave and refreshes title, undo captions and parts. Closing honours FHolds
// (documents a running command uses) and the save question, and the last tab is replaced by a
// blank document rather than removed.
int32_t IndexOfSession(const TSessionList& AList, const TDocumentSession* ASession)
{
    for (size_t i = 0; i < AList.size(); ++i)
        if (AList[i].get() == ASession) return static_cast<int32_t>(i);
    return -1;
}

// The canvas fits a document when it is bound, before the window has laid out the panels the
// document's kind shows (the animation panel takes its height from the canvas): the fit is made
// again once those layouts have run, unless the view was zoomed or moved meanwhile or
// AStillNeeded says no (the document was left).
void FitWhenLaidOut(TPixelCanvasView* ACanvas, std::function<bool()> AStillNeeded)
{
    if (!ACanvas) return;
    int32_t zoom = 0;
    TPointF origin;
    // The viewport is captured now so the deferred call can tell whether the user zoomed or
    // scrolled in between.
    ACanvas->GetViewport(zoom, origin);
    // A zero-delay single shot runs after the pending events, including the layouts, are
    // processed; with the canvas as context the call is dropped if the canvas is destroyed first.
    QTimer::singleShot(0, ACanvas, [ACanvas, zoom, origin, still = std::move(AStillNeeded)] {
        int32_t nowZoom = 0;
        TPointF nowOrigin;
        ACanvas->GetViewport(nowZoom, nowOrigin);
        if (nowZoom == zoom && nowOrigin == origin && still()) ACanvas->FitToView();
    });
}

std::unique_ptr<TSpriteDocument> BlankDocument()
{
    // A static 32 by 32 document with the default palette, used when the last tab closes.
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 32, 32);
    BuildDefaultPalette(document->Palette());
    return document;
}

} // namespace

// Converts megabytes to bytes: 64 becomes 67108864. The cast comes before the shift so values of
// 2048 and over do not overflow a 32-bit int.
int64_t TFormMain::UndoMemoryBytes() const { return static_cast<int64_t>(FPreferences->UndoMemoryMB) << 20; }

TDocumentSession* TFormMain::AddSession(std::unique_ptr<TSpriteDocument> ADocument, const std::string& AFileName)
{
    int32_t untitled = 0;
    // Only nameless documents take a number; the counter only increases here, so numbers are not
    // reused.
    if (AFileName.empty()) untitled = ++FUntitledCount;
    auto session = std::make_unique<TDocumentSession>(std::move(ADocument), AFileName, UndoMemoryBytes(), untitled);
    session->History().SetOnChange([this](THistory& ASender) { HistoryChanged(ASender); });
    FSessions.push_back(std::move(session));
    // A linked palette takes its file's colours before the document is shown.
    TDocumentSession* added = FSessions.back().get();
    added->PaletteNotice = FPalette->CheckPaletteLink(added, true, false);
    return added;
}

void TFormMain::ReplaceSession(TDocumentSession* AOld, std::unique_ptr<TSpriteDocument> ADocument,
                               const std::string& AFileName)
{
    // The new session is appended at the end of FSessions first.
    TDocumentSession* added = AddSession(std::move(ADocument), AFileName);
    // A document that a running command holds keeps its tab beside the new one.
    const int32_t index = IndexOfSession(FSessions, AOld);
    // The old tab goes only when it is in the list and no running command holds its document.
    const bool drop = index >= 0 && !FHolds.Held(AOld->Document().Identity());
    // The rotation moves the new last session into the old one's place and pushes the old one
    // right: [A, Old, B, New] becomes [A, New, Old, B].
    if (drop) std::rotate(FSessions.begin() + index, FSessions.end() - 1, FSessions.end());
    // The new session is activated before the old one is erased, so FActive never points at a
    // destroyed session.
    ActivateSession(added);
    if (drop) {
        FAutosave->DiscardSnapshot(AOld->Key());
        // The index is looked up again because the rotation moved the old session one place right.
        FSessions.erase(FSessions.begin() + IndexOfSession(FSessions, AOld));
    }
    UpdateTitle();
    UpdateUndoActions();
}

void TFormMain::ReplaceActiveSession(std::unique_ptr<TSpriteDocument> ADocument, const std::string& AFileName)
{
    ReplaceSession(FActive, std::move(ADocument), AFileName);
}

void TFormMain::OpenDocument(std::unique_ptr<TSpriteDocument> ADocument, const std::string& AFileName)
{
    // When FindPristineSession finds a session, the active session is replaced in place instead of
    // adding a tab.
    if (FindPristineSession(FSessions)) {
        ReplaceActiveSession(std::move(ADocument), AFileName);
        return;
    }
    // A message told about the document the new tab covers.
    SetStatusMessage("");
    ActivateSession(AddSession(std::move(ADocument), AFileName));
    UpdateTitle();
    UpdateUndoActions();
}

// A document made in the window exists nowhere as a project yet: it counts as unsaved work, so
// closing asks about it and the next document opened does not take its place as if it were blank.
void TFormMain::OpenUnsavedDocument(std::unique_ptr<TSpriteDocument> ADocument, const std::string& AFileName)
{
    // A tab of the same file that holds nothing of its own (no change, its file on disk, no
    // command using it) gives its place: beside it, the document could not be saved to its file.
    TDocumentSession* same = FindSessionByFile(FSessions, AFileName);
    // The tab must have no save question pending and must not be held by a running command.
    if (same && !NeedsSaveQuestion(*same) && !FHolds.Held(same->Document().Identity())) {
        SetStatusMessage("");
        ReplaceSession(same, std::move(ADocument), AFileName);
    } else {
        OpenDocument(std::move(ADocument), AFileName);
    }
    // This runs after the new session is bound, so FHistory and FActive here belong to the new
    // document, which then counts as modified and due for autosave.
    FHistory->MarkUnsaved();
    FActive->AutosaveDirty = true;
    UpdateTitle();
}

void TFormMain::OpenImportedDocument(std::unique_ptr<TSpriteDocument> ADocument, const std::string& ASource)
{
    OpenUnsavedDocument(std::move(ADocument), "");
    // FActive is the session just opened, since every path through OpenUnsavedDocument activates
    // the new one.
    FActive->ImportedFrom = ASource;
    FActive->ImportedFiles = {ASource};
}

void TFormMain::MarkSaved(const std::string& AFileName)
{
    // Both the window's copy of the file name and the session's own are updated.
    FFileName = AFileName;
    FActive->SetFileName(AFileName);
    FDocument->SetLoadedFormatVersion(kProjectFormatVersion);
    FHistory->MarkSaved();
    // The file now holds the work, so the autosave snapshot is dropped and the session no longer
    // needs one.
    FAutosave->DiscardSnapshot(FActive->Key());
    FActive->AutosaveDirty = false;
}

void TFormMain::ActivateSession(TDocumentSession* ASession)
{
    // Null or the session already active does nothing, so its live view is not saved and
    // reapplied.
    if (!ASession || ASession == FActive) return;
    DeactivateSession();
    FActive = ASession;
    BindActiveSession();
    RestoreViewState(FActive->View);
    if (!FActive->View.Valid)
        FitWhenLaidOut(FCanvasView, [this, session = FActive] { return FActive == session && !session->View.Valid; });
}

void TFormMain::SwitchToSession(TDocumentSession* ASession)
{
    if (!ASession || ASession == FActive) return;
    // A message told about the document left behind.
    SetStatusMessage("");
    ActivateSession(ASession);
    UpdateTitle();
    UpdateUndoActions();
}

void TFormMain::DeactivateSession()
{
    if (!FActive) return;
    // Recording, floating content, tool drags, edits, map strokes and playback are all ended
    // before SaveViewState stores the view.
    FAnimation->SetRecording(false);
    CommitFloating();
    if (FCanvasView) {
        // Taking the tool away cancels its drag or open edit; it comes back at once.
        const std::shared_ptr<ITool> tool = FCanvasView->GetTool();
        FCanvasView->SetTool(nullptr);
        FCanvasView->SetTool(tool);
    }
    FContext->CancelEdit();
    // An unfinished map stroke is ended before leaving the document.
    if (FMapContext && FMapContext->InStroke()) FMapContext->EndStroke(false, "");
    FAnimation->StopPlayback();
    SaveViewState();
}

void TFormMain::SaveViewState()
{
    TDocumentViewState& view = FActive->View;
    // Setting Valid makes RestoreViewState apply this state next time and makes any pending
    // deferred fit give up.
    view.Valid = true;
    if (FCanvasView) {
        FCanvasView->GetViewport(view.CanvasZoom, view.CanvasOrigin);
        view.CanvasFitted = FCanvasView->KeepsFit();
        view.Onion = FCanvasView->GetOnion();
        view.CheckView = FCanvasView->GetCheckView();
        view.ShowIsolated = FCanvasView->GetShowIsolated();
        view.TestLight = FCanvasView->GetTestLight();
    }
    view.LayerIndex = FContext->LayerIndex();
    view.FrameIndex = FContext->FrameIndex();
    view.Primary = FContext->PrimaryIndex();
    view.Secondary = FContext->SecondaryIndex();
    view.IsoPlane = FContext->IsoPlane();
    view.IsoLevel = FContext->IsoLevel();
    view.AxisX2 = FContext->AxisX2();
    view.AxisY2 = FContext->AxisY2();
    view.TerrainSet = FContext->TerrainSet();
    view.Terrain = FContext->Terrain();
    view.FrameDataType = FContext->FrameDataType();
    view.CurrentTile = CurrentTile();
    view.MapMode = MapMode();
    // A view never fitted for this document has no viewport of its own to keep (zoom 0: none).
    view.MapZoom = 0;
    // The map viewport is kept only when the map view has been fitted; otherwise MapZoom stays 0.
    if (TTileMapView* mapView = MapView(); mapView && mapView->Fitted()) mapView->GetViewport(view.MapZoom, view.MapOrigin);
    if (FMapContext) {
        // The map selection and brush are stored only when a map context exists.
        view.MapSelection = FMapContext->Selection();
        const TMapPattern& brush = FMapContext->Brush();
        view.MapBrushWidth = brush.Width;
        view.MapBrushHeight = brush.Height;
        view.MapBrushCells = brush.Cells;
    }
}

void TFormMain::BindActiveSession()
{
    // From here on, FDocument, FHistory and FFileName point at the active session's data.
    FDocument = &FActive->Document();
    FHistory = &FActive->History();
    FFileName = FActive->FileName();
    FContext->SetHistory(FHistory);
    // The current tile and sheet cell start empty; RestoreViewState sets the tile again from a
    // stored view.
    FActive->CurrentTile = {-1, -1};
    FSheetCell = -1;

    FContext->SetDocument(FDocument);
    if (FCanvasView) FCanvasView->SetDocument(FDocument);
    if (FPreview) FPreview->SetDocument(FDocument);
    if (FMapContext) {
        // A map stroke still open on the previous document is ended, and the selection and brush
        // go back to their defaults.
        if (FMapContext->InStroke()) FMapContext->EndStroke(false, "");
        FMapContext->SetSelection(TRect{});
        FMapContext->SetBrush(TMapPattern::Single(TMapCell::Create(0, 0, 0)));
    }
    if (FColorPair) FColorPair->SetDocument(FDocument);
    UpdateSizeStatus();
    if (FEffectsPart) FEffectsPart->UpdateEffectActions();
    UpdateColorLabel();
    UpdateTitle();
    UpdateUndoActions();
    UpdateDocumentActions();
    // Parts are told only after the window's own state and actions reflect the new document.
    for (const std::unique_ptr<TWindowPart>& part : FParts) part->SessionBound();
    // The panel column settles after the parts have reacted to the new session.
    FPanelColumn->Settle();
}

void TFormMain::RestoreViewState(TDocumentViewState& AState)
{
    if (!AState.Valid) return;
    // The stored indices are clamped against the bound document before they are applied.
    AState.Clamp(*FDocument);
    FContext->SetLayerIndex(AState.LayerIndex);
    FContext->SetFrameIndex(AState.FrameIndex);
    FContext->SetPrimaryIndex(AState.Primary);
    FContext->SetSecondaryIndex(AState.Secondary);
    FContext->SetIsoPlane(AState.IsoPlane);
    FContext->SetIsoLevel(AState.IsoLevel);
    FContext->SetAxisX2(AState.AxisX2);
    FContext->SetAxisY2(AState.AxisY2);
    // A negative terrain set means none was stored, and the context keeps its current terrain; the
    // same holds for a negative frame data type.
    if (AState.TerrainSet >= 0) {
        FContext->SetTerrainSet(AState.TerrainSet);
        FContext->SetTerrain(AState.Terrain);
    }
    if (AState.FrameDataType >= 0) FContext->SetFrameDataType(AState.FrameDataType);
    if (FCanvasView) {
        FCanvasView->SetOnion(AState.Onion);
        // A fit is made again for the room the canvas has now.
        if (AState.CanvasFitted) FCanvasView->FitToView();
        else FCanvasView->SetViewport(AState.CanvasZoom, AState.CanvasOrigin);
    }
    SetOnionChecked(AState.Onion.Enabled);
    // The colour check shows the same way in every view of the colours; the menu follows.
    FViewPart->ApplyCheckView(AState.CheckView, AState.ShowIsolated);
    FViewPart->ApplyTestLight(AState.TestLight);
    SetCurrentTile(AState.CurrentTile);
    // A MapZoom of 0 is what SaveViewState stores when the map was never fitted.
    if (TTileMapView* mapView = MapView()) mapView->SetViewport(AState.MapZoom, AState.MapOrigin);
    UpdateSizeStatus();
    FAnimation->UpdateAnimationPanel();
    if (FMapContext) {
        // Without stored cells the single-cell brush set by BindActiveSession stays.
        if (!AState.MapBrushCells.empty()) {
            TMapPattern brush;
            brush.Width = AState.MapBrushWidth;
            brush.Height = AState.MapBrushHeight;
            brush.Cells = AState.MapBrushCells;
            FMapContext->SetBrush(brush);
        }
        FMapContext->SetSelection(AState.MapSelection);
    }
    SetMapMode(AState.MapMode);
}

bool TFormMain::SessionFree(const TDocumentSession& ASession)
{
    // When a running command holds the document, the status bar says so and the session is
    // reported as not free.
    if (!FHolds.Held(ASession.Document().Identity())) return true;
    SetStatusMessage(TranslateFmt("«%s» serve a un comando in corso: si potrà chiudere quando avrà finito", ASession.Title()));
    return false;
}

bool TFormMain::CloseSession(TDocumentSession* ASession)
{
    const int32_t index = IndexOfSession(FSessions, ASession);
    // A session not in the list counts as already closed.
    if (index < 0) return true;
    if (!SessionFree(*ASession)) return false;
    if (NeedsSaveQuestion(*ASession)) {
        // The session is made active first, so the discard question concerns the visible document.
        SwitchToSession(ASession);
        // Cancelling returns false, which stops the loops in ActCloseOthers and ActCloseAll.
        if (!FFiles->ConfirmDiscard()) return false;
    }
    // A message told about the document that goes.
    if (ASession == FActive) SetStatusMessage("");
    // The only session is replaced by a blank document, so the window always keeps one tab.
    if (FSessions.size() == 1) {
        ReplaceActiveSession(BlankDocument(), "");
        return true;
    }
    if (ASession == FActive) {
        // The right-hand neighbour is preferred, otherwise the left: closing index 2 of 3
        // activates index 1.
        const int32_t next = index + 1 < static_cast<int32_t>(FSessions.size()) ? index + 1 : index - 1;
        ActivateSession(FSessions[next].get());
    }
    FAutosave->DiscardSnapshot(ASession->Key());
    // The session is erased only after another one is active.
    FSessions.erase(FSessions.begin() + IndexOfSession(FSessions, ASession));
    UpdateTitle();
    UpdateUndoActions();
    return true;
}

void TFormMain::TabSelect(int32_t AIndex)
{
    if (AIndex >= 0 && AIndex < static_cast<int32_t>(FSessions.size())) SwitchToSession(FSessions[AIndex].get());
}

void TFormMain::TabClose(int32_t AIndex)
{
    if (AIndex >= 0 && AIndex < static_cast<int32_t>(FSessions.size())) CloseSession(FSessions[AIndex].get());
}

void TFormMain::WindowMenuClick(int32_t AIndex) { TabSelect(AIndex); }

void TFormMain::ActNextTab()
{
    const auto count = static_cast<int32_t>(FSessions.size());
    if (count < 2) return;
    // Wraps around: from the last index, count - 1, it goes to 0.
    SwitchToSession(FSessions[(IndexOfSession(FSessions, FActive) + 1) % count].get());
}

void TFormMain::ActPrevTab()
{
    const auto count = static_cast<int32_t>(FSessions.size());
    if (count < 2) return;
    // Adding count - 1 instead of subtracting 1 keeps the value non-negative: index 0 goes to
    // count - 1.
    SwitchToSession(FSessions[(IndexOfSession(FSessions, FActive) + count - 1) % count].get());
}

void TFormMain::ActCloseTab() { CloseSession(FActive); }

void TFormMain::ActCloseOthers()
{
    TDocumentSession* keep = FActive;
    // Pointers are collected first because CloseSession erases from FSessions while the loop runs.
    std::vector<TDocumentSession*> others;
    for (const auto& session : FSessions)
        if (session.get() != keep) others.push_back(session.get());
    for (TDocumentSession* session : others)
        if (!CloseSession(session)) break;
    // CloseSession may have switched to other tabs for their save questions, so the kept one is
    // shown again.
    SwitchToSession(keep);
}

void TFormMain::ActCloseAll()
{
    std::vector<TDocumentSession*> all;
    for (const auto& session : FSessions) all.push_back(session.get());
    // The first refusal stops the loop; if every close succeeds, the last one leaves a blank
    // document.
    for (TDocumentSession* session : all)
        if (!CloseSession(session)) break;
}

void TFormMain::UpdateTitle()
{
    std::string title = FActive ? FActive->Title() : Translate("Senza titolo");
    // A bullet marks unsaved changes in the active document, and an em dash separates the
    // application name.
    if (FHistory && FHistory->Modified()) title += " \u2022";
    setWindowTitle(QString::fromStdString(title + " \u2014 Quillmere"));
    RefreshTabs();
}

void TFormMain::RefreshTabs()
{
    if (!FDocTabs) return;
    std::vector<TDocumentTabInfo> items;
    // The signature joins the language, the active index and each tab's hint, title and modified
    // flag with control separators; when it matches the last one, nothing is rebuilt.
    std::string signature = CurrentLanguage() + '\x01' + std::to_string(IndexOfSession(FSessions, FActive));
    for (const auto& session : FSessions) {
        const std::string title = session->Title();
        // The tab hint is the file name, or the title when there is no file.
        const std::string hint = session->FileName().empty() ? title : session->FileName();
        items.push_back(TDocumentTabInfo::Create(title, hint, session->Modified()));
        signature += '\x01' + hint + '\x02' + title + '\x02' + (session->Modified() ? "1" : "0");
    }
    if (signature == FTabsSignature) return;
    FTabsSignature = signature;
    if (FProjectPart) FProjectPart->SessionsChanged();
    FDocTabs->SetTabs(items, IndexOfSession(FSessions, FActive));

    if (FWindowMenu) {
        const QList<QAction*> entries = FWindowMenu->actions();
        // Entries after the first FWindowFixedCount belong to sessions; they are removed and
        // deleted before being rebuilt.
        for (qsizetype i = FWindowFixedCount; i < entries.size(); ++i) {
            FWindowMenu->removeAction(entries[i]);
            delete entries[i];
        }
        for (size_t i = 0; i < FSessions.size(); ++i) {
            const TDocumentSession& session = *FSessions[i];
            // Entries are numbered from 1; each one's lambda keeps its index, which is why the
            // list is rebuilt whenever the tabs change.
            std::string text = TranslateFmt("%d  %s", static_cast<int32_t>(i + 1), session.Title());
            if (session.Modified()) text += " \u2022";
            QAction* entry = FWindowMenu->addAction(QString::fromStdString(text));
            entry->setCheckable(true);
            entry->setChecked(&session == FActive);
            const auto index = static_cast<int32_t>(i);
            connect(entry, &QAction::triggered, this, [this, index] { WindowMenuClick(index); });
        }
    }
    // Cycling tabs needs at least two sessions.
    if (FActNextTab) FActNextTab->setEnabled(FSessions.size() > 1);
    if (FActPrevTab) FActPrevTab->setEnabled(FSessions.size() > 1);
}

void TFormMain::UpdateUndoActions()
{
    if (!FActUndo) return;
    const bool canUndo = FHistory && FHistory->CanUndo();
    const bool canRedo = FHistory && FHistory->CanRedo();
    FActUndo->setEnabled(canUndo);
    if (FActRedo) FActRedo->setEnabled(canRedo);
    // With something to undo, the caption is the translated word followed by the step's
    // description; otherwise it is the plain menu caption.
    FActUndo->setText(QString::fromStdString(canUndo ? Translate("Annulla ") + FHistory->UndoDescription()
                                                     : MenuCaptionText("Annulla")));
    if (FActRedo)
        FActRedo->setText(QString::fromStdString(canRedo ? Translate("Ripeti ") + FHistory->RedoDescription()
                                                         : MenuCaptionText("Ripeti")));
}

void TFormMain::HistoryChanged(THistory& ASender)
{
    // The sender is matched by identity, since a session other than the active one may have
    // changed.
    for (const auto& session : FSessions)
        if (&session->History() == &ASender) session->AutosaveDirty = true;
    UpdateTitle();
    UpdateUndoActions();
    if (FDocument) UpdateSizeStatus();
    if (FEffectsPart) FEffectsPart->UpdateEffectActions();
    // The panels, tab bar and commands that follow the document's kind.
    UpdateDocumentActions();
    for (const std::unique_ptr<TWindowPart>& part : FParts) part->DocumentChanged();
}

void TFormMain::showEvent(QShowEvent* AEvent)
{
    QMainWindow::showEvent(AEvent);
    // The deferred fit is only set up on the first show.
    if (FShown) return;
    FShown = true;
    // The documents were bound before the window had its size: a view never shown gets its fit
    // once the canvas is laid out.
    if (FActive && !FActive->View.Valid)
        FitWhenLaidOut(FCanvasView, [this, session = FActive] { return FActive == session && !session->View.Valid; });
}

void TFormMain::StoreSessionFiles()
{
    int32_t active = 0;
    FPreferences->SessionFiles = SessionFileNames(FSessions, FActive, active);
    FPreferences->SessionActive = active;
    // After the open ones, the files the start could not read, unless they went or are open now.
    std::vector<std::string>& files = FPreferences->SessionFiles;
    // A file the start could not read is kept in the list unless it is now missing or already
    // listed.
    for (const std::string& file : FUnreadSessionFiles)
        if (CheckOpenPath(file) != TOpenPathCheck::Missing && std::find(files.begin(), files.end(), file) == files.end())
            files.push_back(file);
}

void TFormMain::UpdateLayerControls()
{
    if (FLayers) FLayers->UpdateLayerControls();
    if (FEffectsPart) FEffectsPart->UpdateEffectActions();
}

void TFormMain::UpdateColorLabel()
{
    if (!FDocument || !FColorLabel) return;
    FColorLabel->setText(QString::fromStdString(
        ColorLabelText(FDocument->Palette(), FContext->PrimaryIndex(), FContext->SecondaryIndex())));
    const bool normals = FContext->NormalsActive();
    // Visibility changes only when the normals state differs from the picker's current visibility;
    // the section title follows.
    if (FNormalPicker && FColorRow && normals != FNormalPicker->isVisible()) {
        FNormalPicker->setVisible(normals);
        FColorRow->setVisible(!normals);
        if (FColorsSection) FColorsSection->SetTitle(Translate(normals ? "Normali" : "Colori"));
    }
}

void TFormMain::SetStatusMessage(const std::string& AText) { FStatusBar->SetMessage(AText); }

} // namespace qm
