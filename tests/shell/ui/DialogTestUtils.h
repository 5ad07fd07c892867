#pragma once
// Drives a modal dialog from inside its own event loop.

#include "model/ULocalization.h"

#include <gtest/gtest.h>

#include <QApplication>
#include "shell/UTheme.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QPointer>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <memory>

namespace qm::test {

// Waits for the modal dialog that ARun opens, hands it to AAct, and returns what ARun returns.
// A dialog already open when it is called (the one whose button ARun clicks) is not taken for
// the new one, however early the timer fires.
template <typename TRun>
auto WithModal(std::function<void(QDialog&)> AAct, TRun ARun)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QPointer<QWidget> before = QApplication::activeModalWidget();
    QObject::connect(timer, &QTimer::timeout, [timer, AAct, before] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || dialog == before) return;
        timer->stop();
        timer->deleteLater();
        AAct(*dialog);
    });
    timer->start();
    return ARun();
}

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
