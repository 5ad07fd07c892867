#pragma once
// Answers every dialog a command opens as a user going on would.

#include "MainWindowTestUtils.h"
#include "shell/ui/ModalAnswers.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTest>

#include <functional>
#include <string>

namespace qm::test {

// Runs ARun and answers each modal dialog it opens: a save dialog with APath, the save dialog's
// question about an existing file with yes, a progress dialog not at all (it closes when its work
// is done), any other dialog with OK.
inline void AnswerEveryDialog(const std::string& APath, const std::function<void()>& ARun)
{
    AnswerEveryModal(
        [&APath](QDialog& ADialog) {
            auto* box = qobject_cast<QMessageBox*>(&ADialog);
            if (qobject_cast<QFileDialog*>(&ADialog)) AnswerFileDialog(ADialog, APath);
            else if (box && box->button(QMessageBox::Yes)) QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
            else ADialog.accept();
        },
        ARun, [](QDialog& ADialog) { return !qobject_cast<QProgressDialog*>(&ADialog); });
}

} // namespace qm::test
