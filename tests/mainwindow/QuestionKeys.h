#pragma once
// A yes-or-no question of the window answered as a user answers it, with keys through the window
// system: its title and text noted, and keeping (No) checked as the preselected answer.

#include "support/RealInput.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QMessageBox>

#include <string>
#include <vector>

namespace qm::test {

struct TQuestionSeen {
    std::string Title;
    std::string Text;
};

inline void AnswerQuestionWithKeys(QDialog& ADialog, const std::vector<Qt::Key>& AKeys, TQuestionSeen& ASeen)
{
    auto* box = qobject_cast<QMessageBox*>(&ADialog);
    ASSERT_NE(box, nullptr) << ADialog.metaObject()->className();
    ASeen.Title = box->windowTitle().toStdString();
    ASeen.Text = box->text().toStdString();
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
    for (const Qt::Key key : AKeys) RealKey(box, key);
}

} // namespace qm::test
