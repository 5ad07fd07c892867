#pragma once
// The window's wait for a destination folder that another export, of this editor or another
// program, holds: the window's thread never blocks on it. After a moment (kFolderLockQuietWait),
// a notice modal to the whole application says that another export into that folder is running,
// with "Annulla"; the window keeps painting and its timers run while the lock is tried again
// every few milliseconds, and the export goes on once the lock is had. "Annulla" abandons that
// export (its failure text says why) and, until the window is idle again, the other exports of
// the same command into that folder, which would only ask again.

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "export/UExportFolderLock.h"

class QProgressDialog;
class QWidget;

namespace qm {

// The notice of a wait for AFolder (its full path), over AOwner, not shown yet: modal to the
// application, with "Annulla" and a busy bar.
std::unique_ptr<QProgressDialog> FolderLockNotice(QWidget* AOwner, const std::string& AFolder);

class TWindowFolderLockWait {
public:
    // Serves the exports of the calling thread (the window's) while it lives; AOwner gives the
    // window the notice stands over.
    explicit TWindowFolderLockWait(std::function<QWidget*()> AOwner);

private:
    void Wait(const std::string& AFolder, const TFolderLockTryProc& ATry);

    std::function<QWidget*()> FOwner;
    // Folders whose wait was given up by the command that still runs.
    std::shared_ptr<std::set<std::string>> FGivenUp = std::make_shared<std::set<std::string>>();
    TFolderLockWaiter FWaiter;
};

} // namespace qm
