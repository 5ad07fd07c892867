// The project folder panel's side of the main window: showing and hiding the panel, choosing and
// remembering the folder, listing it, feeding the thumbnail loader, and the panel's open and
// context commands.

#include "mainwindow/parts/UProjectPart.h"

#include <QAction>
#include <QWidget>
#include <QElapsedTimer>
#include <QPointer>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>

#include <sys/stat.h>

#include "files/UThumbnailLoader.h"
#include "model/ULocalization.h"
#include "model/UHistory.h"
#include "shell/UPreferences.h"
#include "shell/UTheme.h"
#include "shell/ui/UFileDialogs.h"
#include "shell/ui/UFormChoice.h"
#include "shell/ui/UShellOpen.h"
#include "views/UProjectFileList.h"
#include "views/UProjectPanel.h"
#include "views/core/UProjectPanelRules.h"

namespace qm {

namespace {

// Uses stat. An empty path, a missing path and a path that is not a directory all give false.
bool FolderExists(const std::string& AFolder)
{
    struct stat info {};
    return !AFolder.empty() && ::stat(AFolder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The largest side of a project panel thumbnail.
constexpr int32_t kThumbnailSize = 64;
// How long one turn of the event loop may spend handing thumbnails to the panel.
constexpr qint64 kThumbnailTurnMs = 4;

} // namespace

TProjectPart::TProjectPart(IWindowHost& AHost) : TWindowPart(AHost) {}

// Defined here, where TThumbnailLoader is a complete type, so the unique_ptr member can be
// destroyed.
TProjectPart::~TProjectPart() = default;

void TProjectPart::AddMenuCommands(TMenuCommands& ACommands)
{
    ACommands.emplace("ActProjectFolder", [this] { ActProjectFolder(); });
}

// Only marks the place as ready; EnsureWidgets builds nothing before this call.
void TProjectPart::BuildPanel() { FPanelPlaced = true; }

// Builds the panel once, hidden, and routes its callbacks to this part. A change of view mode goes
// straight into the preferences.
void TProjectPart::EnsureWidgets()
{
    if (FProjectPanel || !FPanelPlaced) return;
    FProjectPanel = new TProjectPanel;
    // The tool column stays the leftmost.
    FHost.DockBesideTools(FProjectPanel);
    // This 240 is only a starting width; each time the panel is shown, it takes the clamped width
    // from the preferences.
    FProjectPanel->resize(240, FProjectPanel->height());
    FProjectPanel->SetTheme(FHost.Theme());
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
        FHost.Preferences().ProjectPanelList = ASender.GetViewMode() == TProjectViewMode::List;
    };
    FProjectPanel->SetOnQueryState([this](const std::string& APath, bool& AOpen, bool& AModified) {
        ProjectQueryState(APath, AOpen, AModified);
    });
}

void TProjectPart::RestoreVisibility()
{
    // The panel shows itself again through the command, which sets the flag once more.
    TPreferences& preferences = FHost.Preferences();
    if (!preferences.ProjectPanelVisible) return;
    // The flag is cleared first because SetProjectPanelVisible writes it again only if the panel
    // can be built. If BuildPanel never ran, the preference stays false.
    preferences.ProjectPanelVisible = false;
    SetProjectPanelVisible(true);
}

void TProjectPart::ReleaseThumbnails()
{
    // The worker is joined before the receiver of its calls goes.
    FThumbLoader.reset();
    FThumbPending.clear();
    delete FThumbReceiver;
    FThumbReceiver = nullptr;
}

void TProjectPart::SessionsChanged()
{
    if (FProjectPanel) FProjectPanel->RefreshStates();
}

bool TProjectPart::ProjectPanelVisible() const { return FProjectPanel && !FProjectPanel->isHidden(); }

void TProjectPart::ActProjectFolder() { SetProjectPanelVisible(!ProjectPanelVisible()); }

// Does nothing when the panel is already in the requested state. Hiding saves its width first and
// releases the thumbnails. Showing clamps the saved width, so a stored 1000 becomes kMaxWidth; it
// then docks the panel again, restores the view mode and lists the folder.
void TProjectPart::SetProjectPanelVisible(bool AVisible)
{
    if (ProjectPanelVisible() == AVisible) return;
    EnsureWidgets();
    if (!FProjectPanel) return;
    if (!AVisible) FHost.Preferences().ProjectPanelWidth = FProjectPanel->width();
    FProjectPanel->setVisible(AVisible);
    if (QAction* item = FHost.CommandAction("ActProjectFolder")) item->setChecked(AVisible);
    FHost.Preferences().ProjectPanelVisible = AVisible;
    if (AVisible) {
        FProjectPanel->resize(std::clamp(FHost.Preferences().ProjectPanelWidth, TProjectPanel::kMinWidth, TProjectPanel::kMaxWidth),
                              FProjectPanel->height());
        FHost.DockBesideTools(FProjectPanel);
        FProjectPanel->SetViewMode(FHost.Preferences().ProjectPanelList ? TProjectViewMode::List : TProjectViewMode::Grid);
        RefreshProjectPanel();
    } else {
        ReleaseThumbnails();
    }
}

void TProjectPart::SavePreferences()
{
    if (!FProjectPanel) return;
    // A hidden panel's width was already saved when it was hidden, so it is written here only
    // while the panel is shown.
    if (ProjectPanelVisible()) FHost.Preferences().ProjectPanelWidth = FProjectPanel->width();
    FHost.Preferences().ProjectPanelList = FProjectPanel->GetViewMode() == TProjectViewMode::List;
}

void TProjectPart::SetProjectFolder(const std::string& AFolder)
{
    // The folder is normalised before it is stored and put among the recent folders, so a
    // different spelling of the same folder becomes one recent entry only if
    // NormalizeProjectFolder maps both spellings to the same string.
    FHost.Preferences().ProjectFolder = NormalizeProjectFolder(AFolder);
    FHost.Preferences().AddProjectFolder(FHost.Preferences().ProjectFolder);
    RefreshProjectPanel();
}

void TProjectPart::RefreshProjectPanel()
{
    if (!ProjectPanelVisible()) return;
    const std::string folder = FHost.Preferences().ProjectFolder;
    // A missing folder is reported on the status line but still passed on for listing; an empty
    // folder gives no message.
    if (!folder.empty() && !FolderExists(folder))
        FHost.SetStatusMessage(TranslateFmt("La cartella di progetto non esiste più: %s", folder));
    FProjectPanel->SetRecentFolders(FHost.Preferences().ProjectFolders);
    FProjectPanel->SetFolder(folder, ListProjectFolder(folder));
}

void TProjectPart::ProjectChooseFolder()
{
    const std::string folder = ChooseFolder(FHost.DialogOwner(), Translate("Cartella di progetto"), FHost.Preferences().ProjectFolder);
    if (!folder.empty()) SetProjectFolder(folder);
}

void TProjectPart::ProjectNavigate(const std::string& APath) { SetProjectFolder(APath); }

void TProjectPart::ProjectQueryState(const std::string& APath, bool& AOpen, bool& AModified) const
{
    const TDocumentSession* session = FindSessionByFile(FHost.Sessions(), APath);
    // Modified can be true only when a tab has the file open.
    AOpen = session != nullptr;
    AModified = session && session->Modified();
}

void TProjectPart::ProjectOpenEntry(const TProjectEntry& AEntry)
{
    // ProjectOpenStep decides the action from the entry. Only linking a palette asks first, and
    // any answer of 0 or more is the single "link" option.
    switch (ProjectOpenStep(AEntry)) {
    case TProjectOpenStep::OpenFile: FHost.OpenFile(AEntry.Path); break;
    case TProjectOpenStep::ImportImage: FHost.ImportPngFile(AEntry.Path); break;
    case TProjectOpenStep::ApplyPalette: FHost.PaletteFiles().ApplyPaletteFile(AEntry.Path, Translate("Applica la palette")); break;
    case TProjectOpenStep::AskLinkPalette:
        if (ShowChoice(FHost.DialogOwner(), FHost.Theme(), Translate("Collega la palette"),
                       TranslateFmt("Collegare la palette del documento attivo a %s?", AEntry.Name),
                       {Translate("Collega la palette al file")}, 0, Translate("Collega")) >= 0)
        {
            FHost.PaletteFiles().LinkPaletteFile(AEntry.Path);
            // Listed again because linking may have written the palette file.
            RefreshProjectPanel();
        }
        break;
    case TProjectOpenStep::None: break;
    }
}

void TProjectPart::ProjectAction(TProjectAction AAction, const std::vector<TProjectEntry>& AEntries)
{
    // Open and Reexport handle every entry. LinkPalette and Reveal act only when exactly one entry
    // is selected and do nothing otherwise.
    switch (AAction) {
    case TProjectAction::Open:
        for (const TProjectEntry& entry : AEntries) ProjectOpenEntry(entry);
        break;
    case TProjectAction::Reexport:
        for (const std::string& path : ProjectFilePaths(AEntries)) FHost.ReexportProjectFile(path);
        break;
    case TProjectAction::Batch: FHost.OpenBatch(ProjectFilePaths(AEntries)); break;
    case TProjectAction::LinkPalette:
        if (AEntries.size() != 1) break;
        FHost.PaletteFiles().LinkPaletteFile(AEntries.front().Path);
        RefreshProjectPanel();
        break;
    case TProjectAction::Reveal:
    {
        // The desktop's file manager is asked over D-Bus; no command line is ever built from the
        // name. Its answer comes later, when the window may have gone.
        if (AEntries.size() != 1) break;
        // The QPointer becomes null if the window is destroyed, so a late failure answer shows no
        // error on a window that is gone.
        const QPointer<QWidget> window = FHost.DialogOwner();
        const auto failed = [this, window] {
            if (window) FHost.ShowError(Translate("Impossibile aprire la cartella del sistema"));
        };
        // A false return means the request never went out, so the failure is shown at once;
        // otherwise the callback reports it later.
        if (!RevealInExplorer(AEntries.front().Path, [failed](bool AShown) { if (!AShown) failed(); })) failed();
        break;
    }
    }
}

// The loader and its receiver are created on first need and again after ReleaseThumbnails. The
// worker's calls are queued onto the receiver with invokeMethod, so QueueThumbnail runs on the
// receiver's thread.
void TProjectPart::ProjectNeedThumbnails(const std::vector<TProjectEntry>& AEntries)
{
    if (AEntries.empty()) return;
    if (!FThumbLoader) {
        if (!FThumbReceiver) FThumbReceiver = new QObject(FHost.DialogOwner());
        QObject* receiver = FThumbReceiver;
        FThumbLoader = std::make_unique<TThumbnailLoader>(
            kThumbnailSize,
            [this](const std::string& AKey, const TRgbaImage& AImage, bool AOk) { QueueThumbnail(AKey, AImage, AOk); },
            [receiver](std::function<void()> ACall) {
                QMetaObject::invokeMethod(receiver, std::move(ACall), Qt::QueuedConnection);
            });
    }
    FThumbLoader->Request(AEntries);
}

void TProjectPart::QueueThumbnail(const std::string& AKey, const TRgbaImage& AImage, bool AOk)
{
    // Deliveries that arrive in a burst are handed on a few milliseconds' worth per turn of the
    // event loop, so that a folder of thousands never holds the window up.
    FThumbPending.push_back({AKey, AImage, AOk});
    // Only the first item of a burst schedules a flush; the rest join the queue the pending flush
    // will empty. Using FThumbReceiver as the timer's context cancels the flush when it is
    // deleted.
    if (FThumbPending.size() > 1) return;
    QTimer::singleShot(0, FThumbReceiver, [this] { FlushThumbnails(); });
}

// Hands out items until the queue is empty or 4 ms have passed, removes the ones handed out, and
// schedules another turn if any remain. For example, 1000 pending with 300 done in the first turn
// leave 700 for the next.
void TProjectPart::FlushThumbnails()
{
    QElapsedTimer clock;
    clock.start();
    size_t done = 0;
    while (done < FThumbPending.size() && clock.elapsed() < kThumbnailTurnMs) {
        const TPendingThumbnail& item = FThumbPending[done++];
        // Without a panel, the items are still removed from the queue, so they are dropped.
        if (FProjectPanel) FProjectPanel->SetThumbnail(item.Key, item.Image, item.Ok);
    }
    FThumbPending.erase(FThumbPending.begin(), FThumbPending.begin() + static_cast<std::ptrdiff_t>(done));
    if (!FThumbPending.empty()) QTimer::singleShot(0, FThumbReceiver, [this] { FlushThumbnails(); });
}

void TProjectPart::Retranslated()
{
    if (FProjectPanel) FProjectPanel->Retranslate();
}

} // namespace qm
