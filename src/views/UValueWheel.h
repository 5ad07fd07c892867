#pragma once
// The wheel over the value controls of a column of panels or a bar of options: it changes a value
// (of a spin box, a combo box, a slider) only in the control that has the keyboard focus; over
// any other it scrolls the nearest scroll area round that control, as over the rest of the
// column, and does nothing where there is none.

#include <QObject>
#include <QPointer>

#include <vector>

class QWidget;

namespace qm {

class TValueWheel : public QObject {
public:
    // Watches the application's wheel events from now on, until it is deleted.
    explicit TValueWheel(QObject* AParent);
    // The rule holds for the value controls inside AArea.
    void AddArea(QWidget* AArea);

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    std::vector<QPointer<QWidget>> FAreas;
};

} // namespace qm
