#pragma once
// A wheel turned over a value control of the main window that does not have the keys, as a mouse
// turns it (through the window system): the value and the keys stay where they were, and over
// the side panels the panels scroll instead.

#include "mainwindow/UFormMain.h"
#include "mainwindow/USidePanelColumn.h"
#include "support/RealInput.h"

#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace qm::test {

// What a value control shows: what a wheel turn would change.
inline QString ShownValue(const QWidget* AControl)
{
    if (const auto* box = qobject_cast<const QAbstractSpinBox*>(AControl)) return box->text();
    if (const auto* combo = qobject_cast<const QComboBox*>(AControl)) return combo->currentText();
    return {};
}

inline void ExpectWheelPassesOver(TFormMain& AForm, QWidget* AControl)
{
    ASSERT_TRUE(AControl && AControl->isVisible());
    QScrollArea* scroll = AForm.PanelColumn().PanelScroll();
    QScrollBar* bar = scroll->verticalScrollBar();
    const bool inPanels = scroll->isAncestorOf(AControl);
    if (inPanels) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 0; }, 5000)) << "the side panels can scroll";
        scroll->ensureWidgetVisible(AControl, 0, 40);
    }
    QWidget* keys = QApplication::focusWidget();
    ASSERT_NE(keys, AControl);
    const QWidget* under = AForm.childAt(AControl->mapTo(&AForm, AControl->rect().center()));
    ASSERT_TRUE(under == AControl || AControl->isAncestorOf(under)) << "the pointer is over the control";
    const QString before = ShownValue(AControl);
    const int scrolled = bar->value();
    // Towards the end the panels can still scroll to.
    const int notches = scrolled < bar->maximum() ? -1 : 1;
    RealWheel(AControl, notches);
    EXPECT_EQ(ShownValue(AControl), before) << "nothing changes under a passing pointer";
    EXPECT_EQ(QApplication::focusWidget(), keys) << "the keys stay where they were";
    if (inPanels) {
        EXPECT_NE(bar->value(), scrolled) << "the panels scroll instead";
        EXPECT_EQ(bar->value() > scrolled, notches < 0) << "the panels scroll with the wheel";
    }
}

} // namespace qm::test
