#include "cli/UCliExport.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "cli/UCliOptions.h"
#include "cli/UConsoleLines.h"
#include "export/UExportFiles.h"
#include "export/UExportRunCache.h"
#include "export/UExportRunner.h"
#include "files/UFileCommands.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "model/UTextUtils.h"
#include "scripting/ULuaScriptError.h"
#include "scripting/UScriptExporter.h"
#include "scripting/UScriptLibrary.h"

namespace qm {

namespace fs = std::filesystem;

namespace {

using TOrderedJson = nlohmann::ordered_json;

// What the export commands need of an exporter script.
struct TCliScript {
    std::string Id;
    std::string Extension;  // with its dot, possibly empty
    std::vector<std::string> ParamIds;
};

// The exporter script of that id in the process-wide library, letter case ignored. Raises
// "Script non trovato: %s" when there is none, and for a script whose descriptor failed (its top
// level reached its time limit, for one) or that is of another kind what the window says of it.
TCliScript FindCliScript(const std::string& AId)
{
    const TScriptInfoPtr info = ScriptLibrary().Find(AId);
    if (!info) throw ECliUsage(TranslateFmt("Script non trovato: %s", AId));
    if (!info->Error.empty()) throw ECliUsage(EscapedText(info->Name + ": " + info->Error));
    if (info->Kind != TScriptKind::Exporter)
        throw ECliUsage(TranslateFmt("«%s» non è uno script di export", EscapedText(info->Name)));
    TCliScript script{info->Id, info->Extension, {}};
    for (const TScriptParam& param : info->Params) script.ParamIds.push_back(param.Id);
    return script;
}

bool TryParseDecimal(const std::string& AText, double& AValue)
{
    const char* first = AText.data();
    const char* last = first + AText.size();
    if (first != last && *first == '+') ++first;
    if (first == last) return false;
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    if (error != std::errc() || end != last || !std::isfinite(value)) return false;
    AValue = value;
    return true;
}

TOrderedJson TypedParamValue(const std::string& AText)
{
    int64_t whole = 0;
    if (TryParseWholeNumber(AText, whole)) return whole;
    double decimal = 0;
    if (TryParseDecimal(AText, decimal)) return decimal;
    if (SameTextAscii(AText, "true")) return true;
    if (SameTextAscii(AText, "false")) return false;
    return AText;
}

// Compact JSON in which every character below 32 or above 127 is a "\u" escape.
std::string AsciiJson(const TOrderedJson& AValue)
{
    const std::string dumped = AValue.dump(-1, ' ', true, TOrderedJson::error_handler_t::replace);
    std::string text;
    for (size_t i = 0; i < dumped.size(); ++i) {
        if (dumped[i] != '\\' || i + 1 >= dumped.size()) {
            text += dumped[i];
            continue;
        }
        const char next = dumped[++i];
        const char* unit = next == 'b' ? "0008" : next == 'f' ? "000c" : next == 'n' ? "000a" : next == 'r' ? "000d"
                           : next == 't' ? "0009" : nullptr;
        if (unit) {
            text += "\\u";
            text += unit;
        } else if (next == 'u' && dumped.compare(i + 1, 4, "007f") == 0) {
            text += '\x7f';
            i += 4;
            continue;
        } else {
            text += '\\';
            text += next;
        }
    }
    return text;
}

std::string OutputBase(const std::string& AFileName, const TCliOptions& AOptions)
{
    const fs::path folder = fs::absolute(AOptions.OutDir).lexically_normal();
    return (folder / fs::path(AFileName).stem()).string();
}

} // namespace

std::string ScriptParamsJson(const std::string& AScriptId, const std::vector<std::string>& ADeclared,
                             const std::string& ATagName, const std::vector<std::string>& AParams)
{
    const auto declares = [&ADeclared](const std::string& AName) {
        return std::find(ADeclared.begin(), ADeclared.end(), AName) != ADeclared.end();
    };
    TOrderedJson values = TOrderedJson::object();
    if (!ATagName.empty() && declares("tag")) values["tag"] = ATagName;
    for (const std::string& param : AParams) {
        const size_t equals = param.find('=');
        const std::string name = param.substr(0, equals);
        const std::string value = equals == std::string::npos ? std::string() : param.substr(equals + 1);
        if (!declares(name)) throw ECliUsage(TranslateFmt("Lo script %s non ha il parametro %s", AScriptId, name));
        values.erase(name);
        values[name] = TypedParamValue(value);
    }
    return values.empty() ? std::string() : AsciiJson(values);
}

int ListFile(const std::string& AFileName, const TSpriteDocument& ADocument, TConsoleLines& AOutput)
{
    AOutput.Add(AFileName);
    const TExportTargets& targets = ADocument.ExportTargets();
    if (targets.Count() == 0) AOutput.Add("  " + Translate("(nessuna destinazione)"));
    for (int32_t i = 0; i < targets.Count(); ++i) {
        const TExportTarget target = targets.GetItem(i);
        AOutput.Add("  " + std::to_string(i + 1) + "  " + ExportKindName(target.Kind) + "  " +
                    (target.Enabled ? "on" : "off") + "  " + target.Path);
        // The colours a one-off left it, which its file names do not tell.
        if (target.Variants == TExportVariants::Base && !target.ShownVariant.empty())
            AOutput.Add("     " + TranslateFmt("colori della variante «%s»", target.ShownVariant));
        for (const std::string& file : ExportTargetFiles(ADocument, target)) AOutput.Add("       " + file);
    }
    return 0;
}

std::vector<TExportTarget> SelectTargets(const TSpriteDocument& ADocument, const TCliOptions& AOptions)
{
    const TExportTargets& targets = ADocument.ExportTargets();
    std::vector<TExportTarget> chosen;
    if (AOptions.Targets.empty()) {
        for (int32_t i = 0; i < targets.Count(); ++i)
            if (targets.GetItem(i).Enabled) chosen.push_back(targets.GetItem(i));
        return chosen;
    }
    for (const std::string& piece : AOptions.Targets) {
        const std::string trimmed = TrimBlanks(piece);
        int64_t number = 0;
        if (!TryParseWholeNumber(trimmed, number)) number = 0;
        if (number >= 1) {
            if (number > targets.Count()) throw ECliUsage(TranslateFmt("La destinazione %d non esiste", number));
            chosen.push_back(targets.GetItem(static_cast<int32_t>(number - 1)));
            continue;
        }
        TExportKind kind = TExportKind::Png;
        if (!TryParseExportKind(trimmed, kind)) throw ECliUsage(TranslateFmt("Destinazione non valida: %s", piece));
        bool found = false;
        for (int32_t i = 0; i < targets.Count(); ++i)
            if (targets.GetItem(i).Kind == kind) {
                chosen.push_back(targets.GetItem(i));
                found = true;
            }
        if (!found) throw ECliUsage(TranslateFmt("Nessuna destinazione di tipo %s", trimmed));
    }
    return chosen;
}

TExportTarget FormatTarget(const std::string& AFileName, const TCliOptions& AOptions)
{
    const std::string& format = AOptions.Format;
    if (format.starts_with("script:")) {
        TExportTarget target = TExportTarget::Default(TExportKind::Script);
        target.Script = format.substr(7);
        const TCliScript script = FindCliScript(target.Script);
        target.ScriptParams = ScriptParamsJson(script.Id, script.ParamIds, AOptions.TagName, AOptions.ScriptParams);
        target.Path = OutputBase(AFileName, AOptions) + script.Extension;
        return target;
    }
    TExportKind kind = TExportKind::Png;
    if (!TryParseExportKind(format, kind)) throw ECliUsage(TranslateFmt("Tipo d'export sconosciuto: %s", format));
    TExportTarget target = TExportTarget::Default(kind);
    target.TagName = AOptions.TagName;
    // The map picture is named as the window names it, apart from the tileset picture that the
    // tileset exports write beside it.
    target.Path =
        OutputBase(AFileName, AOptions) + (kind == TExportKind::MapPng ? "-map" : "") + ExportKindExtension(kind);
    return target;
}

void ApplyVariantOption(TExportTarget& ATarget, const std::string& AVariant)
{
    // The colours asked for replace those the target kept, the variant shown by a one-off too.
    ATarget.ShownVariant.clear();
    if (SameTextAscii(AVariant, "all")) {
        ATarget.Variants = TExportVariants::All;
    } else if (SameTextAscii(AVariant, "base")) {
        ATarget.Variants = TExportVariants::Base;
    } else {
        ATarget.Variants = TExportVariants::Single;
        ATarget.VariantName = AVariant;
    }
}

int PlanExport(const std::string& AFileName, TSpriteDocument& ADocument, const TExportTargetTrust& ATrust,
               const TCliOptions& AOptions, TConsoleLines& AErrors, std::vector<TCliOutput>& APlan)
{
    const std::vector<TExportTarget> targets =
        AOptions.Format.empty() ? SelectTargets(ADocument, AOptions)
                                : std::vector<TExportTarget>{FormatTarget(AFileName, AOptions)};
    if (targets.empty()) {
        AErrors.Add(AFileName + ": " + Translate("nessuna destinazione d'export attiva"));
        return 1;
    }
    int code = 0;
    for (TExportTarget target : targets) {
        // With --out every file lands in the folder the command line names; without it the
        // project file would decide, and a target it points outside its folder waits, as in the
        // editor, for a word nobody is here to give.
        if (AOptions.OutDir.empty() && ATrust.IsHeldTarget(target)) {
            AErrors.Add(AFileName + ": " + ExportKindName(target.Kind) + ": " +
                        TranslateFmt("%s è fuori dalla cartella del progetto: non eseguito (si può esportare con --out)",
                                     target.Path));
            code = 1;
            continue;
        }
        if (!AOptions.Variant.empty()) ApplyVariantOption(target, AOptions.Variant);
        if (AOptions.Scale > 0) target.Scale = AOptions.Scale;
        // A one-off writes as the output of the target of its kind and path (by where the writes
        // land, whichever path to the folder --out gives), when the project keeps one, as the
        // window's does: its files stay that output's.
        if (!AOptions.Format.empty())
            if (const int32_t stored = StoredTargetOf(ADocument.ExportTargets(), target); stored >= 0)
                target.Output = ADocument.ExportTargets().GetItem(stored).Output;
        std::vector<std::string> files = ExportTargetFiles(ADocument, target, AOptions.OutDir);
        std::vector<std::string> named = ExportTargetOutputs(ADocument, target, AOptions.OutDir);
        for (std::string& file : files) file = AbsolutePath(file);
        for (std::string& file : named) file = AbsolutePath(file);
        APlan.push_back({AFileName, &ADocument, std::move(target), std::move(files), std::move(named)});
    }
    return code;
}

int RunExportPlan(const std::vector<TCliOutput>& APlan, const TCliOptions& AOptions, TConsoleLines& AOutput,
                  TConsoleLines& AErrors)
{
    // One run: each output asks about the marks of every output the folder's record keeps, and
    // every path among them is resolved once for the whole command.
    const TExportRunScope scope;
    // The same target named twice is one writer; anything else landing on one file clashes (two
    // targets of one kind and path are two outputs: their Output numbers differ).
    std::vector<size_t> writerOf(APlan.size());
    std::vector<std::vector<std::string>> writerFiles;
    std::vector<std::vector<std::string>> writerNamed;
    std::map<std::string, size_t> writers;
    for (size_t i = 0; i < APlan.size(); ++i) {
        const TCliOutput& output = APlan[i];
        const std::string key = output.FileName + '\n' + ExportOutputKey(output.Target) + '\n' + output.Target.VariantName;
        const auto [it, added] = writers.try_emplace(key, writerFiles.size());
        if (added) {
            writerFiles.push_back(output.Files);
            writerNamed.push_back(output.Named);
        }
        writerOf[i] = it->second;
    }
    std::vector<const TExportTarget*> writerTargets(writerFiles.size());
    for (size_t i = 0; i < APlan.size(); ++i) writerTargets[writerOf[i]] = &APlan[i].Target;
    const auto alike = [&](int32_t A, int32_t B, const std::string& AFile) {
        return ExportTargetsWriteAlike(*writerTargets[static_cast<size_t>(A)], *writerTargets[static_cast<size_t>(B)],
                                       AFile);
    };
    std::map<size_t, std::string> clashing;  // writer -> the first file it shares
    for (const TSharedOutputFile& shared : SharedOutputFiles(writerFiles, writerNamed, alike))
        for (const int32_t writer : shared.Outputs) clashing.try_emplace(static_cast<size_t>(writer), shared.Path);

    int code = 0;
    std::set<size_t> ran;
    for (size_t i = 0; i < APlan.size(); ++i) {
        const TCliOutput& output = APlan[i];
        const std::string prefix = output.FileName + ": " + ExportKindName(output.Target.Kind) + ": ";
        // One output planned twice (a target named twice by --target) writes and lists its
        // files once, where it is first named.
        if (!ran.insert(writerOf[i]).second) continue;
        if (const auto clash = clashing.find(writerOf[i]); clash != clashing.end()) {
            AErrors.Add(prefix + TranslateFmt("%s lo scrive anche un'altra uscita di questa esecuzione: non eseguito",
                                                  clash->second));
            code = 1;
            continue;
        }
        const TScriptPrintedLines printed;
        // A target that would replace existing files that are not its own (its mark is not in
        // them and the project file does not record them), in its own folder or in the --out
        // folder alike, waits for a word: --overwrite.
        TExportWriteRules rules;
        rules.ReplaceAny = AOptions.Overwrite;
        // A one-off over the files of a target of its output that writes them otherwise: that
        // target's files, which it writes back on its next run.
        rules.ConsoleOneOff = !AOptions.Format.empty();
        // The document's other outputs of this run stand for its targets as this run writes them.
        for (const TCliOutput& other : APlan)
            if (other.Document == output.Document) rules.Alongside.push_back({other.Target, AOptions.OutDir});
        const TExportOutcome outcome = RunExportTarget(*output.Document, output.Target, AOptions.OutDir, AOptions.Scale, rules);
        if (!outcome.Kept.empty() || !outcome.Clashing.empty()) {
            if (!outcome.Kept.empty())
                AErrors.Add(prefix + TranslateFmt("non eseguito: sostituirebbe file che non ha scritto (%s; per sostituirli: --overwrite)",
                                                  EscapedText(PathList(outcome.Kept))));
            // Which other output writes each file, as the run found it.
            const std::vector<std::vector<TOutputClash>> groups =
                ClashesByOutput(ExportOutcomeClashes(*output.Document, output.Target, AOptions.OutDir, rules, outcome));
            if (groups.empty() && !outcome.Clashing.empty()) AErrors.Add(prefix + EscapedText(outcome.Error));
            for (const std::vector<TOutputClash>& group : groups) {
                std::vector<std::string> files;
                for (const TOutputClash& clash : group) files.push_back(clash.File);
                // The other output by its kind and the file it is named for, when that is there.
                const std::string named = group.front().OtherNamed;
                const std::string other = EscapedText(group.front().OtherKind + (named.empty() ? "" : " " + named));
                const bool one = files.size() == 1;
                // An output known by what it wrote gives way for good once written over on the
                // user's word, or once its files, which the line lists, are gone; a planned one
                // writes them again.
                if (!group.front().OtherPlanned)
                    AErrors.Add(prefix + (one ? TranslateFmt("%s lo scrive in un altro modo anche l'uscita %s di questo documento: non eseguito (con --overwrite, una volta, lo si sostituisce e resta a questa uscita; oppure si spostano o si eliminano i file di quell'uscita: %s)",
                                                             EscapedText(PathList(files)), other,
                                                             EscapedText(PathList(group.front().OtherFiles)))
                                              : TranslateFmt("%s li scrive in un altro modo anche l'uscita %s di questo documento: non eseguito (con --overwrite, una volta, li si sostituisce e restano a questa uscita; oppure si spostano o si eliminano i file di quell'uscita: %s)",
                                                             EscapedText(PathList(files)), other,
                                                             EscapedText(PathList(group.front().OtherFiles)))));
                else
                    AErrors.Add(prefix + (one ? TranslateFmt("%s lo scrive in un altro modo anche l'uscita %s di questo documento: non eseguito (per sostituirlo: --overwrite)",
                                                             EscapedText(PathList(files)), other)
                                              : TranslateFmt("%s li scrive in un altro modo anche l'uscita %s di questo documento: non eseguito (per sostituirli: --overwrite)",
                                                             EscapedText(PathList(files)), other)));
            }
            code = 1;
            continue;
        }
        if (outcome.Ok()) {
            // A script names its files: their control characters are shown as escapes too.
            for (const std::string& file : outcome.Files) AOutput.Add(EscapedText(file));
            // A script's lines may hold escape sequences: the terminal gets them as visible text.
            for (const std::string& line : printed.Lines()) AErrors.Add(prefix + EscapedText(line));
            // Written as asked, so the run still counts as done; the loss is said beside it.
            if (outcome.Loss.Any()) AErrors.Add(prefix + PictureLossText(outcome.Loss));
        } else {
            AErrors.Add(prefix + EscapedText(outcome.Error));
            code = 1;
        }
    }
    return code;
}

} // namespace qm
