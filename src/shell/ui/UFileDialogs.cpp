/*
 * Each public function makes a TFileDialog on its own stack, sets its mode and starting folder,
 * and runs it modally through RunDialog or RunDialogFiles, which set the name filters and return
 * the chosen paths, empty when cancelled. The two save functions share RunSaveDialog and differ
 * only in asking before an existing file is replaced; ChooseSaveFileAs shares PrepareSaveDialog
 * but sets no default suffix and reports the chosen filter. The dialog and its icon provider are
 * freed when the function returns.
 */
#include "shell/ui/UFileDialogs.h"

#include "shell/UAppInfo.h"
#include "shell/UFileFilters.h"
#include "shell/ui/UFileNameIcons.h"

#include <QFileDialog>
#include <QStandardPaths>
#include <QStringList>

#include <filesystem>

namespace qm {

std::string UserDocumentsFolder()
{
    return DocumentsFolder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString());
}

namespace {

// Every file dialog of the program: Qt's widget dialog, whose list names each entry's icon and
// type through Icons, which is made first and so outlives the dialog. The option comes before
// the provider: the dialog takes a provider only once its widgets are made.
struct TFileDialog {
    explicit TFileDialog(QWidget* AOwner, const QString& ATitle = {}) : Dialog(AOwner, ATitle)
    {
        Dialog.setOption(QFileDialog::DontUseNativeDialog);
        Dialog.setIconProvider(&Icons);
    }
    // The dialog keeps the address of this object's Icons, so the pair is neither copied nor
    // assigned.
    TFileDialog(const TFileDialog&) = delete;
    TFileDialog& operator=(const TFileDialog&) = delete;

    TFileNameIconProvider Icons;
    QFileDialog Dialog;
};

// A dialog given no folder starts in the user's documents (or home) folder, never in the folder
// the last file dialog of any kind was left in, which Qt would take.
void StartIn(QFileDialog& ADialog, const std::string& AFolder)
{
    ADialog.setDirectory(QString::fromStdString(AFolder.empty() ? DefaultFileDialogFolder(UserDocumentsFolder()) : AFolder));
}

std::vector<std::string> RunDialogFiles(QFileDialog& ADialog, const std::string& AFilter, int* AFilterIndex = nullptr)
{
    QStringList filters;
    for (const std::string& filter : FileDialogFilters(AFilter)) filters << QString::fromStdString(filter);
    // Without filters the dialog keeps the name filters it has by default.
    if (!filters.isEmpty()) ADialog.setNameFilters(filters);
    // On cancel the filter index is left as it was, which is why ChooseSaveFileAs sets it to 0
    // first.
    if (ADialog.exec() != QDialog::Accepted) return {};
    // indexOf gives -1 when the selected filter is not one of those set, as when no filters were
    // given.
    if (AFilterIndex) *AFilterIndex = static_cast<int>(filters.indexOf(ADialog.selectedNameFilter()));
    std::vector<std::string> chosen;
    for (const QString& file : ADialog.selectedFiles()) chosen.push_back(file.toStdString());
    return chosen;
}

std::string RunDialog(QFileDialog& ADialog, const std::string& AFilter, int* AFilterIndex = nullptr)
{
    const std::vector<std::string> files = RunDialogFiles(ADialog, AFilter, AFilterIndex);
    // Only the first selected path counts; a cancelled dialog gives the empty string.
    return files.empty() ? std::string() : files.front();
}

void PrepareSaveDialog(QFileDialog& ADialog, const std::string& AFolder, const std::string& AFileName)
{
    ADialog.setAcceptMode(QFileDialog::AcceptSave);
    ADialog.setFileMode(QFileDialog::AnyFile);
    const std::filesystem::path preset(AFileName);
    // A name with a folder opens in that folder: "docs/a.txt" starts in "docs" and proposes
    // "a.txt", whatever AFolder says; a bare "a.txt" starts in AFolder and proposes it there.
    if (!AFileName.empty() && preset.has_parent_path())
        ADialog.setDirectory(QString::fromStdString(preset.parent_path().string()));
    else
        StartIn(ADialog, AFolder);
    if (!AFileName.empty()) ADialog.selectFile(QString::fromStdString(preset.filename().string()));
}

std::string RunSaveDialog(QWidget* AOwner, const std::string& AFilter, const std::string& ADefaultExtension,
                          const std::string& AFolder, const std::string& AFileName, bool AConfirmOverwrite)
{
    TFileDialog file(AOwner);
    QFileDialog& dialog = file.Dialog;
    PrepareSaveDialog(dialog, AFolder, AFileName);
    if (!ADefaultExtension.empty()) dialog.setDefaultSuffix(QString::fromStdString(ADefaultExtension));
    // The option is the opposite of the flag: with AConfirmOverwrite true the dialog asks before
    // an existing file is taken.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !AConfirmOverwrite);
    return RunDialog(dialog, AFilter);
}

} // namespace

std::string ChooseOpenFile(QWidget* AOwner, const std::string& AFilter, const std::string& AFolder)
{
    TFileDialog file(AOwner);
    QFileDialog& dialog = file.Dialog;
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // ExistingFile lets the user choose only a file that exists.
    dialog.setFileMode(QFileDialog::ExistingFile);
    StartIn(dialog, AFolder);
    return RunDialog(dialog, AFilter);
}

std::vector<std::string> ChooseOpenFiles(QWidget* AOwner, const std::string& AFilter, const std::string& AFolder)
{
    TFileDialog file(AOwner);
    QFileDialog& dialog = file.Dialog;
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    StartIn(dialog, AFolder);
    return RunDialogFiles(dialog, AFilter);
}

std::string ChooseFolder(QWidget* AOwner, const std::string& ATitle, const std::string& AFolder)
{
    TFileDialog file(AOwner, QString::fromStdString(ATitle));
    QFileDialog& dialog = file.Dialog;
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    // Only folders are listed, not the files in them.
    dialog.setOption(QFileDialog::ShowDirsOnly);
    StartIn(dialog, AFolder);
    // An empty filter, since a folder choice has no file types to filter by.
    return RunDialog(dialog, "");
}

std::string ChooseSaveFile(QWidget* AOwner, const std::string& AFilter, const std::string& ADefaultExtension,
                           const std::string& AFolder, const std::string& AFileName)
{
    return RunSaveDialog(AOwner, AFilter, ADefaultExtension, AFolder, AFileName, true);
}

std::string ChooseExportFile(QWidget* AOwner, const std::string& AFilter, const std::string& ADefaultExtension,
                             const std::string& AFolder, const std::string& AFileName)
{
    // The export variant passes false, so an existing file is taken without the dialog asking.
    return RunSaveDialog(AOwner, AFilter, ADefaultExtension, AFolder, AFileName, false);
}

std::string ChooseSaveFileAs(QWidget* AOwner, const std::string& AFilter, const std::string& AFolder,
                             const std::string& AFileName, bool AConfirmOverwrite, int& AFilterIndex,
                             const std::string& ATitle)
{
    TFileDialog file(AOwner);
    QFileDialog& dialog = file.Dialog;
    // Without ATitle the dialog keeps the title Qt gives a save dialog.
    if (!ATitle.empty()) dialog.setWindowTitle(QString::fromStdString(ATitle));
    PrepareSaveDialog(dialog, AFolder, AFileName);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !AConfirmOverwrite);
    AFilterIndex = 0;
    return RunDialog(dialog, AFilter, &AFilterIndex);
}

} // namespace qm
