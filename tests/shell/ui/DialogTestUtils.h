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
#include <QTimer>

#include <functional>
#include <memory>

namespace qm::test {

// Waits for the modal dialog that ARun opens, hands it to AAct, and returns what ARun returns.
template <typename TRun>
auto WithModal(std::function<void(QDialog&)> AAct, TRun ARun)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, AAct] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        AAct(*dialog);
    });
    timer->start();
    return ARun();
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
