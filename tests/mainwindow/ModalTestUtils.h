#pragma once
// Answers a row of modal dialogs opened one after another (an options dialog, then a file
// dialog, …), and clicks dialog buttons by their text.

#include "shell/ui/DialogTestUtils.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

namespace qm::test {

// Answers the modal dialogs ARun opens, one after another (a dialog may open the next one), with
// AActs in order.
inline void AnswerModals(std::vector<std::function<void(QDialog&)>> AActs, const std::function<void()>& ARun)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QPointer<QWidget> handled = QApplication::activeModalWidget();
    size_t next = 0;
    QObject::connect(timer, &QTimer::timeout, [&, timer] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || dialog == handled || next >= AActs.size()) return;
        handled = dialog;
        // Answered from a queued call rather than the timer's own slot: a dialog the answer
        // opens in turn (a question over the file chosen) is then answered by the next tick.
        QTimer::singleShot(0, dialog, [&AActs, index = next, dialog] { AActs[index](*dialog); });
        ++next;
    });
    timer->start();
    ARun();
    timer->stop();
    timer->deleteLater();
    EXPECT_EQ(next, AActs.size()) << "every expected dialog showed";
}

inline void Click(QDialog& ADialog, const char* AText)
{
    QPushButton* button = ButtonNamed(ADialog, AText);
    ASSERT_TRUE(button) << AText;
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace qm::test
