#pragma once
// The wheel over the value controls of a window (spin boxes, combo boxes, sliders): it changes a
// value only in the control that has the keyboard focus; over any other it scrolls the nearest
// scroll area round that control, as over the rest of its panel, and does nothing where there
// is none. A passing wheel never gives such a control the focus: Qt hands a spontaneous wheel's
// focus to a control before any filter sees the event, so the controls take it by click and Tab
// only.

#include <QObject>
#include <QPointer>

#include <vector>

class QWidget;

namespace qm {

class TValueWheel : public QObject {
public:
    // Watches the application's wheel and show events from now on, until it is deleted.
    explicit TValueWheel(QObject* AParent);
    // The rule holds for the value controls inside AArea, those there now and those to come.
    void AddArea(QWidget* AArea);

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    bool Inside(const QWidget* AControl) const;

    std::vector<QPointer<QWidget>> FAreas;
};

} // namespace qm
