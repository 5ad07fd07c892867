#pragma once
// "Scorciatoie da tastiera": every menu action and drawing tool with its shortcut, a field that
// captures a key combination and the buttons that assign, clear and restore shortcuts. Works on
// its own copy of the entries; the caller reads them back after OK.

#include "shell/UShortcuts.h"
#include "shell/UTheme.h"
#include "shell/ui/UShortcutKeys.h"

#include <QDialog>

#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace qm {

class TFormShortcuts : public QDialog {
public:
    TFormShortcuts(QWidget* AOwner, const IThemePtr& ATheme, std::vector<TShortcutEntry> AEntries);

    const std::vector<TShortcutEntry>& Entries() const { return FEntries; }
    TShortCut Pending() const { return FPending; }

    // Shows the entries whose name holds the filter text, ignoring letter case.
    void FillList();
    void RefreshRow(size_t AIndex);
    // The rules of UShortcuts for the selected entry, the outcome in the status line.
    void AssignShortcut(size_t AIndex, TShortCut AShortcut);
    // "Predefinita": the entry's built-in keys again, a second one included.
    void RestoreDefault(size_t AIndex);

    QLineEdit* Filter() const { return FFilter; }
    QListWidget* List() const { return FList; }
    QLineEdit* KeyEdit() const { return FKeyEdit; }
    QLabel* Status() const { return FStatus; }
    // The index of the entry a list row shows, and the shortcut text it shows at its right (every
    // key of the entry).
    static int EntryOfRow(const QListWidget* AList, int ARow);
    static QString ShortcutOfRow(const QListWidget* AList, int ARow);

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    int SelectedEntry() const;
    void SelectionChanged();
    void AssignPressed();
    bool CaptureKey(class QKeyEvent* AEvent);

    std::vector<TShortcutEntry> FEntries;
    QLineEdit* FFilter;
    QListWidget* FList;
    QLineEdit* FKeyEdit;
    QLabel* FStatus;
    TShortCut FPending = 0;
};

} // namespace qm
