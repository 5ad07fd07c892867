#pragma once
// What the parameter editor of a script shows and stores, without its widgets: the control of
// each parameter with its range, items and starting value taken from the stored JSON text, and
// the JSON object text written back from what the controls hold.

#include <cstdint>
#include <string>
#include <vector>

namespace qm {

class TScriptInfo;
class TSpriteDocument;
struct TScriptParam;

enum class TScriptParamControl { Spin, Edit, Check, Combo, BrowseFile, BrowseFolder };

// The starting state of one parameter's control. A stored value is shown as the readers of the
// values read it (a boolean "1" is ticked); one the control cannot hold is shown as it is (an
// integer stored as 2.5 in an edit, an unknown layer or choice as an item of its own).
struct TScriptParamRow {
    TScriptParamControl Control = TScriptParamControl::Edit;
    bool HasStored = false;  // the stored object holds a value for the parameter
    std::string StoredJson;  // that value, as compact ASCII JSON
    int32_t Min = 0, Max = 0, Value = 0;  // Spin
    int64_t Stored = 0;                   // Spin: the stored integer before it met the spin box's bounds
    std::string Text;                     // Edit and the two browse rows
    bool Checked = false;                 // Check
    std::vector<std::string> Items;       // Combo
    int32_t ItemIndex = 0;                // Combo
};

// What a control holds when the dialog is confirmed; only the field of its kind counts.
struct TScriptParamReading {
    int32_t Value = 0;
    std::string Text;  // edits; a combo's current item text
    bool Checked = false;
    int32_t ItemIndex = -1;  // -1: nothing selected
};

// ADocument may be null: a layer parameter then lists only its stored text.
TScriptParamRow ScriptParamRow(const TScriptParam& AParam, const TSpriteDocument* ADocument, const std::string& AValuesJson);
std::vector<TScriptParamRow> ScriptParamRows(const TScriptInfo& AInfo, const TSpriteDocument* ADocument,
                                             const std::string& AValuesJson);

// One compact JSON object in parameter order, keyed by parameter id, plain ASCII (every
// character below 32 or above 127 is a \u escape). ARows are the rows the controls started
// from: a control that still holds its starting value writes back the stored value exactly as
// it was, and a spin box that still shows its starting default keeps the default's integer
// when that lies within the parameter's own bounds (colours above one million). The keys of
// AStoredJson that no parameter declares follow, unchanged and in their order.
std::string ScriptParamsJson(const TScriptInfo& AInfo, const std::vector<TScriptParamRow>& ARows,
                             const std::vector<TScriptParamReading>& AReadings, const std::string& AStoredJson = "");

} // namespace qm
