#pragma once
// A title that reads whole where it can: on one line when it fits, else broken between words (or
// after a hyphen) onto a second line; only a title that two lines cannot hold is cut with an
// ellipsis. OnShownChange hears how many lines it shows and whether it is cut, so whoever holds
// it can grow with it and say the whole title in a tooltip.

#include <QLabel>

#include <functional>

namespace qm {

class TTrimmedLabel : public QLabel {
public:
    explicit TTrimmedLabel(QWidget* AParent) : QLabel(AParent) {}
    void SetFullText(const QString& AText);
    const QString& FullText() const { return FFull; }
    int Lines() const { return FLines; }
    bool Cut() const { return FCut; }
    std::function<void(int ALines, bool ACut)> OnShownChange;

protected:
    void resizeEvent(QResizeEvent* AEvent) override;
    void changeEvent(QEvent* AEvent) override;

private:
    void UpdateShown();

    QString FFull;
    int FLines = 1;
    bool FCut = false;
};

} // namespace qm
