#pragma once
// The built-in guide: a resizable window of short sections on the editor's features and every
// keyboard shortcut. Closing gives the OK result; "Personalizza le scorciatoie…" gives
// ResultCustomizeShortcuts, after which the caller opens the shortcut editor.

#include "shell/UHelpContent.h"
#include "shell/UTheme.h"

#include <QDialog>

#include <vector>

class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace qm {

class TFormHelp : public QDialog {
public:
    static constexpr int ResultCustomizeShortcuts = 4;

    TFormHelp(QWidget* AOwner, const IThemePtr& ATheme, const std::vector<THelpShortcut>& AShortcuts);

    // Esc closes like "Chiudi", with the OK result.
    void reject() override;

    QScrollArea* Scroll() const { return FScroll; }
    // The rows in order, one widget each.
    const std::vector<QWidget*>& Rows() const { return FRows; }
    QPushButton* CloseButton() const { return FClose; }
    QPushButton* ShortcutsButton() const { return FShortcuts; }

private:
    void AddRow(const THelpRow& ARow);

    TThemeTokens FTokens;
    QScrollArea* FScroll;
    QVBoxLayout* FContent;
    std::vector<QWidget*> FRows;
    QPushButton* FClose;
    QPushButton* FShortcuts;
};

} // namespace qm
