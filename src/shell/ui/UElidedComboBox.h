#pragma once
// A combo box whose closed face ends its text with "…" when the text is wider than the box,
// instead of letting the arrow cover its end; the list shows the items whole.

#include <QComboBox>

namespace qm {

class TElidedComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent* AEvent) override;
};

} // namespace qm
