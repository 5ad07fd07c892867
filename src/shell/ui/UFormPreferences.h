#pragma once
// "Preferenze": language, theme, fonts, undo memory, grids, checkerboard, autosave and the last
// session. Reads a TPreferences and writes the edited values back only through ApplyTo.

#include "shell/UFontCatalog.h"
#include "shell/UPreferences.h"
#include "shell/UTheme.h"

#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace qm {

class TDialogBuilder;

class TFormPreferences : public QDialog {
public:
    // AInstalled answers whether a system font family is installed; without it the font database
    // is asked.
    TFormPreferences(QWidget* AOwner, const IThemePtr& ATheme, const TPreferences& APrefs,
                     TFontInstalled AInstalled = {});

    // Writes every field into APrefs; the ranges of the fields are the store's own.
    void ApplyTo(TPreferences& APrefs) const;

    QComboBox* Language() const { return FLanguage; }
    QComboBox* Theme() const { return FTheme; }
    QComboBox* UIFont() const { return FUIFont; }
    QComboBox* MonoFont() const { return FMonoFont; }
    QComboBox* Checker() const { return FChecker; }
    QSpinBox* UndoMB() const { return FUndoMB; }
    QSpinBox* GridOpacity() const { return FGridOpacity; }
    QSpinBox* Minutes() const { return FMinutes; }
    QCheckBox* PixelGrid() const { return FPixelGrid; }
    QCheckBox* ShowGrids() const { return FShowGrids; }
    QCheckBox* Autosave() const { return FAutosave; }
    QCheckBox* Reopen() const { return FReopen; }
    const std::vector<TFontChoice>& UIFonts() const { return FUIFonts; }
    const std::vector<TFontChoice>& MonoFonts() const { return FMonoFonts; }

private:
    QComboBox* AddFontCombo(TDialogBuilder& ABuilder, const std::string& ACaption, bool AMono,
                            const std::string& ACurrentId, const TFontInstalled& AInstalled,
                            std::vector<TFontChoice>& AChoices);

    QComboBox *FLanguage, *FTheme, *FUIFont, *FMonoFont, *FChecker;
    QSpinBox *FUndoMB, *FGridOpacity, *FMinutes;
    QCheckBox *FPixelGrid, *FShowGrids, *FAutosave, *FReopen;
    std::vector<TFontChoice> FUIFonts, FMonoFonts;
};

} // namespace qm
