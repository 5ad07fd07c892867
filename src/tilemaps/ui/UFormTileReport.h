#pragma once
// The modal window in which the tileset checks report: a summary on top and a scrolling list of
// rows, each a text, optionally after a sketch of a terrain combination and before an action
// button. The window knows nothing of tilesets: the caller builds the rows and the action.

#include <QDialog>
#include <QWidget>

#include <string>
#include <vector>

#include "shell/UTheme.h"
#include "tilemaps/UTileReport.h"

class QPushButton;
class QScrollArea;

namespace qm {

// The 3 x 3 picture of a terrain combination: a terrain's colour, nothing for -1, two short
// strokes for -2 (any).
class TTileSketch : public QWidget {
    Q_OBJECT
public:
    explicit TTileSketch(QWidget* AParent = nullptr);

    int32_t Center = -1;
    TPeeringBits Bits = EmptyPeeringBits();
    std::vector<TAlphaColor> Colors;
    TThemeTokens Tokens;

protected:
    void paintEvent(QPaintEvent* AEvent) override;
};

class TFormTileReport : public QDialog {
    Q_OBJECT
public:
    // Texts arrive translated; AColors holds one colour per terrain index; AAction may be empty.
    TFormTileReport(QWidget* AOwner, const IThemePtr& ATheme, const std::string& ATitle, const std::string& ASummary,
                    const std::vector<TTileReportRow>& ARows, const std::vector<TAlphaColor>& AColors,
                    TTileReportAction AAction);

    // The action button of each row in row order (null for a row without one).
    const std::vector<QPushButton*>& ActionButtons() const { return FButtons; }
    QScrollArea* Rows() const { return FScroll; }

private:
    void ActionClick(QPushButton* AButton, int32_t ATag);

    TTileReportAction FOnAction;
    std::vector<QPushButton*> FButtons;
    QScrollArea* FScroll = nullptr;
};

} // namespace qm
