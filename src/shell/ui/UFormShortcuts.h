#pragma once
// "Scorciatoie da tastiera": every menu action and drawing tool with its shortcut, a field that
// captures a key combination and the buttons that assign, clear and restore shortcuts. Works on
// its own copy of the entries; the caller reads them back after OK. A key that a menu title takes
// in the current language (Alt with the title's letter opens the menu instead) is named with a
// warning wherever the dialog shows it: pressed, assigned, or held by the chosen entry.

#include "shell/UShortcuts.h"
#include "shell/UTheme.h"
#include "shell/ui/UShortcutKeys.h"

#include <QDialog>

#include <map>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace qm {

class TFormShortcuts : public QDialog {
public:
    // AMenuKeys: the keys the menu bar's titles take, with each title as the bar shows it.
    TFormShortcuts(QWidget* AOwner, const IThemePtr& ATheme, std::vector<TShortcutEntry> AEntries,
                   std::map<TShortCut, std::string> AMenuKeys = {});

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
    // The warnings for the keys among AKeys that a menu title takes, one after another; "" for none.
    std::string MenuKeyWarnings(std::initializer_list<TShortCut> AKeys) const;
    // AText, then the warnings for AKeys, in the status line.
    void ShowStatus(const std::string& AText, std::initializer_list<TShortCut> AKeys);

    std::vector<TShortcutEntry> FEntries;
    QLineEdit* FFilter;
    QListWidget* FList;
    QLineEdit* FKeyEdit;
    QLabel* FStatus;
    TShortCut FPending = 0;
    std::map<TShortCut, std::string> FMenuKeys;
};

} // namespace qm
