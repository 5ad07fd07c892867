#pragma once
// The controls that edit a script's declared parameters on a dialog laid out by TDialogBuilder,
// and the modal dialog built on them.

#include "scripting/UScriptParamValues.h"
#include "shell/UTheme.h"

#include <memory>
#include <string>
#include <vector>

class QDialog;
class QWidget;

namespace qm {

class TDialogBuilder;
class TScriptInfo;
class TSpriteDocument;

class TScriptParamsEditor {
public:
    // Adds one row per parameter of AInfo to ABuilder, filled from AValuesJson (any text; only
    // an object is read). AInfo must outlive the editor; ADocument may be null.
    TScriptParamsEditor(QDialog* AForm, TDialogBuilder& ABuilder, const TScriptInfo& AInfo,
                        const TSpriteDocument* ADocument, const std::string& AValuesJson);

    // A new JSON object text read from the controls; what the user left alone is written back
    // as it was stored, keys of no declared parameter included.
    std::string ValuesJson() const;
    // The value control of each parameter, in parameter order.
    const std::vector<QWidget*>& Controls() const { return FControls; }

private:
    const TScriptInfo& FInfo;
    std::vector<TScriptParamRow> FRows;
    std::string FStoredJson;
    std::vector<QWidget*> FControls;
    QDialog* FForm;
};

// The dialog of EditScriptParams with its editor (which AEditor receives).
std::unique_ptr<QDialog> BuildScriptParamsDialog(QWidget* AOwner, const IThemePtr& ATheme, const TScriptInfo& AInfo,
                                                 const TSpriteDocument* ADocument, const std::string& AValuesJson,
                                                 std::unique_ptr<TScriptParamsEditor>& AEditor);
// The modal dialog "Parametri di %s": on OK AValuesJson takes the controls' values and the
// answer is true; on cancel AValuesJson is left alone.
bool EditScriptParams(QWidget* AOwner, const IThemePtr& ATheme, const TScriptInfo& AInfo,
                      const TSpriteDocument* ADocument, std::string& AValuesJson);

} // namespace qm
