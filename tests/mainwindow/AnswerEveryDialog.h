#pragma once
// Answers every dialog a command opens as a user going on would.

#include "MainWindowTestUtils.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>

namespace qm::test {

// Runs ARun and answers each modal dialog it opens: a save dialog with APath, the save dialog's
// question about an existing file with yes, a progress dialog not at all (it closes when its work
// is done), any other dialog with OK.
inline void AnswerEveryDialog(const std::string& APath, const std::function<void()>& ARun)
{
    QPointer<QWidget> answered;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || dialog == answered || qobject_cast<QProgressDialog*>(dialog)) return;
        answered = dialog;
        QTimer::singleShot(0, dialog, [&APath, dialog] {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            if (qobject_cast<QFileDialog*>(dialog)) AnswerFileDialog(*dialog, APath);
            else if (box && box->button(QMessageBox::Yes)) QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
            else dialog->accept();
        });
    });
    timer.start();
    ARun();
}

} // namespace qm::test
