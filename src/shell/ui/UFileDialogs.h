#pragma once
// Open and save dialogs made for one question and freed afterwards. They are Qt's own dialogs
// (not the desktop's), so they follow the theme and can be driven in tests like any window.
// Each starts in AFolder; given none, in the user's documents folder (the home folder when there
// is none), whatever folder an earlier dialog was left in. None of them reads the files it lists:
// icons and type names come from the entries' kinds and names (TFileNameIconProvider), so a file
// whose read never returns leaves the window answering.

#include <string>
#include <vector>

class QWidget;

namespace qm {

// The user's documents folder as the desktop has it: $XDG_DOCUMENTS_DIR when set (the user's
// explicit choice), else the folder the desktop's own setting names ($XDG_CONFIG_HOME/
// user-dirs.dirs, "~/Documenti" on an Italian desktop, read by Qt), else ~/Documents. It may not
// exist.
std::string UserDocumentsFolder();

// AFilter as "description|patterns|…" (translated). The chosen path, or "" when cancelled.
std::string ChooseOpenFile(QWidget* AOwner, const std::string& AFilter, const std::string& AFolder);
// Several existing files at once; empty when cancelled.
std::vector<std::string> ChooseOpenFiles(QWidget* AOwner, const std::string& AFilter, const std::string& AFolder);
// An existing folder asked for under ATitle (translated); "" when cancelled.
std::string ChooseFolder(QWidget* AOwner, const std::string& ATitle, const std::string& AFolder);
// ADefaultExtension without the dot (empty for none) is added to a name typed without one;
// AFileName, when given, is proposed (its folder wins over AFolder).
std::string ChooseSaveFile(QWidget* AOwner, const std::string& AFilter, const std::string& ADefaultExtension,
                           const std::string& AFolder, const std::string& AFileName);
// The same for the file an export writes: the dialog does not ask about an existing file, which
// the export asks about itself, in its one question about what it would replace.
std::string ChooseExportFile(QWidget* AOwner, const std::string& AFilter, const std::string& ADefaultExtension,
                             const std::string& AFolder, const std::string& AFileName);
// A save dialog that adds no extension of its own: AFilterIndex receives the index of the filter
// chosen (0 for the first). Without AConfirmOverwrite an existing file is taken without asking.
std::string ChooseSaveFileAs(QWidget* AOwner, const std::string& AFilter, const std::string& AFolder,
                             const std::string& AFileName, bool AConfirmOverwrite, int& AFilterIndex,
                             const std::string& ATitle = {});
} // namespace qm
