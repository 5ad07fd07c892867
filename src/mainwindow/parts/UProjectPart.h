#pragma once
// The project folder panel beside the tool column and its commands: showing and hiding the panel,
// choosing and remembering the folder, listing it, feeding the thumbnail loader, and the panel's
// open and context commands.

#include "mainwindow/UWindowPart.h"

#include "algorithms/URgbaImage.h"

#include <memory>
#include <string>
#include <vector>

class QObject;

namespace qm {

class TProjectPanel;
class TThumbnailLoader;
struct TProjectEntry;
enum class TProjectAction;

class TProjectPart final : public TWindowPart {
public:
    explicit TProjectPart(IWindowHost& AHost);
    ~TProjectPart() override;

    void AddMenuCommands(TMenuCommands& ACommands) override;
    void FilesWritten() override { RefreshProjectPanel(); }
    void Retranslated() override;

    // The window calls it while it lays out its left side: from then on the panel, hidden at
    // start, can take its place right of the tool column. It is built the first time it shows
    // or is asked for.
    void BuildPanel();
    // Shows the panel at start when the preferences say it was shown last time.
    void RestoreVisibility();
    // The thumbnail worker is joined and what it delivered is dropped: the window calls it before
    // anything the worker reports to goes.
    void ReleaseThumbnails();
    // The panel's width (while shown) and view mode into the preferences.
    void SavePreferences();
    // The open documents or their modified state changed: the panel marks its entries again.
    void SessionsChanged();

    // The panel, built when first asked for.
    TProjectPanel* ProjectPanel() { return Built(FProjectPanel); }
    TThumbnailLoader* ThumbLoader() const { return FThumbLoader.get(); }
    bool ProjectPanelVisible() const;
    void ActProjectFolder();
    void SetProjectPanelVisible(bool AVisible);
    // Remembers the folder (first among the recent ones) and shows it.
    void SetProjectFolder(const std::string& AFolder);
    // Lists the project folder again while the panel is visible.
    void RefreshProjectPanel();
    void ProjectChooseFolder();
    void ProjectNavigate(const std::string& APath);
    void ProjectOpenEntry(const TProjectEntry& AEntry);
    void ProjectAction(TProjectAction AAction, const std::vector<TProjectEntry>& AEntries);
    void ProjectNeedThumbnails(const std::vector<TProjectEntry>& AEntries);
    void ProjectQueryState(const std::string& APath, bool& AOpen, bool& AModified) const;

private:
    struct TPendingThumbnail {
        std::string Key;
        TRgbaImage Image;
        bool Ok = false;
    };
    // The panel and its handlers, built once (hidden) beside the tool column.
    void EnsureWidgets() override;
    void QueueThumbnail(const std::string& AKey, const TRgbaImage& AImage, bool AOk);
    void FlushThumbnails();

    bool FPanelPlaced = false;
    TProjectPanel* FProjectPanel = nullptr;
    std::unique_ptr<TThumbnailLoader> FThumbLoader;
    // Deliveries of the loader are queued calls on this object: freeing it drops those pending.
    QObject* FThumbReceiver = nullptr;
    std::vector<TPendingThumbnail> FThumbPending;
};

} // namespace qm
