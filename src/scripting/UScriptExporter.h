#pragma once
// Export targets of kind Script: the hook the export runner calls, the run of an exporter
// script into the (staging) output folder, the caption of targets in lists, and the conversion
// of stored parameter values into the Lua values scripts receive.
//
// An exporter run has a stop path: the caller may give a progress handler, a stop flag and a
// time limit for the runs of its thread (TScriptExportScope); without one, runs get the
// process-wide default limit, finite unless set to 0.

#include <atomic>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "scripting/ULuaRuntime.h"

namespace qm {

class TScriptInfo;
class TSpriteDocument;
struct TExportTarget;
struct TScriptParam;

// A whole decimal number, or hexadecimal after "$" or "0x", with an optional sign; false for
// anything else or a value beyond 64 bits.
bool ReadScriptInteger(const std::string& AText, int64_t& AValue);
// "1", or "true" in any letter case.
bool ScriptBooleanText(const std::string& AText);

// The stored text of a parameter: its value in the JSON object text AValuesJson (true/false,
// a string's text, a number's digits; objects and arrays give ""), else its Default.
std::string ScriptParamText(const TScriptParam& AParam, const std::string& AValuesJson);
// The value a parameter takes in a run from its stored text: a whole number (integer and colour,
// clamped to its range; the default for a text that is none), a number (clamped), a boolean, a
// choice (the default for one the script does not offer), or the text itself.
using TScriptParamValue = std::variant<int64_t, double, bool, std::string>;
TScriptParamValue ScriptParamValue(const TScriptParam& AParam, const std::string& AText);
void PushScriptParamValue(TLuaRuntime& ARuntime, const TScriptParam& AParam, const std::string& AText);
// The values every parameter of AInfo takes in a run, from the stored JSON object text (its
// default where the text keeps none), as one text: two texts that give a run the same values
// give the same text.
std::string EffectiveScriptParams(const TScriptInfo& AInfo, const std::string& AValuesJson);
// A new table with every parameter of AInfo, keyed by id, from the stored JSON object text.
void PushScriptParams(TLuaRuntime& ARuntime, const TScriptInfo& AInfo, const std::string& AValuesJson);

// Runs the target's exporter script for AFileName and answers the printed lines.
std::vector<std::string> RunScriptExport(TSpriteDocument& ADocument, const TExportTarget& ATarget,
                                         const std::string& AFileName);
// "Script: " and the script's name (or id) for kind Script; the kind's caption otherwise.
std::string ExportTargetKindCaption(const TExportTarget& ATarget);
// Sets the export runner's hooks (the run of a Script target, the values of its parameters);
// called once at program start by both programs.
void InstallScriptExportHook();

struct TScriptRunControl {
    TLuaProgressEvent OnProgress;
    const std::atomic<bool>* Stop = nullptr;
    uint32_t TimeoutMs = 0;  // 0: none
};

// Gives the exporter runs of the current thread the caller's stop path while it lives.
class TScriptExportScope {
public:
    explicit TScriptExportScope(TScriptRunControl AControl);
    ~TScriptExportScope();
    TScriptExportScope(const TScriptExportScope&) = delete;
    TScriptExportScope& operator=(const TScriptExportScope&) = delete;

private:
    TScriptRunControl FControl;
    const TScriptRunControl* FPrevious;
};

// Keeps, while it lives, the lines that the exporter runs of the current thread print when the
// export runner runs them; without one those lines are dropped.
class TScriptPrintedLines {
public:
    TScriptPrintedLines();
    ~TScriptPrintedLines();
    TScriptPrintedLines(const TScriptPrintedLines&) = delete;
    TScriptPrintedLines& operator=(const TScriptPrintedLines&) = delete;
    const std::vector<std::string>& Lines() const { return FLines; }

private:
    friend void InstallScriptExportHook();
    std::vector<std::string> FLines;
    TScriptPrintedLines* FPrevious;
};

// The limit of exporter runs without a scope (batch and console runs): 60000 ms at start.
uint32_t DefaultScriptExportTimeoutMs();
void SetDefaultScriptExportTimeoutMs(uint32_t AValue);

} // namespace qm
