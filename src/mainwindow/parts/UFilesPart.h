#pragma once
// The File menu's own commands: new, open, save, save as, PNG import and export, exit; the files
// handed over by another launch of the editor; and the "Apri recenti" menu.

#include "mainwindow/UWindowPart.h"

#include <string>
#include <vector>

class QMenu;

namespace qm {

enum class TImageImportMode;
class TDocumentSession;

// The second line of a document's entry in the save-changes list, and what the question about
// one document names beside its title: its file (FileLocation), or a note that it was never
// saved (naming the file it was imported from).
std::string SaveChangesLocation(const TDocumentSession& ASession);
// A file as the save questions name it: its path, with a note when it has gone from the disk
// (deleted, renamed, a branch switched under it), so that a "No" is not taken to leave it there.
std::string FileLocation(const std::string& AFileName);
// Whether closing the document asks first: it has changes, or its project file has gone from
// the disk and the tab holds the only copy of it. A document never saved asks only when changed.
bool NeedsSaveQuestion(const TDocumentSession& ASession);

class TFilesPart final : public TWindowPart {
public:
    explicit TFilesPart(IWindowHost& AHost) : TWindowPart(AHost) {}

    void AddMenuCommands(TMenuCommands& ACommands) override;
    void MenusBuilt() override;
    void Retranslated() override { RebuildRecentMenu(); }

    void ActNew();
    void ActOpen();
    void ActSave();
    void ActSaveAs();
    // SaveTo, SaveAs and Save answer whether the file was written; Save writes the active
    // document to its file, asking where when it has none.
    bool Save();
    bool SaveAs();
    bool SaveTo(const std::string& AFileName);
    // Whether the active document may be dropped: unmodified, saved, or the user lets it go.
    bool ConfirmDiscard();
    // Only existing regular files are opened; anything else is refused with a message.
    void OpenFile(const std::string& APath);
    // Files handed over by a later launch: the window comes to the front and opens them in order,
    // saying which paths it cannot open (folders, missing files), as for the command line's.
    void FilesReceived(const std::vector<std::string>& APaths);
    // The files handed over so far, in the order they arrived.
    const std::vector<std::string>& ReceivedFiles() const { return FReceivedFiles; }
    void ImportAsepriteFile(const std::string& AFileName);
    void ActImportPng();
    void ImportPngFile(const std::string& APath);
    void ActExportPng();
    void ActExportIndexedPng();
    void ActExit();
    // The active document's folder, else the preferences' project folder when it exists, else "".
    std::string DefaultDialogFolder() const;

    // The recent files: the newest first in the menu, stored in the preferences.
    void AddRecentFile(const std::string& AFileName);
    void RebuildRecentMenu();
    void RecentFileClick(const std::string& APath);
    void ClearRecentFiles();
    QMenu* RecentMenu() const { return FRecentMenu; }

private:
    void ImportPngAs(const std::string& APath, TImageImportMode AMode);
    void ExportFramePng(bool AIndexed);

    std::vector<std::string> FReceivedFiles;
    QMenu* FRecentMenu = nullptr;
};

} // namespace qm
