#include "shell/ui/UFieldValues.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QVariant>

#include <algorithm>

namespace qm {

namespace {

// The text a field last got from its panel, which Escape puts back.
constexpr const char* kShownText = "qmShownText";

// A field has the keys of its window while a question over the window is up, too.
bool HasWindowKeys(const QWidget& AField) { return AField.window()->focusWidget() == &AField; }

} // namespace

void ShowFieldValue(QSpinBox& ABox, int AValue)
{
    // The box holds its value within its range: compare with what it would hold.
    if (ABox.value() != std::clamp(AValue, ABox.minimum(), ABox.maximum())) ABox.setValue(AValue);
}

void ShowFieldValue(QDoubleSpinBox& ABox, double AValue)
{
    // The box holds its value rounded to its decimals and within its range.
    const double held = std::clamp(AValue, ABox.minimum(), ABox.maximum());
    if (QString::number(ABox.value(), 'f', ABox.decimals()) != QString::number(held, 'f', ABox.decimals()))
        ABox.setValue(AValue);
}

void ShowFieldText(QLineEdit& AEdit, const QString& AText)
{
    const QVariant shown = AEdit.property(kShownText);
    const bool typedOverIt = shown.isValid() && shown.toString() == AText && AEdit.isModified() && HasWindowKeys(AEdit);
    AEdit.setProperty(kShownText, AText);
    if (typedOverIt || AEdit.text() == AText) return;
    AEdit.setText(AText);
}

bool SelectFieldText(QWidget* AField)
{
    if (auto* box = qobject_cast<QAbstractSpinBox*>(AField)) box->selectAll();
    else if (auto* edit = qobject_cast<QLineEdit*>(AField)) edit->selectAll();
    else return false;
    return true;
}

bool DropTypedValue(QWidget* AField)
{
    // Setting the value the box holds writes its text again.
    if (auto* box = qobject_cast<QSpinBox*>(AField)) box->setValue(box->value());
    else if (auto* box = qobject_cast<QDoubleSpinBox*>(AField)) box->setValue(box->value());
    else if (auto* edit = qobject_cast<QLineEdit*>(AField); edit && edit->property(kShownText).isValid())
        edit->setText(edit->property(kShownText).toString());
    else return false;
    return true;
}

} // namespace qm
