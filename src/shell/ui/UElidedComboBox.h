#pragma once
// A combo box whose closed face ends its text with "…" when the text is wider than the box,
// instead of letting the arrow cover its end; the list shows the items whole. Allowed more lines
// (SetMaxLines), the face breaks a long text between words instead and the box grows to the lines
// its current text needs at its width, so a long translation reads whole in a narrow panel.

#include <QComboBox>

namespace qm {

class TElidedComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;

    // ALines (at least 1) lines at most on the closed face; the box's present height is that of
    // one line.
    void SetMaxLines(int ALines);
    int MaxLines() const { return FMaxLines; }
    // The lines the closed face shows now, the last one ended with "…" when the text is longer.
    QStringList FaceLines() const;

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void changeEvent(QEvent* AEvent) override;

private:
    // The text's field on the face.
    QRect FieldRect() const;
    // The box's height with ALines lines on its face.
    int HeightFor(qsizetype ALines) const;
    // Takes the height of the lines the current text needs.
    void FitHeight();

    int FMaxLines = 1;
    int FOneLineHeight = 0;
};

} // namespace qm
