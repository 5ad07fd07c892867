#pragma once
// A small window in which the user types part of a command's name and picks it from a ranked list.

#include "shell/UCommandSearch.h"
#include "shell/UTheme.h"

#include <QDialog>

#include <vector>

class QLineEdit;
class QListWidget;

namespace qm {

class TFormCommandSearch : public QDialog {
public:
    // Lists every item in the given order, the first selected.
    TFormCommandSearch(QWidget* AOwner, const IThemePtr& ATheme, std::vector<TCommandItem> AItems);

    // Rebuilds the list from the search field's text; runs on every change of it.
    void Filter();
    // Accepts the selected row when its item is enabled.
    void Choose();

    // The Tag of the chosen item, -1 until one is chosen.
    int Chosen() const { return FChosen; }
    // For each row, the index of its item.
    const std::vector<int>& Shown() const { return FShown; }
    QLineEdit* Edit() const { return FEdit; }
    QListWidget* List() const { return FList; }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
    void showEvent(QShowEvent* AEvent) override;

private:
    bool EditKeyDown(int AKey);

    IThemePtr FTheme;
    TThemeTokens FTokens;
    std::vector<TCommandItem> FItems;
    std::vector<int> FShown;
    QLineEdit* FEdit;
    QListWidget* FList;
    int FChosen = -1;
};

} // namespace qm
