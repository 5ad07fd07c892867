#include "shell/ui/UFileDialogs.h"

#include "shell/UFileFilters.h"

#include <QFileDialog>
#include <QStringList>

#include <filesystem>

namespace qm {

namespace {

std::string RunDialog(QFileDialog& ADialog, const std::string& AFilter)
{
    QStringList filters;
    for (const std::string& filter : FileDialogFilters(AFilter)) filters << QString::fromStdString(filter);
    ADialog.setOption(QFileDialog::DontUseNativeDialog);
    ADialog.setNameFilters(filters);
    if (ADialog.exec() != QDialog::Accepted) return {};
    const QStringList files = ADialog.selectedFiles();
    return files.isEmpty() ? std::string() : files.front().toStdString();
}

} // namespace

std::string ChooseOpenFile(QWidget* AOwner, const std::string& AFilter, const std::string& AFolder)
{
    QFileDialog dialog(AOwner);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!AFolder.empty()) dialog.setDirectory(QString::fromStdString(AFolder));
    return RunDialog(dialog, AFilter);
}

std::string ChooseSaveFile(QWidget* AOwner, const std::string& AFilter, const std::string& ADefaultExtension,
                           const std::string& AFolder, const std::string& AFileName)
{
    QFileDialog dialog(AOwner);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!ADefaultExtension.empty()) dialog.setDefaultSuffix(QString::fromStdString(ADefaultExtension));
    const std::filesystem::path preset(AFileName);
    if (!AFileName.empty() && preset.has_parent_path())
        dialog.setDirectory(QString::fromStdString(preset.parent_path().string()));
    else if (!AFolder.empty())
        dialog.setDirectory(QString::fromStdString(AFolder));
    if (!AFileName.empty()) dialog.selectFile(QString::fromStdString(preset.filename().string()));
    return RunDialog(dialog, AFilter);
}

std::string ChooseFolder(QWidget* AOwner, const std::string& ATitle, const std::string& AFolder)
{
    QFileDialog dialog(AOwner, QString::fromStdString(ATitle));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (!AFolder.empty()) dialog.setDirectory(QString::fromStdString(AFolder));
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList folders = dialog.selectedFiles();
    return folders.isEmpty() ? std::string() : folders.front().toStdString();
}

} // namespace qm
