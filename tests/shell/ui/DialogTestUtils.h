#pragma once
// Drives a modal dialog from inside its own event loop.

#include "model/ULocalization.h"
#include "shell/ui/ModalAnswers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include "shell/UTheme.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <memory>

namespace qm::test {

// A new folder of our own in the temporary folder (mode 0700, a unique name), for one test.
inline std::filesystem::path MakeTestFolder(const std::string& APrefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (APrefix + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::filesystem::filesystem_error("mkdtemp", std::error_code(errno, std::generic_category()));
    return pattern;
}

// Dialog tests read the Italian source texts; other tests of the program may switch languages.
class TItalianUiTest : public testing::Test {
protected:
    void SetUp() override { SetLanguage("it"); }
};

inline IThemePtr Theme()
{
    return std::make_shared<TTheme>(DefaultThemeTokens());
}

// The push button of the dialog that shows the text, or null.
inline QPushButton* ButtonNamed(QDialog& AForm, const QString& AText)
{
    for (auto* button : AForm.findChildren<QPushButton*>())
        if (button->text() == AText) return button;
    return nullptr;
}

// Puts the path into the name field of an open or save dialog and presses Enter. (Typed key by
// key, the field's completer list would take the Enter.)
inline void AnswerFileDialog(QDialog& ADialog, const std::string& APath)
{
    auto* edit = ADialog.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    edit->setText(QString::fromStdString(APath));
    QTest::keyClick(edit, Qt::Key_Return);
}

// The folder that the file dialog ARun opens shows when it opens ("no dialog" when none opens,
// "not a file dialog" for another dialog); the dialog is cancelled.
inline std::string FileDialogStartFolder(const std::function<void()>& ARun)
{
    std::string folder = "no dialog";
    WithModal(
        [&](QDialog& ADialog) {
            auto* dialog = qobject_cast<QFileDialog*>(&ADialog);
            folder = dialog ? dialog->directory().absolutePath().toStdString() : "not a file dialog";
            ADialog.reject();
        },
        [&] {
            ARun();
            return 0;
        });
    return folder;
}

// A key as the user types it: to the focused control, or the dialog itself.
inline void TypeKey(QDialog& ADialog, Qt::Key AKey)
{
    QWidget* target = ADialog.focusWidget() ? ADialog.focusWidget() : &ADialog;
    QTest::keyClick(target, AKey);
}

// Types a number into a spin box as the user does: select all, the digits, then Tab.
inline void TypeValue(QAbstractSpinBox* ASpin, int AValue)
{
    ASpin->setFocus();
    ASpin->selectAll();
    QTest::keyClicks(ASpin, QString::number(AValue));
    QTest::keyClick(ASpin, Qt::Key_Tab);
}

// Picks a combo item with the keyboard, as the user does: Home for the first, else Up and Down.
inline void ChooseItem(QComboBox* ACombo, int AIndex)
{
    ACombo->setFocus();
    if (AIndex == 0) QTest::keyClick(ACombo, Qt::Key_Home);
    while (ACombo->currentIndex() < AIndex) QTest::keyClick(ACombo, Qt::Key_Down);
    while (ACombo->currentIndex() > AIndex) QTest::keyClick(ACombo, Qt::Key_Up);
}

} // namespace qm::test
