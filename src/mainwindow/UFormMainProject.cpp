// The project folder panel's side of the main window: showing and hiding the panel, choosing and
// remembering the folder, listing it, feeding the thumbnail loader, and the panel's open and
// context commands.

#include "mainwindow/UFormMain.h"

#include <QAction>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QTimer>

#include <sys/stat.h>

#include "files/UThumbnailLoader.h"
#include "model/ULocalization.h"
#include "model/UHistory.h"
#include "shell/ui/UFileDialogs.h"
#include "shell/ui/UFormChoice.h"
#include "shell/ui/UShellOpen.h"
#include "views/UProjectFileList.h"
#include "views/UProjectPanel.h"
#include "views/core/UProjectPanelRules.h"

namespace qm {

namespace {

// The panel's requests reach TFormMain through callbacks set in BuildProjectPanel. Showing or
// hiding the panel writes its width, view mode and visibility to FPreferences, then either relists
// the folder or tears down the thumbnail machinery. Folder changes all pass through
// SetProjectFolder, which stores the normalized path, adds it to the recent list and relists.
// Thumbnails come from a loader created on first need. Its results are posted to FThumbReceiver
// with a queued call, gathered in FThumbPending and handed to the panel in time-boxed batches by
// FlushThumbnails.
bool FolderExists(const std::string& AFolder)
{
    struct stat info {};
    // An empty path returns false before stat is called; a path that exists but is not a directory
    // also returns false, because S_ISDIR checks the mode.
    return !AFolder.empty() && ::stat(AFolder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The largest side of a project panel thumbnail.
constexpr int32_t kThumbnailSize = 64;
// How long one turn of the event loop may spend handing thumbnails to the panel.
constexpr qint64 kThumbnailTurnMs = 4;

} // namespace

std::unordered_map<std::string, std::function<void()>> TFormMain::ProjectMenuCommands()
{
    // The lambda captures this, so the returned map must not be used after the form is gone.
    return {{"ActProjectFolder", [this] { ActProjectFolder(); }}};
}

void TFormMain::BuildProjectPanel()
{
    FProjectPanel = new TProjectPanel(FRoot);
    // The width of 240 is only a starting value; SetProjectPanelVisible(true) replaces it with the
    // remembered width, clamped.
    FProjectPanel->resize(240, FProjectPanel->height());
    FProjectPanel->SetTheme(FTheme);
    Dock(FProjectPanel, TDockAlign::Left);
    // Because the panel starts hidden, ProjectPanelVisible is false and RefreshProjectPanel does
    // nothing until SetProjectPanelVisible(true).
    FProjectPanel->hide();
    FProjectPanel->OnChooseFolder = [this](TProjectPanel&) { ProjectChooseFolder(); };
    FProjectPanel->OnNavigate = [this](TProjectPanel&, const std::string& APath) { ProjectNavigate(APath); };
    FProjectPanel->OnRefresh = [this](TProjectPanel&) { RefreshProjectPanel(); };
    FProjectPanel->OnCloseRequest = [this](TProjectPanel&) { SetProjectPanelVisible(false); };
    FProjectPanel->OnOpenEntry = [this](TProjectPanel&, const TProjectEntry& AEntry) { ProjectOpenEntry(AEntry); };
    FProjectPanel->OnAction = [this](TProjectPanel&, TProjectAction AAction, const std::vector<TProjectEntry>& AEntries) {
        ProjectAction(AAction, AEntries);
    };
    FProjectPanel->OnNeedThumbnails = [this](TProjectPanel&, const std::vector<TProjectEntry>& AEntries) {
        ProjectNeedThumbnails(AEntries);
    };
    FProjectPanel->OnViewModeChange = [this](TProjectPanel& ASender) {
        // The mode is written to preferences at once, so the next show restores it through
        // SetViewMode.
        FPreferences->ProjectPanelList = ASender.GetViewMode() == TProjectViewMode::List;
    };
    FProjectPanel->SetOnQueryState([this](const std::string& APath, bool& AOpen, bool& AModified) {
        ProjectQueryState(APath, AOpen, AModified);
    });
    // The tool column stays the leftmost.
    StackInOrder({FToolPanel, FProjectPanel});
}

void TFormMain::ReleaseProjectPanel()
{
    // The worker is joined before the receiver of its calls goes.
    FThumbLoader.reset();
    FThumbPending.clear();
    // Deleting the receiver also drops any queued loader calls and pending singleShot flushes
    // bound to it, since Qt discards calls whose context object is destroyed.
    delete FThumbReceiver;
    FThumbReceiver = nullptr;
}

bool TFormMain::ProjectPanelVisible() const { return FProjectPanel && !FProjectPanel->isHidden(); }

void TFormMain::ActProjectFolder() { SetProjectPanelVisible(!ProjectPanelVisible()); }

void TFormMain::SetProjectPanelVisible(bool AVisible)
{
    // Asking for the state the panel is already in is a no-op: no width save, no refresh and no
    // release.
    if (!FProjectPanel || ProjectPanelVisible() == AVisible) return;
    // The width is captured before setVisible(false), while the panel still has its shown size.
    if (!AVisible) FPreferences->ProjectPanelWidth = FProjectPanel->width();
    FProjectPanel->setVisible(AVisible);
    if (FActProjectFolder) FActProjectFolder->setChecked(AVisible);
    FPreferences->ProjectPanelVisible = AVisible;
    if (AVisible) {
        // A stored width below kMinWidth or above kMaxWidth is pulled to the nearer bound.
        FProjectPanel->resize(std::clamp(FPreferences->ProjectPanelWidth, TProjectPanel::kMinWidth, TProjectPanel::kMaxWidth),
                              FProjectPanel->height());
        StackInOrder({FToolPanel, FProjectPanel});
        FProjectPanel->SetViewMode(FPreferences->ProjectPanelList ? TProjectViewMode::List : TProjectViewMode::Grid);
        // The refresh must come after setVisible(true), because RefreshProjectPanel returns early
        // while the panel is hidden.
        RefreshProjectPanel();
    } else {
        // Hiding drops the loader and the queued thumbnails; the next thumbnail request after
        // showing creates a new loader.
        ReleaseProjectPanel();
    }
}

void TFormMain::SaveProjectPanelPreferences()
{
    if (!FProjectPanel) return;
    // While the panel is hidden, the width saved when it was hidden stays in place.
    if (ProjectPanelVisible()) FPreferences->ProjectPanelWidth = FProjectPanel->width();
    FPreferences->ProjectPanelList = FProjectPanel->GetViewMode() == TProjectViewMode::List;
}

void TFormMain::SetProjectFolder(const std::string& AFolder)
{
    // The normalized form is what goes into the preference, the recent list and the listing, so
    // all three use the same spelling.
    FPreferences->ProjectFolder = NormalizeProjectFolder(AFolder);
    FPreferences->AddProjectFolder(FPreferences->ProjectFolder);
    RefreshProjectPanel();
}

void TFormMain::RefreshProjectPanel()
{
    if (!ProjectPanelVisible()) return;
    const std::string folder = FPreferences->ProjectFolder;
    // A missing folder is only reported in the status bar; the panel is still given that path and
    // its listing. An empty folder skips the check.
    if (!folder.empty() && !FolderExists(folder))
        SetStatusMessage(TranslateFmt("La cartella di progetto non esiste più: %s", folder));
    FProjectPanel->SetRecentFolders(FPreferences->ProjectFolders);
    FProjectPanel->SetFolder(folder, ListProjectFolder(folder));
}

void TFormMain::ProjectChooseFolder()
{
    const std::string folder = ChooseFolder(this, Translate("Cartella di progetto"), FPreferences->ProjectFolder);
    // An empty result leaves the current folder and the listing untouched.
    if (!folder.empty()) SetProjectFolder(folder);
}

void TFormMain::ProjectNavigate(const std::string& APath) { SetProjectFolder(APath); }

void TFormMain::ProjectQueryState(const std::string& APath, bool& AOpen, bool& AModified) const
{
    const TDocumentSession* session = FindSessionByFile(FSessions, APath);
    AOpen = session != nullptr;
    // Both flags are false when no session holds the file; AModified is true only when a session
    // exists and reports Modified.
    AModified = session && session->Modified();
}

void TFormMain::ProjectOpenEntry(const TProjectEntry& AEntry)
{
    switch (ProjectOpenStep(AEntry)) {
    case TProjectOpenStep::OpenFile: OpenFile(AEntry.Path); break;
    case TProjectOpenStep::ImportImage: ImportPngFile(AEntry.Path); break;
    case TProjectOpenStep::ApplyPalette: ApplyPaletteFile(AEntry.Path, Translate("Applica la palette")); break;
    case TProjectOpenStep::AskLinkPalette:
        // Any non-negative result from ShowChoice counts as consent; the folder is relisted after
        // linking.
        if (ShowChoice(this, FTheme, Translate("Collega la palette"),
                       TranslateFmt("Collegare la palette del documento attivo a %s?", AEntry.Name),
                       {Translate("Collega la palette al file")}, 0, Translate("Collega")) >= 0)
        {
            LinkPaletteFile(AEntry.Path);
            RefreshProjectPanel();
        }
        break;
    case TProjectOpenStep::None: break;
    }
}

void TFormMain::ProjectAction(TProjectAction AAction, const std::vector<TProjectEntry>& AEntries)
{
    switch (AAction) {
    case TProjectAction::Open:
        for (const TProjectEntry& entry : AEntries) ProjectOpenEntry(entry);
        break;
    case TProjectAction::Reexport:
        for (const std::string& path : ProjectFilePaths(AEntries)) ReexportProjectFile(path);
        break;
    case TProjectAction::Batch: OpenBatch(ProjectFilePaths(AEntries)); break;
    case TProjectAction::LinkPalette:
        // The link is made only for exactly one selected entry; any other count is ignored without
        // a message.
        if (AEntries.size() != 1) break;
        LinkPaletteFile(AEntries.front().Path);
        RefreshProjectPanel();
        break;
    case TProjectAction::Reveal:
        // The desktop's file manager is asked over D-Bus; no command line is ever built from the name.
        if (AEntries.size() == 1 && !RevealInExplorer(AEntries.front().Path))
            ShowError(Translate("Impossibile aprire la cartella del sistema"));
        break;
    }
}

void TFormMain::ProjectNeedThumbnails(const std::vector<TProjectEntry>& AEntries)
{
    // An empty request neither creates a loader nor calls Request.
    if (AEntries.empty()) return;
    if (!FThumbLoader) {
        // The receiver has this as its parent. It survives loader recreation and is deleted only
        // in ReleaseProjectPanel.
        if (!FThumbReceiver) FThumbReceiver = new QObject(this);
        QObject* receiver = FThumbReceiver;
        FThumbLoader = std::make_unique<TThumbnailLoader>(
            kThumbnailSize,
            [this](const std::string& AKey, const TRgbaImage& AImage, bool AOk) { QueueThumbnail(AKey, AImage, AOk); },
            [receiver](std::function<void()> ACall) {
                // Each call from the loader is queued to the receiver's thread, so QueueThumbnail
                // and its panel updates run there and not in the loader's caller.
                QMetaObject::invokeMethod(receiver, std::move(ACall), Qt::QueuedConnection);
            });
    }
    FThumbLoader->Request(AEntries);
}

void TFormMain::QueueThumbnail(const std::string& AKey, const TRgbaImage& AImage, bool AOk)
{
    // Deliveries that arrive in a burst are handed on a few milliseconds' worth per turn of the
    // event loop, so that a folder of thousands never holds the window up.
    FThumbPending.push_back({AKey, AImage, AOk});
    // Only the first item of a burst schedules a flush. For example, with three arrivals before
    // the flush runs, the first schedules it and the next two just append.
    if (FThumbPending.size() > 1) return;
    QTimer::singleShot(0, FThumbReceiver, [this] { FlushThumbnails(); });
}

void TFormMain::FlushThumbnails()
{
    QElapsedTimer clock;
    clock.start();
    size_t done = 0;
    // The clock starts near zero, so each flush hands over at least one item, even if the panel is
    // slow.
    while (done < FThumbPending.size() && clock.elapsed() < kThumbnailTurnMs) {
        const TPendingThumbnail& item = FThumbPending[done++];
        if (FProjectPanel) FProjectPanel->SetThumbnail(item.Key, item.Image, item.Ok);
    }
    // The handed items are erased once, after the loop, instead of one by one from the front.
    FThumbPending.erase(FThumbPending.begin(), FThumbPending.begin() + static_cast<std::ptrdiff_t>(done));
    // Rescheduling whenever items remain keeps a flush pending while FThumbPending is non-empty,
    // which the size check in QueueThumbnail relies on.
    if (!FThumbPending.empty()) QTimer::singleShot(0, FThumbReceiver, [this] { FlushThumbnails(); });
}

} // namespace qm
