#pragma once
// Helpers of the operation dialog tests: controls found by name, and values typed as a user does.

#include "shell/ui/DialogTestUtils.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <memory>

#include "model/USpriteDocument.h"

namespace qm::test {

template <typename T>
T* Child(QWidget& AParent, const char* AName)
{
    T* child = AParent.findChild<T*>(AName);
    EXPECT_NE(child, nullptr) << AName;
    return child;
}

// Selects the spin box's text and types the value, as a user does.
inline void TypeValue(QSpinBox* ASpin, int AValue)
{
    ASpin->setFocus();
    ASpin->selectAll();
    QTest::keyClicks(ASpin, QString::number(AValue));
}

inline void TypeText(QLineEdit* AEdit, const QString& AText)
{
    AEdit->setFocus();
    AEdit->selectAll();
    if (AText.isEmpty())
        QTest::keyClick(AEdit, Qt::Key_Delete);
    else
        QTest::keyClicks(AEdit, AText);
}

inline void Click(QAbstractButton* AButton)
{
    // Near the left end, where check boxes and radio buttons have their mark.
    QTest::mouseClick(AButton, Qt::LeftButton, Qt::NoModifier,
                      QPoint(std::min(10, AButton->width() / 2), AButton->height() / 2));
}

// Picks an item of the combo through its popup list with the keyboard.
inline void Choose(QComboBox* ACombo, int AIndex)
{
    ACombo->setFocus();
    while (ACombo->currentIndex() < AIndex) QTest::keyClick(ACombo, Qt::Key_Down);
    while (ACombo->currentIndex() > AIndex) QTest::keyClick(ACombo, Qt::Key_Up);
}

// A document of the size with a palette of four colours.
inline std::unique_ptr<TSpriteDocument> PaintedDocument(TDocumentKind AKind, int32_t AWidth, int32_t AHeight)
{
    auto document = std::make_unique<TSpriteDocument>(AKind, AWidth, AHeight);
    for (TAlphaColor colour : {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu}) document->Palette().Add(colour, "");
    return document;
}

} // namespace qm::test
