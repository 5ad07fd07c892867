#pragma once
// Clicks dialog buttons by their text.

#include "shell/ui/DialogTestUtils.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QTest>

namespace qm::test {

inline void Click(QDialog& ADialog, const char* AText)
{
    QPushButton* button = ButtonNamed(ADialog, AText);
    ASSERT_TRUE(button) << AText;
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace qm::test
