/*
 * Reads script parameter values from JSON text, turns them into typed Lua values according to each
 * parameter's kind, and runs export scripts. ScriptParamValue decides each value, taking the
 * stored text first, then the descriptor default, then zero, and clamping to the declared range.
 * RunScriptExport checks the target script, builds a runtime, and calls export(doc, out, params).
 * Two thread-local scopes steer it: TScriptExportScope supplies a run control for timeouts,
 * stopping and progress, and TScriptPrintedLines collects the output lines returned by exports.
 * Both constructors save the previous pointer and their destructors restore it, so the scopes
 * nest.
 */
#include "scripting/UScriptExporter.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <memory>
#include <type_traits>
#include <variant>

#include <nlohmann/json.hpp>

#include "export/UExportRunner.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "model/UTextUtils.h"
#include "scripting/ULuaApi.h"
#include "scripting/UScriptApi.h"
#include "scripting/UScriptDocument.h"
#include "scripting/UScriptLibrary.h"
#include "scripting/UScriptOutput.h"

namespace qm {

namespace {

namespace fs = std::filesystem;
using TJson = nlohmann::json;

// Each points at the innermost live scope object on this thread, or is null when there is none.
thread_local const TScriptRunControl* GControl = nullptr;
thread_local TScriptPrintedLines* GPrinted = nullptr;
// Timeout used when an export runs with no control scope; atomic because it is shared across
// threads.
std::atomic<uint32_t> GDefaultTimeoutMs{60000};

TJson ParseValues(const std::string& AText)
{
    if (AText.empty()) return TJson();
    // Parsing does not throw: empty, malformed and non-object text all come back as a null value,
    // which ParamText treats as "use defaults".
    TJson values = TJson::parse(AText, nullptr, false);
    return values.is_object() ? values : TJson();
}

std::string ParamText(const TScriptParam& AParam, const TJson& AValues)
{
    // Missing or null entries fall back to the descriptor default; booleans and numbers become
    // text so every kind goes through the same text parsers.
    if (!AValues.is_object()) return AParam.Default;
    const auto found = AValues.find(AParam.Id);
    if (found == AValues.end() || found->is_null()) return AParam.Default;
    if (found->is_boolean()) return found->get<bool>() ? "true" : "false";
    if (found->is_string()) return found->get<std::string>();
    if (found->is_number()) return found->dump();
    // Arrays and objects give empty text, which the parsers then replace with the default.
    return {};
}

} // namespace

bool ReadScriptInteger(const std::string& AText, int64_t& AValue)
{
    std::string_view text = AText;
    int base = 10;
    bool negative = false;
    // One leading sign is allowed, then an optional "$" or "0x" hex prefix; e.g. "-$80" reads as
    // -128.
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (!text.empty() && text[0] == '$') {
        base = 16;
        text.remove_prefix(1);
    } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // A second sign after the prefix is rejected.
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size()) return false;
    // A negative value may reach 2^63 so that INT64_MIN is accepted; positive values stop at
    // INT64_MAX.
    if (negative ? value > uint64_t{1} << 63 : value > static_cast<uint64_t>(INT64_MAX)) return false;
    // Negation is done in unsigned arithmetic, so the magnitude 2^63 turns into INT64_MIN without
    // signed overflow.
    AValue = negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
    return true;
}

namespace {

bool ReadNumber(const std::string& AText, double& AValue)
{
    const char* first = AText.data();
    // A leading '+' is skipped since std::from_chars does not accept it; the whole text must be
    // consumed and must not be empty.
    if (!AText.empty() && AText[0] == '+') ++first;
    const auto [end, error] = std::from_chars(first, AText.data() + AText.size(), AValue);
    return error == std::errc() && end == AText.data() + AText.size() && first != end;
}

double Clamped(double AValue, const TScriptParam& AParam)
{
    if (AValue < AParam.MinValue) return AParam.MinValue;
    if (AValue > AParam.MaxValue) return AParam.MaxValue;
    return AValue;
}

void PushParams(TLuaRuntime& ARuntime, const TScriptInfo& AInfo, const std::string& AValuesJson)
{
    const TJson values = ParseValues(AValuesJson);
    // Three slots more than the parameters are reserved for scale, fileName and baseName, which
    // RunScriptExport adds afterwards.
    ARuntime.NewTable(0, static_cast<int32_t>(AInfo.Params.size()) + 3);
    for (const TScriptParam& param : AInfo.Params) {
        PushScriptParamValue(ARuntime, param, ParamText(param, values));
        ARuntime.SetField(param.Id);
    }
}

std::string FileNamePart(const std::string& APath) { return fs::path(APath).filename().string(); }

} // namespace

bool ScriptBooleanText(const std::string& AText) { return AText == "1" || SameTextAscii(AText, "true"); }

std::string ScriptParamText(const TScriptParam& AParam, const std::string& AValuesJson)
{
    return ParamText(AParam, ParseValues(AValuesJson));
}

TScriptParamValue ScriptParamValue(const TScriptParam& AParam, const std::string& AText)
{
    switch (AParam.Kind) {
    case TScriptParamKind::Integer:
    case TScriptParamKind::Color: {
        int64_t value = 0;
        // If both the text and the default fail to parse, 0 is used before clamping.
        if (!ReadScriptInteger(AText, value) && !ReadScriptInteger(AParam.Default, value)) value = 0;
        const double clamped = Clamped(static_cast<double>(value), AParam);
        // An unchanged value is returned as the exact integer, avoiding the loss of double
        // precision above 2^53; a clamped one is rounded within ±9.2e18 so it fits int64, e.g. 12
        // with max 10 gives 10.
        return clamped == static_cast<double>(value) ? value : RoundHalfEven64(std::clamp(clamped, -9.2e18, 9.2e18));
    }
    case TScriptParamKind::Number: {
        double value = 0;
        if (!ReadNumber(AText, value) && !ReadNumber(AParam.Default, value)) value = 0;
        return Clamped(value, AParam);
    }
    case TScriptParamKind::Boolean: return ScriptBooleanText(AText);
    case TScriptParamKind::Choice:
        // A choice must match one of the choices exactly, or the default is used.
        return std::find(AParam.Choices.begin(), AParam.Choices.end(), AText) != AParam.Choices.end() ? AText : AParam.Default;
    default: return AText;
    }
}

void PushScriptParamValue(TLuaRuntime& ARuntime, const TScriptParam& AParam, const std::string& AText)
{
    std::visit(
        [&](const auto& AValue) {
            using T = std::decay_t<decltype(AValue)>;
            if constexpr (std::is_same_v<T, int64_t>) ARuntime.PushInteger(AValue);
            else if constexpr (std::is_same_v<T, double>) ARuntime.PushNumber(AValue);
            else if constexpr (std::is_same_v<T, bool>) ARuntime.PushBoolean(AValue);
            else ARuntime.PushString(AValue);
        },
        ScriptParamValue(AParam, AText));
}

std::string EffectiveScriptParams(const TScriptInfo& AInfo, const std::string& AValuesJson)
{
    const TJson values = ParseValues(AValuesJson);
    TJson effective = TJson::array();
    for (const TScriptParam& param : AInfo.Params)
        std::visit([&](const auto& AValue) { effective.push_back({param.Id, AValue}); },
                   ScriptParamValue(param, ParamText(param, values)));
    // Produces a JSON array of [id, value] pairs in descriptor order; invalid UTF-8 in strings is
    // replaced instead of throwing.
    return effective.dump(-1, ' ', false, TJson::error_handler_t::replace);
}

void PushScriptParams(TLuaRuntime& ARuntime, const TScriptInfo& AInfo, const std::string& AValuesJson)
{
    PushParams(ARuntime, AInfo, AValuesJson);
}

std::vector<std::string> RunScriptExport(TSpriteDocument& ADocument, const TExportTarget& ATarget,
                                         const std::string& AFileName)
{
    const TScriptRunControl* control = GControl;
    // A script not read yet is read under the run's Stop.
    const std::atomic<bool>* stop = control ? control->Stop : nullptr;
    const TScriptInfoPtr info = ScriptLibrary().FindForRun(ATarget.Script, stop);
    // A failed lookup caused by a stop request is reported as an interruption rather than as a
    // missing script.
    if (!info && stop && stop->load()) throw ESpriteError(ATarget.Script + ": " + Translate("Script interrotto"));
    if (!info) throw ESpriteError(TranslateFmt("Script non trovato: %s", ATarget.Script));
    if (!info->Error.empty()) throw ESpriteError(info->Name + ": " + info->Error);
    if (info->Kind != TScriptKind::Exporter)
        throw ESpriteError(TranslateFmt("«%s» non è uno script di export", EscapedText(info->Name)));
    if (!info->AllowsDocument(ScriptDocumentKind(ADocument)))
        throw ESpriteError(TranslateFmt("«%s» non vale per questo documento", EscapedText(info->Name)));

    const fs::path folder = fs::path(AFileName).parent_path();
    // When the output folder's name starts with the staging prefix, its parent is passed to
    // TScriptOutput as the second argument; otherwise that argument is empty.
    const bool staged = folder.filename().string().rfind(".quillmere-export-", 0) == 0;
    TScriptOutput output(folder.string(), staged ? folder.parent_path().string() : std::string());

    try {
        TLuaRuntime runtime;
        InstallScriptApi(runtime);
        runtime.SetScriptFolder(info->Folder());
        if (control) {
            runtime.SetTimeoutMs(control->TimeoutMs);
            runtime.SetStopFlag(control->Stop);
            // A stop already requested before the run interrupts the runtime at once.
            if (control->Stop && control->Stop->load()) runtime.SetInterrupt(true);
            // The control's own progress handler runs first; the stop flag is checked afterwards,
            // so it can end the run even if that handler leaves AStop unset.
            runtime.SetOnProgress([control](TLuaRuntime& ARuntime, bool& AStop) {
                if (control->OnProgress) control->OnProgress(ARuntime, AStop);
                if (control->Stop && control->Stop->load()) AStop = true;
            });
        } else {
            runtime.SetTimeoutMs(GDefaultTimeoutMs.load());
        }
        // The file must leave one table holding an export function; GetField leaves that function
        // on the stack for the call below.
        runtime.RunFile(info->FileName, 1);
        if (runtime.ArgType(-1) != LUA_TTABLE || runtime.GetField(-1, "export") != LUA_TFUNCTION)
            throw ESpriteError(Translate("un exporter deve avere la funzione export(doc, out, params)"));
        PushDocument(runtime, ADocument, nullptr);
        PushOutput(runtime, output);
        PushParams(runtime, *info, ATarget.ScriptParams);
        // The extra fields go into the params table pushed last; scale is at least 1.
        runtime.PushInteger(std::max(ATarget.Scale, 1));
        runtime.SetField("scale");
        runtime.PushString(FileNamePart(AFileName));
        runtime.SetField("fileName");
        runtime.PushString(fs::path(AFileName).stem().string());
        runtime.SetField("baseName");
        runtime.CallProtected(3, 0);
        return runtime.TakeOutput();
    } catch (const std::exception& E) {
        throw EScriptLocatedError::CreateFrom(info->Name, E);
    }
}

std::string ExportTargetKindCaption(const TExportTarget& ATarget)
{
    if (ATarget.Kind != TExportKind::Script) return ExportKindCaption(ATarget.Kind);
    const TScriptInfoPtr info = ScriptLibrary().Find(ATarget.Script);
    return Translate("Script: ") + (info ? info->Name : ATarget.Script);
}

void InstallScriptExportHook()
{
    // A script that cannot be read compares by the text its target keeps.
    ScriptParamsHook = [](const TExportTarget& ATarget) {
        const TScriptInfoPtr info = ScriptLibrary().Find(ATarget.Script);
        // A missing or broken script keeps its raw stored text; otherwise the normalized JSON from
        // EffectiveScriptParams is returned.
        if (!info || !info->Error.empty()) return ATarget.ScriptParams;
        return EffectiveScriptParams(*info, ATarget.ScriptParams);
    };
    ScriptExportHook = [](TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AOutput) {
        std::vector<std::string> lines = RunScriptExport(ADocument, ATarget, AOutput);
        // Lines reach the innermost TScriptPrintedLines on this thread; with no such scope they
        // are dropped.
        if (GPrinted) GPrinted->FLines.insert(GPrinted->FLines.end(), lines.begin(), lines.end());
    };
}

// Installs this scope's control for the current thread and remembers the outer one for the
// destructor.
TScriptExportScope::TScriptExportScope(TScriptRunControl AControl) : FControl(std::move(AControl)), FPrevious(GControl)
{
    GControl = &FControl;
}

TScriptExportScope::~TScriptExportScope() { GControl = FPrevious; }

// Makes this collector the target for printed lines on this thread until it is destroyed.
TScriptPrintedLines::TScriptPrintedLines() : FPrevious(GPrinted) { GPrinted = this; }

TScriptPrintedLines::~TScriptPrintedLines() { GPrinted = FPrevious; }

uint32_t DefaultScriptExportTimeoutMs() { return GDefaultTimeoutMs.load(); }

void SetDefaultScriptExportTimeoutMs(uint32_t AValue) { GDefaultTimeoutMs.store(AValue); }

} // namespace qm
